// MIDI input devices on test ports driven from their own threads: the three ways of each
// message (collector, thru, listeners), listener order and self-removal, the enabled flag, thru
// texts, and the node's block under the real-time guard.
#include <gtest/gtest.h>

#include "control/MidiDeviceTestHelpers.h"

#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
#include "control/TestMidiPorts.h"
#include "rig/RealtimeGuard.h"

using velunor::test::midiBytesOf;
using velunor::test::RealtimeGuard;
using velunor::test::RecordingMidiListener;

namespace
{
    // Input and thru take the ports in their initialisers, so the ports are declared first. Index
    // 0 opens "Keys" for the input and "Synth" for the thru output. Listeners are declared after
    // the rig and so die before it, which is why the tests take them off the input before the
    // scope ends.
    struct MidiInputRig
    {
        MidiInputRig()
        {
            thru->setLabel ("Thru Synth");
            thru->setDeviceId (64);
        }

        /** The node's block: what it gives the graph, under the real-time guard. */
        std::vector<std::vector<juce::uint8>> renderBlock()
        {
            juce::AudioBuffer<float> audio (0, 256);
            juce::MidiBuffer midi;
            // Reserved before the guard starts, because growing the buffer inside processBlock
            // would allocate.
            midi.ensureSize (2048);

            {
                // The guard covers processBlock alone; copying the events out below allocates and
                // has to stay outside its scope.
                RealtimeGuard guard;
                input->processBlock (audio, midi);
            }

            std::vector<std::vector<juce::uint8>> events;

            for (const auto m : midi)
            {
                // Messages that waited between blocks are placed at the start of the block,
                // whatever time they came in.
                EXPECT_EQ (m.samplePosition, 0);
                events.emplace_back (m.data, m.data + m.numBytes);
            }

            return events;
        }

        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" },
                                                                                juce::StringArray { "Synth" });
        std::shared_ptr<MidiOutputDevice> thru = std::make_shared<MidiOutputDevice> (ports, 0);
        std::shared_ptr<MidiInputDevice> input = std::make_shared<MidiInputDevice> (ports, 0);
        RecordingMidiListener::Journal journal;
    };

    const juce::MidiMessage midiInputTestNoteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const juce::MidiMessage midiInputTestNoteOff = juce::MidiMessage::noteOff (1, 60);
}

TEST (MidiInputDevice, EachMessageReachesTheGraphTheThruOutputAndTheListenersNewestFirst)
{
    MidiInputRig rig;
    RecordingMidiListener a ("A", rig.journal), b ("B", rig.journal);
    rig.input->addMidiListener (&a);
    rig.input->addMidiListener (&b);
    rig.input->addMidiListener (&a);        // already there
    rig.input->addMidiListener (nullptr);
    rig.input->setThruDevice (rig.thru, false);
    // Four add calls leave two entries: the repeated one and the null one change neither the count
    // nor the order.
    ASSERT_EQ (rig.input->getNumMidiListeners(), 2);

    // The return value counts the messages handed to the device. The journal is read straight
    // afterwards without a wait, so the test relies on the listeners having been called when send
    // returns.
    ASSERT_EQ (rig.ports->send ("Keys", { midiInputTestNoteOn, midiInputTestNoteOff }), 2);

    const auto entries = rig.journal.get();
    // Two messages times two listeners: entries 0 and 1 belong to the note-on, 2 and 3 to the
    // note-off.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (rig.journal.names(), (std::vector<juce::String> { "B", "A", "B", "A" }));
    EXPECT_EQ (entries[0].bytes, midiBytesOf (midiInputTestNoteOn));
    EXPECT_EQ (entries[2].bytes, midiBytesOf (midiInputTestNoteOff));
    EXPECT_EQ (entries[0].source, rig.input.get());

    // The thru output is written separately from the listener calls, so its two messages have to
    // be waited for.
    ASSERT_TRUE (rig.ports->waitForWritten ("Synth", 2));
    const auto thru = rig.ports->getWritten ("Synth");
    EXPECT_EQ (thru[0].bytes, midiBytesOf (midiInputTestNoteOn));
    EXPECT_EQ (thru[1].bytes, midiBytesOf (midiInputTestNoteOff));

    EXPECT_EQ (rig.renderBlock(), (std::vector<std::vector<juce::uint8>> { midiBytesOf (midiInputTestNoteOn), midiBytesOf (midiInputTestNoteOff) }));
    EXPECT_TRUE (rig.renderBlock().empty()) << "each message reaches the graph once";

    rig.input->removeMidiListener (&a);
    rig.input->removeMidiListener (&a);     // not there any more
    rig.journal.clear();
    rig.ports->send ("Keys", { midiInputTestNoteOn });
    EXPECT_EQ (rig.journal.names(), (std::vector<juce::String> { "B" }));
    rig.input->removeMidiListener (&b);
}

TEST (MidiInputDevice, ADisabledDeviceIsSilentOnAllThreeWays)
{
    MidiInputRig rig;
    RecordingMidiListener listener ("L", rig.journal);
    rig.input->addMidiListener (&listener);
    rig.input->setThruDevice (rig.thru, false);

    rig.ports->send ("Keys", { midiInputTestNoteOn });
    // The note-on has reached the listener and the thru output, but no block was rendered yet, so
    // it still waits for the graph when the switch goes off.
    rig.input->setEnabled (false);
    EXPECT_TRUE (rig.renderBlock().empty()) << "what waited goes with the switch";
    // The port still hands over the message and counts 1; it is the device that discards it.
    ASSERT_EQ (rig.ports->send ("Keys", { midiInputTestNoteOff }), 1);

    EXPECT_EQ (rig.journal.get().size(), 1u);
    ASSERT_TRUE (rig.ports->waitForWritten ("Synth", 1));
    // waitForWritten returns as soon as one message is there and can't show that a second stays
    // away, so a late write gets 20 ms to turn up.
    juce::Thread::sleep (20);
    EXPECT_EQ (rig.ports->getWritten ("Synth").size(), 1u);
    EXPECT_TRUE (rig.renderBlock().empty());

    rig.input->setEnabled (true);
    rig.ports->send ("Keys", { midiInputTestNoteOff });
    EXPECT_EQ (rig.journal.get().size(), 2u);
    // One event and not two: the note-off sent while disabled was not kept for later.
    EXPECT_EQ (rig.renderBlock().size(), 1u);
    rig.input->removeMidiListener (&listener);
}

