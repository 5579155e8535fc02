// A project load on a real device (the test rig's JACK dummy server): the buffer-size question,
// reopening the device after the load, and isolated chains around the last-state recall.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

#include <atomic>

using namespace velunor::test;

namespace
{
    /** The model root with its user interface, on the test server's JACK device. */
    struct ProjectOnJack : ManagerFixture
    {
        // The model comes from the base class, which is complete before ui is initialised from it.
        ProjectOnJack() : ui (model.get()) {}

        AudioCore& core() const       { return *model->getAudioCore(); }
        Project& project() const      { return model->getProjectManager()->getProject(); }

        // A failed ASSERT returns from this method, not from the test that called it. A device
        // that is already open is kept as it is.
        void openDevice()
        {
            juce::String error;
            ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

            if (core().getCurrentAudioDevice() == nullptr)
            {
                JackServer::retryWhileBusy (core(), [this] { core().loadAudioMidiSettings(); });
                core().startAudio();
            }

            ASSERT_NE (core().getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
            ASSERT_EQ (core().getCurrentAudioDeviceType(), "JACK");
        }

        // Gives the current state as a tree in memory, which a test can alter before it loads it.
        juce::ValueTree write() const
        {
            juce::ValueTree root (Project::projectFileType);
            project().writeState (root);
            return root;
        }

        UiComponent ui;
    };

    /** Counts the device starts. */
    struct DeviceStarts final : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override {}
        void audioDeviceAboutToStart (juce::AudioIODevice*) override   { ++starts; }
        void audioDeviceStopped() override {}

        // Atomic because a device callback need not come on the test's thread.
        std::atomic<int> starts { 0 };
    };
}

//==============================================================================
TEST (ProjectJack, ABufferSizeMismatchAsksOnceAndNoKeepsTheRunningSize)
{
    ProjectOnJack rig;
    rig.openDevice();
    const int running = rig.core().getBufferSize();
    // Makes sure that the sizes differ: a device running at 256 gets 512 as the saved size, and
    // one at 1024 gets 256.
    const int saved = running == 256 ? 512 : 256;

    auto root = rig.write();
    root.getChildWithName ("projectSettings").setProperty ("BufferSize", saved, nullptr);

    struct Case { const char* what; bool silent; int questions; };
    const Case cases[] = {
        { "asked, No",            false, 1 },
        { "silent: no question",  true,  0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.project().initEmptyProject();

        // The answer is queued just for the case that asks. Cancel is the "No" of the case's name.
        if (c.questions > 0)
            ScriptedPrompts::current().expectCancel();

        // The first case's question is still in the count when the second case starts, so the
        // difference is compared and not the total.
        const auto asked = ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel);
        rig.project().loadProject (root, c.silent);

        EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel) - asked, c.questions);
        // The saved size must not take effect in either case: not after Cancel, and not in a
        // silent load, which has nobody to ask.
        EXPECT_EQ (rig.core().getBufferSize(), running);
        EXPECT_NE (rig.core().getCurrentAudioDevice(), nullptr);
    }

    // Finds the first case's question, as the silent case adds none.
    const auto& question = *std::find_if (ScriptedPrompts::current().getRequests().begin(), ScriptedPrompts::current().getRequests().end(),
                                          [] (const ModalPrompts::Request& r) { return r.kind == ModalPrompts::Kind::okCancel; });
    EXPECT_EQ (question.title, "Audio Buffer Size Mismatch");
    EXPECT_EQ (question.message, "This project was last saved with a buffer size of " + juce::String (saved)
                                     + " samples.\nThe system is currently running with a buffer size of " + juce::String (running)
                                     + " samples. \n\nDo you want to change the system buffer size to match the saved project ?");

    // The size it was saved with: no question.
    rig.project().initEmptyProject();
    const auto asked = ScriptedPrompts::current().getRequests().size();
    // write() records the size in use at this moment, so saved and running size agree. The count
    // covers requests of every kind, not just the ok/cancel ones.
    rig.project().loadProject (rig.write(), false);
    EXPECT_EQ (ScriptedPrompts::current().getRequests().size(), asked);
}

