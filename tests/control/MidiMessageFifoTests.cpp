/*
 * Tests a bounded queue that takes MIDI messages from one or more pushing threads and gives them
 * to a single consumer, either as a message or straight into a MIDI buffer. Short messages live in
 * their slot, while longer ones also need room in a byte pool whose size can be given to the
 * constructor, so a push can fail for lack of either. The helpers build messages from a number, so
 * the expected bytes can be computed again at the receiving end and a loss, swap or damaged byte
 * shows up. Single-threaded tests cover limits, wrap-around and exact contents; the last one runs
 * four producers against a draining consumer.
 */
#include <gtest/gtest.h>

#include "control/MidiMessageFifo.h"
#include "rig/MidiMessageHelpers.h"
#include "rig/RealtimeGuard.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

using velunor::test::bytesOf;
using velunor::test::RealtimeGuard;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** A controller message on channel 1 whose controller number and value spell index (0 to 16383). */
    juce::MidiMessage numbered (int index)
    {
        // The low seven bits become the controller number and the next seven the value: 5000 gives
        // 8 and 39, as 39 * 128 + 8 = 5000. From 16384 on, numbers would repeat.
        return juce::MidiMessage::controllerEvent (1, index & 0x7f, (index >> 7) & 0x7f).withTimeStamp (index);
    }

    int indexOfNumbered (const juce::MidiMessage& message)
    {
        // Undoes the split made by numbered(), so it makes sense for controller messages alone.
        return message.getControllerNumber() | (message.getControllerValue() << 7);
    }

    /** A SysEx of totalBytes bytes in all (F0 ... F7) whose body is a pattern derived from seed. */
    Bytes sysExBytes (int totalBytes, int seed)
    {
        // totalBytes has to be at least 2, so that the start and end bytes have separate places.
        Bytes data ((size_t) totalBytes);
        data.front() = 0xf0;
        data.back() = 0xf7;

        // Masking with 0x7f keeps the body free of status bytes, which would end a SysEx early.
        // With seed 1 the first body byte is 31 + 7 = 38.
        for (int i = 1; i < totalBytes - 1; ++i)
            data[(size_t) i] = (juce::uint8) ((seed * 31 + i * 7) & 0x7f);

        return data;
    }

    juce::MidiMessage sysExMessage (int totalBytes, int seed, double timeStamp = 0.0)
    {
        const auto data = sysExBytes (totalBytes, seed);
        return juce::MidiMessage (data.data(), (int) data.size(), timeStamp);
    }

    // The message is built by the caller before the guard exists, so its own allocation isn't
    // counted, just what push does.
    bool pushOnAudioThread (MidiMessageFifo& fifo, const juce::MidiMessage& message)
    {
        RealtimeGuard guard;
        return fifo.push (message);
    }

    /** Pops everything left, in order. */
    std::vector<juce::MidiMessage> drain (MidiMessageFifo& fifo)
    {
        std::vector<juce::MidiMessage> result;
        juce::MidiMessage message;

        // Loops on the ready count and not on pop's result, so that a pop failing with messages
        // waiting is reported; the break then keeps the test from spinning.
        while (fifo.getNumReady() > 0)
        {
            if (! fifo.pop (message))
            {
                ADD_FAILURE() << "pop failed while messages were ready";
                break;
            }

            result.push_back (message);
        }

        return result;
    }
}

