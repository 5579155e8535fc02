// The chain's plug-in list and bus layouts: insertion, moves, copies and removal, the containers'
// chain record, layout fitting, the side-chain bus, the layout-mismatch mark and the channel
// count, with real plug-in containers (the VST3 fixtures and a small in-process test plug-in).
#include <gtest/gtest.h>

#include "engine/ChainManager.h"
#include "engine/ChainTestPlugins.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/TestProcessor.h"
#include "rig/AddPluginTypes.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

#include <functional>

using namespace velunor::test;

namespace
{
    /** The chain's plug-ins as letters: processor id 1 is "A", 2 "B" and so on. */
    juce::String order (const ProcessorChain& chain)
    {
        juce::String letters;

        // The ids are read in list order, so the string shows the chain's order: ids 4, 1, 2, 3
        // give "DABC", since 'A' + 4 - 1 is 'D'. This works for the fixed small ids set by the
        // tests below, not for ids handed out by a manager.
        for (auto& container : chain.getPlugins())
            letters << juce::String::charToString ((juce::juce_wchar) ('A' + container->getProcessorId() - 1));

        return letters;
    }

    /** Test containers A to E (processor ids 1 to 5). */
    struct FivePlugins
    {
        // The id is the position in the vector plus one, and operator[] relies on this: the
        // container at index 3 has id 4 and is reached as 'D'.
        FivePlugins()
        {
            for (int id = 1; id <= 5; ++id)
                containers.push_back (std::make_unique<TestContainer> (ChainTestPlugin::Options { 2 }, id));
        }

        // The letter is turned into an index without a range check, so 'A' to 'E' are the valid
        // arguments. The caller gets a shared pointer to the same container on each call, so
        // identity comparisons against the chain's entries work.
        std::shared_ptr<PluginContainer> operator[] (char letter) const   { return containers[(size_t) (letter - 'A')]->container; }

        std::vector<std::unique_ptr<TestContainer>> containers;
    };
}

//==============================================================================
TEST (ChainPluginList, InsertMoveAndRemoveFollowTheIndexRules)
{
    struct Case
    {
        const char* what;
        // The edit gets both the chain and the plug-ins, so a row can act on a plug-in that is in
        // the chain (A to C) or on one that was never inserted (D).
        std::function<void (ProcessorChain&, const FivePlugins&)> edit;
        const char* expected;
    };

    // Each row starts from the chain "ABC" and names the order expected after one edit. Moves are
    // counted in the finished list: moving A to 99 or to -1 gives "BCA", and moving B to its own
    // index 1 leaves "ABC".
    const Case cases[] {
        { "insert at -1 appends",                [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['D'], -1); }, "ABCD" },
        { "insert at the count appends",         [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['D'], 3); },  "ABCD" },
        { "insert far out appends",              [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['D'], 99); }, "ABCD" },
        { "insert at 0 goes first",              [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['D'], 0); },  "DABC" },
        { "insert at 1 shifts the rest",         [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['D'], 1); },  "ADBC" },
        { "a plug-in already in is refused",     [] (ProcessorChain& c, const FivePlugins& p) { c.insertPlugin (p['B'], 0); },  "ABC" },
        { "an empty pointer is refused",         [] (ProcessorChain& c, const FivePlugins&)   { c.insertPlugin (nullptr, 0); }, "ABC" },
        { "move to 0",                           [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (0, p['C'].get(), false); },  "CAB" },
        { "move past the end goes last",         [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (99, p['A'].get(), false); }, "BCA" },
        { "move to -1 goes last",                [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (-1, p['A'].get(), false); }, "BCA" },
        { "move to its own place",               [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (1, p['B'].get(), false); },  "ABC" },
        { "moving a plug-in not in the chain",   [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (2, p['D'].get(), false); },  "ABC" },
        { "moving null",                         [] (ProcessorChain& c, const FivePlugins&)   { c.movePlugin (2, nullptr, false); },       "ABC" },
        { "copying a plug-in not in the chain",  [] (ProcessorChain& c, const FivePlugins& p) { c.movePlugin (0, p['D'].get(), true); },   "ABC" },
        { "remove",                              [] (ProcessorChain& c, const FivePlugins& p) { c.removePlugin (p['B']); },  "AC" },
        { "remove a plug-in not in the chain",   [] (ProcessorChain& c, const FivePlugins& p) { c.removePlugin (p['D']); },  "ABC" },
        { "remove null",                         [] (ProcessorChain& c, const FivePlugins&)   { c.removePlugin (nullptr); }, "ABC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Plug-ins and rig are made anew for each row, so no edit carries over into the next. The
        // plug-ins are declared first and therefore outlive the rig, which is destroyed before
        // them.
        FivePlugins plugins;
        ChainRig rig (256);   // not the audio device's block size (512 without a device)

        for (const char letter : { 'A', 'B', 'C' })
            rig.chain->insertPlugin (plugins[letter], -1);

        // A refused edit must leave the list as it was, so the rows for null, duplicate and
        // unknown plug-ins expect "ABC" rather than an error value.
        c.edit (*rig.chain, plugins);
        EXPECT_EQ (order (*rig.chain), c.expected);

        // Whatever was done, every plug-in of the chain knows it and runs at its block size.
        for (auto& container : rig.chain->getPlugins())
        {
            // The loop covers what is still in the chain after the edit, so a removed plug-in
            // isn't checked here. The pointer and the id of the parent are separate values and
            // must agree.
            EXPECT_EQ (container->getParentChain(), rig.chain.get());
            EXPECT_EQ (container->getParentChainId(), rig.chain->getProcessorId());
            EXPECT_FALSE (container->isSuspended());
            EXPECT_EQ (container->getBlockSize(), 256);
        }
    }
}

