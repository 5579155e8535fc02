// The model interface against a real model: listener registrations, absent targets, the order of
// the processor list, snapshot names, tempo, processor names, the audio device's values with and
// without a device, the processing statistics and a silent load from a tree.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "cues/CueListListener.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingTimeTracker.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ApiController.h"
#include "project/Project.h"
#include "project/ProjectFileListener.h"
#include "project/ProjectLoadLogger.h"
#include "project/ProjectManager.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "storage/StoredFileWriter.h"

#include <cmath>
#include <limits>

using namespace velunor::test;

namespace
{
    /** A model with its user interface (so it has a global snapshot list), the test plug-ins
        scanned, and the interface over it. */
    struct ApiRig : ManagerFixture
    {
        // The base holds the model, so it exists before either member is made. The user interface
        // comes before the interface under test, because it brings the snapshot list the snapshot
        // calls need.
        ApiRig() : ui (model.get()), api (model) {}

        ChainManager& chains() const   { return *manager().getChainManager(); }
        Project& project() const       { return model->getProjectManager()->getProject(); }

        UiComponent ui;
        ApiController api;
    };

    /** Hears every kind of model event the interface registers for, and counts them. */
    struct ApiCountingListener final : public CueListListener,
                                       public GlobalSnapshotListener,
                                       public vnProcessorListener,
                                       public ProcessorAddRemoveListener,
                                       public ProjectFileListener,
                                       public juce::ChangeListener
    {
        void cueListChanged (int, int) override                      { ++calls; }
        void snapshotAdded (GlobalSnapshot*) override                { ++calls; }
        void snapshotRemoved (GlobalSnapshot*) override              {}
        void snapshotChanged() override                              {}
        void snapshotsCleared() override                             {}
        void snapshotRecalled (GlobalSnapshot*, int) override        {}
        // Left uncounted on purpose: a rename calls this as well as processorNameChanged, and
        // counting both would give 2 for one event.
        void processorChanged (VnProcessorBase*) override            {}
        void processorNameChanged (VnProcessorBase*) override        { ++calls; }
        void processorAdded (std::shared_ptr<VnProcessorBase>) override { ++calls; }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        void projectClosed() override                                { ++calls; }

        int calls = 0;
    };

    // Goes through all requests recorded so far, so the result covers the whole test and not just
    // the latest load.
    int apiPromptsTitled (const juce::String& title)
    {
        int count = 0;

        for (const auto& request : ScriptedPrompts::current().getRequests())
            if (request.title == title)
                ++count;

        return count;
    }

    // Leaves the log as a load would that stopped in the middle of this step, which makes the next
    // load treat the step as the one that crashed.
    void writeApiStepFile (const juce::String& step)
    {
        juce::XmlElement root ("root");
        root.setAttribute ("lastAction", step);
        // ASSERT_TRUE needs a function that returns nothing. A failure here leaves this helper
        // only; the calling test goes on and is marked as failed.
        ASSERT_TRUE (StoredFileWriter::writeXml (ProjectLoadLogger::getLogFile(), root).wasOk());
    }
}

