// The model root: the order in which it builds, wires, clears and tears down the model, the
// pass-throughs to the user interface, the processor id rule and the listen fan-out; and the
// processor manager operations that the root relies on.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/LibraryController.h"
#include "model/PluginContainer.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "project/RedundancyModule.h"
#include "rig/CapturingLogger.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "ui/plugins/PluginWindowManager.h"
#include "rig/StubProcessor.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

#include <limits>
#include <memory>
#include <vector>

using velunor::test::CapturingLogger;
using velunor::test::ChangeCounter;

namespace
{
    /** The model root's own log lines, without their prefix, in the order written. */
    juce::StringArray modelSteps()
    {
        juce::StringArray steps;

        // Picks out the lines with the model root's prefix, whatever else was logged in between.
        // The result covers everything since the log was last cleared, so a test about one phase
        // clears the log just before that phase.
        for (auto& line : CapturingLogger::current().getLines())
            if (line.startsWith ("DataModule: "))
                steps.add (line.fromFirstOccurrenceOf ("DataModule: ", false, false));

        return steps;
    }

    juce::StringArray stepsStartingWith (const juce::String& prefix)
    {
        juce::StringArray result;

        for (auto& step : modelSteps())
            if (step.startsWith (prefix))
                result.add (step);

        return result;
    }

    /** A plug-in of a type the catalogue does not know: the processor manager hosts it as a
        placeholder under the given id, standalone or inside the chain with chainId (created on
        first use). */
    std::shared_ptr<PluginContainer> addPlugin (DataModule& model, int id, int chainId = 0)
    {
        // A chainId of 0 means standalone. Any other id is looked up first, so several calls with
        // the same chainId put their plug-ins into one chain.
        auto* manager = model.getProcessorManager();
        std::shared_ptr<ProcessorChain> chain;

        if (chainId != 0)
        {
            chain = manager->getChainManager()->getChainForNodeId (chainId);

            if (chain == nullptr)
            {
                chain = std::make_shared<ProcessorChain> (&model);
                // The id is set before the chain is handed over, because the next call with this
                // chainId finds the chain by that id.
                chain->setProcessorId (chainId);
                manager->getChainManager()->addChain (chain);
            }
        }

        juce::PluginDescription unknown;
        unknown.pluginFormatName = "VST3";
        unknown.name = unknown.descriptiveName = "Not Installed";
        unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";

        // For a standalone plug-in chain.get() is null here. A plug-in inside a chain is told its
        // chain now and is inserted into it in a separate step below.
        auto plugin = manager->createPlugin (unknown, (unsigned int) id, chain.get(), true);

        if (chain != nullptr)
            chain->insertPlugin (plugin, -1);

        return plugin;
    }

    /** Records what the model's observers see during a project clear, in one sequence. */
    struct ClearObserver final : public ProcessorAddRemoveListener,
                                 public GlobalSnapshotListener
    {
        // Keeps a reference to the model and is registered with its managers by plain pointer. A
        // test declares it after the model, so it is destroyed first and has to be taken off both
        // listener lists before the test ends.
        explicit ClearObserver (DataModule& m) : model (m) {}

        void processorAdded (std::shared_ptr<VnProcessorBase>) override {}

        void processorRemoved (VnProcessorBase* p) override
        {
            events.add ("removed " + juce::String (p->getProcessorId()));
            // Joined with the earlier result, so a single removal while audio was still running or
            // unmuted leaves the flag false for good.
            audioWasSilentAtEveryRemoval = audioWasSilentAtEveryRemoval
                                           && model.getAudioCore()->isOutputMuted()
                                           && ! model.getAudioCore()->isProcessingRunning();
        }

        void snapshotRemoved (GlobalSnapshot*) override {}
        void snapshotChanged() override {}
        void snapshotRecalled (GlobalSnapshot*, int) override {}

        void snapshotsCleared() override
        {
            events.add ("snapshots cleared");
            // Taken at the moment of the notice: reading the number after the clear would be 0
            // whichever of the two steps had come first.
            pluginsLeftWhenSnapshotsCleared = model.getProcessorManager()->getNumPlugins();
        }

        DataModule& model;
        juce::StringArray events;
        // Stays true when nothing is removed at all, so it says something only together with the
        // recorded events.
        bool audioWasSilentAtEveryRemoval = true;
        // -1 means the notice never came, which keeps that apart from a true count of 0.
        int pluginsLeftWhenSnapshotsCleared = -1;
    };
}

