// Cue triggers end to end: the MIDI rule on the tick, the duplicate-trigger warning, an OSC
// trigger reached over a loopback socket, and timecode triggers fired by libltc-encoded audio
// read by the timecode reader.
#include <gtest/gtest.h>

#include "control/GlobalOscController.h"
#include "control/LtcTestSignal.h"
#include "control/OscPeer.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "cues/CueTestHelpers.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

#include <algorithm>

using namespace velunor::test;

namespace
{
    // Counts the recorded events that pair the cueFired code with this cue's uid, so other event
    // codes and other cues' fires are left out. The result is 0 when nothing matches.
    int firedCountInTriggerTests (const CueListEvents& events, const Cue* cue)
    {
        return (int) std::count (events.events.begin(), events.events.end(),
                                 std::make_pair ((int) CueListListener::cueFired, cue->getUid()));
    }
}

TEST (CueTriggers, AMidiMessageFiresTheCuesWhoseTriggerItMatchesOnTheNextTick)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage trigger, incoming;
        bool fires;
    };

    // The rows set out the matching rule. A controller must agree in channel, number and value, so
    // value 64 does not fire a trigger on 127. A note must agree in its number while its velocity
    // is ignored, so velocity 20 fires a trigger learned at 100.
    const Case cases[] {
        { "controller 7 value 127",           juce::MidiMessage::controllerEvent (1, 7, 127), juce::MidiMessage::controllerEvent (1, 7, 127), true },
        { "controller 7, another value",      juce::MidiMessage::controllerEvent (1, 7, 127), juce::MidiMessage::controllerEvent (1, 7, 64), false },
        { "controller 7 on another channel",  juce::MidiMessage::controllerEvent (1, 7, 127), juce::MidiMessage::controllerEvent (2, 7, 127), false },
        { "note on, any velocity",            juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 20), true },
        { "note on, another note",            juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), false },
        { "program change",                   juce::MidiMessage::programChange (3, 9), juce::MidiMessage::programChange (3, 9), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets its own tick and manager, so no running cue or earlier fire carries over
        // into the next row.
        ManualTick tick;
        auto& list = *tick.manager.addCueList();
        auto* cue = addCountingCue (list, "1");
        cue->getMidiTrigger().setMessage (c.trigger);
        cue->setTriggerActive (CueTrigger::midiKind, true);
        CueListEvents events (tick.manager);

        // Queueing comes first and the count is read after the pass, because the match is made on
        // the tick.
        list.queueTriggerMessage (c.incoming);
        tick.pass (0);
        EXPECT_EQ (firedCountInTriggerTests (events, cue), c.fires ? 1 : 0);
        EXPECT_EQ (list.isRunningCue (cue), c.fires);

        // The same message once the trigger is off fires nothing.
        cue->setTriggerActive (CueTrigger::midiKind, false);
        list.queueTriggerMessage (c.incoming);
        tick.pass (5);
        // The recorder keeps counting from the first pass, so a matching row must still read 1,
        // where a second fire would make it 2, and the other rows must still read 0.
        EXPECT_EQ (firedCountInTriggerTests (events, cue), c.fires ? 1 : 0);
    }
}

// The duplicate check is wider than the firing rule. Controller 7 with value 64 does not fire a
// trigger on value 127, yet it is reported as a duplicate of it.
TEST (CueTriggers, ALearnedMessageAnotherCueUsesIsReportedByNumberAndName)
{
    // The message counts below are absolute, so this test relies on no message having been
    // requested in these prompts before it starts.
    auto& prompts = ScriptedPrompts::current();
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* first = addCountingCue (list, "4");
    auto* second = addCountingCue (list, "5");
    first->setName ("Intro");
    first->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    first->setTriggerActive (CueTrigger::midiKind, true);

    // Controllers count as the same trigger by channel and number alone.
    EXPECT_TRUE (list.isMidiTriggerUsed (second, juce::MidiMessage::controllerEvent (1, 7, 64)));
    // This has to be an ASSERT, because back() on an empty request list would be undefined.
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Duplicate Midi Trigger");
    EXPECT_EQ (prompts.getRequests().back().message, "This Midi message is already used to midiTrigger cue: 4 Intro");

    // The cue's own trigger, another controller, and a trigger that is off are no duplicates.
    EXPECT_FALSE (list.isMidiTriggerUsed (first, juce::MidiMessage::controllerEvent (1, 7, 64)));
    // The value 127 equals the one stored on the first cue, so it is the controller number, 8
    // against 7, that makes the difference here.
    EXPECT_FALSE (list.isMidiTriggerUsed (second, juce::MidiMessage::controllerEvent (1, 8, 127)));
    first->setTriggerActive (CueTrigger::midiKind, false);
    // This is exactly the stored message, so the switched-off trigger is what turns the answer to
    // false.
    EXPECT_FALSE (list.isMidiTriggerUsed (second, juce::MidiMessage::controllerEvent (1, 7, 127)));
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
}