TEST (MidiInputDevice, AListenerMayRemoveItselfOrAnotherInsideItsCall)
{
    // Listeners added in the order A, B, C are called C, B, A.
    struct Case
    {
        const char* what;
        const char* remover;
        const char* removed;
        std::vector<juce::String> firstMessage, secondMessage;
    };

    // In the third case C runs first and removes B before its turn, so the first message gives C,
    // A. In the last case B removes C, which was already called; the list shrinks behind the walk,
    // and A must still be called exactly once.
    const Case cases[] {
        { "the first called removes itself",  "C", "C", { "C", "B", "A" }, { "B", "A" } },
        { "the last called removes itself",   "A", "A", { "C", "B", "A" }, { "C", "B" } },
        { "one removes the next to be called", "C", "B", { "C", "A" },      { "C", "A" } },
        { "one removes the last to be called", "B", "A", { "C", "B" },      { "C", "B" } },
        { "one removes one already called",   "B", "C", { "C", "B", "A" }, { "B", "A" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiInputRig rig;
        RecordingMidiListener a ("A", rig.journal), b ("B", rig.journal), cc ("C", rig.journal);
        RecordingMidiListener* all[] { &a, &b, &cc };

        for (auto* l : all)
            rig.input->addMidiListener (l);

        for (auto* l : all)
        {
            if (l->name != c.remover)
                continue;

            // The remover gets a callback that holds the target; the other two listeners just
            // record.
            for (auto* target : all)
                if (target->name == c.removed)
                    l->onMessage = [target, first = true] (MidiInputDevice& source) mutable
                    {
                        // The flag limits the removal to the first message. A remover that stays
                        // on the list is called again for the second one, which then shows the
                        // settled list.
                        if (std::exchange (first, false))
                            source.removeMidiListener (target);
                    };
        }

        rig.ports->send ("Keys", { midiInputTestNoteOn });
        EXPECT_EQ (rig.journal.names(), c.firstMessage);

        rig.journal.clear();
        rig.ports->send ("Keys", { midiInputTestNoteOff });
        EXPECT_EQ (rig.journal.names(), c.secondMessage);

        // The listeners live in this loop body and go before the input does, so the input has to
        // let go of them here.
        rig.input->removeAllMidiListeners();
    }
}

TEST (MidiInputDevice, ThruTextsAndAMissingThruOutput)
{
    MidiInputRig rig;

    struct Case
    {
        bool withDevice, missing;
        int id;
        const char* text;
    };

    // The missing flag wins over the device: with both given, the id is -2 and no device is
    // returned. Without the flag, the id is the device's own 64 from the rig, or -1 for none.
    const Case cases[] {
        { false, false, -1, "Not Connected" },
        { false, true,  -2, "Device Missing" },
        { true,  false, 64, "Thru Synth" },
        { true,  true,  -2, "Device Missing" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        rig.input->setThruDevice (c.withDevice ? rig.thru : nullptr, c.missing);
        EXPECT_EQ (rig.input->getThruDeviceId(), c.id);
        EXPECT_EQ (rig.input->getThruText(), c.text);
        EXPECT_EQ (rig.input->getThruDevice() != nullptr, c.withDevice && ! c.missing);
    }

    // The last case is still in force here: a real output was passed, but marked as missing.
    rig.ports->send ("Keys", { midiInputTestNoteOn });
    juce::Thread::sleep (20);
    EXPECT_TRUE (rig.ports->getWritten ("Synth").empty()) << "a missing thru output sends nothing";
}

TEST (MidiInputDevice, WithoutAPortOrAfterClosingNothingArrives)
{
    MidiInputRig rig;
    // Index -1 selects no port, so the device exists without anything opened.
    auto unopened = std::make_shared<MidiInputDevice> (rig.ports, -1);
    EXPECT_EQ (unopened->getHardwareName(), "No Device");
    EXPECT_FALSE (unopened->isPortOpen());

    // Nothing in the rig starts the input, so constructing the device must already have done it.
    EXPECT_TRUE (rig.ports->isInputRunning ("Keys"));
    rig.input->close();
    EXPECT_FALSE (rig.ports->isInputRunning ("Keys"));
    EXPECT_EQ (rig.ports->send ("Keys", { midiInputTestNoteOn }), 0);
    EXPECT_TRUE (rig.renderBlock().empty());
}

TEST (MidiInputDevice, WhatWaitedWhileTheAudioWasStoppedIsDroppedWhenItIsPreparedAgain)
{
    MidiInputRig rig;
    rig.ports->send ("Keys", { midiInputTestNoteOn, midiInputTestNoteOff });

    // A sample rate of 0.0 is passed on purpose of the case: the waiting messages go even when no
    // usable rate is given.
    rig.input->prepareToPlay (0.0, 256);
    EXPECT_TRUE (rig.renderBlock().empty());

    rig.ports->send ("Keys", { midiInputTestNoteOn });
    // Preparing drops the two old messages but leaves the device receiving, so just the new one
    // comes out.
    EXPECT_EQ (rig.renderBlock().size(), 1u);
}