//==============================================================================
TEST (DataModule, BuildsTheManagersInOrderWiresTheProjectManagerAndStartsAudio)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    // The managers exist before anything is wired, and audio starts only after the project manager
    // listens to the others. No GlobalSnapshotList appears, because it is created when a user
    // interface attaches.
    const juce::StringArray expected {
        "created ControllerManager",
        "created PluginTypeManager",
        "created AudioCore",
        "created ProcessorManager",
        "created CueListManager",
        "created ProjectManager",
        "created LibraryController",
        "LibraryController listens to ProcessorManager",
        "audio device settings loaded",
        "ProjectManager listens to AudioCore",
        "ProjectManager listens to Router",
        "ProjectManager listens to ProcessorManager",
        "ProjectManager listens to ChainManager",
        "ProjectManager listens to CueListManager",
        "created GlobalOscController",
        "audio started",
        "created RedundancyModule"
    };
    // Compares the whole list, so an added, dropped or moved step fails the test and the list
    // above has to change along with the constructor.
    EXPECT_EQ (modelSteps(), expected);

    ASSERT_NE (model->getAudioCore(), nullptr);
    EXPECT_TRUE (model->getAudioCore()->isProcessingRunning());
    EXPECT_FALSE (model->getAudioCore()->isOutputMuted());

    // Without an audio device the engine runs on the defaults; with one, on the device's values.
    if (auto* device = model->getAudioCore()->getCurrentAudioDevice())
    {
        EXPECT_EQ (model->getAudioCore()->getSampleRate(), device->getCurrentSampleRate());
        EXPECT_EQ (model->getAudioCore()->getBufferSize(), device->getCurrentBufferSizeSamples());
    }
    else
    {
        EXPECT_EQ (model->getAudioCore()->getSampleRate(), 48000.0);
        EXPECT_EQ (model->getAudioCore()->getBufferSize(), 512);
    }
}

TEST (DataModule, AccessorsBeforeTheUserInterfaceAttaches)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    EXPECT_NE (model->getPluginTypeManager(), nullptr);
    EXPECT_NE (model->getProjectManager(), nullptr);
    EXPECT_NE (model->getCueListManager(), nullptr);
    EXPECT_NE (model->getControllerManager(), nullptr);
    EXPECT_NE (model->getProcessorManager(), nullptr);
    EXPECT_NE (model->getGlobalOscController(), nullptr);
    EXPECT_NE (model->getLibraryController(), nullptr);
    EXPECT_NE (model->getRedundancyModule(), nullptr);
    EXPECT_NE (model->getProcessorManager()->getChainManager(), nullptr);

    auto* core = model->getAudioCore();
    ASSERT_NE (core, nullptr);
    // The device manager is the audio core itself seen through its base class, not a second
    // object; the cast makes both sides the same pointer type.
    EXPECT_EQ (model->getAudioDeviceManager(), static_cast<juce::AudioDeviceManager*> (core));
    EXPECT_EQ (model->getMidiHandler(), core->getMidiHandler());
    EXPECT_NE (model->getMidiHandler(), nullptr);
    // The core shares ownership of the engine, while the model only passes on the plain pointer. A
    // caller that must keep the engine alive has to take the share from the core.
    EXPECT_EQ (model->getAudioCueEngine(), core->getAudioCueEngine().get());
    EXPECT_NE (model->getAudioCueEngine(), nullptr);

    // These three stay null until a UiComponent is built on the model, so code that runs earlier
    // has to check for null.
    EXPECT_EQ (model->getGlobalSnapshotList(), nullptr);
    EXPECT_EQ (model->getUiComponent(), nullptr);
    EXPECT_EQ (model->getPluginWindowManager(), nullptr);
    EXPECT_FALSE (model->getRedundancyModule()->areSyncListenersRegistered());
}

TEST (DataModule, ReadsAndWritesTheSettingsStoreOfItsContextAndNoOther)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay switches the timed saving off, so no timer writes the file while the test
    // runs.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile own (velunor::test::TestEnvironment::getScratchFolder().getChildFile ("own.xml"), options);
    // The two stores hold different thread counts, 2 and 3, so a read from the wrong one shows in
    // the value.
    own.setValue ("NumberOfThreads", 2);
    own.setValue ("OscRemoteBindAddress", "0.0.0.0");
    auto& shared = velunor::test::TestAppContext::settings();
    shared.setValue ("NumberOfThreads", 3);

    auto context = velunor::test::TestAppContext::make();
    // Replaced before the model is built, since the model reads its settings during construction.
    // The store is declared before the model and so outlives it.
    context.settings = &own;
    DataModule::Ptr model (new DataModule (context));

    EXPECT_EQ (model->getSettings(), &own);
    EXPECT_EQ (model->getAudioCore()->getNumberOfThreads(), 2);
    EXPECT_EQ (model->getGlobalOscController()->getBindAddress(), "0.0.0.0");

    // The same question for writing: the new values must arrive in the model's own store, while
    // the shared one keeps its 3 and gains no new key.
    model->getAudioCore()->setNumberOfThreads (1);
    model->getGlobalOscController()->setNetworkAccess ("127.0.0.1", { "127.0.0.1" });
    EXPECT_EQ (own.getIntValue ("NumberOfThreads"), 1);
    EXPECT_EQ (own.getValue ("OscRemoteBindAddress"), "127.0.0.1");
    EXPECT_EQ (shared.getIntValue ("NumberOfThreads"), 3);
    EXPECT_FALSE (shared.containsKey ("OscRemoteBindAddress"));
    EXPECT_FALSE (shared.containsKey ("GraphThreadMode")) << "the missing mode went to the model's store";
    // Neither store was given a mode. The model fills in its default and writes it down, and that
    // write too must land in its own store.
    EXPECT_EQ (own.getValue ("GraphThreadMode"), "hybrid");

    // Without a store the model runs on its defaults.
    DataModule::Ptr bare (new DataModule (AppContext {}));
    // A null store is a valid setup: the bind address falls back to the local one, and a setter
    // still changes the running value although there is nowhere to keep it.
    EXPECT_EQ (bare->getSettings(), nullptr);
    EXPECT_EQ (bare->getGlobalOscController()->getBindAddress(), "127.0.0.1");
    bare->getAudioCore()->setNumberOfThreads (4);
    EXPECT_EQ (bare->getAudioCore()->getNumberOfThreads(), 4);
}

