// MIDI controllers on test ports: learning and matching a control's message, the values of
// controllers, notes, program changes and the pitch wheel, feedback shaped like the control's
// message, the feedback hold after input, the device registrations and the stored form.
#include <gtest/gtest.h>

#include "control/FrontEndTestHelpers.h"

#include "control/ControllerIds.h"
#include "control/MidiControl.h"
#include "control/MidiController.h"
#include "rig/CapturingLogger.h"

using namespace velunor::test;

namespace midi_controller_tests
{
    /** A controller listening to "Keys" (device 10) and sending to "Surface" (device 64). */
    struct MidiControllerRig : FakeMidiRig
    {
        // Device 10 is "Keys" and 64 is "Surface" here. The base is built before this body runs,
        // so the handler already has both devices when the controller looks them up.
        MidiControllerRig()
        {
            controller.setInputDevice (10);
            controller.setOutputDevice (64);
        }

        // The cast holds because a MidiController makes MidiControl objects. The listener is
        // attached after learnMessage, so a test's list of values starts with the first message it
        // plays.
        MidiControl& addControl (int style, const juce::MidiMessage& learnFrom, FrontEndControlListener* listener = nullptr)
        {
            auto& control = static_cast<MidiControl&> (*controller.createControl (style));
            control.learnMessage (learnFrom);

            if (listener != nullptr)
                control.addControlListener (listener);

            return control;
        }

        /** Plays the messages on "Keys" and runs one tick of the controller. */
        void play (const std::vector<juce::MidiMessage>& messages)
        {
            // The count shows that the port delivered the whole list before the tick that hands it
            // to the controls. A failed ASSERT leaves only this function; the test that called
            // play goes on with its own checks.
            ASSERT_EQ (ports->send ("Keys", messages), (int) messages.size());
            controller.tick();
        }

        // A member of the derived struct, so it is built after the handler in the base and
        // destroyed before it. The controller therefore never outlives the handler it points to.
        MidiController controller { nullptr, &handler };
    };

    juce::MidiMessage cc (int channel, int number, int value)   { return juce::MidiMessage::controllerEvent (channel, number, value); }
    // Built from raw bytes on channel 1, so velocity 0 stays a 0x90 status with a zero data byte.
    // The tests use that form both as input and as expected feedback.
    juce::MidiMessage noteOn (int note, int velocity)           { return juce::MidiMessage (0x90, note, velocity); }
    // The release velocity of 64 is deliberately not zero: a control that took it as its value
    // would report 64/127 instead of the expected 0.
    juce::MidiMessage noteOff (int note)                        { return juce::MidiMessage::noteOff (1, note, (juce::uint8) 64); }
    juce::MidiMessage program (int number)                      { return juce::MidiMessage::programChange (1, number); }
}

using namespace midi_controller_tests;