TEST (ChainPluginList, LookupsAnswerMinusOneOrNothingForPlugInsNotInTheChain)
{
    FivePlugins plugins;
    ChainRig rig;

    struct Case
    {
        // Ids, not indexes: 0 as an answer means there is no such plug-in, which works because the
        // ids in this chain start at 1.
        int id, next, previous;
    };

    // Empty chain: 0 both ways.
    EXPECT_EQ (rig.chain->getNextPluginId (1), 0);
    EXPECT_EQ (rig.chain->getPreviousPluginId (0), 0);

    for (const char letter : { 'A', 'B', 'C' })
        rig.chain->insertPlugin (plugins[letter], -1);

    // The chain holds ids 1, 2, 3. The two directions differ at the ends: next wraps from 3 to 1,
    // while previous of 1 stops with 0. The unknown id 99 therefore gives the same pair as id 1,
    // namely 2 and 0.
    const Case cases[] {
        { 0, 1, 3 },    // id 0: the first / the last
        { 1, 2, 0 },    // the first has no previous
        { 2, 3, 1 },
        { 3, 1, 2 },    // the last wraps to the first
        { 99, 2, 0 },   // an id not in the chain counts as the first
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (rig.chain->getNextPluginId (c.id), c.next);
        EXPECT_EQ (rig.chain->getPreviousPluginId (c.id), c.previous);
    }

    EXPECT_EQ (rig.chain->indexOfPlugin (plugins['C'].get()), 2);
    // D exists with id 4 but was never inserted, so the lookups by pointer and by id must search
    // the chain's own list. Index lookups answer -1 and container lookups answer an empty pointer.
    EXPECT_EQ (rig.chain->indexOfPlugin (plugins['D'].get()), -1);
    EXPECT_EQ (rig.chain->indexOfPlugin (nullptr), -1);
    EXPECT_EQ (rig.chain->indexOfPluginId (2), 1);
    EXPECT_EQ (rig.chain->indexOfPluginId (4), -1);
    EXPECT_EQ (rig.chain->getPluginById (3), plugins['C']);
    EXPECT_EQ (rig.chain->getPluginById (4), nullptr);
    EXPECT_EQ (rig.chain->getPlugin (1), plugins['B']);
    // Index 3 is one past the last of three plug-ins, and the answer is an empty pointer instead
    // of an out-of-range read.
    EXPECT_EQ (rig.chain->getPlugin (3), nullptr);
}

