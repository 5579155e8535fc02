// The chain manager with a real model root: chains from the new-chain dialog (through the
// dialog seam) patched side by side, from stored trees and as duplicates; removal with the
// question and the view orders it leaves; next and previous with wrap-around; restoring twice.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ChainTestHelpers.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "engine/RoutingTestHelpers.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/ScriptedPrompts.h"

#include <thread>

using namespace velunor::test;

namespace
{
    /** Every notice of the chain manager's listeners: "added <name>", "removed <name>", "new <id>". */
    struct ChainEvents final : public ProcessorAddRemoveListener
    {
        // Listens from construction to destruction, so only later events are recorded. Declare it
        // after the fixture: it is then destroyed first, while the manager it deregisters from
        // still exists.
        explicit ChainEvents (ChainManager& m) : manager (m)   { manager.addListener (this); }
        ~ChainEvents() override                                { manager.removeListener (this); }

        // The name is copied into the text at once, so renaming or deleting the processor later
        // does not alter what was recorded.
        void processorAdded (std::shared_ptr<VnProcessorBase> p) override   { events.add ("added " + p->getStoredName()); }
        void processorRemoved (VnProcessorBase* p) override                 { events.add ("removed " + p->getStoredName()); }
        // The id is not recorded; the entry is just "new".
        void newChainCreated (unsigned int) override                        { events.add ("new"); }

        ChainManager& manager;
        juce::StringArray events;
    };

    /** Installs a settings dialog that edits what it is shown and confirms (or cancels). */
    struct ScriptedSettingsDialog
    {
        ScriptedSettingsDialog (ChainManager& m, std::function<bool (ProcessorChain::ChainSettings&)> e)
            : manager (m), edit (std::move (e))
        {
            // The callback captures this object, so it must stay in place for as long as it is
            // installed. The destructor takes it out again.
            manager.setSettingsDialog ([this] (const ProcessorChain::ChainSettings& initial, int mode,
                                               std::function<void (ProcessorChain::ChainSettings)> onOk)
            {
                modes.add (mode);
                auto s = initial;
                // Kept apart from the edited copy, so a test can check what the dialog was opened
                // with after edit has changed its own version.
                shown = initial;

                // A false result stands for cancel: onOk is simply not called. Otherwise it is
                // called before the dialog returns, so the outcome is there when the command that
                // opened the dialog comes back.
                if (edit (s))
                    onOk (s);
            });
        }

        ~ScriptedSettingsDialog()   { manager.setSettingsDialog (nullptr); }

        ChainManager& manager;
        std::function<bool (ProcessorChain::ChainSettings&)> edit;
        // One entry per opening, so comparing the whole array also checks how often the dialog
        // came up. The tests expect 1 for new chains and 0 for editing an existing one.
        juce::Array<int> modes;
        ProcessorChain::ChainSettings shown;
    };

    // Adds hardware channels to the model and offers chains with a stereo layout. orders() and
    // patching() turn the manager's and the router's state into short strings, so a test can
    // compare it in one check.
    struct ChainFixture : ManagerFixture
    {
        ChainFixture()
        {
            // The patched channels the tests expect go up to input 9 and output 5, so 16 each way
            // leaves room for all of them.
            router().setHardwareChannelCounts (16, 16);
        }

        ChainManager& chains() const   { return *manager().getChainManager(); }

        std::shared_ptr<ProcessorChain> newChain (const juce::String& name) const
        {
            auto chain = chains().createChain (name, false, {}, false, nullptr);
            ProcessorChain::ChainSettings s;
            chain->getSettings (s);
            // Replaces the whole layout, so the chain has one stereo bus in and one out, whatever
            // createChain() gave it.
            s.busesLayout = stereo();
            chain->applySettings (s, false, false);
            return chain;
        }

        static juce::AudioProcessor::BusesLayout stereo()
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            return layout;
        }