//==============================================================================
TEST (ApiController, EachListenerIsAddedOnceNullIsIgnoredAndRemovingEndsTheCalls)
{
    ApiRig rig;
    auto plugin = rig.create (rig.scan (TestPlugins::testGain()));
    ASSERT_NE (plugin, nullptr);
    const auto pluginId = plugin->getProcessorId();
    auto& api = rig.api;

    struct Case
    {
        const char* what;
        // Both take the full listener type; each lambda then passes it on as the one interface its
        // call wants, and a null stays null in that conversion.
        std::function<void (ApiCountingListener*)> add, remove;
        std::function<void()> cause;
    };

    // Gives each rename a new name, "Gain 1" and then "Gain 2", so the second one is a real change
    // too and would be heard if the listener were still there.
    int renames = 0;
    const Case cases[] = {
        { "cue lists",
          [&] (auto* l) { api.addCueListListener (l); },
          [&] (auto* l) { api.removeCueListListener (l); },
          [&] { rig.model->getCueListManager()->cueFired (nullptr); } },
        { "global snapshots",
          [&] (auto* l) { api.addGlobalSnapshotListener (l); },
          [&] (auto* l) { api.removeGlobalSnapshotListener (l); },
          [&] { api.newGlobalSnapshot ("Verse"); } },
        { "one processor",
          [&] (auto* l) { api.addProcessorListener (pluginId, l); },
          [&] (auto* l) { api.removeProcessorListener (pluginId, l); },
          [&] { api.setProcessorName (pluginId, "Gain " + juce::String (++renames)); } },
        { "chains added",
          [&] (auto* l) { api.addChainProcessorAddRemoveListener (l); },
          [&] (auto* l) { rig.chains().removeListener (l); },
          [&] { rig.chains().createChain ("Bus", false, {}, false, nullptr); } },
        { "project files",
          [&] (auto* l) { api.addProjectFileListener (l); },
          [&] (auto* l) { api.removeProjectFileListener (l); },
          [&] { rig.model->getProjectManager()->closeProject (false); } },
        { "tempo and transport",
          [&] (auto* l) { api.addTransportListener (l); },
          [&] (auto* l) { api.removeTransportListener (l); },
          [&] { api.setTempo (100.0); pumpFor (50); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh listener for each case, so its count starts at zero and holds nothing from the
        // events of earlier cases.
        ApiCountingListener listener;

        c.add (&listener);
        c.add (&listener);
        // If the null were stored, the event below would call through it.
        c.add (nullptr);
        c.cause();
        EXPECT_EQ (listener.calls, 1);

        // One removal has to be enough after two adds. A second stored entry would show as another
        // call when the event is caused again.
        c.remove (&listener);
        c.remove (nullptr);
        c.cause();
        EXPECT_EQ (listener.calls, 1);
    }
}

TEST (ApiController, AnIdNoProcessorHasGivesTheEmptyValues)
{
    ApiRig rig;
    auto chain = rig.chains().createChain ("Vocals", false, {}, false, nullptr);
    const int unknownId = 999999;
    ApiCountingListener listener;

    // A chain is a processor but not a plug-in.
    EXPECT_EQ (rig.api.getPluginById (chain->getProcessorId()), nullptr);
    EXPECT_EQ (rig.api.getProcessorById (chain->getProcessorId()), chain);

    // An id that was never given out, then zero and a negative number, which must not be mistaken
    // for a place in a list.
    for (const int id : { unknownId, 0, -1 })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (rig.api.getProcessorName (id), "");
        EXPECT_EQ (rig.api.getProcessorById (id), nullptr);
        EXPECT_EQ (rig.api.getPluginById (id), nullptr);
        EXPECT_FALSE (rig.api.isProcessorIsolated (id));
        EXPECT_FALSE (rig.api.setProcessorName (id, "Nobody"));
        // Adding and removing must both pass quietly when there is no processor to hold the
        // listener.
        rig.api.addProcessorListener (id, &listener);
        rig.api.removeProcessorListener (id, &listener);
    }

    // The failed renames above must not have landed on the only processor there is.
    EXPECT_EQ (chain->getName(), "Vocals");

    // There are no snapshots yet, so index 0 lies outside the list just as -1 and 1 do.
    for (const int index : { -1, 0, 1 })
        EXPECT_EQ (rig.api.getSnapshot (index), nullptr) << index;

    // Nothing to select or recall: nothing happens.
    rig.api.selectChain (7);
    rig.api.selectChainByName ("Nobody");
    rig.api.recallGlobalSnapshot (3);
    rig.api.updateGlobalSnapshot ("Nobody");
    // Updating by an unknown name must not create a snapshot under that name.
    EXPECT_EQ (rig.api.getNumGlobalSnapshots(), 0);
}

TEST (ApiController, SetProcessorNameRenamesAChainOrPluginAndTheirListenersHearIt)
{
    ApiRig rig;
    auto chain = rig.chains().createChain ("Vocals", false, {}, false, nullptr);
    auto plugin = rig.create (rig.scan (TestPlugins::testGain()));

    // The two have different types, so both are converted to the base type first; otherwise the
    // list could not hold them.
    for (std::shared_ptr<VnProcessorBase> processor : { std::shared_ptr<VnProcessorBase> (chain), std::shared_ptr<VnProcessorBase> (plugin) })
    {
        ApiCountingListener listener;
        rig.api.addProcessorListener (processor->getProcessorId(), &listener);

        EXPECT_TRUE (rig.api.setProcessorName (processor->getProcessorId(), "Lead"));
        EXPECT_EQ (rig.api.getProcessorName (processor->getProcessorId()), "Lead");
        EXPECT_EQ (listener.calls, 1);

        // The listener ends with this round of the loop while the processor lives on, so it must
        // be taken off first.
        rig.api.removeProcessorListener (processor->getProcessorId(), &listener);
    }
}

TEST (ApiController, AllProcessorsListThePluginsInTheirOrderBeforeTheChains)
{
    ApiRig rig;
    const auto gain = rig.scan (TestPlugins::testGain());

    // The chains come first in time, and still last in the list.
    auto first = rig.chains().createChain ("First", false, {}, false, nullptr);
    auto second = rig.chains().createChain ("Second", false, {}, false, nullptr);
    auto loose = rig.create (gain);
    // One plug-in stands alone and one sits in a chain: both have to appear, and the one in the
    // chain only once.
    auto inChain = rig.manager().createPlugin (gain, 0, second.get(), false);
    ASSERT_NE (inChain, nullptr);
    second->insertPlugin (inChain, -1);

    juce::Array<juce::uint32> expected;

    // The expected order is read from the manager, so the test asks that the two lists agree, not
    // that plug-ins follow the order in which they were made.
    for (auto& plugin : rig.manager().getPlugins())
        expected.add ((juce::uint32) plugin->getProcessorId());

    ASSERT_EQ (expected.size(), 2);
    expected.add ((juce::uint32) first->getProcessorId());
    expected.add ((juce::uint32) second->getProcessorId());

    EXPECT_EQ (rig.api.getAllProcessorIds(), expected);
    // Two plug-ins and two chains; the chains are missing from the list of loaded plug-ins below.
    EXPECT_EQ (rig.api.getAllProcessors().size(), 4u);
    EXPECT_EQ (rig.api.getLoadedPlugins().size(), 2);
}

TEST (ApiController, ANewSnapshotWithoutANameIsNumberedAfterTheOnesThere)
{
    ApiRig rig;

    for (const auto* name : { "Intro", "Verse", "Chorus", "Outro" })
        rig.api.newGlobalSnapshot (name);

    // An empty name is replaced by the number of snapshots there plus one: four exist, so this one
    // becomes "Snapshot 5". The names already in use play no part in it.
    rig.api.newGlobalSnapshot ({});
    rig.api.newGlobalSnapshot ("Encore");

    ASSERT_EQ (rig.api.getNumGlobalSnapshots(), 6);
    EXPECT_EQ (rig.api.getSnapshot (4)->getName(), "Snapshot 5");
    EXPECT_EQ (rig.api.getSnapshot (5)->getName(), "Encore");
}

TEST (ApiController, ATempoOfZeroOrLessKeepsTheTempoAndIsStillAnnounced)
{
    ApiRig rig;
    rig.api.setTempo (120.0);
    // Lets the announcement of 120 go out before the listener is added; one still pending could
    // otherwise be taken for the answer to the first case.
    pumpFor (20);

    struct Case { double bpm; double expected; };
    // The cases build on each other. The three refused values expect 140 because that was the last
    // tempo accepted, so the order must stay. NaN is neither above nor below zero, so a test for
    // "zero or less" alone would let it through.
    const Case cases[] = {
        { 140.0, 140.0 },
        { 0.0, 140.0 },
        { -20.0, 140.0 },
        { std::numeric_limits<double>::quiet_NaN(), 140.0 },
        { 90.5, 90.5 },
    };

    ApiCountingListener listener;
    rig.api.addTransportListener (&listener);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        // The listener serves all cases, so each one compares with the count at its own start.
        const auto before = listener.calls;
        rig.api.setTempo (c.bpm);
        EXPECT_DOUBLE_EQ (rig.api.getTempo(), c.expected);
        EXPECT_TRUE (pumpUntil ([&] { return listener.calls > before; }, 1000)) << "announced";
    }

    rig.api.removeTransportListener (&listener);
}