TEST (MidiController, ALearnedControlTakesTheValueOfEveryMatchingMessageAndNoOther)
{
    struct Case
    {
        const char* what;
        int style;
        juce::MidiMessage learned;
        std::vector<juce::MidiMessage> played;
        // One value for each played message that matches, in the order played. A message on
        // another channel, controller, note or program has no entry here.
        std::vector<float> expected;
    };

    // In the first row five messages give three values: channel 2 and controller 8 are passed
    // over, and value 64 becomes 64/127, about 0.504. In the note row the note-off and the note-on
    // with velocity 0 both give 0. The pitch wheel is divided by 16383 rather than 127, so 8192
    // gives about 0.50003.
    const Case cases[] = {
        { "controller 7 on channel 1", VnControl::knob, cc (1, 7, 20),
          { cc (1, 7, 0), cc (1, 7, 127), cc (1, 7, 64), cc (2, 7, 64), cc (1, 8, 64) },
          { 0.0f, 1.0f, 64.0f / 127.0f } },
        { "note 60, whatever the learned velocity", VnControl::knob, noteOn (60, 30),
          { noteOn (60, 127), noteOff (60), noteOn (60, 0), noteOn (61, 127) },
          { 1.0f, 0.0f, 0.0f } },
        { "a knob on a program change takes any program", VnControl::knob, program (5),
          { program (64), program (5) },
          { 64.0f / 127.0f, 5.0f / 127.0f } },
        { "a button on program change 5 reacts to that program only", VnControl::button, program (5),
          { program (5), program (6) },
          { 1.0f } },
        { "the pitch wheel, on its 14 bits", VnControl::knob, juce::MidiMessage::pitchWheel (1, 100),
          { juce::MidiMessage::pitchWheel (1, 8192), juce::MidiMessage::pitchWheel (1, 16383), juce::MidiMessage::pitchWheel (2, 0) },
          { 8192.0f / 16383.0f, 1.0f } },
    };

    // Each row gets its own rig and listener, so neither a learned message nor a recorded value
    // carries over into the next row.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiControllerRig rig;
        FrontEndControlListener listener;
        rig.addControl (c.style, c.learned, &listener);

        rig.play (c.played);

        // Checked before the loop because the loop indexes both lists by the expected size. It
        // also catches a message that should have been ignored but added a value.
        ASSERT_EQ (listener.values.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ (listener.values[i], c.expected[i]);
    }
}

TEST (MidiController, LearningPassesClockAndSensingByAndTakesTheNextMessageInTheSameTick)
{
    MidiControllerRig rig;
    FrontEndControlListener listener;
    // This control starts on the default message F0 F7, while the other already holds controller
    // 10 on channel 1. The last message played below therefore concerns both.
    auto& control = rig.addControl (VnControl::knob, MidiControl::defaultMessage(), &listener);
    auto& other = rig.addControl (VnControl::knob, cc (1, 10, 0));
    control.toggleLearning();

    // The first four messages are clock, active sensing, song position and quarter frame. None of
    // them ends the learning, so controller 10 is the one taken, although all five are handled in
    // one tick.
    rig.play ({ juce::MidiMessage::midiClock(), juce::MidiMessage (0xfe), juce::MidiMessage::songPositionPointer (4),
                juce::MidiMessage::quarterFrame (1, 2), cc (1, 10, 127) });

    EXPECT_FALSE (control.isLearning());
    // The learned message keeps its data byte 127. The other control was moved by the same
    // message, yet its stored bytes still end in 0: matching input does not rewrite what a control
    // has learned.
    EXPECT_EQ (midiBytesOf (control.getMidiMessage()), rawBytes ({ 0xb0, 10, 127 }));
    EXPECT_EQ (listener.values, std::vector<float> { 1.0f }) << "the learned message moves the control at once";
    EXPECT_EQ (midiBytesOf (other.getMidiMessage()), rawBytes ({ 0xb0, 10, 0 })) << "one message may move several controls";
}

TEST (MidiController, AButtonLearningANoteOnTogglesAndTakesItsVelocityAsFullScale)
{
    MidiControllerRig rig;
    auto& button = rig.addControl (VnControl::button, MidiControl::defaultMessage());
    button.toggleLearning();

    // A single note-on is enough for both results. Velocity 100 becomes the upper end of the input
    // range as 100/127, about 0.787, and the button is switched to toggling.
    rig.play ({ noteOn (36, 100) });

    EXPECT_TRUE (button.getTransform().isToggle());
    EXPECT_FLOAT_EQ (button.getTransform().getMaxInputValue(), 100.0f / 127.0f);
}