TEST (DataModule, TearsDownInTheStatedOrder)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    // Declared after the model but still alive when the model is destroyed below, so this also
    // covers an interface that outlives its model.
    UiComponent ui (model.get());
    model->getGlobalOscController()->setEnabled (true);

    // Turns null by itself when the manager is deleted, which checks the deletion independently of
    // the log line.
    juce::WeakReference<ControllerManager> controllers (model->getControllerManager());
    // A share of its own keeps the engine alive past the teardown, so the owners can still be
    // counted. A count of 1 afterwards is this variable alone.
    auto cueEngine = model->getAudioCore()->getAudioCueEngine();
    // Drops the lines about building and attaching, so that the comparison below sees the teardown
    // only.
    CapturingLogger::current().clear();

    // Gives up the test's reference to the model, and the whole teardown runs inside this
    // statement.
    model = nullptr;

    // Remote control and the audio device stop before anything is deleted, so no outside command
    // or device block meets a half-dismantled model. The audio core goes after the managers that
    // work with it, and the plug-in types go last.
    const juce::StringArray expected {
        "remote control off",
        "audio device settings saved",
        "audio device closed",
        "deleted RedundancyModule",
        "deleted LibraryController",
        "deleted GlobalOscController",
        "deleted ProcessorManager",
        "deleted ControllerManager",
        "deleted CueListManager",
        "deleted ProjectManager",
        "deleted GlobalSnapshotList",
        "deleted AudioCore",
        "deleted PluginTypeManager"
    };
    EXPECT_EQ (modelSteps(), expected);
    EXPECT_EQ (controllers.get(), nullptr);
    EXPECT_EQ (cueEngine.use_count(), 1) << "the audio core released its share of the audio-cue engine";
}

TEST (DataModule, TearsDownWithoutUserInterface)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    CapturingLogger::current().clear();
    model = nullptr;

    // The step is logged even though no list was ever created here, so the teardown has the same
    // 13 steps with and without a user interface.
    EXPECT_TRUE (modelSteps().contains ("deleted GlobalSnapshotList"));
    EXPECT_EQ (modelSteps().size(), 13);
}

//==============================================================================
TEST (DataModule, AttachingTheUserInterfaceCompletesTheModelInOrder)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    CapturingLogger::current().clear();

    UiComponent ui (model.get());

    // The snapshot list is created and the project manager listens to it before the interface
    // counts as attached. Only then does the list begin to follow processors and chains, and the
    // redundancy listeners come last.
    const juce::StringArray expected {
        "created GlobalSnapshotList",
        "ProjectManager listens to GlobalSnapshotList",
        "UiComponent attached",
        "GlobalSnapshotList listens to ProcessorManager",
        "GlobalSnapshotList listens to ChainManager",
        "RedundancyModule sync listeners registered"
    };
    EXPECT_EQ (modelSteps(), expected);

    EXPECT_NE (model->getGlobalSnapshotList(), nullptr);
    EXPECT_EQ (model->getUiComponent(), &ui);
    EXPECT_EQ (model->getPluginWindowManager(), &ui.getPluginWindowManager());
    EXPECT_TRUE (model->getRedundancyModule()->areSyncListenersRegistered());
}

TEST (DataModule, AReplacedSnapshotListIsNoLongerToldOfProcessors)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent first (model.get());
    // A second interface on the same model brings a new snapshot list, and the first list has to
    // leave the processor and chain managers' listener lists before it is deleted.
    UiComponent second (model.get());

    EXPECT_EQ (model->getUiComponent(), &second);

    // The first list is gone; a processor arriving and leaving must reach only the live list
    // (AddressSanitizer reports a call into the deleted one).
    auto plugin = addPlugin (*model, 200001);
    // Adding and removing both notify the listeners, so a stale entry would be met on either call.
    model->getProcessorManager()->removePlugin (plugin);
    EXPECT_EQ (model->getProcessorManager()->getNumProcessors(), 0);
}

