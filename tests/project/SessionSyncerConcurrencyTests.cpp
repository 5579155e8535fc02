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
            if (SyncEnvelope::read (body.getData(), body.getSize()).toApply)
                ++numSent;

            juce::Thread::yield();
            return true;
        }

        bool up = false;
        std::atomic<int> numSent { 0 };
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
