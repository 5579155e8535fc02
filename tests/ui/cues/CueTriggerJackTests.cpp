// Timecode triggers on the test rig's JACK dummy server: a list's settings patch the first input
// to the timecode reader (node 160) and switch timecode triggers on; a JACK client plays libltc's
// code from 01:02:03:04 into that input; the Triggers page shows the current time as it follows,
// and Learn stores the first frame it hears and turns itself off.
#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "control/LtcTestSignal.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCore.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/cues/CueListSettingsWindow.h"
#include "ui/cues/CueTcTriggerEditor.h"
#include "ui/cues/CueTriggerEditor.h"
#include "ui/cues/TimecodeText.h"

#include <optional>

using velunor::test::JackServer;
using velunor::test::pumpUntil;

namespace
{
    struct FirstFrameHeard final : public LTCreader::Listener
    {
        void timecodeReceived (const LTCreader::Timecode& t) override
        {
            if (! first.has_value())
                first = timecodeToString (t);
        }

        std::optional<juce::String> first;
    };
}

TEST (CueTriggerJack, TheCurrentTimeFollowsTheCodeAndLearnStoresTheFirstFrameHeard)
{
    juce::String serverError;
    ASSERT_TRUE (JackServer::ensureRunning (serverError)) << serverError;

    // The test hears the reader's frames beside the page: Learn must store the first of them.
    FirstFrameHeard firstHeard;
    DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
    auto& core = *model->getAudioCore();
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    auto& router = core.getRouter();
    ASSERT_TRUE (pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 1; }));

    auto& list = *model->getCueListManager()->addCueList();
    auto* group = velunor::test::addGroup (list, "1");

    // The settings call-out: input 1 into the reader's one input, timecode triggers on.
    {
        CueListSettingsWindow settings (list, *model);

        juce::PopupMenu menu;
        AudioEngine::RoutingMenus (router).addInputSourceMenuItems (menu, LTCreader::processorId, 0, true, nullptr, false);
        int firstInputItem = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == router.getHardwareInputLabel (0))
                firstInputItem = it.getItem().itemID;

        ASSERT_NE (firstInputItem, 0) << "no item " << router.getHardwareInputLabel (0);
        velunor::test::ScriptedPrompts::current().expectMenuItem (firstInputItem);
        settings.getTimecodeInputPatch().getInputs().showChannelMenu (0);
        EXPECT_TRUE (router.isConnected (AudioEngine::Router::hardwareInputNodeId, 0, LTCreader::processorId, 0));

        settings.getTimecodeEnableToggle().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return core.getLtcReader()->isEnabled(); }));
    }

    core.getLtcReader()->addListener (&firstHeard);

    CueTriggerEditor page (group, *model);
    auto& tc = page.getTcTriggerEditor();
    tc.getLearnButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return tc.isLearning(); }));
    EXPECT_TRUE (tc.getLearnButton().getToggleState());

    core.startAudio();
    ASSERT_TRUE (pumpUntil ([&] { return core.getProcessingGraph().isGraphReady(); }, 10000));

    constexpr int fps = 25;
    const velunor::test::LtcTestSignal ltc (fps, JackServer::sampleRate, { 1, 2, 3, 4 }, 3 * fps);
    velunor::test::JackToneClient player { "velunor-tc-trigger", ltc.samples, 6.0 };
    ASSERT_TRUE (player.isOpen()) << player.getError();
    ASSERT_TRUE (player.connectToProgram());

    // JACK orders its clients anew when ports are connected: the code starts once cycles have
    // run with the connections in place (the player's recording of the program's outputs
    // counts them).
    player.startRecording();
    ASSERT_TRUE (pumpUntil ([&] { return player.getNumRecorded() >= 8 * JackServer::getBlockSize(); }, 10000));
    player.startPlaying();

    ASSERT_TRUE (pumpUntil ([&] { return ! tc.isLearning(); }, 10000)) << tc.getCurrentTimeText();
    EXPECT_FALSE (tc.getLearnButton().getToggleState());

    // The first frame heard: usually the first or second of the code (the decoder locks on
    // during the first), later ones when periods JACK dropped on a loaded machine cut the start.
    const auto learned = timecodeToString (group->getTcTrigger().getTimecode());
    ASSERT_TRUE (firstHeard.first.has_value());
    EXPECT_EQ (learned, *firstHeard.first);
    EXPECT_EQ (tc.getTimeField().getText(), learned);

    // The current time goes on following the code after Learn is over.
    EXPECT_TRUE (pumpUntil ([&] { return player.getNumPlayed() >= (int) ltc.samples.size(); }, 20000));
    const auto reader = core.getLtcReader();
    EXPECT_TRUE (pumpUntil ([&] { return tc.getCurrentTimeText() == "Current: " + timecodeToString (reader->getTimecode()); }))
        << tc.getCurrentTimeText();
    EXPECT_GT (reader->getTimecode().seconds, 3);
    EXPECT_EQ (timecodeToString (group->getTcTrigger().getTimecode()), learned) << "stored once, then left";

    reader->setEnabled (false);
    reader->removeListener (&firstHeard);
    core.muteAndStopAudio();
    core.closeAudioDevice();
    model->getCueListManager()->clear();
}