        /** "name:order" of every chain in list order. */
        juce::String orders() const
        {
            juce::StringArray parts;

            // List position and view order are separate: "A:1 B:0" means that A comes first in the
            // list but second in the view.
            for (int i = 0; i < chains().getNumChains(); ++i)
                parts.add (chains().getChain (i)->getStoredName() + ":" + juce::String (chains().getChain (i)->getChainOrder()));

            return parts.joinIntoString (" ");
        }

        /** A chain's main connections as "in a-b out c-d" (hardware channels). */
        juce::String patching (const ProcessorChain& chain) const
        {
            juce::StringArray ins, outs;

            // An input reads node:channel>chain channel, so "1:4>0" is channel 4 of node 1 going
            // to the chain's channel 0. Outputs read the other way round: "0>2:1" is chain channel
            // 0 going to channel 1 of node 2.
            for (auto& c : router().getConnectionsInto (chain.getProcessorId()))
                ins.add (juce::String (c.outputNodeId) + ":" + juce::String (c.outputChannelId) + ">" + juce::String (c.inputChannelId));

            for (auto& c : router().getConnectionsOutOf (chain.getProcessorId()))
                outs.add (juce::String (c.outputChannelId) + ">" + juce::String (c.inputNodeId) + ":" + juce::String (c.inputChannelId));

            // Sorting makes the result independent of the order in which the router lists its
            // connections. It sorts as text, so "1:10>0" would come before "1:9>0", and expected
            // strings must follow that.
            ins.sort (false);
            outs.sort (false);
            // A side without connections leaves its part empty, which is why the expected strings
            // contain "|  |".
            return ins.joinIntoString (",") + " | " + outs.joinIntoString (",");
        }
    };
}