TEST (DataModule, ForgetsAUserInterfaceThatWasDeleted)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    {
        // The inner scope ends the interface while the model lives on, which is the reverse of the
        // teardown test.
        UiComponent ui (model.get());
        EXPECT_EQ (model->getUiComponent(), &ui);
    }

    EXPECT_EQ (model->getUiComponent(), nullptr);
    EXPECT_EQ (model->getPluginWindowManager(), nullptr);
    // With the interface gone the question about a window is answered with false and must not
    // reach for the deleted window manager.
    EXPECT_FALSE (model->isPluginWindowOpen (200001));
}

//==============================================================================
TEST (DataModule, ClearProjectRunsItsNineStepsInOrder)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent ui (model.get());

    addPlugin (*model, 200001);
    addPlugin (*model, 200002);
    addPlugin (*model, 200003);

    // Registered after the plug-ins were added, so its events begin with the clear itself.
    ClearObserver observer (*model);
    model->getProcessorManager()->addProcessorListener (&observer);
    model->getGlobalSnapshotList()->addListener (&observer);

    ChangeCounter cueListChanges (*model->getCueListManager());

    auto reader = model->getAudioCore()->getLtcReader();
    // Switched on first, so that step 9 has something to turn off and the check on the reader
    // below can fail.
    reader->setEnabled (true);
    CapturingLogger::current().clear();

    model->clearProject();

    const juce::StringArray expected {
        "clear project 1/9: audio muted and stopped",
        "clear project 2/9: chains removed",
        "clear project 3/9: plug-ins removed",
        "clear project 4/9: hardware outputs disconnected",
        "clear project 5/9: global snapshots cleared",
        "clear project 6/9: cue lists cleared",
        "clear project 7/9: controller maps reset",
        "clear project 8/9: audio cues stopped",
        "clear project 9/9: timecode reading off"
    };
    EXPECT_EQ (modelSteps(), expected);

    // What the managers themselves saw: the plug-ins went last first while audio was silent,
    // and the snapshots were cleared after every plug-in had gone.
    EXPECT_EQ (observer.events, (juce::StringArray { "removed 200003", "removed 200002", "removed 200001", "snapshots cleared" }));
    EXPECT_TRUE (observer.audioWasSilentAtEveryRemoval);
    // 0 proves two things at once: the notice did arrive, as the field starts at -1, and no
    // plug-in was left by then.
    EXPECT_EQ (observer.pluginsLeftWhenSnapshotsCleared, 0);

    EXPECT_EQ (model->getProcessorManager()->getNumProcessors(), 0);
    for (int id : { 200001, 200002, 200003 })
        EXPECT_FALSE (model->getAudioCore()->getRouter().hasNode (id));

    // The controller maps are reset to one default map, not to none, so code after a clear can
    // count on a map being there.
    EXPECT_EQ (model->getControllerManager()->getNumMaps(), 1);
    EXPECT_FALSE (reader->isEnabled());
    // Whoever clears a project has to start processing and unmute the output again; the clear
    // leaves both off.
    EXPECT_TRUE (model->getAudioCore()->isOutputMuted()) << "clearing does not restart audio";
    EXPECT_FALSE (model->getAudioCore()->isProcessingRunning());
    // The cue list manager's change message goes through the message loop, so it is seen only
    // after pumping.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return cueListChanges.count > 0; }, 2000));

    // Both registrations end here because the observer is destroyed before the model, and tearing
    // down the model must not call into it.
    model->getGlobalSnapshotList()->removeListener (&observer);
    model->getProcessorManager()->removeProcessorListener (&observer);
}