TEST (MidiController, FeedbackIsShapedLikeTheControlsMessage)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage learned;
        float value;
        std::vector<juce::uint8> sent;
    };

    // The status byte and number come from the learned message, the value from the feedback.
    // Channel 3 gives 0xb2, and 0.5 * 127 = 63.5 rounds up to 64. The pitch wheel truncates
    // instead: 0.5 * 16383 = 8191.5 becomes 8191, sent low seven bits first as 0x7f, 0x3f. A
    // program change has two bytes, and its learned number 1 is replaced by 127.
    const Case cases[] = {
        { "controller: value 64 for 0.5", cc (3, 7, 0), 0.5f, rawBytes ({ 0xb2, 7, 64 }) },
        { "note: the note with velocity 64", noteOn (60, 100), 0.5f, rawBytes ({ 0x90, 60, 64 }) },
        { "a note stays a note-on at velocity 0", noteOn (60, 100), 0.0f, rawBytes ({ 0x90, 60, 0 }) },
        { "program change", program (1), 1.0f, rawBytes ({ 0xc0, 127 }) },
        { "pitch wheel: 0.5 truncates to 8191", juce::MidiMessage::pitchWheel (2, 0), 0.5f, rawBytes ({ 0xe1, 0x7f, 0x3f }) },
        { "nothing learned: F0 F7", MidiControl::defaultMessage(), 0.5f, rawBytes ({ 0xf0, 0xf7 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiControllerRig rig;
        auto& control = rig.addControl (VnControl::knob, c.learned);

        control.sendFeedback (c.value);

        // The comparison is with a list of one message, so a value sent twice fails just as a
        // wrong byte does.
        EXPECT_EQ (rig.takeWritten(), std::vector<std::vector<juce::uint8>> { c.sent });
    }
}

TEST (MidiController, ANoteControlKeepsTheVelocityItSentInItsStoredMessage)
{
    MidiControllerRig rig;
    auto& control = rig.addControl (VnControl::knob, noteOn (60, 100));

    // Feedback for a note writes its velocity into the control's own message. The learned 100 is
    // replaced by 0.5 * 127, rounded to 64, and writeState below stores that.
    control.sendFeedback (0.5f);

    juce::ValueTree node (ControllerIds::hardwareControl);
    control.writeState (node);
    const auto* data = node.getProperty (ControllerIds::midiData).getBinaryData();
    // getBinaryData returns null when the property is absent or not binary, so this has to stop
    // the test before the bytes are read through the pointer.
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (std::vector<juce::uint8> ((const juce::uint8*) data->getData(), (const juce::uint8*) data->getData() + data->getSize()),
               rawBytes ({ 0x90, 60, 64 }));
}

TEST (MidiController, FeedbackDuringInputIsHeldAndTheLatestValueSentOnTheFourthTickAfterTheLastInput)
{
    MidiControllerRig rig;
    auto& fader = rig.addControl (VnControl::knob, cc (1, 7, 0));
    fader.setNoFeedbackOnInput (true);

    // The motor fader's own movement comes back as feedback while the hand still moves it.
    rig.play ({ cc (1, 7, 10) });
    // Arrives after input, so it is held. The 0.6 below replaces it, and 0.1 is never sent.
    fader.sendFeedback (0.1f);
    // New input starts the wait again, so the ticks are counted from this message and not from the
    // first one.
    rig.play ({ cc (1, 7, 80) });
    fader.sendFeedback (0.6f);
    EXPECT_TRUE (rig.takeWritten().empty());

    // The tick inside play handled the last input and is not counted. Three more ticks stay
    // silent, and only the one after the loop lets the value out.
    for (int tick = 1; tick <= 3; ++tick)
    {
        rig.controller.tick();
        EXPECT_TRUE (rig.takeWritten().empty()) << "tick " << tick;
    }

    rig.controller.tick();
    // 0.6 * 127 = 76.2 is sent as 76. A list of one message shows that the held 0.1 was replaced
    // and not queued in front of it.
    EXPECT_EQ (rig.takeWritten(), std::vector<std::vector<juce::uint8>> { rawBytes ({ 0xb0, 7, 76 }) }) << "0.6 once, about 200 ms after";

    // With the held value gone and no input since, this tick sends nothing more. The next
    // feedback, 0.2 * 127 = 25.4, goes out as 25 without a wait.
    rig.controller.tick();
    fader.sendFeedback (0.2f);
    EXPECT_EQ (rig.takeWritten(), std::vector<std::vector<juce::uint8>> { rawBytes ({ 0xb0, 7, 25 }) }) << "no hold without input";
}

TEST (MidiController, FeedbackGoesToEveryOutputForAllDevicesAndNowhereWithoutADevice)
{
    MidiControllerRig rig;
    auto& control = rig.addControl (VnControl::knob, cc (1, 7, 0));

    // The rig had chosen device 64, so the empty queue checked below shows that -1 really lets go
    // of that device.
    rig.controller.setOutputDevice (-1);
    control.sendFeedback (1.0f);
    EXPECT_EQ (rig.output().getNumPendingMidiMessages(), 0);
    EXPECT_EQ (rig.controller.getOutputDevice(), nullptr);

    rig.controller.setOutputDevice (MidiHandler::allDevicesId);
    control.sendFeedback (1.0f);
    // The port writes on a thread of its own, so the test waits for the message instead of reading
    // at once. The ASSERT also guards the index 0 below.
    ASSERT_TRUE (rig.ports->waitForWritten ("Surface", 1)) << "sent at once, without a block";
    EXPECT_EQ (rig.ports->getWritten ("Surface")[0].bytes, rawBytes ({ 0xb0, 7, 127 }));
}

TEST (MidiController, FeedbackFollowsTheOutputIdThroughSetupRebuildsAndAGapIsLoggedOnce)
{
    MidiControllerRig rig;
    auto& control = rig.addControl (VnControl::knob, cc (1, 7, 0));
    // A weak pointer, so that the test does not itself keep the old device alive. If it has
    // expired after the rebuild, the controller held no owning reference either.
    const std::weak_ptr<MidiOutputDevice> before = rig.handler.getOutputDeviceList().getDevice (0);

    rig.rebuildSetup();
    ASSERT_TRUE (before.expired()) << "a new node with the same id";
    // Nothing was set on the controller after the rebuild: it finds the new device by the id 64 it
    // still holds.
    EXPECT_EQ (rig.controller.getOutputDevice(), &rig.output());

    // Remembers the position before the send, so that writersFrom looks only at the threads that
    // wrote after the rebuild.
    const auto first = rig.taken;
    control.sendFeedback (1.0f);
    EXPECT_EQ (rig.takeWritten(), std::vector<std::vector<juce::uint8>> { rawBytes ({ 0xb0, 7, 127 }) });
    const auto writers = rig.writersFrom (first);
    ASSERT_EQ (writers.size(), 1u);
    EXPECT_NE (*writers.begin(), juce::Thread::getCurrentThreadId()) << "written by the new port's send thread";

    // A setup without the device drops feedback, with one line in the log, until the id is back.
    rig.handler.removeAllOutputDevices();
    // Two values are sent into the gap, so that one log line proves the message is not repeated
    // for each send.
    control.sendFeedback (0.5f);
    control.sendFeedback (0.25f);
    int gapLines = 0;
    for (auto& line : CapturingLogger::current().getLines())
        gapLines += line.contains ("no MIDI output device has the id 64") ? 1 : 0;
    EXPECT_EQ (gapLines, 1);

    // The id 64 is what connects the controller again; no call on the controller is needed. The
    // values 0.5 and 0.25 from the gap are not sent later: the only message written is the one for
    // 0.
    rig.handler.addOutputDevice (0, 64, "Surface", true);
    control.sendFeedback (0.0f);
    EXPECT_EQ (rig.takeWritten(), std::vector<std::vector<juce::uint8>> { rawBytes ({ 0xb0, 7, 0 }) });
}

TEST (MidiController, ChangingTheInputDeviceLeavesTheOldOneAndSettingItAgainChangesNothing)
{
    MidiControllerRig rig;
    ASSERT_EQ (rig.input (10)->getNumMidiListeners(), 1);

    rig.controller.setInputDevice (11);
    EXPECT_EQ (rig.input (10)->getNumMidiListeners(), 0);
    EXPECT_EQ (rig.input (11)->getNumMidiListeners(), 1);

    // Registering twice would raise the count to 2 and deliver each message twice, so choosing the
    // current device again must leave it at 1.
    rig.controller.setInputDevice (11);
    EXPECT_EQ (rig.input (11)->getNumMidiListeners(), 1);

    rig.controller.setInputDevice (-1);
    EXPECT_EQ (rig.input (11)->getNumMidiListeners(), 0);
}

TEST (MidiController, TheStoredFormKeepsDevicesAndMessagesAndAllInputsListensToEveryDevice)
{
    MidiControllerRig rig;
    rig.controller.setName ("Desk");
    rig.controller.setInputDevice (MidiHandler::allDevicesId);
    rig.addControl (VnControl::fader, juce::MidiMessage::pitchWheel (4, 0));

    juce::ValueTree node (ControllerIds::hardwareController);
    rig.controller.writeState (node);
    EXPECT_EQ ((int) node[ControllerIds::midiInputId], MidiHandler::allDevicesId);
    EXPECT_EQ ((int) node[ControllerIds::midiOutputId], 64);
    EXPECT_EQ ((int) node[ControllerIds::midiControllerType], 0);

    // Takes the first controller off the inputs. The count of 1 on each input below then belongs
    // to the loaded controller alone.
    rig.controller.setInputDevice (0);
    MidiController loaded (nullptr, &rig.handler);
    loaded.readState (node, false);

    EXPECT_EQ (loaded.getName(), "Desk");
    EXPECT_EQ (loaded.getOutputDevice(), &rig.output());
    EXPECT_EQ (rig.input (10)->getNumMidiListeners(), 1);
    EXPECT_EQ (rig.input (11)->getNumMidiListeners(), 1);
    ASSERT_EQ (loaded.getNumControls(), 1);
    // Channel 4 gives the status 0xe3, and position 0 gives two zero data bytes. The control was
    // created by readState, as this controller never called createControl itself.
    EXPECT_EQ (midiBytesOf (static_cast<MidiControl*> (loaded.getControl (0))->getMidiMessage()), rawBytes ({ 0xe3, 0, 0 }));

    FrontEndControlListener listener;
    loaded.getControl (0)->addControlListener (&listener);
    // Sent on "Pads" and not on the rig's usual "Keys", so the value reaches the loaded control
    // only if it listens to more than the first input.
    ASSERT_EQ (rig.ports->send ("Pads", { juce::MidiMessage::pitchWheel (4, 16383) }), 1);
    loaded.tick();
    EXPECT_EQ (listener.values, std::vector<float> { 1.0f });
}

TEST (MidiController, AStoredMessageOfFewerThanTwoBytesBecomesTheDefaultAndAMissingOneChangesNothing)
{
    // Neither an owner nor a handler is given, as learning and reading a control's state use no
    // device.
    MidiController controller (nullptr, nullptr);
    auto& control = static_cast<MidiControl&> (*controller.createControl (VnControl::knob));
    control.learnMessage (cc (1, 1, 1));

    juce::ValueTree node (ControllerIds::hardwareControl);
    // The node has no midiData property yet. The learned message B0 01 01 must survive this read.
    control.readState (node);
    EXPECT_EQ (midiBytesOf (control.getMidiMessage()), rawBytes ({ 0xb0, 1, 1 }));

    // One byte is a controller status without its two data bytes. The explicit length of 1 keeps
    // the string's terminating zero out of the block, which would otherwise make it two bytes
    // long.
    node.setProperty (ControllerIds::midiData, juce::var (juce::MemoryBlock ("\xb0", 1)), nullptr);
    control.readState (node);
    EXPECT_EQ (midiBytesOf (control.getMidiMessage()), rawBytes ({ 0xf0, 0xf7 }));
}