//==============================================================================
TEST (ChainManager, TheNewChainDialogCreatesChainsPatchedSideBySide)
{
    struct Case
    {
        const char* what;
        // The channels are those of the first chain; later chains follow on from there. A channel
        // of -1 or an input node of 0 leaves that side unpatched.
        int count, firstIn, firstOut, inputNode;
        bool confirm;
        std::vector<const char*> expected;     // "name | patching"
    };

    // Each stereo chain takes the next two channels. From input 4 and output 0, the third chain
    // starts at input 4 + 2 x 2 = 8 and output 0 + 2 x 2 = 4. Names get a number only when more
    // than one chain is made.
    const Case cases[] {
        { "three stereo buses from input 4 and output 0", 3, 4, 0, 1, true,
          { "Bus 1 | 1:4>0,1:5>1 | 0>2:0,1>2:1",
            "Bus 2 | 1:6>0,1:7>1 | 0>2:2,1>2:3",
            "Bus 3 | 1:8>0,1:9>1 | 0>2:4,1>2:5" } },
        { "a single chain keeps its name",  1, 0, 2, 1, true,  { "Bus | 1:0>0,1:1>1 | 0>2:2,1>2:3" } },
        { "-1 leaves a side unpatched",     2, -1, 0, 1, true, { "Bus 1 |  | 0>2:0,1>2:1", "Bus 2 |  | 0>2:2,1>2:3" } },
        { "source node 0 patches nothing",  1, 0, -1, 0, true, { "Bus |  | " } },
        { "cancel creates nothing",         3, 0, 0, 1, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainFixture f;
        ChainEvents events (f.chains());

        ScriptedSettingsDialog dialog (f.chains(), [&c] (ProcessorChain::ChainSettings& s)
        {
            s.chainName = "Bus";
            s.numberOfChains = c.count;
            s.busesLayout = ChainFixture::stereo();
            s.firstInputNodeId = c.inputNode;
            // The output node is the same in all cases, so a case without outputs has to use -1 as
            // its first output channel.
            s.firstOutputNodeId = 2;
            s.firstInputChannel = c.firstIn;
            s.firstOutputChannel = c.firstOut;
            s.delayMode = ProcessorChain::timeAlignGroup;
            s.adcGroup = 3;
            return c.confirm;
        });

        f.chains().userAddNewChain();

        // The dialog opened for new chains with the defaults: "Chain", mono in and out, opaque colour.
        ASSERT_EQ (dialog.modes, juce::Array<int> { 1 });
        EXPECT_EQ (dialog.shown.chainName, "Chain");
        EXPECT_EQ (dialog.shown.busesLayout.getMainInputChannels(), 1);
        EXPECT_EQ (dialog.shown.busesLayout.getMainOutputChannels(), 1);
        EXPECT_TRUE (dialog.shown.chainColour.isOpaque());

        // Stops here on a wrong count, because the loop below uses the expected size as index into
        // the manager's list. For the cancelled dialog both are 0.
        ASSERT_EQ (f.chains().getNumChains(), (int) c.expected.size());

        for (int i = 0; i < (int) c.expected.size(); ++i)
        {
            auto* chain = f.chains().getChain (i);
            EXPECT_EQ (chain->getStoredName() + " | " + f.patching (*chain), juce::String (c.expected[(size_t) i]));
            // The project was empty before, so the view order of a new chain equals its index.
            EXPECT_EQ (chain->getChainOrder(), i);
            EXPECT_EQ (chain->getDelayMode(), ProcessorChain::timeAlignGroup);
            EXPECT_EQ (chain->getAdcGroup(), 3);
            EXPECT_TRUE (f.router().hasNode (chain->getProcessorId()));
        }

        if (c.confirm)
        {
            // Two notices per chain, so 6 for three chains. Only the number is checked, not the
            // order in which they arrive.
            EXPECT_EQ (events.events.size(), 2 * c.count);
        }
    }
}

TEST (ChainManager, RemovalAsksKeepsOrdersDenseAndClearsTheRouter)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> removed;   // by name, in turn
        const char* expected;
    };

    // Traced for the last case: A:0 B:1 C:2 becomes A:0 C:1 without B, and then C:0 without A. The
    // gap has to close after each removal, not just at the end.
    const Case cases[] {
        { "the middle one",      { "B" },      "A:0 C:1" },
        { "the first one",       { "A" },      "B:0 C:1" },
        { "the last one",        { "C" },      "A:0 B:1" },
        { "two in turn",         { "B", "A" }, "C:0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainFixture f;

        for (auto name : { "A", "B", "C" })
            f.newChain (name);

        for (auto name : c.removed)
        {
            // This shared pointer keeps the chain alive after its removal, so its id can still be
            // read for the router check.
            auto chain = f.chains().getChainByName (name);
            ASSERT_NE (chain, nullptr);
            // With false the manager removes the chain without asking, so no answer is queued for
            // it.
            f.chains().removeChain (chain.get(), false);
            EXPECT_FALSE (f.router().hasNode (chain->getProcessorId()));
        }

        EXPECT_EQ (f.orders(), juce::String (c.expected));
    }

    // Orders follow the view, not the list: a chain moved to the front is renumbered correctly.
    ChainFixture f;
    auto a = f.newChain ("A");
    auto b = f.newChain ("B");
    auto c = f.newChain ("C");
    // With B still at 1, the view is now C, B, A while the list stays A, B, C. Removing C moves B
    // from 1 to 0 and A from 2 to 1. Numbering by list position would give A:0 B:1 instead.
    a->setChainOrder (2);
    c->setChainOrder (0);
    EXPECT_EQ (f.chains().getChainAtOrder (0), c);
    f.chains().removeChain (c.get(), false);
    EXPECT_EQ (f.orders(), "A:1 B:0");

    // The question: "No" keeps the chain, "Yes" removes it with its plug-ins.
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto plugin = f.manager().createPlugin (eq, 0, a.get(), false);
    ASSERT_NE (plugin, nullptr);
    a->insertPlugin (plugin, -1);
    // Made only now, so the removal of C above is not among the recorded events.
    ChainEvents events (f.chains());

    ScriptedPrompts::current().expectCancel();
    f.chains().removeChain (a.get(), true);
    EXPECT_EQ (f.chains().getNumChains(), 2);

    ScriptedPrompts::current().expectOk();
    f.chains().removeChain (a.get(), true);
    EXPECT_EQ (f.orders(), "B:0");
    // The local pointer still holds the plug-in, so a null result shows that the manager itself
    // has let go of it.
    EXPECT_EQ (f.manager().getPluginById (plugin->getProcessorId()), nullptr);
    // The refused attempt sends no notice, and the plug-in that goes with the chain is not
    // announced to this listener.
    EXPECT_EQ (events.events, juce::StringArray { "removed A" });

    const auto& requests = ScriptedPrompts::current().getRequests();
    // One request for each removal that asked, the refused one and the accepted one. The removal
    // of C passed false and added none.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].title, "Remove the signal chain A?");
    EXPECT_EQ (requests[0].message, "Do you want to remove A from the project?");

    // Removing everything takes the chains out of the router too.
    const auto bId = b->getProcessorId();
    f.chains().removeAllChains();
    EXPECT_EQ (f.chains().getNumChains(), 0);
    EXPECT_FALSE (f.router().hasNode (bId));
}