TEST (DataModule, ClearProjectOnAnEmptyModelCompletesAndLeavesOneDefaultControllerMap)
{
    struct Case { const char* name; bool withUi; int clears; };
    const Case cases[] = {
        { "before the user interface attaches", false, 1 },
        { "with the user interface",            true,  1 },
        { "twice in a row",                     true,  2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        // Held by pointer because one case runs without an interface. Declared after the model, so
        // an early end of the iteration also destroys it first.
        std::unique_ptr<UiComponent> ui;

        if (c.withUi)
            ui = std::make_unique<UiComponent> (model.get());

        CapturingLogger::current().clear();

        for (int i = 0; i < c.clears; ++i)
            model->clearProject();

        // Each clear logs its nine steps even when there is nothing to remove, so two clears in a
        // row give 18 lines.
        EXPECT_EQ (stepsStartingWith ("clear project ").size(), 9 * c.clears);
        // Two clears still leave one map: the reset replaces the default map and does not add
        // another to it.
        EXPECT_EQ (model->getControllerManager()->getNumMaps(), 1);
        EXPECT_EQ (model->getProcessorManager()->getNumProcessors(), 0);
        EXPECT_TRUE (model->getAudioCore()->isOutputMuted());

        ui.reset();
    }
}

//==============================================================================
TEST (DataModule, UserInterfacePassThroughsDoNothingWithoutUserInterface)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto plugin = addPlugin (*model, 200001);

    // The model hands these calls on to the interface and has to drop them quietly while there is
    // none. The null arguments check that a missing processor is not touched either.
    model->refreshChainViews (nullptr, 0);
    model->selectProcessor (plugin.get());
    model->selectProcessor (nullptr);
    model->deselectProcessor (plugin.get());
    model->setPluginWindowVisible (200001, true);
    model->recallViewSet (0);

    EXPECT_FALSE (model->isPluginWindowOpen (200001));
    EXPECT_FALSE (model->getViewSetsState().isValid());
    // The selection is kept by the interface, so selecting without one leaves no mark on the
    // plug-in itself.
    EXPECT_FALSE (plugin->isSelected());
}

TEST (DataModule, UserInterfacePassThroughsReachThePluginWindowManager)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent ui (model.get());
    auto& windows = ui.getPluginWindowManager();
    auto& selection = windows.getSelectionSet();

    auto a = addPlugin (*model, 200001);
    auto b = addPlugin (*model, 200002);

    model->selectProcessor (a.get());
    model->selectProcessor (b.get());
    // Selecting through the model replaces the selection: after choosing a and then b, only b
    // remains.
    EXPECT_EQ (selection.getNumSelected(), 1);
    EXPECT_TRUE (selection.isSelected (200002u));

    model->selectProcessor (nullptr);
    EXPECT_TRUE (selection.isSelected (200002u)) << "a null processor changes nothing";

    model->deselectProcessor (b.get());
    EXPECT_EQ (selection.getNumSelected(), 0);

    // Showing a window through the model does not select its processor.
    model->setPluginWindowVisible (200001, true);
    EXPECT_TRUE (model->isPluginWindowOpen (200001));
    // b was deselected just before, so a count of 0 shows that opening the window of 200001 did
    // not select it.
    EXPECT_EQ (selection.getNumSelected(), 0);
    model->setPluginWindowVisible (200001, false);
    EXPECT_FALSE (model->isPluginWindowOpen (200001));

    EXPECT_TRUE (model->getViewSetsState().hasType ("ViewSetsStructure"));
    // The view set is recalled with an interface attached and nothing is expected of the result,
    // only that the call returns.
    model->recallViewSet (3);
}