TEST (CueTriggers, AnOscMessageOverLoopbackFiresTheCueWithThatAddress)
{
    // An address that was never set is stored as the root address.
    juce::ValueTree unset ("OscTrigger");
    Cue().getOscTrigger().save (unset);
    EXPECT_EQ (unset["Address"].toString(), "/");

    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* manager = model->getCueListManager();
    auto* osc = model->getGlobalOscController();
    // Port 0 asks the system for a free port, which keeps the test from clashing with a port in
    // use. The number really bound is read back below, once the list listens.
    osc->setInputPort (0);

    {
        auto* list = manager->addCueList();
        auto* cue = addCountingCue (*list, "1");
        auto* other = addCountingCue (*list, "2");
        // The address is given without its leading slash and with a trailing one, yet the message
        // to "/cue/1" must reach it, so the trigger has to bring both forms together.
        cue->getOscTrigger().setAddress ("cue/1/");
        cue->setTriggerActive (CueTrigger::oscKind, true);
        other->getOscTrigger().setAddress ("/cue/2");
        other->setTriggerActive (CueTrigger::oscKind, true);
        list->setOscActive (true);
        const auto port = osc->getBoundInputPort();
        ASSERT_GT (port, 0);

        // The recorder ends with this block, before the manager is cleared and the model it came
        // from is released.
        CueListEvents events (*manager);
        OscPeer peer;
        // The pattern goes out ahead of the plain address. If it were matched, it would fire the
        // second cue and add a second fire to the first.
        ASSERT_TRUE (peer.send (port, juce::OSCMessage ("/cue/*")));
        ASSERT_TRUE (peer.send (port, juce::OSCMessage ("/cue/1", 3)));
        ASSERT_TRUE (pumpUntil ([&] { return firedCountInTriggerTests (events, cue) > 0; }, 3000));
        // The condition is false throughout, so this pumps for the full 100 ms and gives a late or
        // doubled fire time to arrive before the exact counts are checked.
        pumpUntil ([] { return false; }, 100);

        EXPECT_EQ (firedCountInTriggerTests (events, cue), 1);
        EXPECT_EQ (firedCountInTriggerTests (events, other), 0) << "a pattern is not matched against the addresses";

        list->setOscActive (false);
    }

    manager->clear();
    model = nullptr;
}

TEST (CueTriggers, TimecodeFromLtcAudioFiresOnceAtItsFrameAndIsHeldOff)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* cue = addCountingCue (list, "1");
    cue->getTcTrigger().setTimecode ({ 1, 0, 0, 10, 30 });
    cue->setTriggerActive (CueTrigger::timecodeKind, true);
    CueListEvents events (tick.manager);

    // Notes, for each frame heard, the fire count at that moment. The two vectors grow together,
    // so one index reads both.
    struct FrameRecorder final : public LTCreader::Listener
    {
        void timecodeReceived (const LTCreader::Timecode& t) override
        {
            frames.push_back (t.frames);
            firedAtFrame.push_back (firedCountInTriggerTests (*events, target));
        }

        // Both pointers start as null and are dereferenced in the callback, so they must be set
        // before the first timecode arrives.
        const CueListEvents* events = nullptr;
        const Cue* target = nullptr;
        std::vector<int> frames, firedAtFrame;
    } recorder;
    recorder.events = &events;
    recorder.target = cue;

    // 01:00:00:05 to 01:00:00:20 at 30 fps; the list hears each frame before the recorder.
    const LtcTestSignal ltc (30, 48000.0, { 1, 0, 0, 5 }, 16);
    LTCreader reader (nullptr);
    // The count noted for frame 10 must already include the fire that frame 10 causes, so the
    // order in which the two listeners are called matters to the checks below.
    reader.addListener (&recorder);
    reader.addListener (&list);
    reader.setEnabled (true);

    juce::AudioBuffer<float> buffer (1, 256);
    juce::MidiBuffer midi;

    // At 48 kHz and 30 fps a frame is 1600 samples, or 6.25 blocks of 256, so frames start and end
    // inside blocks and the reader has to carry its state across calls.
    for (size_t start = 0; start < ltc.samples.size(); start += 256)
    {
        // The last block may be shorter than 256 samples, and clearing first leaves silence after
        // it instead of the previous block's tail.
        buffer.clear();
        buffer.copyFrom (0, 0, ltc.samples.data() + start, (int) juce::jmin ((size_t) 256, ltc.samples.size() - start));

        {
            const RealtimeGuard guard;
            reader.processBlock (buffer, midi);
        }

        // The timer callback is run by hand after each block, once the guard's scope has ended, so
        // the guard covers processBlock alone.
        reader.timerCallback();
    }

    reader.removeListener (&list);
    reader.removeListener (&recorder);

    // Of the 16 encoded frames at least 12 must be decoded, and the check also makes front()
    // valid.
    ASSERT_GE (recorder.frames.size(), 12u);
    EXPECT_EQ (recorder.frames.front(), 5);

    // Frames 5 to 9 must show no fire and frame 10 onwards exactly one, so the later frames do not
    // fire the cue again.
    for (size_t i = 0; i < recorder.frames.size(); ++i)
        EXPECT_EQ (recorder.firedAtFrame[i], recorder.frames[i] >= 10 ? 1 : 0) << "frame " << recorder.frames[i];

    // The hold-off ran out during the run: a jump back to 13 fires again and holds off the
    // frames after it.
    for (int frames : { 13, 10, 11 })
        list.timecodeReceived ({ 1, 0, 0, frames, 30 });

    // The audio run left the count at 1 and the three direct calls add one more. Even frame 10,
    // the trigger's own frame, is refused right after the fire at 13.
    EXPECT_EQ (firedCountInTriggerTests (events, cue), 2) << "13 fires (hold-off over), 10 and 11 are held off";
}