TEST (ChainManager, NextAndPreviousFollowTheViewOrderAndWrapAround)
{
    ChainFixture f;
    auto a = f.newChain ("A");

    // One chain: its own neighbour; an unknown id with one chain is returned as it is.
    EXPECT_EQ (f.chains().getNextChainId (a->getProcessorId()), a->getProcessorId());
    EXPECT_EQ (f.chains().getPreviousChainId (a->getProcessorId()), a->getProcessorId());

    auto b = f.newChain ("B");
    auto c = f.newChain ("C");

    // View order B, C, A (list order A, B, C).
    b->setChainOrder (0);
    c->setChainOrder (1);
    a->setChainOrder (2);

    struct Case { const char* what; std::shared_ptr<ProcessorChain> from; std::shared_ptr<ProcessorChain> next, previous; };

    // Inside the view the neighbours go by order: C at 1 has A at 2 as next and B at 0 as
    // previous. The wrap goes by list position, so the chain before B is C, although A is last in
    // the view.
    const Case cases[] {
        { "first in view",  b, c, c },    // previous wraps to the last of the list, C
        { "middle",         c, a, b },
        { "last in view",   a, a, c },    // next wraps to the first of the list, which is A
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        EXPECT_EQ (f.chains().getNextChainId (k.from->getProcessorId()), k.next->getProcessorId());
        EXPECT_EQ (f.chains().getPreviousChainId (k.from->getProcessorId()), k.previous->getProcessorId());
    }

    // No chain has this id, and with several chains the answer is 0, which is not a chain's id.
    EXPECT_EQ (f.chains().getNextChainId (12345), 0);
    EXPECT_EQ (f.chains().getPreviousChainId (12345), 0);
}