TEST (ApiController, WithoutADeviceTheDefaultsHoldAndTheDeviceListsAreEmpty)
{
    ApiRig rig;
    rig.model->getAudioCore()->closeAudioDevice();   // an earlier test may have stored a device
    ASSERT_EQ (rig.model->getAudioCore()->getCurrentAudioDevice(), nullptr);

    EXPECT_EQ (rig.api.getBufferSize(), 512);
    EXPECT_DOUBLE_EQ (rig.api.getSampleRate(), 48000.0);
    EXPECT_TRUE (rig.api.getAvailableBufferSizes().isEmpty());
    EXPECT_TRUE (rig.api.getAvailableSampleRates().isEmpty());
    // With no device there is nothing to set, and the result says so instead of keeping the value
    // for later.
    EXPECT_FALSE (rig.api.setBufferSize (256));
    EXPECT_FALSE (rig.api.setSampleRate (44100.0));

    // A reset must also work when nothing has been measured, and leave plain zeros.
    rig.api.resetProcessingStats();
    EXPECT_EQ (rig.api.getDropoutCount(), 0);
    EXPECT_DOUBLE_EQ (rig.api.getProcessingLoad(), 0.0);
}

TEST (ApiController, ASilentLoadFromATreeAsksNothingAndLeavesTheUsersLaterLoadsAsTheyWere)
{
    ApiRig rig;
    // Switched off first, so that the check after the silent load can tell whether that load left
    // the user's setting changed.
    TestAppContext::settings().setValue (SettingsKeys::silentProjectLoad.toString(), false);

    rig.chains().createChain ("Strings", false, {}, false, nullptr);
    const auto gain = rig.scan (TestPlugins::testGain());
    rig.create (gain);
    juce::ValueTree tree (Project::projectFileType);
    rig.project().writeState (tree);
    // Has to be the same text as the load's own name for this step, or the crash guard would not
    // recognise the plug-in.
    const auto step = "plugin " + gain.descriptiveName;

    // A stored chain with more inputs than there can be: its load tells the user, unless silent.
    auto chainSettings = tree.getChildWithName ("Chains").getChild (0).getChildWithName ("ChainSettings");
    ASSERT_TRUE (chainSettings.isValid());
    chainSettings.setProperty ("ChainInputCount", 1000000000, nullptr);

    const auto showFile = TestEnvironment::getScratchFolder().getChildFile ("Show.rack2");
    // Written after the input count was changed, so the file opened at the end holds the same bad
    // chain as the tree that is loaded silently.
    ASSERT_TRUE (StoredFileWriter::writeTree (showFile, tree).wasOk());
    const auto corruptFile = TestEnvironment::getScratchFolder().getChildFile ("Corrupt.rack2");
    ASSERT_TRUE (corruptFile.replaceWithText ("not a project"));

    // A tree that is not a project leaves the open one as it is.
    rig.api.loadProjectFromTree (juce::ValueTree ("Chain"), true);
    rig.api.loadProjectFromTree ({}, true);
    // Still the chain and the plug-in made at the start: a wrong tree has to be refused before the
    // open project is closed.
    EXPECT_EQ (rig.chains().getNumChains(), 1);
    EXPECT_EQ (rig.manager().getNumPlugins(), 1);

    // A peer's load: the open, changed project goes without a question, a step that crashed
    // before is skipped without one.
    rig.project().setChanged (true);
    writeApiStepFile (step);
    // Everything asked up to here is the base line; the silent load must add nothing to it, and
    // the corrupt file exactly one request.
    const auto asked = ScriptedPrompts::current().getRequests().size();

    rig.api.loadProjectFromTree (tree, true);

    EXPECT_EQ (ScriptedPrompts::current().getRequests().size(), asked);
    // One chain and not two: the chain from the tree replaces the one that was open.
    EXPECT_EQ (rig.chains().getNumChains(), 1);
    EXPECT_EQ (rig.manager().getNumPlugins(), 0) << "the crashed step was skipped";
    EXPECT_FALSE (TestAppContext::settings().getBoolValue (SettingsKeys::silentProjectLoad, false));

    // The user's next open of a corrupt file still tells them.
    rig.model->getProjectManager()->openProjectFile (corruptFile, false);
    ASSERT_EQ (ScriptedPrompts::current().getRequests().size(), asked + 1);
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Can't load project");

    // ... and the crash guard asks them again.
    writeApiStepFile (step);
    // Queued before the file is opened, because the crash guard asks during the load. Cancel
    // stands for "No", so the step is not skipped.
    ScriptedPrompts::current().expectCancel();
    rig.model->getProjectManager()->openProjectFile (showFile, false);
    // Counts the whole test, so it also shows that the silent load did not ask about the same
    // step.
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel), 1);
    // The tree and the file hold the same oversized input count, but only the load that was not
    // silent told the user.
    EXPECT_EQ (apiPromptsTitled ("Signal chains"), 1);
    EXPECT_EQ (rig.manager().getNumPlugins(), 1) << "No loads the plug-in";
    // The name comes from the file, Show.rack2, without its extension.
    EXPECT_EQ (rig.api.getProjectName(), "Show");
}