//==============================================================================
TEST (DataModule, ProcessorIdRuleWrapsANegativeSumIntoAPositiveId)
{
    constexpr juce::uint32 maxCounter = std::numeric_limits<juce::uint32>::max();

    struct Case { const char* name; int randomPart; juce::uint32 milliseconds; int expected; };
    // The id is 100000 + random part + milliseconds in unsigned 32-bit arithmetic, and a sum that
    // would be negative as an int is halved. For example 100000 + 1 + 2147383647 = 2147483648
    // becomes 1073741824. A sum beyond 2^32 wraps first: 100000 + 4294967295 leaves 99999, which
    // is small enough to stay as it is.
    const Case cases[] = {
        { "smallest draw",                           0,     0,                      100000 },
        { "largest random part at start",            99999, 0,                      199999 },
        { "sum just below 2^31 stays as it is",      0,     2147383647u,            2147483647 },
        { "sum of exactly 2^31 is halved",           1,     2147383647u,            1073741824 },
        { "counter near 2^31, large random part",    99999, 2147483647u,            1073841823 },
        { "sum of 2^32 - 1 is halved",               0,     maxCounter - 100000u,   2147483647 },
        { "sum wrapping past 2^32 becomes small",    0,     maxCounter,             99999 },
        { "sum wrapping to exactly 0",               0,     maxCounter - 99999u,    0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto id = makeProcessorId (c.randomPart, c.milliseconds);
        EXPECT_EQ (id, c.expected);
        // 0 is allowed by the rule itself; turning it away is left to newProcessorId, which draws
        // again.
        EXPECT_GE (id, 0);
    }
}

TEST (DataModule, NewProcessorIdDrawsAgainWhileTheIdIsTaken)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    // Taken by a plug-in, by a router node that is no processor, and 0 (no id at all).
    addPlugin (*model, makeProcessorId (1, 1000));
    // The plug-in above holds 101001 and this node 101002. The node is known to the router alone,
    // so a check that asked only the processor manager would hand its id out a second time.
    model->getAudioCore()->getRouter().addNode (
        std::make_shared<juce::AudioProcessorGraph::AudioGraphIOProcessor> (juce::AudioProcessorGraph::AudioGraphIOProcessor::audioInputNode),
        makeProcessorId (2, 1000));

    struct Case { const char* name; std::vector<int> randomParts; juce::uint32 milliseconds; int draws; int expected; };
    // The third case meets both kinds of owner: 2 gives the router node's 101002, 1 gives the
    // plug-in's 101001, and 4 gives the free 101004. In the last case a random part of 0 wraps to
    // exactly 0, and the next draw, 5, gives the id 5.
    const Case cases[] = {
        { "a free id is taken at once",        { 3 },          1000,                       1, makeProcessorId (3, 1000) },
        { "an id a plug-in has is drawn again", { 1, 3 },       1000,                       2, makeProcessorId (3, 1000) },
        { "an id a router node has",           { 2, 1, 4 },    1000,                       3, makeProcessorId (4, 1000) },
        { "0 from the counter's wrap",         { 0, 5 },       0xffffffffu - 99999u,       2, makeProcessorId (5, 0xffffffffu - 99999u) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        size_t next = 0;
        // The two functions stand in for the random generator and the millisecond counter. Reading
        // with at() makes a draw too many throw instead of running past the list.
        const auto id = newProcessorId (model.get(),
                                        [&] { return c.randomParts.at (next++); },
                                        [&] { return c.milliseconds; });
        EXPECT_EQ (id, c.expected);
        // Counts the draws as well, since the right id after a needless extra draw would otherwise
        // pass.
        EXPECT_EQ ((int) next, c.draws);
    }

    // Without a model only 0 is drawn again.
    size_t next = 0;
    // 1 leads to 101001, which the plug-in above holds. Without a model there is nobody to ask, so
    // the first draw is accepted and 9 is never used.
    const std::vector<int> parts { 1, 9 };
    EXPECT_EQ (newProcessorId (nullptr, [&] { return parts.at (next++); }, [] { return juce::uint32 (1000); }),
               makeProcessorId (1, 1000));

    // Now with the built-in random and time sources. The ids are not registered, so they are
    // checked against the model and not against each other.
    for (int i = 0; i < 50; ++i)
    {
        const auto id = newProcessorId (model.get());
        EXPECT_GT (id, 0);
        EXPECT_FALSE (model->isProcessorIdUsed (id));
    }
}

//==============================================================================
TEST (DataModule, ListenOutsideSoloInPlaceLeavesExactlyOneProcessorListening)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto a = addPlugin (*model, 200001);
    auto b = addPlugin (*model, 200002);
    auto c = addPlugin (*model, 200003);

    // Set on the processors directly, past the model, so that two of them listen at once and the
    // model has something to clear.
    a->setListenState (true);
    c->setListenState (true);

    model->setListenProcessor (b.get(), true);
    EXPECT_FALSE (a->isListening());
    EXPECT_TRUE (b->isListening());
    EXPECT_FALSE (c->isListening());
    EXPECT_TRUE (model->isListenActive (b.get()));
    EXPECT_FALSE (model->isListenActive (a.get()));

    // Switching the listening processor off turns nothing else on, so the states of a and c from
    // before are not brought back.
    model->setListenProcessor (b.get(), false);
    for (auto* p : { a.get(), b.get(), c.get() })
        EXPECT_FALSE (p->isListening());

    // A null processor is accepted by both calls and never counts as listening.
    model->setListenProcessor (nullptr, true);
    EXPECT_FALSE (model->isListenActive (nullptr));
}

TEST (DataModule, ListenInSoloInPlaceLeavesPluginsAlone)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto a = addPlugin (*model, 200001);
    auto b = addPlugin (*model, 200002);
    a->setListenState (true);

    model->getProjectManager()->getProject().setUseSIPmode (true);
    // The target is a plug-in and not a chain, so in this mode the call changes neither b nor the
    // a that was already listening.
    model->setListenProcessor (b.get(), true);

    EXPECT_TRUE (a->isListening());
    EXPECT_FALSE (b->isListening());
    EXPECT_FALSE (model->isListenActive (a.get())) << "in solo in place only a soloed chain listens";

    // Assigned through what the getter returns, not through setUseSIPmode. The listen flag of a
    // was never cleared, only left out of account, so a is active again as soon as the mode is
    // off.
    model->getProjectManager()->getProject().getUseSIPmode() = false;
    EXPECT_TRUE (model->isListenActive (a.get()));
}