TEST (ChainManager, RestoringTwiceSkipsWhatExistsAndBringsBackDelayModeAndGroup)
{
    ChainFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());

    auto drums = f.newChain ("Drums");
    auto vox = f.newChain ("Vox");
    drums->setAdcGroup (4);
    drums->setDelayMode (ProcessorChain::timeAlignGroup);
    vox->setManualDelayMs (12.5f);
    vox->setDelayMode (ProcessorChain::manualDelay);
    // The reverse of the order of creation, so a restore that numbered the chains by their list
    // position before removal would be noticed.
    vox->setChainOrder (0);
    drums->setChainOrder (1);

    for (auto& chain : { drums, vox })
    {
        auto plugin = f.manager().createPlugin (eq, 0, chain.get(), false);
        ASSERT_NE (plugin, nullptr);
        chain->insertPlugin (plugin, -1);
    }

    // Read now, while the plug-in is still in the chain; the chains are removed before the id is
    // compared.
    const auto drumsPlugin = drums->getPlugin (0)->getProcessorId();
    juce::ValueTree stored ("Chains");
    // A leftover child that storeChains() has to clear away. If it only appended, the tree would
    // have three children instead of two.
    stored.appendChild (juce::ValueTree ("stale"), nullptr);
    f.chains().storeChains (stored);
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_TRUE (stored.getChild (0).hasType ("Chain"));

    // Into an empty project: same ids, names, orders, plug-ins, delay settings.
    f.chains().removeAllChains();
    f.chains().restoreChains (stored, nullptr);
    ASSERT_EQ (f.chains().getNumChains(), 2);

    // The manager has dropped the first drums and vox, but the local pointers keep them alive, so
    // their ids can still be used for the lookup.
    auto restoredDrums = f.chains().getChainForNodeId (drums->getProcessorId());
    auto restoredVox = f.chains().getChainForNodeId (vox->getProcessorId());
    ASSERT_NE (restoredDrums, nullptr);
    ASSERT_NE (restoredVox, nullptr);
    EXPECT_EQ (restoredDrums->getStoredName(), "Drums");
    EXPECT_EQ (restoredDrums->getChainOrder(), 1);
    EXPECT_EQ (restoredVox->getChainOrder(), 0);
    EXPECT_EQ (restoredDrums->getDelayMode(), ProcessorChain::timeAlignGroup);
    EXPECT_EQ (restoredDrums->getAdcGroup(), 4);
    EXPECT_EQ (restoredVox->getDelayMode(), ProcessorChain::manualDelay);
    EXPECT_FLOAT_EQ (restoredVox->getManualDelayMs(), 12.5f);
    ASSERT_EQ (restoredDrums->getNumPlugins(), 1);
    // Removing the chains has freed the plug-in's id, so it comes back under the same one.
    EXPECT_EQ (restoredDrums->getPlugin (0)->getProcessorId(), drumsPlugin);
    EXPECT_TRUE (f.router().hasNode (restoredDrums->getProcessorId()));

    // A second time: every stored id is taken, so each chain comes again with a new id (and
    // the change is noted), none is skipped, and the chains already there stay as they were.
    f.chains().restoreChains (stored, nullptr);
    EXPECT_EQ (f.chains().getNumChains(), 4);
    EXPECT_EQ (restoredDrums->getNumPlugins(), 1);
    // Two entries, one per chain. The plug-ins of these chains are not counted here, or there
    // would be four.
    EXPECT_EQ (f.chains().getRestoredIdChanges().size(), 2);

    // The changes map each stored id to the new one, which is how a chain restored under another
    // id is found.
    const auto drumsAgain = f.chains().getChainForNodeId (f.chains().getRestoredIdChanges()[drums->getProcessorId()]);
    ASSERT_NE (drumsAgain, nullptr);
    EXPECT_NE (drumsAgain.get(), restoredDrums.get());
    EXPECT_EQ (drumsAgain->getStoredName(), "Drums");
    EXPECT_TRUE (f.router().hasNode (drumsAgain->getProcessorId()));
}