//==============================================================================
TEST (ApiControllerOnJack, TheDevicesValuesAndListsComeFromJackAndAResetZeroesTheStatistics)
{
    juce::String error;
    // The rest needs a running server, so the test ends here with the reason when none can be had.
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    ApiRig rig;
    auto& core = *rig.model->getAudioCore();
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    core.startAudio();
    auto* device = core.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
    ASSERT_EQ (core.getCurrentAudioDeviceType(), "JACK");

    // The values are compared with the device instead of fixed numbers, because the server decides
    // the rate and the block size.
    EXPECT_EQ (rig.api.getBufferSize(), device->getCurrentBufferSizeSamples());
    EXPECT_DOUBLE_EQ (rig.api.getSampleRate(), device->getCurrentSampleRate());
    EXPECT_EQ (rig.api.getAvailableBufferSizes(), device->getAvailableBufferSizes());
    EXPECT_EQ (rig.api.getAvailableSampleRates(), device->getAvailableSampleRates());
    EXPECT_FALSE (rig.api.getAvailableBufferSizes().isEmpty());

    auto* tracker = core.getProcessingTimeTracker();
    ASSERT_NE (tracker, nullptr);
    // Gives the statistics time for several samples, so that the reset has something to clear.
    pumpFor (3 * ProcessingTimeTracker::timerIntervalMs);
    // Called directly, so one more sample is certain to have been taken just before the reset,
    // however the timer messages fell.
    tracker->timerCallback();

    rig.api.resetProcessingStats();
    EXPECT_DOUBLE_EQ (tracker->getPeakCpuUsage(), 0.0);
    EXPECT_DOUBLE_EQ (rig.api.getProcessingLoad(), 0.0);

    // The dropouts so far are the new zero from the next sample on.
    tracker->timerCallback();
    EXPECT_EQ (rig.api.getDropoutCount(), 0);
}