TEST (MidiMessageFifo, HoldsAtMost1023AndDropsTheNewestWhenFull)
{
    MidiMessageFifo fifo;

    for (int i = 0; i < MidiMessageFifo::maxPending; ++i)
        ASSERT_TRUE (pushOnAudioThread (fifo, numbered (i))) << i;

    // One slot of the ring stays free, which makes 1023 the limit.
    EXPECT_EQ (fifo.getNumReady(), 1023);

    EXPECT_FALSE (pushOnAudioThread (fifo, numbered (5000)));
    // A full ring refuses long messages as well as short ones, and neither attempt changes the
    // count.
    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (9, 1)));
    EXPECT_EQ (fifo.getNumReady(), 1023);

    juce::MidiMessage first;
    ASSERT_TRUE (fifo.pop (first));
    EXPECT_EQ (indexOfNumbered (first), 0);
    EXPECT_EQ (fifo.getNumReady(), 1022);

    // The freed slot takes a new message, which comes out after all the earlier ones.
    EXPECT_TRUE (pushOnAudioThread (fifo, numbered (6000)));

    const auto rest = drain (fifo);
    // 1022 old messages were left after the pop, plus the new one. Message 0 is gone, so position
    // i holds number i + 1.
    ASSERT_EQ (rest.size(), 1023u);

    for (int i = 0; i < 1022; ++i)
        EXPECT_EQ (indexOfNumbered (rest[(size_t) i]), i + 1);

    EXPECT_EQ (indexOfNumbered (rest.back()), 6000);
}

TEST (MidiMessageFifo, EmptyQueueLeavesTheDestinationAlone)
{
    MidiMessageFifo fifo;
    EXPECT_EQ (fifo.getNumReady(), 0);

    // Starts with recognisable content, so that a failed pop writing to it would be noticed.
    auto out = juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90);
    EXPECT_FALSE (fifo.pop (out));
    EXPECT_TRUE (out.isNoteOn());
    EXPECT_EQ (out.getNoteNumber(), 64);

    juce::MidiBuffer buffer;
    // One event is already there; the failed popInto must neither clear it nor add another.
    buffer.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    {
        RealtimeGuard guard;
        EXPECT_FALSE (fifo.popInto (buffer, 0));
    }
    EXPECT_EQ (buffer.getNumEvents(), 1);

    // An empty message (what a moved-from juce::MidiMessage holds) is not queued.
    auto moved = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto taken = std::move (moved);
    EXPECT_FALSE (fifo.push (moved));
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_TRUE (taken.isNoteOn());
}

TEST (MidiMessageFifo, KeepsOrderAcrossManyWrapArounds)
{
    // Short and long messages interleaved, several thousand in small batches: the slot ring and
    // the pool both wrap around many times, with long messages skipping the pool's end.
    MidiMessageFifo fifo (4096);
    int nextPushed = 0, nextPopped = 0;

    const auto messageFor = [] (int index)
    {
        // Each third message is a SysEx of 17 to 516 bytes, so it needs the pool; index 3 gives 17
        // + 111 = 128 bytes.
        return index % 3 == 0 ? sysExMessage (17 + (index * 37) % 500, index, index) : numbered (index);
    };

    for (int round = 0; round < 400; ++round)
    {
        const auto batch = 1 + round % 11;

        for (int i = 0; i < batch; ++i, ++nextPushed)
            ASSERT_TRUE (pushOnAudioThread (fifo, messageFor (nextPushed))) << nextPushed;

        // Even rounds leave one message behind and odd rounds empty the queue. At most 12 messages
        // are waiting at once, 4 of them long, which is about 2064 bytes and fits the pool even
        // when its end is skipped. That is why no push may fail here.
        const auto toPop = round % 2 == 0 ? batch - 1 : fifo.getNumReady();
        juce::MidiMessage out;

        for (int i = 0; i < toPop; ++i, ++nextPopped)
        {
            ASSERT_TRUE (fifo.pop (out));
            // Built again from its number, so there is no need to keep the pushed messages.
            const auto expected = messageFor (nextPopped);
            ASSERT_EQ (bytesOf (out), bytesOf (expected)) << "message " << nextPopped;
            ASSERT_EQ (out.getTimeStamp(), expected.getTimeStamp());
        }
    }

    // The batches run from 1 to 11 and add up to 2386 messages, enough to go round the ring of
    // slots more than twice.
    EXPECT_GT (nextPushed, 2000);
    EXPECT_EQ (fifo.getNumReady(), nextPushed - nextPopped);
}