TEST (ChainManager, DuplicatingMakesACopyWithANewIdTheSamePluginsAndSettings)
{
    ChainFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    // Takes view order 0, which puts Vox at 1. The copy's expected order of 2 then shows that it
    // goes to the end of the view.
    auto other = f.newChain ("Other");
    auto vox = f.newChain ("Vox");
    vox->setAdcGroup (2);
    vox->setDelayMode (ProcessorChain::timeAlignGroup);
    vox->setColour (juce::Colours::orange);

    for (int i = 0; i < 2; ++i)
    {
        auto plugin = f.manager().createPlugin (eq, 0, vox.get(), false);
        ASSERT_NE (plugin, nullptr);
        vox->insertPlugin (plugin, -1);
    }

    vox->getSnapshotList()->addNewSnapshot ("Scene");
    // Makes sure that the snapshot covers the original's plug-ins before copying; otherwise the
    // same check on the copy would prove little.
    ASSERT_EQ (snapshotTargets (*vox), pluginIds (*vox));

    ChainEvents events (f.chains());
    auto copy = f.chains().duplicateChain (vox.get());
    ASSERT_NE (copy, nullptr);

    EXPECT_EQ (copy->getStoredName(), "VoxCopy");
    EXPECT_NE (copy->getProcessorId(), vox->getProcessorId());
    EXPECT_EQ (copy->getChainOrder(), 2);
    EXPECT_EQ (vox->getStoredName(), "Vox");
    EXPECT_EQ (copy->getDelayMode(), ProcessorChain::timeAlignGroup);
    EXPECT_EQ (copy->getAdcGroup(), 2);
    EXPECT_EQ (copy->getColour(), juce::Colours::orange);
    EXPECT_EQ (copy->getBusesLayout(), vox->getBusesLayout());
    EXPECT_TRUE (f.router().hasNode (copy->getProcessorId()));
    // Listeners hear only that a processor was added. The "new" notice for a newly created chain
    // is not sent for a duplicate.
    EXPECT_EQ (events.events, juce::StringArray { "added VoxCopy" });

    ASSERT_EQ (copy->getNumPlugins(), 2);

    for (int i = 0; i < 2; ++i)
    {
        // Both chains live in the same project, so the copy's plug-ins cannot share ids with the
        // originals.
        EXPECT_NE (copy->getPlugin (i)->getProcessorId(), vox->getPlugin (i)->getProcessorId());
        EXPECT_EQ (copy->getPlugin (i)->getPluginDescription().fileOrIdentifier, eq.fileOrIdentifier);
        EXPECT_EQ (copy->getPlugin (i)->getParentChain(), copy.get());
    }

    // The snapshot came along and recalls onto the copy's own plug-ins.
    EXPECT_EQ (snapshotTargets (*copy), pluginIds (*copy));

    // The original is untouched.
    EXPECT_EQ (vox->getNumPlugins(), 2);
    // The parent is checked as well as the count, since a plug-in handed over to the copy would
    // point to the copy as its parent.
    EXPECT_EQ (vox->getPlugin (0)->getParentChain(), vox.get());
    EXPECT_EQ (snapshotTargets (*vox), pluginIds (*vox));
}

TEST (ChainManager, TheContextMenuRunsItsCommands)
{
    ChainFixture f;
    auto vox = f.newChain ("Vox");

    // Duplicate, then settings through the dialog in edit mode, then remove with "Yes".
    ScriptedPrompts::current().expectMenuItem (3);
    // The command ids used here are 1 for settings, 2 for remove and 3 for duplicate; 0 stands for
    // a menu closed without a choice.
    f.chains().showChainMenu (vox.get(), nullptr);
    EXPECT_NE (f.chains().getChainByName ("VoxCopy"), nullptr);

    ScriptedSettingsDialog dialog (f.chains(), [] (ProcessorChain::ChainSettings& s) { s.chainName = "Lead"; s.manualDelayMs = 3.0f; return true; });
    ScriptedPrompts::current().expectMenuItem (1);
    f.chains().showChainMenu (vox.get(), nullptr);
    // A single entry with mode 0: the dialog opened once, for editing. The chain's current
    // settings were shown, not the defaults for new chains.
    EXPECT_EQ (dialog.modes, juce::Array<int> { 0 });
    EXPECT_EQ (dialog.shown.chainName, "Vox");
    // The same chain object is changed in place; confirming the dialog in edit mode does not make
    // another chain, as the count further down confirms.
    EXPECT_EQ (vox->getStoredName(), "Lead");
    EXPECT_FLOAT_EQ (vox->getManualDelayMs(), 3.0f);

    ScriptedPrompts::current().expectMenuItem (2);
    // Removal from the menu asks first, so it needs a second answer queued after the menu item.
    ScriptedPrompts::current().expectOk();
    f.chains().showChainMenu (vox.get(), nullptr);
    EXPECT_EQ (f.chains().getChainByName ("Lead"), nullptr);
    // The copy made by the first command is the one that remains.
    EXPECT_EQ (f.chains().getNumChains(), 1);

    // Dismissed: nothing.
    ScriptedPrompts::current().expectMenuItem (0);
    f.chains().showChainMenu (f.chains().getChain (0), nullptr);
    EXPECT_EQ (f.chains().getNumChains(), 1);
}