TEST (DataModule, ListenInSoloInPlaceSolosTheChainAndMutesTheOthers)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* chains = model->getProcessorManager()->getChainManager();
    ProcessorChain* chain[3] {};

    for (int i = 0; i < 3; ++i)
    {
        auto c = std::make_shared<ProcessorChain> (model.get());
        c->setProcessorId (300001 + i);
        chains->addChain (c);
        // Only the plain pointer is kept; it stays valid after c leaves the loop because the chain
        // manager holds its own share.
        chain[i] = c.get();
    }

    model->getProjectManager()->getProject().setUseSIPmode (true);

    struct Case { bool on; bool soloed[3]; bool mutedBySolo[3]; };

    // Listening to the middle chain solos it and mutes chains 0 and 2; switching it off clears
    // every solo and mute again. The second case builds on the state the first one left, so their
    // order matters.
    for (auto c : { Case { true,  { false, true, false }, { true, false, true } },
                    Case { false, { false, false, false }, { false, false, false } } })
    {
        model->setListenProcessor (chain[1], c.on);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (chain[i]->isSoloed(), c.soloed[i]) << "listen " << c.on << ", chain " << i;
            EXPECT_EQ (chain[i]->isMutedBySolo(), c.mutedBySolo[i]) << "listen " << c.on << ", chain " << i;
            EXPECT_EQ (model->isListenActive (chain[i]), c.soloed[i]) << "listen " << c.on << ", chain " << i;
        }
    }
}

//==============================================================================
TEST (DataModule, MidiInputMenuWithoutDevicesHoldsOnlyNotConnected)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    // The exact menu checked below depends on there being no input device, so the test stops here
    // if the handler has one.
    ASSERT_EQ (model->getMidiHandler()->getInputDeviceList().getNumDevices(), 0);

    // Without devices the menu has to be the same whether or not devices are asked for.
    for (bool listDevices : { false, true })
    {
        SCOPED_TRACE (listDevices ? "devices listed" : "devices not listed");
        juce::PopupMenu menu;
        model->fillMidiInputMenu (menu, 200001, listDevices);

        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().itemID, -1);
        EXPECT_EQ (items.getItem().text, "Not Connected");
        EXPECT_TRUE (items.getItem().isEnabled);
        // Nothing feeds the processor here, and yet the entry carries no tick; ticks are for
        // connected devices.
        EXPECT_FALSE (items.getItem().isTicked);
        EXPECT_FALSE (items.next());
    }
}

TEST (DataModule, MidiInputMenuListsTheEnabledInputsTickedWhenTheyFeedTheProcessor)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* midi = model->getMidiHandler();
    const auto keys = midi->addInputDevice (-1, -1, "Keys", true);
    // Present but disabled: it must not show up in the menu, which is why three devices are added
    // and only two are expected after "Not Connected".
    midi->addInputDevice (-1, -1, "Switched Off", false);
    const auto pads = midi->addInputDevice (-1, -1, "Pads", true);
    addPlugin (*model, 200001);
    // Only Pads is connected to the plug-in, so its entry alone may be ticked.
    model->getAudioCore()->getRouter().connectMidi (pads->getDeviceId(), 200001, false, false);

    juce::PopupMenu menu;
    model->fillMidiInputMenu (menu, 200001, true);

    struct Item { int id; juce::String text; bool ticked; };
    // The devices are expected in the order they were added, each with its device id as the item
    // id.
    const Item expected[] { { -1, "Not Connected", false }, { keys->getDeviceId(), "Keys", false }, { pads->getDeviceId(), "Pads", true } };

    juce::PopupMenu::MenuItemIterator items (menu);
    for (auto& e : expected)
    {
        ASSERT_TRUE (items.next()) << e.text;
        EXPECT_EQ (items.getItem().itemID, e.id);
        EXPECT_EQ (items.getItem().text, e.text);
        EXPECT_EQ (items.getItem().isTicked, e.ticked) << e.text;
    }
    // Another item here would be the disabled device slipping through.
    EXPECT_FALSE (items.next());
}

TEST (DataModule, AnEmptyProjectTakesTheDefaultMidiDeviceSetup)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* midi = model->getMidiHandler();
    midi->addInputDevice (-1, -1, "Keys", true);
    // Stores the setup with Keys as the default. The list is then emptied and given a different
    // device, so that Keys can come back only from the file.
    ASSERT_TRUE (midi->saveDefaultSetupFile());
    midi->removeAllInputDevices();
    midi->addInputDevice (-1, -1, "Left From The Last Show", true);

    model->getProjectManager()->getProject().initEmptyProject();

    const auto& inputs = midi->getInputDeviceList();
    // Exactly one device means that the leftover was removed and not merely joined by the default
    // one. It also guards the access to device 0 below.
    ASSERT_EQ (inputs.getNumDevices(), 1);
    EXPECT_EQ (inputs.getDevice (0)->getLabel(), "Keys");
    // The file lies outside the model and outlives it, so it is removed here; otherwise a later
    // test that starts an empty project would pick up Keys.
    MidiHandler::getDefaultSetupFile().deleteFile();
}