TEST (MidiMessageFifo, MessagesOfEveryLengthRoundTripExactly)
{
    struct Case
    {
        const char* what;
        Bytes data;
        double timeStamp;
    };

    // The lengths sit around the storage limits: 16 bytes still fit in a slot, 17 need the pool.
    // All eleven messages are queued before the first pop, so the default pool has to hold 17 +
    // 100 + 1000 + 4000 = 5117 bytes at once.
    const Case cases[] = {
        { "clock",                 { 0xf8 },                          0.0 },
        { "program change",        { 0xc4, 17 },                      1.5 },
        { "note on",               { 0x93, 60, 100 },                 -2.25 },
        { "3-byte SysEx",          sysExBytes (3, 1),                 123456.789 },
        { "8-byte SysEx",          sysExBytes (8, 2),                 1.0e9 },
        { "9-byte SysEx",          sysExBytes (9, 3),                 0.001 },
        { "16-byte SysEx",         sysExBytes (16, 4),                16.0 },
        { "17-byte SysEx",         sysExBytes (17, 5),                17.0 },
        { "100-byte SysEx",        sysExBytes (100, 6),               4242.0 },
        { "1000-byte SysEx",       sysExBytes (1000, 7),              99.5 },
        { "4000-byte SysEx",       sysExBytes (4000, 8),              7.0 },
    };

    const auto asMessage = [] (const Case& c) { return juce::MidiMessage (c.data.data(), (int) c.data.size(), c.timeStamp); };

    // Through pop: bytes and time stamp. The destination starts out holding a long message so
    // that replacing long by short and short by long content are both exercised.
    {
        MidiMessageFifo fifo;

        for (const auto& c : cases)
            ASSERT_TRUE (pushOnAudioThread (fifo, asMessage (c))) << c.what;

        auto out = sysExMessage (50, 9);

        for (const auto& c : cases)
        {
            ASSERT_TRUE (fifo.pop (out)) << c.what;
            EXPECT_EQ (bytesOf (out), c.data) << c.what;
            EXPECT_EQ (out.getTimeStamp(), c.timeStamp) << c.what;
        }

        EXPECT_EQ (fifo.getNumReady(), 0);
    }

    // Through popInto on the audio thread: bytes, at the sample position asked for.
    {
        MidiMessageFifo fifo;

        for (const auto& c : cases)
            ASSERT_TRUE (pushOnAudioThread (fifo, asMessage (c))) << c.what;

        juce::MidiBuffer buffer;
        // The queue itself says how many bytes a full drain can need. Reserving them beforehand
        // lets popInto add events under the guard without growing the buffer.
        buffer.ensureSize ((size_t) fifo.getMidiBufferBytesForFullDrain());

        {
            RealtimeGuard guard;
            int position = 0;

            // Rising positions keep the events in queue order and let the check below use the
            // index as the expected position.
            while (fifo.getNumReady() > 0)
                ASSERT_TRUE (fifo.popInto (buffer, position++));
        }

        ASSERT_EQ (buffer.getNumEvents(), (int) std::size (cases));
        int index = 0;

        for (const auto metadata : buffer)
        {
            const auto& c = cases[index];
            // A buffer event carries a sample position and no time stamp, so the stamps are
            // compared in the pop half alone.
            EXPECT_EQ (Bytes (metadata.data, metadata.data + metadata.numBytes), c.data) << c.what;
            EXPECT_EQ (metadata.samplePosition, index) << c.what;
            ++index;
        }
    }
}

TEST (MidiMessageFifo, DrainingAFullQueueIntoAReservedBufferNeverAllocates)
{
    // The worst case for the buffer: every slot but the free one taken, inline messages of the
    // longest inline size, and the pool full of long ones.
    MidiMessageFifo fifo (2000);

    ASSERT_TRUE (pushOnAudioThread (fifo, sysExMessage (1000, 1)));
    ASSERT_TRUE (pushOnAudioThread (fifo, sysExMessage (1000, 2)));
    // Slots are still plentiful here; the push fails because two messages of 1000 bytes have used
    // up the 2000.
    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (17, 3)));    // the pool is full

    // Starts at 2 because the two long messages already hold slots; 1021 more bring the total to
    // 1023.
    for (int i = 2; i < MidiMessageFifo::maxPending; ++i)
        ASSERT_TRUE (pushOnAudioThread (fifo, sysExMessage (MidiMessageFifo::maxInlineBytes, i)));

    juce::MidiBuffer buffer;
    buffer.ensureSize ((size_t) fifo.getMidiBufferBytesForFullDrain());

    {
        RealtimeGuard guard;

        while (fifo.getNumReady() > 0)
            fifo.popInto (buffer, 0);
    }

    // popInto's result isn't looked at in the loop, so this count is what proves that no message
    // was lost on the way.
    EXPECT_EQ (buffer.getNumEvents(), MidiMessageFifo::maxPending);
}

