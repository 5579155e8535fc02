// The command line read as the arguments it is: the test-port option only as a whole argument of
// its own, given once; the project as the first absolute path of an existing file; a line given
// as one text split as the system splits it. (The splash switch: tests/app/ApplicationWindowTests.)
#include <gtest/gtest.h>

#include "app/CommandLineArguments.h"
#include "rig/TestEnvironment.h"

namespace
{
    // Builds the argument list as the system would hand it over: each item stays one argument,
    // whatever spaces or quotes it contains. Taking juce::String lets the tests mix literals with
    // file paths.
    juce::StringArray commandLineArgs (std::initializer_list<juce::String> arguments)
    {
        juce::StringArray result;

        for (const auto& a : arguments)
            result.add (a);

        return result;
    }
}

// A port counts only if one argument is exactly the option followed by one to five digits with a
// value from 1 to 65535, and no other argument is the option again.
TEST (CommandLineArguments, TheTestPortIsOnlyAWholeArgumentOfItsOwnGivenOnce)
{
    // Port 0 stands for "no port given", which is why an explicit 0 cannot be told from a missing
    // option.
    struct Case { juce::StringArray arguments; int port; const char* what; };
    // The number of digits is limited apart from the value: "00080" is read as 80, while "000080"
    // has the same value but six digits and gives 0. A repeat cancels the option altogether, even
    // with the same port twice or when the second one has no number.
    const Case cases[] =
    {
        { {},                                                               0,     "nothing" },
        { commandLineArgs ({ "--e2e-test-port=4567" }),                     4567,  "the option alone" },
        { commandLineArgs ({ "/shows/my show.rack2", "--e2e-test-port=12", "--nosplash" }), 12, "beside a path and a switch" },
        { commandLineArgs ({ "--e2e-test-port=65535" }),                    65535, "the highest port" },
        { commandLineArgs ({ "--e2e-test-port=00080" }),                    80,    "five digits with leading zeros" },

        // Inside another argument: a file manager opening a project whose name holds the text.
        { commandLineArgs ({ "/home/a/show--e2e-test-port=37715.rack2" }),  0,     "inside an absolute file name" },
        { commandLineArgs ({ "show--e2e-test-port=37715.rack2" }),          0,     "inside a bare file name" },
        { commandLineArgs ({ "/shows/--e2e-test-port=37715" }),             0,     "as the last part of a path" },
        { commandLineArgs ({ " --e2e-test-port=4567" }),                    0,     "after a space in the argument" },
        { commandLineArgs ({ "x --e2e-test-port=4567" }),                   0,     "a whole line passed as one argument" },

        // Repeated: no port, whichever.
        { commandLineArgs ({ "--e2e-test-port=4567", "--e2e-test-port=4567" }), 0, "repeated with the same port" },
        { commandLineArgs ({ "--e2e-test-port=4567", "--e2e-test-port=4568" }), 0, "repeated with another port" },
        { commandLineArgs ({ "--e2e-test-port=4567", "--e2e-test-port=" }),     0, "repeated, once without a port" },

        // Malformed.
        { commandLineArgs ({ "--e2e-test-port=" }),                         0,     "no number" },
        { commandLineArgs ({ "--e2e-test-port=0" }),                        0,     "port 0" },
        { commandLineArgs ({ "--e2e-test-port=-5" }),                       0,     "a sign" },
        { commandLineArgs ({ "--e2e-test-port=+5" }),                       0,     "a plus sign" },
        { commandLineArgs ({ "--e2e-test-port=70000" }),                    0,     "above 65535" },
        { commandLineArgs ({ "--e2e-test-port=000080" }),                   0,     "six digits" },
        { commandLineArgs ({ "--e2e-test-port=12abc" }),                    0,     "digits and more" },
        { commandLineArgs ({ "--e2e-test-port=4567 " }),                    0,     "a trailing space" },
        { commandLineArgs ({ "--e2e-test-port=4567.rack2" }),               0,     "a file extension" },
        { commandLineArgs ({ "--e2e-test-port", "4567" }),                  0,     "the number as the next argument" },
        { commandLineArgs ({ "--E2E-TEST-PORT=4567" }),                     0,     "in capitals" },
        { commandLineArgs ({ "-e2e-test-port=4567" }),                      0,     "one dash" },
    };

    // The arguments are joined with "|" in the message, so that a space at the end or inside one
    // of them can be seen.
    for (const auto& c : cases)
        EXPECT_EQ (CommandLineArguments (c.arguments).getTestPort(), c.port) << c.what << ": " << c.arguments.joinIntoString ("|");
}

