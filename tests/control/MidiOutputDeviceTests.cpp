// MIDI output devices on test ports: what the block sends (routed events, then queued ones) and
// from which thread, queued messages waiting for a port, direct sends, and the enabled flag.
#include <gtest/gtest.h>

#include "control/MidiDeviceTestHelpers.h"

#include "control/MidiOutputDevice.h"
#include "control/TestMidiPorts.h"
#include "rig/RealtimeGuard.h"

using velunor::test::midiBytesOf;
using velunor::test::RealtimeGuard;

namespace
{
    // Reduces the port's records to their bytes, in the order they were written, so that a test
    // can compare a whole sequence with one ==. The writing thread, which is also recorded, is
    // dropped here and has to be read from getWritten.
    std::vector<std::vector<juce::uint8>> bytesWrittenTo (const TestMidiPorts& ports, const juce::String& port)
    {
        std::vector<std::vector<juce::uint8>> bytes;

        for (auto& w : ports.getWritten (port))
            bytes.push_back (w.bytes);

        return bytes;
    }

    // Runs one block of 256 samples without audio channels, since only the MIDI matters. Event
    // positions in the buffer therefore have to stay below 256. The buffer is passed by reference
    // so that the caller can check what the device left in it.
    void renderOutputBlock (MidiOutputDevice& device, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> audio (0, 256);
        // Declared after the audio buffer, so building that buffer falls outside the guard and
        // only processBlock runs under it.
        RealtimeGuard guard;
        device.processBlock (audio, midi);
    }
}

TEST (MidiOutputDevice, TheBlockSendsRoutedEventsThenQueuedOnesFromThePortsOwnThread)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    MidiOutputDevice device (ports, 0);

    const auto routedLate = juce::MidiMessage::controllerEvent (1, 7, 100);
    const auto routedEarly = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90);
    const auto queuedFirst = juce::MidiMessage::programChange (2, 5);
    const juce::uint8 sysExData[] { 0x7e, 0x7f, 0x06, 0x01, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16 };
    const auto queuedSecond = juce::MidiMessage::createSysExMessage (sysExData, (int) sizeof (sysExData));

    // Queued before the block is rendered, yet expected after both routed events: the order on the
    // port comes from the block, not from the order of these calls.
    device.addMidiMessage (&queuedFirst);
    device.addMidiMessage (&queuedSecond);

    juce::MidiBuffer midi;
    // Reserves room up front so that adding the events does not have to grow the buffer.
    midi.ensureSize (1024);
    midi.addEvent (routedEarly, 0);
    midi.addEvent (routedLate, 100);
    renderOutputBlock (device, midi);

    // The port is written from another thread, so the bytes may not be there when processBlock
    // returns. Four is two routed plus two queued messages; ASSERT stops here if they do not
    // arrive, as the comparison below would then mean nothing.
    ASSERT_TRUE (ports->waitForWritten ("Synth", 4));
    EXPECT_EQ (bytesWrittenTo (*ports, "Synth"),
               (std::vector<std::vector<juce::uint8>> { midiBytesOf (routedEarly), midiBytesOf (routedLate),
                                                        midiBytesOf (queuedFirst), midiBytesOf (queuedSecond) }));

    for (auto& w : ports->getWritten ("Synth"))
        EXPECT_NE (w.thread, juce::Thread::getCurrentThreadId()) << "the port is written by its send thread";

    EXPECT_EQ (midi.getNumEvents(), 2) << "the routed MIDI goes on into the graph";
    EXPECT_EQ (device.getNumPendingMidiMessages(), 0);
}

TEST (MidiOutputDevice, QueuedMessagesWaitForAPortAndGoInTheFirstBlockAfterItOpens)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    // Index -1 opens no port, while index 0 below selects "Synth".
    MidiOutputDevice device (ports, -1);
    EXPECT_FALSE (device.isPortOpen());

    const auto a = juce::MidiMessage::noteOn (3, 64, (juce::uint8) 1);
    const auto b = juce::MidiMessage::noteOff (3, 64);
    device.addMidiMessage (&a);
    device.addMidiMessage (&b);
    device.sendMessageNow (a);              // no port: nothing

    juce::MidiBuffer midi;
    midi.ensureSize (256);
    renderOutputBlock (device, midi);
    // Still two, not three: the block kept the queued pair for later, and the direct send was not
    // added to the queue.
    EXPECT_EQ (device.getNumPendingMidiMessages(), 2);

    device.setHardwareIndex (0);
    ASSERT_TRUE (device.isPortOpen());
    renderOutputBlock (device, midi);
    ASSERT_TRUE (ports->waitForWritten ("Synth", 2));
    // Exactly the two queued messages, a single time each. The direct send made without a port is
    // dropped rather than delivered late.
    EXPECT_EQ (bytesWrittenTo (*ports, "Synth"), (std::vector<std::vector<juce::uint8>> { midiBytesOf (a), midiBytesOf (b) }));
}

TEST (MidiOutputDevice, DirectSendsGoOutAlsoWhenTheDeviceIsDisabled)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    MidiOutputDevice device (ports, 0);
    device.setEnabled (false);

    const auto clock = juce::MidiMessage::midiClock();
    device.sendMessageNow (clock);

    juce::MidiBuffer midi;
    midi.ensureSize (256);
    // The routed event is expected on the port too, so the count of two below covers one direct
    // send and one event from a block, both with the device disabled.
    midi.addEvent (juce::MidiMessage::midiStart(), 0);
    renderOutputBlock (device, midi);

    ASSERT_TRUE (ports->waitForWritten ("Synth", 2));
    EXPECT_EQ (ports->getWritten ("Synth").size(), 2u);
}

TEST (MidiOutputDevice, ClosingStopsTheSendThreadAfterWhatIsQueued)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    MidiOutputDevice device (ports, 0);

    // Values 0 to 99 stay within the controller range of 0 to 127.
    for (int i = 0; i < 100; ++i)
        device.sendMessageNow (juce::MidiMessage::controllerEvent (1, 1, i));

    device.close();
    EXPECT_FALSE (device.isPortOpen());
    // Read without waiting first, so close() may return only once all 100 messages have been
    // written. If it returned earlier or discarded the rest, this count would fall short.
    EXPECT_EQ (ports->getWritten ("Synth").size(), 100u);
    EXPECT_EQ (device.getHardwareName(), "No Device");

    device.sendMessageNow (juce::MidiMessage::midiStop());
    // There is no event to wait for when nothing should be sent, so a short pause gives a stray
    // write time to show up before the count is read again.
    juce::Thread::sleep (20);
    EXPECT_EQ (ports->getWritten ("Synth").size(), 100u);
}