TEST (MidiMessageFifo, DropsALongMessageThePoolHasNoRoomFor)
{
    MidiMessageFifo fifo (256);

    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (257, 1)));   // longer than the whole pool
    // Takes the first 200 bytes of the pool and leaves 56 at its end.
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (200, 2)));
    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (100, 3)));   // 56 bytes left
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (56, 4)));     // fills the pool exactly
    EXPECT_TRUE (pushOnAudioThread (fifo, numbered (5)));      // short messages need no pool
    // 16 bytes still fit in the slot, so the full pool doesn't matter; the 17-byte message on the
    // next line fails for want of a single pool block.
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (16, 6)));
    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (17, 7)));

    juce::MidiMessage out;
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (bytesOf (out), sysExBytes (200, 2));

    // The 200 freed bytes are at the start of the pool: a 150-byte message goes there.
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (150, 8)));
    // The 56-byte message still holds the pool's end, so free space stops at byte 200: 200 - 150 =
    // 50.
    EXPECT_FALSE (pushOnAudioThread (fifo, sysExMessage (51, 9)));    // 50 bytes left

    const auto rest = drain (fifo);
    // Refused messages leave no gap or empty entry behind; the accepted ones follow one another
    // directly.
    const std::vector<Bytes> expected { sysExBytes (56, 4), bytesOf (numbered (5)), sysExBytes (16, 6), sysExBytes (150, 8) };
    ASSERT_EQ (rest.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (bytesOf (rest[i]), expected[i]) << i;

    // Once drained, the whole pool is free again, wherever the last message ended.
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (256, 10)));
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (bytesOf (out), sysExBytes (256, 10));

    // The previous message ended exactly at the pool's end, so this one has to start over at the
    // beginning.
    EXPECT_TRUE (pushOnAudioThread (fifo, sysExMessage (200, 11)));
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (bytesOf (out), sysExBytes (200, 11));
}