// Existence decides which file is opened, so the test works on real files. Whether a path was
// named at all is a separate answer that does not need the file to exist.
TEST (CommandLineArguments, TheProjectIsTheFirstAbsolutePathOfAnExistingFile)
{
    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("args");
    ASSERT_TRUE (folder.createDirectory());
    // The option text inside the name must neither hide the file nor be cut out of it.
    const auto portInName = folder.getChildFile ("show--e2e-test-port=37715.rack2");
    // The quotes belong to the name itself and have to survive.
    const auto spaced = folder.getChildFile ("My \"Show\".rack2");
    // Never created, so it stands for a project that is no longer there.
    const auto gone = folder.getChildFile ("gone.rack2");

    for (const auto& f : { portInName, spaced })
        ASSERT_TRUE (f.replaceWithText ("x"));

    // An empty file means that none was found.
    struct Case { juce::StringArray arguments; juce::File file; bool namesAPath; const char* what; };
    // In the fourth row the switch is no path and the second argument does not exist, so the third
    // one is returned. Quotes around a whole argument are taken off, while those within the name
    // are kept. A missing file and a folder both count as a named path but yield no file.
    const Case cases[] =
    {
        { commandLineArgs ({ portInName.getFullPathName() }),                        portInName, true,  "a name holding the option text" },
        { commandLineArgs ({ spaced.getFullPathName() }),                            spaced,     true,  "spaces and quotes in the name" },
        { commandLineArgs ({ "\"" + portInName.getFullPathName() + "\"" }),          portInName, true,  "in double quotes" },
        { commandLineArgs ({ "--nosplash", gone.getFullPathName(), spaced.getFullPathName() }), spaced, true, "the first one that exists" },
        { commandLineArgs ({ gone.getFullPathName() }),                              {},         true,  "a missing file" },
        { commandLineArgs ({ "show.rack2", "--e2e-test-port=4567" }),                {},         false, "no absolute path" },
        { commandLineArgs ({ folder.getFullPathName() }),                            {},         true,  "a folder" },
    };

    for (const auto& c : cases)
    {
        const CommandLineArguments arguments (c.arguments);
        EXPECT_EQ (arguments.getFirstExistingFile(), c.file) << c.what;
        EXPECT_EQ (arguments.namesAPath(), c.namesAPath) << c.what;
    }
}

// Covers the way in for a command line that arrives as one text. Once split, it follows the same
// rules as a list of arguments.
TEST (CommandLineArguments, ALineGivenAsOneTextIsSplitAtSpacesOutsideQuotes)
{
    struct Case { const char* text; juce::StringArray arguments; int port; };
    // In the second row the quotes go and the space inside them stays, which leaves two arguments.
    // In the third the quoted text remains one argument; the port would be 0 after a split as
    // well, so it is the list that proves it. The last row shows that a tab separates too and that
    // blanks at the ends add no empty arguments.
    const Case cases[] =
    {
        { "",                                                           {},                                                            0 },
        { "\"/shows/My Show.rack2\" --e2e-test-port=12",                commandLineArgs ({ "/shows/My Show.rack2", "--e2e-test-port=12" }), 12 },
        { "\"/shows/show --e2e-test-port=37715.rack2\"",                commandLineArgs ({ "/shows/show --e2e-test-port=37715.rack2" }),   0 },
        { "/shows/show--e2e-test-port=37715.rack2",                     commandLineArgs ({ "/shows/show--e2e-test-port=37715.rack2" }),    0 },
        { "  --nosplash\t--e2e-test-port=99  ",                         commandLineArgs ({ "--nosplash", "--e2e-test-port=99" }),           99 },
    };

    for (const auto& c : cases)
    {
        const auto arguments = CommandLineArguments::fromText (c.text);
        // The list is checked as well as the port, because a wrong split can still end in the
        // right port.
        EXPECT_EQ (arguments.getArguments(), c.arguments) << c.text;
        EXPECT_EQ (arguments.getTestPort(), c.port) << c.text;
    }
}
