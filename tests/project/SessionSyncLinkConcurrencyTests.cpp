// The sync link's hand-over under threads (compiled into the ThreadSanitizer run): a sender
// thread streams messages while the message thread applies them slowly enough to fill the
// hand-over; every message arrives whole and in order, and none after a disconnect.
#include <gtest/gtest.h>

#include "project/SessionSyncLink.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <thread>

using namespace velunor::test;

namespace
{
    // Builds a message that can be checked from its index alone: the receiver reads the index and
    // builds the same block again to compare. The index must not be negative, or the size would be
    // wrong.
    juce::MemoryBlock linkConcurrencyMessage (int index)
    {
        // Sizes vary up to a quarter of the limit, so the byte bound fills too.
        const auto size = 4 + (size_t) ((index * 7919) % 16000);
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) index);
        // Written after the fill, which would otherwise overwrite it.
        std::memcpy (block.getData(), &index, 4);
        return block;
    }
}

TEST (SessionSyncLinkConcurrency, AStreamFromASenderThreadArrivesWholeInOrderThroughAFullHandOver)
{
    const char keyText[] = "the pair's shared key, for tests";
    // Leaves out the terminating zero of the array, so the key is the text alone.
    const juce::MemoryBlock key (keyText, sizeof (keyText) - 1);
    SessionSyncLink primary, backup;

    for (auto* link : { &primary, &backup })
    {
        link->setKey (key);
        link->setMaxMessageBytes (64 * 1024);
    }

    constexpr int numMessages = 1500;
    // Plain variables, because the callback and the checks both run on this thread, while it
    // pumps. What the sender threads share is atomic.
    int next = 0, broken = 0;
    bool closed = false;
    int afterClose = 0;

    backup.onMessageReceived = [&] (const juce::MemoryBlock& m)
    {
        if (closed)
            ++afterClose;

        // A message too short for an index keeps -1, which differs from the expected index and
        // counts as broken without being rebuilt.
        int index = -1;

        if (m.getSize() >= 4)
            std::memcpy (&index, m.getData(), 4);

        if (index != next || m != linkConcurrencyMessage (index))
            ++broken;

        // Goes on from the index received, so one lost message counts once: after 5, a 7 is
        // broken, but the 8 behind it is not.
        next = index + 1;

        if (index % 100 == 0)
            juce::Thread::sleep (20);   // the hand-over fills meanwhile
    };

    // Port 0 lets the system choose a free one, which getServerPort() then reports.
    ASSERT_TRUE (primary.startServer (0, "127.0.0.1"));
    backup.connectTo ("127.0.0.1", primary.getServerPort());
    ASSERT_TRUE (pumpUntil ([&] { return primary.isConnected() && backup.isConnected(); }));

    std::atomic<int> sent { 0 };
    std::atomic<bool> stop { false };
    std::thread sender ([&]
    {
        for (int i = 0; i < numMessages && ! stop.load(); ++i)
            if (primary.sendMessage (linkConcurrencyMessage (i)))
                ++sent;
    });

    EXPECT_TRUE (pumpUntil ([&] { return next == numMessages; }, 30000));
    sender.join();
    EXPECT_EQ (sent.load(), numMessages);
    EXPECT_EQ (broken, 0);

    // A second stream, cut by the backup's disconnect halfway through.
    std::thread secondSender ([&]
    {
        // Has no end of its own, so the sender is still writing when the link is cut.
        for (int i = 0; ! stop.load(); ++i)
            primary.sendMessage (linkConcurrencyMessage (i % numMessages));
    });

    // Can be set after the thread has started, since no message is applied until this thread pumps
    // again.
    next = 0;
    pumpUntil ([&] { return next > 200; }, 10000);
    backup.disconnect (true);
    closed = true;
    // Gives messages already handed over the chance to arrive late, while the sender is still
    // running.
    pumpFor (300);
    stop = true;
    secondSender.join();
    EXPECT_EQ (afterClose, 0);
}

TEST (SessionSyncLinkConcurrency, LinksComeAndGoWhileASenderThreadKeepsSendingAndIntrudersAreRefused)
{
    const char keyText[] = "the pair's shared key, for tests";
    const juce::MemoryBlock key (keyText, sizeof (keyText) - 1);
    SessionSyncLink primary, backup, intruder;

    for (auto* link : { &primary, &backup, &intruder })
        link->setKey (key);

    int received = 0;
    backup.onMessageReceived = [&] (const juce::MemoryBlock&) { ++received; };

    std::atomic<bool> stop { false };
    std::thread sender ([&]
    {
        const juce::MemoryBlock message (512, true);

        // Sending fails whenever no link is up, as between rounds; the thread then yields and
        // tries again.
        while (! stop.load())
            if (! primary.sendMessage (message))
                std::this_thread::yield();
    });

    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE (primary.startServer (0, "127.0.0.1"));
        backup.connectTo ("127.0.0.1", primary.getServerPort());
        ASSERT_TRUE (pumpUntil ([&] { return primary.isConnected() && backup.isConnected(); }));

        // The intruder holds the right key, so its refusal does not come from a wrong one: the
        // backup already has the link.
        const auto refusedBefore = primary.getNumRefused();
        intruder.connectTo ("127.0.0.1", primary.getServerPort());
        EXPECT_TRUE (pumpUntil ([&] { return primary.getNumRefused() > refusedBefore; }));

        const auto before = received;
        // More messages must arrive after the refusal, so the intruder has not disturbed the pair.
        EXPECT_TRUE (pumpUntil ([&] { return received > before + 10; }));

        // Either side ends the link while the sender writes.
        if (round % 2 == 0)
            backup.disconnect (true);
        else
            primary.disconnect (true);

        primary.stopServer();
        // Both ends must be down before the next round, or its wait for a connection could be met
        // by the old link.
        EXPECT_TRUE (pumpUntil ([&] { return ! primary.isConnected() && ! backup.isConnected(); }));
        intruder.disconnect (false);
    }

    stop = true;
    sender.join();
    EXPECT_FALSE (intruder.isConnected());
}