//==============================================================================
// A duplicate is built while the audio callback's lock is held elsewhere: it must not need it.
TEST (ChainManagerConcurrency, DuplicatingDoesNotWaitForTheAudioCallbackLock)
{
    ChainFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto vox = f.newChain ("Vox");
    auto plugin = f.manager().createPlugin (eq, 0, vox.get(), false);
    ASSERT_NE (plugin, nullptr);
    vox->insertPlugin (plugin, -1);

    auto* graph = f.model->getAudioCore()->getGraphProcessor().getCurrentProcessor();
    ASSERT_NE (graph, nullptr);

    // A signal stays set until a wait picks it up, so neither thread misses the other's, whichever
    // gets there first.
    juce::WaitableEvent locked, duplicated;
    std::atomic<bool> releasedBeforeDone { false };

    // The lock is held on a second thread because a JUCE CriticalSection is re-entrant: a holder
    // on the test's own thread would not block duplicateChain() at all.
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (graph->getCallbackLock());
        locked.signal();

        // A duplicate that takes the lock cannot finish while it is held here.
        if (! duplicated.wait (30000))
            releasedBeforeDone = true;
    });

    // Without this wait the duplicate could finish before the lock is taken, and the test would
    // pass without having shown anything.
    locked.wait();
    // If this needed the lock, it would block until the other thread gives up after 30 seconds,
    // sets the flag and releases it. The test then fails instead of hanging for good.
    auto copy = f.chains().duplicateChain (vox.get());
    duplicated.signal();
    audio.join();

    // The checks come after the join, since an ASSERT that returned with the thread still joinable
    // would end the whole program.
    EXPECT_FALSE (releasedBeforeDone.load());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getNumPlugins(), 1);
}

TEST (ChainManager, AStoredChainIdThatIsUnusableOrTakenGivesANewIdAndNoChainIsDropped)
{
    ChainFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto keys = f.newChain ("Keys");
    auto plugin = f.manager().createPlugin (eq, 0, keys.get(), false);
    ASSERT_NE (plugin, nullptr);
    keys->insertPlugin (plugin, -1);

    juce::ValueTree stored ("Chains");
    f.chains().storeChains (stored);
    // A handle into stored, not a copy. Each case below copies it before changing the id.
    const auto template_ = stored.getChild (0);

    // A node of the router that is not a processor of the manager.
    constexpr int routerOnlyId = 777001;
    // The manager knows no processor with this id, so only a look at the router shows that it is
    // taken.
    f.router().addNode (std::make_shared<PlainTestProcessor> (2, 2), routerOnlyId);

    // keepsStoredId says whether the chain comes back under the stored id, noted whether the
    // change is recorded. Only a usable id that is already taken is noted; an unusable one is
    // replaced without an entry.
    struct Case { const char* what; juce::var storedId; bool keepsStoredId; bool noted; };
    // Two ids test narrowing to 32 bits. 2^32 + 424243 would shrink to 424243, a plausible free id
    // that must not be used, and 3000000000 would turn into -1294967296.
    const Case cases[] {
        { "a free id",                      (juce::int64) 424242,                      true,  false },
        { "no id",                          (juce::int64) 0,                           false, false },
        { "a negative id",                  (juce::int64) -5,                          false, false },
        { "an id past 32 bits",             ((juce::int64) 1 << 32) + 424243,          false, false },
        { "an id past the signed range",    (juce::int64) 3000000000,                  false, false },
        { "a chain's id",                   (juce::int64) keys->getProcessorId(),      false, true },
        { "a plug-in's id",                 (juce::int64) plugin->getProcessorId(),    false, true },
        { "a router node's id",             (juce::int64) routerOnlyId,                false, true },
    };

    // The restored chains stay in the project, so the number of chains grows by one with every
    // case.
    for (auto& c : cases)
    {
        auto chainTree = template_.createCopy();
        chainTree.getChildWithName ("ChainSettings").getChildWithName ("ProcessorSettingsContainer")
                 .setProperty ("id", c.storedId, nullptr);
        juce::ValueTree one ("Chains");
        one.appendChild (chainTree, nullptr);

        const auto before = f.chains().getNumChains();
        f.chains().restoreChains (one, nullptr);
        ASSERT_EQ (f.chains().getNumChains(), before + 1) << c.what;

        // A restored chain goes to the end of the list, so the count taken before is its index.
        auto* restored = f.chains().getChain (before);
        ASSERT_NE (restored, nullptr) << c.what;
        EXPECT_EQ (restored->getStoredName(), "Keys") << c.what;
        // The stored plug-in id belongs to the original's plug-in in every case, and the restored
        // chain must still come with a plug-in.
        EXPECT_EQ (restored->getNumPlugins(), 1) << c.what;
        EXPECT_GT (restored->getProcessorId(), 0) << c.what;
        // The stored id is narrowed on purpose, so a chain that took over the cut-off value would
        // compare equal and fail the case.
        EXPECT_EQ (restored->getProcessorId() == (int) (juce::int64) c.storedId, c.keepsStoredId) << c.what;
        EXPECT_TRUE (f.router().hasNode (restored->getProcessorId())) << c.what;
        EXPECT_EQ (f.chains().getRestoredIdChanges().contains ((int) (juce::int64) c.storedId), c.noted) << c.what;

        if (c.noted)
        {
            EXPECT_EQ (f.chains().getRestoredIdChanges()[(int) (juce::int64) c.storedId], restored->getProcessorId()) << c.what;
        }
    }

    // The original chain and plug-in still have their ids.
    EXPECT_EQ (f.chains().getChainForNodeId (keys->getProcessorId()).get(), keys.get());
    EXPECT_EQ (f.manager().getPluginById (plugin->getProcessorId()), plugin);
}