TEST (ChainPluginList, CopiesGoToTheEndAndMovesToTheAskedPlaceInTheSameOrAnotherChain)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* catalogue = model->getPluginTypeManager();
    // The type has to be in the model's catalogue before it can be looked up by identifier. Both
    // steps are assertions because the description is dereferenced further down.
    ASSERT_TRUE (velunor::test::addPluginTypes (*catalogue, { TestPlugins::testGain().getFullPathName() }));
    auto description = catalogue->getTypeForIdentifier (HostedPlugins().testGain().createIdentifierString());
    ASSERT_NE (description, nullptr);

    auto* processors = model->getProcessorManager();
    // Both rigs share one model, which the copies and the chooser need for creating plug-ins. The
    // model is declared before them and so is released after them.
    ChainRig source (512, model.get()), target (512, model.get());
    model->getProcessorManager()->getChainManager()->addChain (source.chain);
    model->getProcessorManager()->getChainManager()->addChain (target.chain);

    // The plug-ins come from the processor manager instead of being built by hand, so that it
    // knows their ids. The last part of the test depends on this when it counts what the manager
    // forgets.
    const auto add = [&] (ChainRig& rig)
    {
        auto container = processors->createPlugin (*description, 0, rig.chain.get(), false);
        rig.chain->insertPlugin (container, -1);
        return container;
    };

    auto a = add (source), b = add (source), c = add (source);
    auto x = add (target);
    // Compares real ids, because the manager's ids need not start at 1 as order() requires.
    const auto ids = [] (const ProcessorChain& chain)
    {
        juce::Array<int> result;
        for (auto& container : chain.getPlugins())
            result.add (container->getProcessorId());
        return result;
    };

    // A copy within the chain lands at the end, whatever place was asked for.
    source.chain->movePlugin (0, b.get(), true);
    // An assertion, since the next lines read index 3 and would dereference an empty pointer if
    // the copy had not been added.
    ASSERT_EQ (source.chain->getNumPlugins(), 4);
    auto copyOfB = source.chain->getPlugin (3);
    EXPECT_NE (copyOfB, b);
    EXPECT_NE (copyOfB->getProcessorId(), b->getProcessorId());
    // Index 0 was asked for, yet the originals keep their places and the copy comes fourth. It is
    // a plug-in of its own with a new id, not a second entry for the same container.
    EXPECT_EQ (ids (*source.chain), juce::Array<int> ({ a->getProcessorId(), b->getProcessorId(), c->getProcessorId(), copyOfB->getProcessorId() }));
    EXPECT_EQ (copyOfB->getParentChainId(), source.chain->getProcessorId());

    // A copy into another chain lands at its end too.
    source.chain->movePluginToChain (a.get(), target.chain.get(), true, 0);
    ASSERT_EQ (target.chain->getNumPlugins(), 2);
    // The asked index 0 is ignored for a copy: x stays first and the copy of a takes index 1.
    EXPECT_EQ (target.chain->getPlugin (0), x);
    EXPECT_EQ (source.chain->getNumPlugins(), 4) << "the source keeps the original";

    // A move takes the plug-in out of the source and puts it at the asked place.
    ListenerCounts targetCounts;
    // The listener is added after the copy and just before the move, so the code it records below
    // comes from the move.
    target.chain->addProcessorListener (&targetCounts);
    source.chain->movePluginToChain (c.get(), target.chain.get(), false, 0);
    EXPECT_EQ (target.chain->getPlugin (0), c);
    EXPECT_EQ (source.chain->indexOfPlugin (c.get()), -1);
    EXPECT_EQ (c->getParentChain(), target.chain.get());
    EXPECT_EQ (c->getParentChainId(), target.chain->getProcessorId());
    EXPECT_EQ (targetCounts.lastStructureCode, (int) vnProcessorListener::pluginReceivedFromChain);
    // The listener is a local object and must be taken off the chain before it goes out of scope;
    // this also keeps the later insertions out of its counts.
    target.chain->removeProcessorListener (&targetCounts);

    // The moved plug-in still sends controller feedback (its removal from the source had closed it).
    EXPECT_FALSE (c->isFeedbackOff());

    // The chooser's pick creates the chosen type through the manager and inserts it at the index
    // captured when it opened; a dismissed chooser adds nothing.
    juce::Component anchor;
    // The scripted answer has to be set before the menu is opened, because the menu takes its
    // choice from there instead of from a user.
    ScriptedPrompts::current().expectPlugin (description->createIdentifierString());
    target.chain->showAddPluginMenu (1, &anchor);
    // The target held c, x and the copy of a, so the pick makes four. Asked for index 1, it lands
    // between c and x.
    ASSERT_EQ (target.chain->getNumPlugins(), 4);
    EXPECT_EQ (target.chain->getPlugin (1)->getPluginDescription().descriptiveName, "Velunor Test Gain");
    EXPECT_EQ (target.chain->getPlugin (1)->getParentChain(), target.chain.get());
    // The chain's list and the manager's must both hold the new plug-in, so its id is looked up in
    // the manager too.
    EXPECT_NE (processors->getPluginById (target.chain->getPlugin (1)->getProcessorId()), nullptr);

    // Index -1 would append if something were picked, so an unchanged count of four shows that the
    // dismissal was respected.
    ScriptedPrompts::current().expectNoPlugin();
    target.chain->showAddPluginMenu (-1, &anchor);
    EXPECT_EQ (target.chain->getNumPlugins(), 4);

    // Removing every plug-in hands them to the manager, which forgets them.
    const auto before = processors->getNumPlugins();
    // The source lost c to the target and gained the copy of b, so it holds a, b and that copy.
    // This is where the 3 in the count below comes from.
    source.chain->removeAllPlugins();
    EXPECT_EQ (source.chain->getNumPlugins(), 0);
    EXPECT_EQ (processors->getNumPlugins(), before - 3);
    // The test still holds b through its own shared pointer, so its id can be read after the chain
    // and the manager have let go of it.
    EXPECT_EQ (processors->getPluginById (b->getProcessorId()), nullptr);

    model->getProcessorManager()->getChainManager()->removeAllChains();
}