//==============================================================================
TEST (ProcessorManager, RemoveAllPluginsRemovesTheLastFirstAndLeavesTheRouter)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* manager = model->getProcessorManager();
    ClearObserver observer (*model);
    // Of the observer only the removal order is used here; it is not registered for snapshots, so
    // no such event can appear.
    manager->addProcessorListener (&observer);

    addPlugin (*model, 200001);
    addPlugin (*model, 200002, 300001);   // inside a chain: no router node of its own
    addPlugin (*model, 200003);

    auto& router = model->getAudioCore()->getRouter();
    // The two standalone plug-ins are taken off, and what remains is the number the router must
    // return to. It is worked out from the current count so as not to fix how many nodes the
    // engine has.
    const auto fixedNodes = router.getNumNodes() - 2;   // the engine's own nodes stay
    EXPECT_TRUE (router.hasNode (200001));
    EXPECT_FALSE (router.hasNode (200002));
    // The router has no node for this plug-in, but its id counts as used all the same, so the
    // check has to ask the processor manager too.
    EXPECT_TRUE (model->isProcessorIdUsed (200002));

    manager->removeAllPlugins();

    // The order is the reverse of creation across the whole list: the plug-in inside the chain
    // gets no special place.
    EXPECT_EQ (observer.events, (juce::StringArray { "removed 200003", "removed 200002", "removed 200001" }));
    EXPECT_EQ (manager->getNumPlugins(), 0);
    EXPECT_EQ (manager->getNumProcessors(), 1) << "the chain stays";
    EXPECT_EQ (router.getNumNodes(), fixedNodes);
    EXPECT_FALSE (router.hasNode (200001));
    EXPECT_FALSE (router.hasNode (200003));
    manager->removeProcessorListener (&observer);
}

TEST (ProcessorManager, ExclusiveMidiMuteReachesTheOthersOfTheSameGroup)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    // Three groups come out of this: the two standalone plug-ins, the two in chain 300001, and one
    // by itself in chain 300002. A mute may spread within a group but never into another.
    auto standaloneA = addPlugin (*model, 200001);
    auto standaloneB = addPlugin (*model, 200002);
    auto inChainA    = addPlugin (*model, 200003, 300001);
    auto inChainB    = addPlugin (*model, 200004, 300001);
    auto otherChain  = addPlugin (*model, 200005, 300002);
    auto* manager = model->getProcessorManager();

    // A standalone processor: every other processor outside chains.
    manager->setMidiMuteOfOthers (200001, true);
    EXPECT_FALSE (standaloneA->isMidiMuted());
    EXPECT_TRUE (standaloneB->isMidiMuted());
    EXPECT_FALSE (inChainA->isMidiMuted());
    EXPECT_FALSE (inChainB->isMidiMuted());
    EXPECT_FALSE (otherChain->isMidiMuted());

    // A plug-in inside a chain: the other plug-ins of that chain only.
    manager->setMidiMuteOfOthers (200003, true);
    // The one named in the call is left as it was; only the others in its group are set.
    EXPECT_FALSE (inChainA->isMidiMuted());
    EXPECT_TRUE (inChainB->isMidiMuted());
    EXPECT_FALSE (otherChain->isMidiMuted());
    EXPECT_FALSE (standaloneA->isMidiMuted());

    // Through the processor: the others take the opposite of its new state.
    standaloneA->setMidiMute (false, false, true);
    EXPECT_TRUE (standaloneB->isMidiMuted());
    standaloneA->setMidiMute (true, false, true);
    EXPECT_FALSE (standaloneB->isMidiMuted());

    manager->setMidiMuteOfOthers (999999, true);   // no such processor: nothing
    EXPECT_FALSE (standaloneB->isMidiMuted());
}

TEST (ProcessorManager, ListenersAreToldFromTheLastRegisteredAndOnlyOnce)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* manager = model->getProcessorManager();

    juce::StringArray calls;
    // Both listeners write their name into the one shared list, so the list shows who was told and
    // in which order.
    struct Named final : public ProcessorAddRemoveListener
    {
        Named (juce::StringArray& c, juce::String n) : calls (c), name (std::move (n)) {}
        void processorAdded (std::shared_ptr<VnProcessorBase>) override { calls.add (name); }
        juce::StringArray& calls;
        juce::String name;
    };

    Named first (calls, "first"), second (calls, "second");
    manager->addProcessorListener (&first);
    manager->addProcessorListener (&second);
    // Registering again neither adds a second entry nor moves the first one. Had it moved to the
    // end, "first" would be told before "second" below.
    manager->addProcessorListener (&first);
    // A null listener has to be turned away at registration, as the next notice would otherwise
    // call through it.
    manager->addProcessorListener (nullptr);

    addPlugin (*model, 200001);
    EXPECT_EQ (calls, (juce::StringArray { "second", "first" }));

    // Both listeners are destroyed before the model, so they must be off its list before the
    // teardown.
    manager->removeProcessorListener (&first);
    manager->removeProcessorListener (&second);
}
