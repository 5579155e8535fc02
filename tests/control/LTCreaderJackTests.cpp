// The timecode reader on a real device: the test rig's JACK dummy server (48 kHz). A small JACK
// client plays libltc's code into the program's first input, which the router connects to node
// 160; the reader decodes it on the audio thread and its timer hands the frames to a listener on
// the message thread.
#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "control/LtcTestSignal.h"
#include "engine/AudioCore.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MachineStallMonitor.h"
#include "rig/MessagePump.h"

#include <vector>

using velunor::test::JackServer;
using velunor::test::JackToneClient;
using velunor::test::LtcTestSignal;
using velunor::test::pumpFor;
using velunor::test::pumpUntil;

namespace
{
    struct LtcOnJackListener final : public LTCreader::Listener
    {
        void timecodeReceived (const LTCreader::Timecode& t) override   { heard.push_back (t); }

        std::vector<LTCreader::Timecode> heard;
    };

    juce::String ltcOnJackText (const LTCreader::Timecode& t)
    {
        return juce::String::formatted ("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
    }
}

TEST (LTCreaderJack, TimecodePlayedIntoAnInputRoutedToNode160ReachesTheListeners)
{
    juce::String serverError;
    ASSERT_TRUE (JackServer::ensureRunning (serverError)) << serverError;

    // Four seconds of 25 fps code from 01:00:00:00.
    constexpr int fps = 25;
    const LtcTestSignal ltc (fps, JackServer::sampleRate, { 1, 0, 0, 0 }, 4 * fps);

    AudioCore core { nullptr };
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    ASSERT_EQ (core.getCurrentAudioDeviceType(), "JACK");

    auto& router = core.getRouter();
    ASSERT_TRUE (pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 1; }));
    ASSERT_TRUE (router.addConnection (1, LTCreader::processorId, 0, 0, false));

    auto reader = core.getLtcReader();
    ASSERT_NE (reader, nullptr);
    LtcOnJackListener listener;
    reader->addListener (&listener);
    reader->setEnabled (true);

    core.startAudio();
    ASSERT_TRUE (pumpUntil ([&] { return core.getProcessingGraph().isGraphReady(); }, 10000));

    JackToneClient player { "velunor-ltc", ltc.samples, 6.0 };
    ASSERT_TRUE (player.isOpen()) << player.getError();
    ASSERT_TRUE (player.connectToProgram());

    // A processor that stood still for a period loses the code of that period as an xrun does,
    // whether or not JACK reports one to either client.
    const auto periodMs = 1000.0 * JackServer::getBlockSize() / JackServer::sampleRate;
    velunor::test::MachineStallMonitor machine (periodMs / 2.0);

    // JACK reorders its clients when ports are connected: the code starts once that has settled.
    pumpFor (500);
    const auto xrunsBefore = player.getXRunCount();
    const auto deviceXrunsBefore = core.getCurrentAudioDevice()->getXRunCount();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    player.startPlaying();

    const auto expected = ltc.frames.size() - 1;   // the last frame ends only with the next sync word
    const auto allPlayed = pumpUntil ([&] { return player.getNumPlayed() >= (int) ltc.samples.size(); }, 20000);

    // The frames of the last blocks reach the listener at the reader's next timer callbacks.
    pumpUntil ([&] { return listener.heard.size() >= expected; }, 2000);

    const auto endMs = juce::Time::getMillisecondCounterHiRes();
    int machineStalls = 0;

    for (const auto& stall : machine.getStalls())
        if (stall.toMs >= startMs && stall.fromMs <= endMs && stall.toMs - stall.fromMs >= periodMs)
            ++machineStalls;

    const auto xruns = juce::jmax (player.getXRunCount() - xrunsBefore,
                                   core.getCurrentAudioDevice()->getXRunCount() - deviceXrunsBefore)
                       + machineStalls;
    reader->setEnabled (false);
    reader->removeListener (&listener);
    core.muteAndStopAudio();
    core.closeAudioDevice();

    EXPECT_TRUE (allPlayed) << player.getNumPlayed() << " of " << ltc.samples.size() << " samples played";
    ASSERT_FALSE (listener.heard.empty());

    // Every frame heard is one of the code's, in order; with no xrun or machine stall on the way,
    // every one. A period that JACK dropped cuts the code, and the decoder may then read a stray
    // frame from the pieces (as it would from a damaged cable): those are allowed only then.
    size_t next = 0, inOrder = 0;
    juce::StringArray strays;

    for (const auto& heard : listener.heard)
    {
        auto found = next;

        while (found < ltc.frames.size()
               && ! (heard.hours == ltc.frames[found].hours && heard.minutes == ltc.frames[found].minutes
                     && heard.seconds == ltc.frames[found].seconds && heard.frames == ltc.frames[found].frames))
            ++found;

        if (found < ltc.frames.size())
        {
            next = found + 1;
            ++inOrder;
        }
        else
        {
            strays.add (ltcOnJackText (heard));
        }
    }

    // The decoder locks on to the code during its first frame; on a loaded machine that frame
    // can be lost, so the count starts from the first frame heard when that is the second.
    const auto& first = listener.heard.front();
    const auto& second = ltc.frames[1];
    const auto lockOnFrames = (first.hours == second.hours && first.minutes == second.minutes
                               && first.seconds == second.seconds && first.frames == second.frames) ? 1u : 0u;
    const auto expectedAfterLockOn = expected - lockOnFrames;

    if (xruns == 0)
    {
        EXPECT_TRUE (strays.isEmpty()) << strays.joinIntoString (", ");
        EXPECT_EQ (inOrder, expectedAfterLockOn) << machine.describe() << "; first heard " << ltcOnJackText (listener.heard.front())
                                      << ", last heard " << ltcOnJackText (listener.heard.back());
        EXPECT_EQ (listener.heard.size(), expectedAfterLockOn);
    }
    else
    {
        EXPECT_LE (strays.size(), 2 * xruns) << xruns << " xruns; strays " << strays.joinIntoString (", ");
        EXPECT_GE (inOrder + 4 * (size_t) xruns, expected) << xruns << " xruns";
    }

    EXPECT_EQ (ltcOnJackText (listener.heard.back()), ltcOnJackText (reader->getTimecode()));
}