TEST (ChainPluginList, LaterPlugInsReadTheChainsMainOutputAndTheFirstItsInput)
{
    // A mono input and a stereo output make the two possible sources differ in width, so the bus
    // widths show which one a plug-in was fitted to.
    ChainRig rig (512, nullptr, chainLayout (1, 2));
    std::vector<std::unique_ptr<TestContainer>> containers;

    for (int id = 1; id <= 3; ++id)
    {
        containers.push_back (std::make_unique<TestContainer> (ChainTestPlugin::Options { 2, false, 1.0f, 0.0f, 0, false, true }, id));
        rig.chain->insertPlugin (containers.back()->container, -1);
    }

    // The first plug-in reads the chain's one input channel. The second and third read what the
    // one before them wrote, which has the width of the main output, 2.
    EXPECT_EQ (busWidthsOf (containers[0]->container->getBusesLayout()), "in:1 out:2");
    EXPECT_EQ (busWidthsOf (containers[1]->container->getBusesLayout()), "in:2 out:2");
    EXPECT_EQ (busWidthsOf (containers[2]->container->getBusesLayout()), "in:2 out:2");
    EXPECT_EQ (busWidthsOf (containers[0]->plugin->getBusesLayout()), "in:1 out:2") << "the instance follows";

    // Moving the third plug-in first gives it the chain's input, and the old first the output.
    rig.chain->movePlugin (0, containers[2]->container.get(), false);
    // The order is now third, first, second. Both ends of the swap are checked, since the plug-in
    // that was pushed back has to be refitted as well as the one that moved.
    EXPECT_EQ (busWidthsOf (containers[2]->container->getBusesLayout()), "in:1 out:2");
    EXPECT_EQ (busWidthsOf (containers[0]->container->getBusesLayout()), "in:2 out:2");

    // A layout change fits each plug-in to its place as well.
    rig.chain->changeBusLayout (chainLayout (1, 4));
    // With one channel in and four out, the first plug-in gets 1 to 4 and the later ones 4 to 4.
    // The order from the move above still holds.
    EXPECT_EQ (busWidthsOf (containers[2]->container->getBusesLayout()), "in:1 out:4");
    EXPECT_EQ (busWidthsOf (containers[0]->container->getBusesLayout()), "in:4 out:4");
    EXPECT_FALSE (containers[0]->container->isBusLayoutUnsupported());
}

