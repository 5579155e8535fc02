// The remote-control dispatcher's table walked as the dispatcher walks it: which rows a message
// runs, without a model or a socket. What each row then does is shown end to end by the
// GlobalOscController tests.
#include <gtest/gtest.h>

#include "control/OscRemoteRoutes.h"

#include <vector>

namespace
{
    /** The address texts of the rows the message runs, in order, joined by ", ". */
    juce::String oscRoutesRun (const juce::String& address, const std::vector<juce::OSCArgument>& arguments = {})
    {
        // The OSCAddressPattern constructor throws on a text that is not a valid OSC address, so
        // every address given here must start with a slash.
        juce::OSCMessage message { juce::OSCAddressPattern (address) };

        for (auto& argument : arguments)
            message.addArgument (argument);

        juce::StringArray texts;

        // selectRoutes() hands back positions in the table of getRoutes(), not rows. A message
        // that runs nothing leaves the list empty and gives "", which the cases below use as their
        // expected text.
        for (auto row : OscRemoteRoutes::selectRoutes (message))
            texts.add (OscRemoteRoutes::getRoutes()[(size_t) row].addressText);

        return texts.joinIntoString (", ");
    }

    /** Arguments that pass the rule. */
    std::vector<juce::OSCArgument> oscRoutesArgumentsFor (OscRemoteRoutes::ArgumentRule rule)
    {
        // Both of these rules accept a message without arguments. Any other rule is given a single
        // int32, so a new rule that an integer does not satisfy needs a branch of its own here.
        if (rule == OscRemoteRoutes::ArgumentRule::any || rule == OscRemoteRoutes::ArgumentRule::numberWhenSingle)
            return {};

        return { juce::OSCArgument (3) };
    }
}

TEST (OscRemoteRoutes, EveryRowIsReachedByAMessageOfItsOwnAddressAlone)
{
    const auto& routes = OscRemoteRoutes::getRoutes();

    // The walk is over the table itself, so a new row is covered without touching this test.
    for (const auto& route : routes)
    {
        juce::String address (route.addressText);

        // JUCE trims slashes from the end of an address pattern. "/Command/" alone would arrive as
        // "/Command" and no longer contain the row's text, so a further part is added:
        // "/Command/Test".
        if (address.endsWith ("/"))
            address << "Test";

        // Comparing the whole joined text also catches a row of another stage that answers to the
        // same address, as that would give two texts instead of one.
        EXPECT_EQ (oscRoutesRun (address, oscRoutesArgumentsFor (route.rule)), juce::String (route.addressText)) << address;
    }
}

TEST (OscRemoteRoutes, WhereAddressesOverlapTheLongerRowComesFirstAndWins)
{
    const auto& routes = OscRemoteRoutes::getRoutes();
    int overlaps = 0;

    // Looks at each ordered pair within a stage where the text of row i lies inside that of row j.
    // Such a message fits both rows and the first one wins, so the longer j must stand earlier.
    // Two equal texts in one stage fail as well, since each would have to precede the other.
    for (size_t i = 0; i < routes.size(); ++i)
        for (size_t j = 0; j < routes.size(); ++j)
            if (i != j && routes[i].stage == routes[j].stage
                && juce::String (routes[j].addressText).contains (routes[i].addressText))
            {
                ++overlaps;
                EXPECT_LT (j, i) << routes[j].addressText << " is hidden behind " << routes[i].addressText;
            }

    // Without at least one overlapping pair the loop above would pass having compared nothing.
    EXPECT_GT (overlaps, 0);

    EXPECT_EQ (oscRoutesRun ("/Chains/Select/Next"), "/Chains/Select/Next");
    EXPECT_EQ (oscRoutesRun ("/Chains/Select/Previous"), "/Chains/Select/Previous");
    EXPECT_EQ (oscRoutesRun ("/Chains/Select", { juce::OSCArgument (2) }), "/Chains/Select");
}

TEST (OscRemoteRoutes, OneRowAStageARowThatGoesOnOrWhoseArgumentsFailLetsTheNextStageTry)
{
    using Args = std::vector<juce::OSCArgument>;
    // A blob is neither a number nor a string, so it fails the snapshot recall row, which takes an
    // integer and a name.
    const juce::MemoryBlock blob ("x", 1);

    struct Case { const char* address; Args arguments; const char* expected; };
    // The doubled addresses show the walk. "/Init" runs and goes on, so "/StatusPoll" runs too,
    // while "/GlobalSnapshots/Add" runs and ends it. "/GlobalSnapshots/Recall" without an argument
    // fails its rule, so only "/StatusPoll" is left to run. For "/ViewSets/Recall" one string
    // fails, but no argument or two strings pass.
    const std::vector<Case> cases {
        { "/Unknown/Address",                       {},                                   "" },
        { "/Cue/Recall/",                           {},                                   "/Cue/Recall" },
        { "/Init/StatusPoll",                       {},                                   "/Init, /StatusPoll" },
        { "/Chains/Select/Next/Command/A/B",        {},                                   "/Chains/Select/Next, /Command/" },
        { "/GlobalSnapshots/Add/StatusPoll",        {},                                   "/GlobalSnapshots/Add" },
        { "/GlobalSnapshots/Recall/StatusPoll",     { juce::OSCArgument (1) },            "/GlobalSnapshots/Recall" },
        { "/GlobalSnapshots/Recall/StatusPoll",     {},                                   "/StatusPoll" },
        { "/GlobalSnapshots/Recall/StatusPoll",     { juce::OSCArgument (blob) },         "/StatusPoll" },
        { "/GlobalSnapshots/Recall",                { juce::OSCArgument ("Verse") },      "/GlobalSnapshots/Recall" },
        { "/ViewSets/Recall/3",                     {},                                   "/ViewSets/Recall" },
        { "/ViewSets/Recall",                       { juce::OSCArgument (1.5f) },         "/ViewSets/Recall" },
        { "/ViewSets/Recall/StatusPoll",            { juce::OSCArgument ("two") },        "/StatusPoll" },
        { "/ViewSets/Recall",                       { juce::OSCArgument ("a"), juce::OSCArgument ("b") }, "/ViewSets/Recall" },
        { "/Command/Transport/Tempo",               { juce::OSCArgument (120) },          "/Command/" },
        { "/StatusPoll/Transport/Tempo",            { juce::OSCArgument (120) },          "/StatusPoll" },
        { "/Transport/Tempo",                       { juce::OSCArgument (120.5f) },       "/Transport/Tempo" },
        { "/Transport/Tempo",                       { juce::OSCArgument ("fast") },       "" },
        { "/Transport/Tempo",                       {},                                   "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (oscRoutesRun (c.address, c.arguments), c.expected)
            << c.address << " with " << c.arguments.size() << " argument(s)";
}
