// The hand-over between the message thread and the sender thread "RedundancySender": messages
// flushed while the link's sends take time, and connection losses that empty the sender's queue
// in the middle of it, under ThreadSanitizer in its build.
#include <gtest/gtest.h>

#include "project/NullSyncModel.h"
#include "project/SessionSyncer.h"

namespace
{
    struct ConcurrencyNullModel final : public velunor::test::NullSyncModel
    {
        bool readProcessorState (int id, ProcessorState& s) const override    { s.id = id; s.outGain = 0.5; return true; }
    };

    /** Sends slowly from the sender thread and counts what it wrote. */
    struct ConcurrencySlowLink final : public SessionSyncer::Link
    {
        bool listen (int, const juce::String&) override      { return true; }
        void connectTo (const juce::String&, int) override   {}
        void close() override
        {
            if (std::exchange (up, false) && onConnectionLost)
                onConnectionLost();
        }

        bool sendMessage (const juce::MemoryBlock& body) override
        {
            const auto contents = SyncEnvelope::read (body.getData(), body.getSize());
            ++numWritten;

            if (contents.type == SyncEnvelope::Type::heartbeat)
                ++numHeartbeats;

            if (contents.toApply)
                ++numSent;

            juce::Thread::yield();
            return true;
        }

        bool up = false;
        std::atomic<int> numSent { 0 }, numWritten { 0 }, numHeartbeats { 0 };
    };
}

TEST (SessionSyncerConcurrency, FlushesAndConnectionLossesRaceTheSenderSafely)
{
    ConcurrencyNullModel model;
    auto link = std::make_unique<ConcurrencySlowLink>();
    auto* slowLink = link.get();
    juce::uint32 now = 0;
    SessionSyncer syncer (model, std::move (link), 54182, [&] { return now; }, false);
    syncer.registerListeners();
    syncer.setEnabled (true);

    for (int round = 0; round < 200; ++round)
    {
        if (! syncer.isConnected())
        {
            syncer.startAsPrimary ("127.0.0.1");
            slowLink->up = true;
            slowLink->onConnectionMade();
        }

        for (int id = 1; id <= 20; ++id)
            model.listener->processorStateChanged (id);

        syncer.flushPending();

        if (round % 3 == 0)
            slowLink->close();   // empties the sender's queue while it sends
    }

    EXPECT_TRUE (syncer.waitUntilSent (5000));
    EXPECT_GT (slowLink->numSent.load(), 0);

    syncer.setEnabled (false);
    syncer.setEnabled (true);
    syncer.startAsPrimary ("127.0.0.1");
    slowLink->up = true;
    slowLink->onConnectionMade();
    const auto before = slowLink->numSent.load();
    syncer.flushPending();
    EXPECT_TRUE (syncer.waitUntilSent (5000));
    EXPECT_EQ (slowLink->numSent.load(), before + 2) << "the project and the transport after a restart of the sender";
}

TEST (SessionSyncerConcurrency, TheSenderStandsInWithHeartbeatsForABusyMessageThreadUntilTheBusyLimit)
{
    // The test's thread is the message thread: after one round of timed work it holds it for 4 s,
    // as a large project load would. The sender thread writes the heartbeats meanwhile.
    struct Case { const char* name; bool linked; juce::uint32 busyLimit; int fewest, most; };
    const Case cases[] = {
        { "linked, busy within the limit: one a second from 1.5 s on", true, SessionSyncer::busyLimitMilliseconds, 2, 3 },
        { "linked, busy past a limit of 2 s: hung, silent after it", true, 2000, 0, 1 },
        { "no link: nothing", false, SessionSyncer::busyLimitMilliseconds, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConcurrencyNullModel model;
        auto link = std::make_unique<ConcurrencySlowLink>();
        auto* slowLink = link.get();
        SessionSyncer syncer (model, std::move (link), 54182, {}, false);
        syncer.registerListeners();
        syncer.setEnabled (true);
        syncer.setBusyLimit (c.busyLimit);
        syncer.startAsPrimary ("127.0.0.1");

        if (c.linked)
        {
            slowLink->up = true;
            slowLink->onConnectionMade();
        }

        syncer.advance();
        syncer.flushPending();
        ASSERT_TRUE (syncer.waitUntilSent (5000));
        const auto sentBefore = slowLink->numWritten.load();
        const auto heartbeatsBefore = slowLink->numHeartbeats.load();

        juce::Thread::sleep (4000);

        const auto standIns = syncer.getNumStandInHeartbeats();
        EXPECT_GE (standIns, c.fewest);
        EXPECT_LE (standIns, c.most);
        EXPECT_EQ (slowLink->numWritten.load() - sentBefore, standIns) << "nothing but the stand-ins went out";
        EXPECT_EQ (slowLink->numHeartbeats.load() - heartbeatsBefore, standIns) << "each one a heartbeat";

        // The message thread is back: its own heartbeats take over again (one stand-in may
        // have been on its way as the hold ended).
        for (int i = 0; i < 20; ++i)
        {
            syncer.advance();
            juce::Thread::sleep (100);
        }

        EXPECT_LE (syncer.getNumStandInHeartbeats(), standIns + 1);
    }
}