TEST (ChainPluginList, SideChainBusReachesThePlugInsAfterTheMainInputOrMarksThemUnsupported)
{
    struct Case
    {
        const char* what;
        // Handed to the fixture's factory, where it decides whether the plug-in has a side-chain
        // input to fit.
        bool noSidechain;
        bool unsupported;
        float expected;   // main 0.25 × gain 1 + side chain 0.5 × side-chain gain 0.5
    };

    const Case cases[] {
        { "a plug-in with a side-chain input", false, false, 0.5f },
        { "a plug-in without one",             true,  true,  0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedPlugins plugins;
        ChainRig rig;
        auto fixture = makeGainContainer (plugins, 1.0f, 1, nullptr, 0, c.noSidechain);
        ASSERT_NE (fixture, nullptr);
        // The container holds a wrapper around the fixture, and the parameter is looked up on the
        // inner instance. The cast to a reference throws if the plug-in is not wrapped, which
        // would fail the test at this point.
        auto& instance = dynamic_cast<GuardExemptPlugin&> (*fixture->getPlugin()).getInner();
        findParameter (instance, "Side Chain Gain")->setValueNotifyingHost (0.5f);
        // Inserted before the side chain exists, so the layout change below has to refit a plug-in
        // that is already in the list.
        rig.chain->insertPlugin (fixture, 0);

        // Two main input channels, two outputs and two side-chain channels. The inputs add up to
        // the four channels checked below, with the side chain on channels 2 and 3.
        rig.chain->changeBusLayout (chainLayout (2, 2, 2));
        ASSERT_EQ (rig.chain->getBusCount (true), 2);
        EXPECT_EQ (rig.chain->getBus (true, 1)->getName(), "Side Chain");
        EXPECT_EQ (rig.chain->getTotalNumInputChannels(), 4);
        EXPECT_EQ (fixture->isBusLayoutUnsupported(), c.unsupported);
        // A plug-in without a side chain still shows the second input bus, but at width 0, and its
        // main buses stay at 2. It therefore goes on processing the main signal, as the 0.25
        // expected for it shows.
        EXPECT_EQ (busWidthsOf (fixture->getBusesLayout()), c.unsupported ? "in:2 in:0 out:2" : "in:2 in:2 out:2");

        rig.buffer.setSize (4, 512);
        // The two sources get different levels, so the result tells them apart: 0.25 + 0.5 × 0.5 =
        // 0.5 with the side chain, and 0.25 without it.
        for (int channel = 0; channel < 4; ++channel)
            juce::FloatVectorOperations::fill (rig.buffer.getWritePointer (channel), channel < 2 ? 0.25f : 0.5f, 512);

        rig.renderPrepared();
        EXPECT_TRUE (everySampleNear (rig.buffer, c.expected, 0, 2));

        // Back to a layout it takes: the mark goes.
        rig.chain->changeBusLayout (chainLayout (2, 2));
        EXPECT_EQ (rig.chain->getBusCount (true), 1);
        EXPECT_FALSE (fixture->isBusLayoutUnsupported());
    }
}

TEST (ChainPluginList, ABusAddedAfterAllWereRemovedIsTheMainBusAgain)
{
    ChainRig rig;
    // A layout with a stereo output and no input bus at all, which differs from an input bus of
    // width 0.
    juce::AudioProcessor::BusesLayout none;
    none.outputBuses.add (juce::AudioChannelSet::stereo());
    rig.chain->changeBusLayout (none);
    EXPECT_EQ (rig.chain->getBusCount (true), 0);
    // Without an input bus there is no mono signal to spread, so the flag must be off although the
    // output is stereo.
    EXPECT_FALSE (rig.chain->isSpreadingMonoInput());

    // Adds two input buses in one change, starting from none. The names depend on the position:
    // the first becomes the main "Input" and the next the "Side Chain", even though both are mono.
    rig.chain->changeBusLayout (chainLayout (1, 2, 1));
    ASSERT_EQ (rig.chain->getBusCount (true), 2);
    EXPECT_EQ (rig.chain->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (rig.chain->getBus (true, 1)->getName(), "Side Chain");
    EXPECT_EQ (busWidthsOf (rig.chain->getBusesLayout()), "in:1 in:1 out:2");
    // The main input is mono and the output stereo, so spreading applies again; the extra
    // side-chain channel must not make the input count as two channels wide.
    EXPECT_TRUE (rig.chain->isSpreadingMonoInput());
}

TEST (ChainPluginList, ChannelCountFollowsTheWidestPlugIn)
{
    ChainRig rig;
    TestContainer stereo ({ 2 }, 1), wide ({ 8 }, 2);
    rig.chain->insertPlugin (stereo.container, -1);
    EXPECT_EQ (rig.chain->getMaxChannels(), 2);
    EXPECT_EQ (rig.chain->getNumWorkChannels(), 2);

    rig.chain->insertPlugin (wide.container, -1);
    // The widest plug-in sets the count, not the sum: 2 and 8 give 8, not 10.
    EXPECT_EQ (rig.chain->getMaxChannelCount(), 8);
    EXPECT_EQ (rig.chain->getMaxChannels(), 8);
    EXPECT_EQ (rig.chain->getNumWorkChannels(), 8);

    // The eight-channel plug-in runs on the chain's two channels plus six silent ones.
    rig.render (0.25f);
    EXPECT_TRUE (everySampleNear (rig.buffer, 0.25f));
    // The level check alone would pass if the wide plug-in were skipped, because the signal leaves
    // at the level it came in. The block counter shows that it ran.
    EXPECT_GT (wide.plugin->blocks.load(), 0);

    rig.chain->removePlugin (wide.container);
    // The count is worked out again on removal, so it falls back to the remaining plug-in's 2
    // instead of staying at the highest value reached.
    EXPECT_EQ (rig.chain->getMaxChannels(), 2);
    EXPECT_EQ (rig.chain->getNumWorkChannels(), 2);
    rig.render (0.25f);
    EXPECT_TRUE (everySampleNear (rig.buffer, 0.25f));

    // The chain's own layout counts too.
    rig.chain->changeBusLayout (chainLayout (2, 2, 4));
    // Two main and four side-chain inputs make 6, more than the two outputs and the stereo
    // plug-in, so the layout decides the count this time.
    EXPECT_EQ (rig.chain->getMaxChannels(), 6);
    EXPECT_EQ (rig.chain->getNumWorkChannels(), 6);
}

TEST (ChainPluginList, ContainersKnowTheirChainAndTheChainFollowsTheirLatencyInstanceAndName)
{
    HostedPlugins plugins;
    ChainRig rig;

    // A raw fixture instance: it reports a latency change from its own block.
    auto instance = plugins.create (plugins.testGain());
    ASSERT_NE (instance, nullptr);
    auto container = std::make_shared<PluginContainer> (std::move (instance), nullptr);
    // This container was made without a manager, so the test gives it an id itself before it goes
    // into the chain.
    container->setProcessorId (1);
    // Read before the insertion on purpose: the same call must answer false once the plug-in is
    // part of a chain.
    EXPECT_TRUE (container->hasAudioInput());

    rig.chain->insertPlugin (container, 0);
    EXPECT_TRUE (container->isPartOfChain());
    EXPECT_EQ (container->getParentChainId(), rig.chain->getProcessorId());
    EXPECT_FALSE (container->hasAudioInput()) << "the chain's pins stand for it";
    EXPECT_FALSE (container->hasMidiOutput());
    EXPECT_EQ (rig.chain->getLatencySamples(), 0);

    // The instance reports its new latency from its next block. (No real-time guard: the raw
    // fixture allocates in its own block.)
    findParameter (*container->getPlugin(), "Latency")->setValueNotifyingHost (100.0f / 4096.0f);
    rig.buffer.setSize (2, 512);
    rig.chain->processBlock (rig.buffer, rig.midi);
    // The new latency isn't expected as soon as the block returns, so messages are pumped until
    // the chain has taken it over. The normalised value 100 / 4096 comes back as 100 samples.
    EXPECT_TRUE (pumpUntil ([&] { return rig.chain->getLatencySamples() == 100; }, 5000));
    EXPECT_EQ (rig.chain->getPluginLatencySum(), 100);

    // Switching the plug-in off takes its latency out; bypassing does not.
    container->setBypassed (true, false);
    // A bypassed plug-in keeps its 100 samples in the sum, so toggling the bypass doesn't change
    // the chain's timing. Switching off its processing brings the sum to 0.
    EXPECT_EQ (rig.chain->getPluginLatencySum(), 100);
    container->setProcessingEnabled (false, false);
    EXPECT_EQ (rig.chain->getPluginLatencySum(), 0);
    container->setProcessingEnabled (true, false);
    container->setBypassed (false, false);

    // A new instance (mono only) is fitted to the chain and prepared at its block size.
    ListenerCounts counts;
    rig.chain->addProcessorListener (&counts);
    std::unique_ptr<juce::AudioPluginInstance> mono = std::make_unique<ChainTestPlugin> (ChainTestPlugin::Options { 1 });
    // The raw pointer is taken before the swap, because the instance is handed over to the
    // container there and is inspected further down.
    auto* monoPlugin = dynamic_cast<ChainTestPlugin*> (mono.get());
    container->swapPluginInstance (mono);
    EXPECT_GT (monoPlugin->prepares.load(), 0);
    EXPECT_EQ (monoPlugin->getBlockSize(), 512);
    // The mono instance can't take the chain's width, so the container reports 1 in and 1 out.
    EXPECT_EQ (busWidthsOf (container->getBusesLayout()), "in:1 out:1");
    // The 100 samples belonged to the old instance. The chain must drop them together with it, or
    // it would go on reporting a delay that no plug-in causes.
    EXPECT_EQ (rig.chain->getLatencySamples(), 0);
    EXPECT_GT (counts.changed, 0);

    for (int block = 0; block < 3; ++block)   // the un-bypass above still crossfades
        rig.render (0.25f);

    // The buffer is checked as a whole, so the channels that the mono instance doesn't cover must
    // also keep the level of 0.25.
    EXPECT_TRUE (everySampleNear (rig.buffer, 0.25f));
    EXPECT_GT (monoPlugin->blocks.load(), 0);

    // Renaming the chain renames every plug-in's caption.
    ListenerCounts pluginCounts;
    container->addProcessorListener (&pluginCounts);
    rig.chain->setName ("Drums", true);
    // The listener sits on the container, not on the chain, so the count shows that the new name
    // was passed on, and exactly once.
    EXPECT_EQ (pluginCounts.name, 1);
    container->removeProcessorListener (&pluginCounts);
    rig.chain->removeProcessorListener (&counts);

    // Taken out, it stops sending feedback and no longer points at the chain.
    rig.chain->removePlugin (container);
    // The test's own shared pointer keeps the container alive after the removal, so its state can
    // still be read. Parent pointer and parent id are both cleared, with 0 meaning no chain.
    EXPECT_TRUE (container->isFeedbackOff());
    EXPECT_EQ (container->getParentChain(), nullptr);
    EXPECT_EQ (container->getParentChainId(), 0);
    EXPECT_EQ (rig.chain->getNumPlugins(), 0);
}

TEST (ChainPluginList, ChainsGetIdsNoProcessorOrNodeHas)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    std::vector<std::shared_ptr<ProcessorChain>> chains;

    for (int i = 0; i < 5; ++i)
    {
        auto chain = std::make_shared<ProcessorChain> (model.get());
        EXPECT_GT (chain->getProcessorId(), 0);
        // Asked before the chain is added to the manager, so the answer is about ids taken by
        // others. Adding each chain before the next is made lets the next one take the earlier ids
        // into account.
        EXPECT_FALSE (model->isProcessorIdUsed (chain->getProcessorId()));
        model->getProcessorManager()->getChainManager()->addChain (chain);
        chains.push_back (chain);
    }

    // If two chains shared an id, a lookup by that id could return just one of them and the
    // comparison would fail for the other, so this also shows that the five ids differ.
    for (auto& chain : chains)
        EXPECT_EQ (model->getProcessorManager()->getChainManager()->getChainForNodeId (chain->getProcessorId()), chain);

    EXPECT_EQ (chains.front()->getProcessorType(), VnProcessorBase::chain);
    EXPECT_NE (dynamic_cast<ProcessorWithSnapshot*> (chains.front().get())->getSnapshotList(), nullptr);
    model->getProcessorManager()->getChainManager()->removeAllChains();
}