//==============================================================================
TEST (MidiMessageFifoConcurrency, SeveralProducersOneConsumer)
{
    // Each producer pushes its own numbered sequence, every fifth message a SysEx of varying
    // length, with its id and the number in the data. The consumer drains at the same time,
    // alternating pop and popInto.
    constexpr int numProducers = 4;
    // The highest number, 11999, splits into 95 and 93, both below 0x80 and so valid data bytes.
    constexpr int messagesPerProducer = 12000;   // numbers fit in 14 bits

    const auto messageFor = [] (int producer, int number)
    {
        if (number % 5 == 0)
        {
            // Lengths run from 9 to 304 bytes, so some stay in the slot and others use the pool.
            // Nine bytes leave room for the start byte, the three bytes overwritten below and the
            // end byte.
            auto data = sysExBytes (9 + (number * 13) % 300, producer * 100000 + number);
            data[1] = (juce::uint8) producer;
            data[2] = (juce::uint8) (number & 0x7f);
            data[3] = (juce::uint8) (number >> 7);
            return juce::MidiMessage (data.data(), (int) data.size(), number);
        }

        return juce::MidiMessage::controllerEvent (producer + 1, number & 0x7f, number >> 7).withTimeStamp (number);
    };

    // Reads the id and number back from either form. Anything else gets producer -1, which the
    // consumer counts as corrupted.
    const auto producerAndNumberOf = [] (const Bytes& data, int& producer, int& number)
    {
        if (data.size() > 3 && data[0] == 0xf0)
        {
            producer = data[1];
            number = data[2] | (data[3] << 7);
        }
        else if (data.size() == 3 && (data[0] & 0xf0) == 0xb0)
        {
            producer = data[0] & 0x0f;
            number = data[1] | (data[2] << 7);
        }
        else
        {
            producer = -1;
        }
    };

    // The pool is small for this traffic, so pushes may fail; the test counts the accepted ones
    // and doesn't expect all to fit.
    MidiMessageFifo fifo (8192);
    // Holds the threads back until all of them exist, so that they really run against each other.
    std::atomic<bool> go { false };
    std::atomic<int> producersRunning { numProducers };
    // Each producer writes its own element and the test reads them after the joins, so no lock is
    // needed.
    std::vector<int> accepted (numProducers, 0);

    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
    {
        producers.emplace_back ([&, p]
        {
            while (! go.load())
                std::this_thread::yield();

            // A refused message is not tried again. Its number is then missing on the other side,
            // but the rest must still arrive in rising order.
            for (int n = 0; n < messagesPerProducer; ++n)
                if (fifo.push (messageFor (p, n)))
                    ++accepted[(size_t) p];

            // Comes after the last push, so a count of zero means that nothing more will be
            // queued.
            --producersRunning;
        });
    }

    std::vector<std::vector<int>> received (numProducers);
    int corrupted = 0;
    std::size_t popIntoAllocations = 0;

    std::thread consumer ([&]
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize ((size_t) fifo.getMidiBufferBytesForFullDrain());
        juce::MidiMessage message;
        bool usePopInto = false;

        const auto check = [&] (const Bytes& data, double timeStamp, bool hasTimeStamp)
        {
            int producer = -1, number = -1;
            producerAndNumberOf (data, producer, number);

            // The range checks come first: they keep messageFor and the index into received from
            // being used with a damaged id or number.
            if (producer < 0 || producer >= numProducers || number >= messagesPerProducer
                 || bytesOf (messageFor (producer, number)) != data
                 || (hasTimeStamp && timeStamp != number))
            {
                ++corrupted;
                return;
            }

            received[(size_t) producer].push_back (number);
        };

        while (! go.load())
            std::this_thread::yield();

        for (;;)
        {
            // Read before the queue is checked. The other way round, a producer could push its
            // last message and finish between the two reads, and the consumer would leave with
            // that message still queued.
            const auto producersDone = producersRunning.load() == 0;

            if (fifo.getNumReady() == 0)
            {
                if (producersDone)
                    break;

                std::this_thread::yield();
                continue;
            }

            if (usePopInto)
            {
                // Clearing removes the events but keeps the reserved storage, so the guarded
                // popInto has room without allocating.
                buffer.clear();
                {
                    // Violations are counted here and checked on the test's own thread after the
                    // joins.
                    RealtimeGuard guard (RealtimeGuard::OnViolation::countOnly);
                    fifo.popInto (buffer, 0);
                    popIntoAllocations += guard.getViolationCount();
                }

                for (const auto metadata : buffer)
                    check (Bytes (metadata.data, metadata.data + metadata.numBytes), 0.0, false);
            }
            else if (fifo.pop (message))
            {
                check (bytesOf (message), message.getTimeStamp(), true);
            }

            // Switches between the two ways out, so both run while the producers are pushing.
            usePopInto = ! usePopInto;
        }
    });

    go = true;

    for (auto& t : producers)
        t.join();

    // Joined last: the consumer leaves its loop once the producers are done and the queue is
    // empty.
    consumer.join();

    EXPECT_EQ (corrupted, 0);
    EXPECT_EQ (popIntoAllocations, 0u);
    EXPECT_EQ (fifo.getNumReady(), 0);

    for (int p = 0; p < numProducers; ++p)
    {
        const auto& numbers = received[(size_t) p];
        // Together with the strict order below, the matching count shows that each accepted
        // message arrived once.
        EXPECT_EQ ((int) numbers.size(), accepted[(size_t) p]) << "producer " << p;
        // is_sorted lets equal neighbours pass, so adjacent_find is needed to rule out a message
        // delivered twice.
        EXPECT_TRUE (std::is_sorted (numbers.begin(), numbers.end())
                      && std::adjacent_find (numbers.begin(), numbers.end()) == numbers.end())
            << "producer " << p << "'s messages out of order";
    }
}