// Loads the same project with the setting off and then on, and tells from the start callbacks
// whether the device was reopened.
TEST (ProjectJack, ResetAudioOnLoadReopensTheDeviceAndAudioRunsAfterwards)
{
    ProjectOnJack rig;
    rig.openDevice();
    const auto root = rig.write();
    DeviceStarts starts;
    rig.core().addAudioCallback (&starts);
    const int startsBefore = starts.starts.load();

    // Off comes first and shows that a plain load causes no start, so the single start in the
    // second round is due to the setting.
    for (const bool reset : { false, true })
    {
        SCOPED_TRACE (reset ? "RestAudioOnProjectLoad" : "default");
        TestAppContext::settings().setValue ("RestAudioOnProjectLoad", reset);
        rig.project().initEmptyProject();
        // Read after the project is emptied and the callback registered, so that starts caused by
        // either are not put down to the load.
        const int before = starts.starts.load();

        rig.project().loadProject (root, true);

        EXPECT_EQ (starts.starts.load() - before, reset ? 1 : 0);
        ASSERT_NE (rig.core().getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (rig.core().getCurrentAudioDevice()->isPlaying());
        EXPECT_TRUE (rig.core().isProcessingRunning());
    }

    EXPECT_GE (starts.starts.load(), startsBefore);
    // starts is declared after rig and so destroyed before it; it must be taken out while it still
    // exists.
    rig.core().removeAudioCallback (&starts);
}

// Covers a plug-in inside an isolated chain and a standalone plug-in isolated by itself. The open
// chain shows that isolation isn't simply given to everything.
TEST (ProjectJack, IsolatedChainsAndPluginsAreIsolatedAgainAfterTheLastStateWasRecalledOnThem)
{
    ProjectOnJack rig;
    rig.openDevice();
    const auto eq = rig.scan (TestPlugins::dpfThreeBandEq());
    auto& chains = *rig.manager().getChainManager();

    auto isolated = chains.createChain ("Isolated", false, {}, false, nullptr);
    auto inChain = rig.manager().createPlugin (eq, 0, isolated.get(), false);
    isolated->insertPlugin (inChain, -1);
    auto open = chains.createChain ("Open", false, {}, false, nullptr);
    ASSERT_NE (open, nullptr);
    auto standalone = rig.manager().createPlugin (eq, 0, nullptr, false);

    isolated->setIsolated (true, false);
    standalone->setIsolated (true, false);
    inChain->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.8f);

    // Written with the parameter at 0.8. The GlobalSnapshot written later, at 0.3, replaces the
    // one in this tree, so the two values can be told apart after the load.
    auto root = rig.write();

    // The last state holds another value than the plug-in's own stored settings: the value the
    // plug-in ends with shows that the recall reached the isolated chain.
    inChain->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.3f);
    juce::ValueTree withOtherValue (Project::projectFileType);
    rig.project().writeState (withOtherValue);
    // The old node has to go first: with two of the same type, getChildWithName() would find the
    // first, which holds 0.8.
    root.removeChild (root.getChildWithName ("GlobalSnapshot"), nullptr);
    // A ValueTree node can have one parent at a time, and this one still belongs to
    // withOtherValue, hence the copy.
    root.appendChild (withOtherValue.getChildWithName ("GlobalSnapshot").createCopy(), nullptr);

    rig.project().initEmptyProject();
    rig.project().loadProject (root, true);

    ASSERT_EQ (chains.getNumChains(), 2);
    // Told apart by name, so the test doesn't depend on the order in which the chains are loaded.
    auto* loadedIsolated = chains.getChain (0)->getName() == "Isolated" ? chains.getChain (0) : chains.getChain (1);
    auto* loadedOpen = loadedIsolated == chains.getChain (0) ? chains.getChain (1) : chains.getChain (0);
    EXPECT_TRUE (loadedIsolated->isIsolated());
    EXPECT_FALSE (loadedOpen->isIsolated());
    // The old object serves just for its id. The lookup has to find the loaded plug-in under that
    // same id, so ids must survive saving and loading.
    ASSERT_NE (rig.manager().getPluginById (standalone->getProcessorId()), nullptr);
    EXPECT_TRUE (rig.manager().getPluginById (standalone->getProcessorId())->isIsolated());

    ASSERT_EQ (loadedIsolated->getNumPlugins(), 1);
    // 0.8 here would mean that the stored settings stood and the recall missed the isolated chain.
    // The tolerance allows for rounding in the plug-in's value conversion.
    EXPECT_NEAR (loadedIsolated->getPlugin (0)->getPlugin()->getParameters()[0]->getValue(), 0.3f, 1.0e-4f);
}
