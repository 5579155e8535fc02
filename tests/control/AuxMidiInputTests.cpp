/*
 * Checks a queue that takes MIDI messages one at a time and later empties them into the MIDI
 * buffer of an audio block. Each test queues with addMidiMessage, makes the block large enough
 * with getMidiBufferBytesForFullDrain, drains it inside a RealtimeGuard and then compares the
 * block with what was queued. Sizing and reading the block stay outside the guard, so the drain
 * alone runs under it. Order and position, repeated blocks and a full queue are covered.
 */
#include <gtest/gtest.h>

#include "control/AuxMidiInput.h"
#include "rig/MidiMessageHelpers.h"
#include "rig/RealtimeGuard.h"

#include <vector>

using velunor::test::bytesOf;
using velunor::test::RealtimeGuard;

namespace
{
    /** A MIDI event of a block: its bytes and its sample position. */
    struct BlockEvent
    {
        std::vector<juce::uint8> bytes;
        int samplePosition;
    };

    std::vector<BlockEvent> blockEventsOf (const juce::MidiBuffer& buffer)
    {
        std::vector<BlockEvent> events;

        for (const auto metadata : buffer)
            events.push_back ({ std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes), metadata.samplePosition });

        return events;
    }

    // totalBytes includes the opening 0xf0 and the closing 0xf7, so it must be at least 2. With 40
    // there are 38 data bytes of 0x11 between them.
    juce::MidiMessage sysExOfLength (int totalBytes)
    {
        std::vector<juce::uint8> data ((size_t) totalBytes, 0x11);
        data.front() = 0xf0;
        data.back() = 0xf7;
        return juce::MidiMessage (data.data(), totalBytes);
    }
}

TEST (AuxMidiInput, QueuedMessagesArriveAtSampleZeroInOrderAfterExistingEvents)
{
    AuxMidiInput input;

    const juce::MidiMessage messages[] =
    {
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (500.0),
        sysExOfLength (40),                                             // kept outside the slot
        juce::MidiMessage::controllerEvent (2, 7, 99).withTimeStamp (3.0),
    };

    for (const auto& m : messages)
        input.addMidiMessage (&m);

    // A null message is ignored: the count stays at the three real ones.
    input.addMidiMessage (nullptr);
    EXPECT_EQ (input.getNumPendingMidiMessages(), 3);

    juce::MidiBuffer block;
    // The 64 extra bytes hold the two events the test adds itself, so the drain still has its full
    // room.
    block.ensureSize ((size_t) input.getMidiBufferBytesForFullDrain() + 64);
    const auto alreadyThere = juce::MidiMessage::programChange (3, 5);
    const auto later = juce::MidiMessage::noteOff (1, 60);
    block.addEvent (alreadyThere, 0);
    // One event at sample 0 and one at 17 show where the queued messages go: behind the first,
    // before the second.
    block.addEvent (later, 17);

    {
        RealtimeGuard guard;
        input.drainToBuffer (block);
    }

    const auto events = blockEventsOf (block);
    ASSERT_EQ (events.size(), 5u);
    EXPECT_EQ (events[0].bytes, bytesOf (alreadyThere));

    for (size_t i = 0; i < std::size (messages); ++i)
    {
        EXPECT_EQ (events[i + 1].bytes, bytesOf (messages[i])) << "message " << i;
        // The time stamps 500 and 3 given above have no influence on the position.
        EXPECT_EQ (events[i + 1].samplePosition, 0) << "message " << i;
    }

    EXPECT_EQ (events[4].bytes, bytesOf (later));
    EXPECT_EQ (events[4].samplePosition, 17);
    EXPECT_EQ (input.getNumPendingMidiMessages(), 0);
}

TEST (AuxMidiInput, EachBlockTakesWhatWasQueuedSinceTheLast)
{
    AuxMidiInput input;
    juce::MidiBuffer block;
    block.ensureSize ((size_t) input.getMidiBufferBytesForFullDrain());

    {
        RealtimeGuard guard;
        input.drainToBuffer (block);   // nothing queued
    }
    EXPECT_TRUE (block.isEmpty());

    for (int round = 0; round < 3; ++round)
    {
        // Round 2, for example, queues three messages with controller number 2, so a message left
        // over from an earlier round would show in both the count and the bytes.
        for (int i = 0; i <= round; ++i)
        {
            const auto m = juce::MidiMessage::controllerEvent (1, round, i);
            input.addMidiMessage (&m);
        }

        block.clear();

        {
            RealtimeGuard guard;
            input.drainToBuffer (block);
        }

        const auto events = blockEventsOf (block);
        ASSERT_EQ (events.size(), (size_t) round + 1) << "round " << round;

        for (int i = 0; i <= round; ++i)
            EXPECT_EQ (events[(size_t) i].bytes, bytesOf (juce::MidiMessage::controllerEvent (1, round, i)));
    }
}

TEST (AuxMidiInput, AFullQueueKeepsTheFirst1023Messages)
{
    AuxMidiInput input;

    for (int i = 0; i < 1100; ++i)
    {
        // Channel, controller and value together make every message different. Message 1022, the
        // last one kept, is channel 8, controller 126, value 7.
        const auto m = juce::MidiMessage::controllerEvent (1 + i / 128 % 16, i % 128, i / 128);
        input.addMidiMessage (&m);
    }

    // The 77 messages after the first 1023 are dropped, and nothing queued earlier is overwritten.
    EXPECT_EQ (input.getNumPendingMidiMessages(), 1023);

    juce::MidiBuffer block;
    block.ensureSize ((size_t) input.getMidiBufferBytesForFullDrain());

    {
        RealtimeGuard guard;
        input.drainToBuffer (block);
    }

    const auto events = blockEventsOf (block);
    ASSERT_EQ (events.size(), 1023u);
    EXPECT_EQ (events.back().bytes, bytesOf (juce::MidiMessage::controllerEvent (1 + 1022 / 128 % 16, 1022 % 128, 1022 / 128)));
}