TEST (ChainManager, StoredChainsBeyondTheLimitAreLeftOutAndNamed)
{
    ChainFixture f;
    juce::ValueTree stored ("Chains");

    {
        // Made only to get one valid stored chain. It is removed again so that the restore below
        // starts counting from an empty project.
        auto chain = f.chains().createChain ("Bus", false, {}, false, nullptr);
        f.chains().storeChains (stored);
        f.chains().removeAllChains();
    }

    const auto one = stored.getChild (0).createCopy();

    // Starts at 1 because one chain is already stored. The tree ends up with the limit plus 40
    // entries, 296 for a limit of 256, all with the same stored id; the repeated id must not cause
    // any to be dropped.
    for (int i = 1; i < ChainManager::maxChainsPerProject + 40; ++i)
        stored.appendChild (one.createCopy(), nullptr);

    f.chains().restoreChains (stored, nullptr);
    EXPECT_EQ (f.chains().getNumChains(), ChainManager::maxChainsPerProject);
    // The 256 is written out in the text, so a change of maxChainsPerProject needs a change here
    // as well.
    EXPECT_EQ (f.chains().getLastLoadCuts(), juce::StringArray ("40 signal chains beyond the limit of 256 per project were left out"));

    // The limit counts the chains already there.
    f.chains().restoreChains (juce::ValueTree ("Chains", {}, { one.createCopy() }), nullptr);
    EXPECT_EQ (f.chains().getNumChains(), ChainManager::maxChainsPerProject);
    // Still one entry: the list describes the last load only and does not grow from one load to
    // the next.
    EXPECT_EQ (f.chains().getLastLoadCuts().size(), 1);

    f.chains().removeAllChains();
    f.chains().restoreChains (juce::ValueTree ("Chains", {}, { one.createCopy() }), nullptr);
    EXPECT_EQ (f.chains().getNumChains(), 1);
    // A load that leaves nothing out also clears what the previous one reported.
    EXPECT_TRUE (f.chains().getLastLoadCuts().isEmpty());
}
