// The session syncer on a fake link and a fake model with its clock in the test's hand: what the
// primary's changes turn into on the link (merged per type and target, once a second; a whole
// project replacing the partials before it; resync requests delayed until 3 s of quiet), and
// what the backup applies of each received message, values checked first; the heartbeat both
// sides send, the bounded sender queue, and that a received project names no file here.
#include <gtest/gtest.h>

#include "model/TempoRangeCases.h"
#include "project/SessionSyncer.h"
#include "rig/CapturingLogger.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
    /** Records what it is told to apply; answers reads from its own fields. */
    struct SyncerFakeModel final : public SyncModel
    {
        // The listener is kept as a plain pointer, through which the tests raise the model's
        // events directly. It goes back to null when the registered syncer is destroyed.
        void setListener (Listener* l) override                { listener = l; ++numSetListenerCalls; }
        bool isProjectIdle() const override                    { return idle; }
        // The count goes up before the tree is made, so the first project carries n = 1. It counts
        // projects written, whether or not they reach the link.
        juce::ValueTree writeProject() override                { ++numProjectsWritten; return juce::ValueTree ("ProjectData").setProperty ("n", numProjectsWritten, nullptr); }
        void loadProject (const juce::ValueTree& tree) override { loaded.push_back (tree); }

        bool readProcessorState (int id, ProcessorState& state) const override
        {
            // One processor exists here, with id 42 unless a test changes it. For another id the
            // caller's state stays untouched and the answer is false.
            if (id != processor.id)
                return false;

            state = processor;
            return true;
        }

        void applyProcessorState (const ProcessorState& state) override   { appliedStates.push_back (state); }
        TransportState readTransport() const override                     { return transport; }
        void applyTransport (const TransportState& state) override        { appliedTransports.push_back (state); }

        bool readNextCue (juce::int64& listUid, juce::int64& cueUid) const override
        {
            // The list is fixed at 7 and the read succeeds, so a whole project has a next cue to
            // send after it even when the test raised no nextCueChanged().
            listUid = 7;
            cueUid = nextCue;
            return true;
        }

        void applyNextCue (juce::int64 listUid, juce::int64 cueUid) override   { appliedNextCues.push_back ({ listUid, cueUid }); }
        juce::ValueTree writeRouting() const override                { return juce::ValueTree ("Routing"); }
        void applyRouting (const juce::ValueTree&) override          {}
        juce::ValueTree writeGlobalSnapshots() const override        { return juce::ValueTree ("GlobalSnapshotChanged").setProperty ("version", snapshotVersion, nullptr); }
        void loadGlobalSnapshots (const juce::ValueTree&) override   {}
        void recallGlobalSnapshot (int id) override                  { recalled.push_back (id); }

        std::vector<std::pair<int, std::vector<float>>> takeChangedPluginParameters() override
        {
            // Taking the values also empties them, so a second call returns nothing until the test
            // fills changedParameters again. This is what lets a test see whether the syncer has
            // already asked.
            return std::exchange (changedParameters, {});
        }

        void applyPluginParameters (int id, const std::vector<float>& values) override   { appliedParameters.push_back ({ id, values }); }

        Listener* listener = nullptr;
        int numSetListenerCalls = 0;
        bool idle = true;
        int numProjectsWritten = 0;
        ProcessorState processor { 42, true, false, false, false, "Piano", 1.0, 1.0 };
        TransportState transport;
        juce::int64 nextCue = 3;
        int snapshotVersion = 0;
        std::vector<std::pair<int, std::vector<float>>> changedParameters;

        std::vector<juce::ValueTree> loaded;
        std::vector<ProcessorState> appliedStates;
        std::vector<TransportState> appliedTransports;
        std::vector<std::pair<juce::int64, juce::int64>> appliedNextCues;
        std::vector<int> recalled;
        std::vector<std::pair<int, std::vector<float>>> appliedParameters;
    };

    /** Keeps every message sent, by type; the test plays the connection's events. */
    struct SyncerFakeLink final : public SessionSyncer::Link
    {
        bool listen (int, const juce::String&) override   { return true; }
        void connectTo (const juce::String&, int) override {}
        void close() override
        {
            // The flag is cleared before the callback runs, so a close() made from inside the
            // callback does nothing and one loss is reported once.
            if (up)
            {
                up = false;

                if (onConnectionLost)
                    onConnectionLost();
            }
        }

        /** Heartbeats are counted apart from the rest. While held, the sender waits here. */
        bool sendMessage (const juce::MemoryBlock& body) override
        {
            // The wait comes before the lock is taken. Were it inside, takeSent() on the test's
            // thread would block for as long as the sender is held.
            while (held.load())
                juce::Thread::sleep (1);

            const auto contents = SyncEnvelope::read (body.getData(), body.getSize());
            const juce::ScopedLock sl (lock);

            // With heartbeats only counted, an empty takeSent() means that nothing but heartbeats
            // went out, and the tests can compare exact lists of types.
            if (contents.type == SyncEnvelope::Type::heartbeat)
                ++numHeartbeats;
            else
                sent.push_back (contents);

            return true;
        }

        juce::uint32 getMillisecondsSinceReceived() const override   { return sinceReceived; }

        void connect()
        {
            // A syncer must own this link before connect() is called, since the callback is used
            // without a check for being set.
            up = true;
            onConnectionMade();
        }

        std::vector<SyncEnvelope::Contents> takeSent()
        {
            // The sender thread appends to the same vector, so it is swapped out under the lock.
            // Two calls in a row return only what was sent between them.
            const juce::ScopedLock sl (lock);
            return std::exchange (sent, {});
        }

        bool up = false;
        juce::CriticalSection lock;
        std::vector<SyncEnvelope::Contents> sent;
        // A plain int written on the sender thread. The tests read it after a tick(), which has
        // waited for that thread to finish its queue.
        int numHeartbeats = 0;
        // Atomic because the test's thread sets it while the sender thread polls it in
        // sendMessage().
        std::atomic<bool> held { false };
        // The largest value stands for "the link has no time to offer", and the syncer then falls
        // back on its own. With 250 here the syncer reports 250.
        juce::uint32 sinceReceived = std::numeric_limits<juce::uint32>::max();
    };

    // Order and duplicates are kept, so comparing against a list checks both the sequence and that
    // nothing was sent twice.
    juce::StringArray syncerTestTypes (const std::vector<SyncEnvelope::Contents>& messages)
    {
        juce::StringArray types;

        for (const auto& m : messages)
            types.add (m.typeName.toString());

        return types;
    }

    /** A connected primary (or a backup) whose clock moves only when the test says so. */
    struct SyncerFixture
    {
        explicit SyncerFixture (bool asPrimary = true)
        {
            auto fakeLink = std::make_unique<SyncerFakeLink>();
            // Taken before the move below, because the syncer owns the link from then on. The
            // pointer is good only while the syncer lives.
            link = fakeLink.get();
            syncer = std::make_unique<SessionSyncer> (model, std::move (fakeLink), 54182, [this] { return now; }, false);
            syncer->registerListeners();
            syncer->setEnabled (true);

            if (asPrimary)
            {
                syncer->startAsPrimary ("127.0.0.1");
                link->connect();
                // This also puts the fixture right on a flush: the clock stands at 6000 and the
                // next flush comes at 7000. The tests count their milliseconds from there.
                tick (1000);   // the connection's project and transport go out
                link->takeSent();
            }
            else
            {
                // The link is not connected for a backup. Its tests pass messages straight to the
                // syncer through receive(), and one that needs a link calls connect() itself.
                syncer->startAsBackup ("127.0.0.1");
            }
        }

        /** Moves the clock in steps of at most 100 ms, as the program's timer does. */
        std::vector<SyncEnvelope::Contents> tick (juce::uint32 milliseconds)
        {
            const auto end = now + milliseconds;

            while (now != end)
            {
                // The last step is cut to what is left, so the clock lands exactly on the end and
                // the != above stops the loop. A tick of 999 makes nine steps of 100 and one of
                // 99.
                now += juce::jmin ((juce::uint32) 100, end - now);
                syncer->advance();
            }

            // The sender works on its own thread. Without this wait a message still in the queue
            // would be missed, and a test expecting nothing could pass wrongly.
            EXPECT_TRUE (syncer->waitUntilSent (2000));
            return link->takeSent();
        }

        void receive (const juce::Identifier& type, const juce::ValueTree& payload)
        {
            // The payload is written to bytes and read back by the syncer, so a test sees the
            // effects of the encoding too, such as a NaN gain arriving as 0. The link is not
            // involved.
            syncer->handleMessage (SyncEnvelope::write ({ type, {}, payload, 1 }));
        }

        juce::uint32 now = 5000;
        SyncerFakeModel model;
        SyncerFakeLink* link = nullptr;
        // Declared last so that it is destroyed first: on its way out the syncer still removes its
        // listener from the model, and its clock reads now through this fixture.
        std::unique_ptr<SessionSyncer> syncer;
    };

    juce::ValueTree syncerTestTree (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree tree (type);

        for (const auto& [name, value] : properties)
            tree.setProperty (name, value, nullptr);

        return tree;
    }

    juce::MemoryBlock syncerTestFloats (std::initializer_list<float> values)
    {
        juce::MemoryOutputStream out;

        for (auto v : values)
            out.writeFloat (v);

        return out.getMemoryBlock();
    }
}

//==============================================================================
TEST (SessionSyncer, AFreshLinkCarriesTheProjectThenTransportAtTheNextFlush)
{
    SyncerFixture f (false);
    // The primary fixture has already used up its first flush, so this test starts as a backup and
    // changes role by hand to watch that flush itself.
    f.syncer->reset();
    f.syncer->startAsPrimary ("127.0.0.1");
    f.link->connect();

    EXPECT_TRUE (f.tick (999).empty()) << "nothing before the flush";
    // The flush is due 1000 ms after the connection, so this last millisecond brings it on. The
    // project must lead, as loading it would undo a next cue sent ahead of it.
    EXPECT_EQ (syncerTestTypes (f.tick (1)), juce::StringArray ("ProjectData", "NextCue", "Transport"));
}

TEST (SessionSyncer, ThreeGainChangesWithinASecondGiveOneProcessorStateWithTheLastValues)
{
    SyncerFixture f;

    for (auto gain : { 0.5, 0.25, 0.125 })
    {
        f.model.processor.outGain = gain;
        f.model.listener->processorStateChanged (42);
        f.tick (200);
    }

    // The changes came 0, 200 and 400 ms after a flush and the clock is now at 600, so the next
    // flush falls 400 ms into this tick and finds all three merged.
    const auto sent = f.tick (1000);
    ASSERT_EQ (syncerTestTypes (sent), juce::StringArray ("ProcessorState"));
    EXPECT_EQ ((double) sent[0].payload["outGain"], 0.125);
    EXPECT_EQ ((juce::int64) sent[0].payload["id"], 42);
}

TEST (SessionSyncer, AProjectSendDropsEarlierPartialsAndLaterOnesFollowItInTheSameFlush)
{
    SyncerFixture f;

    f.model.listener->processorStateChanged (42);
    f.model.listener->nextCueChanged();
    f.syncer->sendProjectData();
    // The tempo has to differ from the one sent at the connection, as an unchanged transport is
    // left out. The processor state queued above is gone from the result because the project
    // already holds it.
    f.model.transport.tempo = 98.5;
    f.model.listener->transportChanged();

    EXPECT_EQ (syncerTestTypes (f.tick (1000)), juce::StringArray ("ProjectData", "NextCue", "Transport"));
}

// A GO on the primary just before a delayed resync: the project drops the queued next cue, and
// its load on the backup starts the list afresh, so the current next cue must follow it.
TEST (SessionSyncer, AWholeProjectIsFollowedByTheCurrentNextCue)
{
    SyncerFixture f;

    // This asks for a whole project 3000 ms from now, which is also the time of the third flush.
    // After 2900 ms both are one step away, so the cue change below meets the project in the same
    // flush.
    f.model.listener->cueListsChanged();
    EXPECT_TRUE (f.tick (2900).empty());
    f.model.nextCue = 4;
    f.model.listener->nextCueChanged();

    const auto sent = f.tick (100);
    ASSERT_EQ (syncerTestTypes (sent), juce::StringArray ("ProjectData", "NextCue"));
    EXPECT_EQ ((juce::int64) sent[1].payload["listUid"], 7);
    EXPECT_EQ ((juce::int64) sent[1].payload["cueUid"], 4);
}

TEST (SessionSyncer, TenResyncRequestsOneSecondApartGiveOneProjectThreeSecondsAfterTheLast)
{
    SyncerFixture f;

    for (int i = 0; i < 10; ++i)
    {
        // Each request starts the 3 s wait again. The last comes at 9000 ms and the loop ends at
        // 10000, so the project is due at 12000: still nothing after 1900 more, then sent in the
        // next 100.
        f.model.listener->processorAdded (100 + i);
        EXPECT_TRUE (f.tick (1000).empty()) << "request " << i;
    }

    EXPECT_TRUE (f.tick (1900).empty());
    EXPECT_EQ (syncerTestTypes (f.tick (100)), juce::StringArray ("ProjectData", "NextCue"));
    EXPECT_EQ (f.model.numProjectsWritten, 2) << "the connection's project and one resync";
    EXPECT_TRUE (f.tick (5000).empty());
}

TEST (SessionSyncer, GlobalSnapshotChangesOfOneRoundGoOutAsOneLatestListBeforeTheSecondsFlush)
{
    SyncerFixture f;

    for (int version = 1; version <= 3; ++version)
    {
        f.model.snapshotVersion = version;
        f.model.listener->globalSnapshotsChanged();
    }

    // The clock has not moved yet, so this shows that the listener call alone hands nothing to the
    // sender.
    EXPECT_TRUE (f.syncer->waitUntilSent (2000));
    EXPECT_TRUE (f.link->takeSent().empty()) << "nothing before the round ends";

    // One call of advance() ends a round. This one comes 900 ms before the next flush, so the list
    // cannot have waited for it, and it carries version 3 because it is written only once for all
    // three changes.
    const auto sent = f.tick (100);
    ASSERT_EQ (syncerTestTypes (sent), juce::StringArray ("GlobalSnapshotChanged"));
    EXPECT_EQ ((int) sent[0].payload["version"], 3);
    EXPECT_TRUE (f.tick (2000).empty());
}

TEST (SessionSyncer, ARecallCancelsOneSnapshotChangeOfItsRound)
{
    // A recall takes one announced change off the round's count. With two before it one remains,
    // and the latest list still goes out; with one or none the recall goes alone. It leads the
    // list although the changes were announced first.
    struct Case { int changesBefore; juce::StringArray expected; };

    const Case cases[] = {
        { 0, { "GlobalSnapshotRecall" } },
        { 1, { "GlobalSnapshotRecall" } },
        { 2, { "GlobalSnapshotRecall", "GlobalSnapshotChanged" } },
    };

    for (const auto& c : cases)
    {
        SyncerFixture f;

        for (int i = 0; i < c.changesBefore; ++i)
            f.model.listener->globalSnapshotsChanged();

        f.model.listener->globalSnapshotRecalled (5);

        const auto sent = f.tick (100);
        EXPECT_EQ (syncerTestTypes (sent), c.expected) << c.changesBefore << " changes before the recall";
        ASSERT_FALSE (sent.empty());
        EXPECT_EQ ((int) sent[0].payload["snapshotId"], 5);
    }
}

TEST (SessionSyncer, SnapshotChangesNotYetSentDieWithAResetOrWhenDisabled)
{
    SyncerFixture f;

    f.model.listener->globalSnapshotsChanged();
    f.syncer->reset();
    f.syncer->startAsPrimary ("127.0.0.1");
    f.link->connect();
    // The new connection sends its project in this same tick, so the test looks for the one type
    // instead of expecting silence.
    EXPECT_FALSE (syncerTestTypes (f.tick (1000)).contains ("GlobalSnapshotChanged"));

    f.model.listener->globalSnapshotsChanged();
    f.syncer->setEnabled (false);
    f.syncer->setEnabled (true);
    // The link is not connected again after the restart, so not even a connection's project is due
    // here.
    EXPECT_TRUE (f.tick (1000).empty());

    f.model.idle = false;
    f.model.listener->globalSnapshotsChanged();
    f.model.idle = true;
    EXPECT_TRUE (f.tick (100).empty()) << "a change announced during a load is the loaded project's";
}

TEST (SessionSyncer, DuringALoadNothingIsProducedAndTheProjectGoesWholeWhenItEnds)
{
    SyncerFixture f;
    f.model.idle = false;

    f.model.transport.tempo = 140.0;
    f.model.listener->transportChanged();
    f.model.listener->processorStateChanged (42);
    f.model.listener->processorAdded (7);
    f.model.listener->processorStructureChanged();
    f.model.listener->nextCueChanged();
    f.model.changedParameters = { { 42, { 0.5f } } };
    // Five seconds cover several flushes and the 3 s delay of a resync, so neither route lets out
    // anything announced during the load.
    EXPECT_TRUE (f.tick (5000).empty());

    f.model.idle = true;
    f.model.listener->projectLoaded();
    // PluginParams comes because the changed values were not taken during the load; taking them
    // would have emptied them. The tempo of 140 brings no Transport, as its announcement fell
    // within the load.
    EXPECT_EQ (syncerTestTypes (f.tick (1000)), juce::StringArray ("ProjectData", "NextCue", "PluginParams"));
}

TEST (SessionSyncer, UnchangedTransportSendsNothingButAReconnectionSendsItOnce)
{
    SyncerFixture f;

    f.model.listener->transportChanged();
    EXPECT_TRUE (f.tick (1000).empty()) << "same values as sent at connection";

    // NaN compares unequal even to itself, so both announcements count as changes. They still
    // merge into one message for the second.
    f.model.transport.tempo = std::numeric_limits<double>::quiet_NaN();
    f.model.listener->transportChanged();
    f.model.listener->transportChanged();
    EXPECT_EQ (syncerTestTypes (f.tick (1000)), juce::StringArray ("Transport")) << "NaN never equals";

    f.model.transport.tempo = 120.0;
    // No transportChanged() follows this reset: the new connection by itself brings the transport
    // along with the project.
    f.syncer->reset();
    f.syncer->startAsPrimary ("127.0.0.1");
    f.link->connect();
    EXPECT_EQ (syncerTestTypes (f.tick (1000)), juce::StringArray ("ProjectData", "NextCue", "Transport"));
}

TEST (SessionSyncer, MessagesMadeWhileTheLinkIsDownAreDropped)
{
    SyncerFixture f;
    f.link->close();

    // Both the partial change and the explicit project are made without a link. They are not kept
    // for later, since a new connection starts with a whole project anyway.
    f.model.listener->processorStateChanged (42);
    f.syncer->sendProjectData();
    EXPECT_TRUE (f.tick (2000).empty());
    EXPECT_FALSE (f.syncer->isConnected());
}

TEST (SessionSyncer, PluginParameterBlocksCarryCountAndLittleEndianFloats)
{
    SyncerFixture f;
    // No listener call is made here: the syncer asks the model for changed parameters itself. The
    // id 9 need not match the fake's processor 42.
    f.model.changedParameters = { { 9, { 0.25f, 1.0f } } };

    const auto sent = f.tick (1000);
    ASSERT_EQ (syncerTestTypes (sent), juce::StringArray ("PluginParams"));
    EXPECT_EQ ((int) sent[0].payload["count"], 2);
    EXPECT_EQ (*sent[0].payload["values"].getBinaryData(), syncerTestFloats ({ 0.25f, 1.0f }));
}

TEST (SessionSyncer, ARegistrationIsRemovedWhenTheSyncerGoes)
{
    SyncerFakeModel model;

    {
        // The inner scope destroys the syncer while the model still exists, so the pointer can be
        // checked afterwards.
        SessionSyncer syncer (model, std::make_unique<SyncerFakeLink>(), 54182, [] { return 0u; }, false);
        syncer.registerListeners();
        EXPECT_NE (model.listener, nullptr);
    }

    EXPECT_EQ (model.listener, nullptr);
}

//==============================================================================
TEST (SessionSyncerBackup, AppliesNextCueAndParameterBlocksAsTheyCome)
{
    SyncerFixture f (false);

    f.receive ("NextCue", syncerTestTree ("NextCue", { { "listUid", (juce::int64) 7 }, { "cueUid", (juce::int64) 0 } }));
    // List 99 is passed on although the fake knows only list 7, and a cue of 0 is passed on above.
    // The syncer leaves it to the model to judge the uids.
    f.receive ("NextCue", syncerTestTree ("NextCue", { { "listUid", (juce::int64) 99 }, { "cueUid", (juce::int64) 4 } }));
    ASSERT_EQ (f.model.appliedNextCues.size(), 2u);
    EXPECT_EQ (f.model.appliedNextCues[0], std::make_pair ((juce::int64) 7, (juce::int64) 0));

    // "count" 4 with two floats present: only those two.
    f.receive ("PluginParams", syncerTestTree ("PluginParams", { { "id", (juce::int64) 9 }, { "count", 4 },
                                                                 { "values", syncerTestFloats ({ 0.5f, 0.75f }) } }));
    // "count" 1 with three floats: only one.
    f.receive ("PluginParams", syncerTestTree ("PluginParams", { { "id", (juce::int64) 9 }, { "count", 1 },
                                                                 { "values", syncerTestFloats ({ 0.1f, 0.2f, 0.3f }) } }));
    ASSERT_EQ (f.model.appliedParameters.size(), 2u);
    // The smaller of the count and the floats present decides: 4 against 8 bytes gives two values,
    // 1 against 12 bytes gives one.
    EXPECT_EQ (f.model.appliedParameters[0].second, (std::vector<float> { 0.5f, 0.75f }));
    EXPECT_EQ (f.model.appliedParameters[1].second, (std::vector<float> { 0.1f }));

    f.receive ("GlobalSnapshotRecall", syncerTestTree ("GlobalSnapshotRecall", { { "snapshotId", (juce::int64) 5 } }));
    EXPECT_EQ (f.model.recalled, std::vector<int> { 5 });
}

TEST (SessionSyncerBackup, ValuesOutOfRangeDropTheMessageWithALogLine)
{
    // A case counts as applied also when its values were clamped on the way; the clamped results
    // are checked after the loop.
    struct Case { const char* what; juce::ValueTree tree; bool applied; };
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const auto transport = [] (double tempo, int num, int den)
    {
        return syncerTestTree ("Transport", { { "tempo", tempo }, { "playing", true }, { "tsNum", num }, { "tsDen", den } });
    };

    // The number 2^32 + 4 is refused although its low 32 bits are 4, so the range must be checked
    // before narrowing to int; otherwise it would pass as a valid 4/4. The cases with whole
    // doubles leave out "playing", which does not get a message refused.
    const Case cases[] = {
        { "98.5 in 7/8",           transport (98.5, 7, 8), true },
        { "tempo NaN",             transport (nan, 4, 4), false },
        { "tempo infinite",        transport (inf, 4, 4), false },
        { "tempo 0",               transport (0.0, 4, 4), false },
        { "tempo 100000",          transport (100000.0, 4, 4), false },
        { "numerator 0",           transport (120.0, 0, 4), false },
        { "denominator 6",         transport (120.0, 4, 6), false },
        { "denominator 0",         transport (120.0, 4, 0), false },
        { "denominator -4",        transport (120.0, 4, -4), false },
        // Whole numbers sent as doubles: they count when they fit, else they are refused.
        { "7/8 as doubles",        syncerTestTree ("Transport", { { "tempo", 98.5 }, { "tsNum", 7.0 }, { "tsDen", 8.0 } }), true },
        { "numerator 1e300",       syncerTestTree ("Transport", { { "tempo", 98.5 }, { "tsNum", 1.0e300 }, { "tsDen", 4 } }), false },
        { "denominator 2^32 + 4",  syncerTestTree ("Transport", { { "tempo", 98.5 }, { "tsNum", 4 }, { "tsDen", (juce::int64) 4294967300LL } }), false },
        // The bounded tree reader reads a non-finite double as 0 before the syncer sees it.
        { "gain NaN reads as 0",   syncerTestTree ("ProcessorState", { { "id", (juce::int64) 42 }, { "inGain", nan }, { "outGain", 1.0 } }), true },
        { "gain 1e9 clamped",      syncerTestTree ("ProcessorState", { { "id", (juce::int64) 42 }, { "inGain", 1.0 }, { "outGain", 1.0e9 } }), true },
        { "parameter NaN",         syncerTestTree ("PluginParams", { { "id", (juce::int64) 9 }, { "count", 2 },
                                                                     { "values", syncerTestFloats ({ 0.5f, std::nanf ("") }) } }), false },
        { "parameter 7 clamped",   syncerTestTree ("PluginParams", { { "id", (juce::int64) 9 }, { "count", 2 },
                                                                     { "values", syncerTestFloats ({ 7.0f, -1.0f }) } }), true },
    };

    std::vector<Case> all (std::begin (cases), std::end (cases));

    // The shared tempo table brings its own verdicts. Its values are sent in 4/4, so that only the
    // tempo can decide.
    for (const auto& c : velunor::test::tempoRangeCases())
        all.push_back ({ c.text, transport (c.value, 4, 4), c.accepted });

    for (const auto& c : all)
    {
        // A new fixture for each case starts the rejection count and the recorded lists from zero.
        SyncerFixture f (false);
        velunor::test::CapturingLogger logger;
        f.receive (c.tree.getType(), c.tree);

        // The cases are of three message types, so the sum says whether exactly one thing was
        // applied, whichever type it was.
        const auto applied = f.model.appliedTransports.size() + f.model.appliedStates.size() + f.model.appliedParameters.size();
        EXPECT_EQ (applied == 1, c.applied) << c.what;
        EXPECT_EQ (f.syncer->getNumRejected(), c.applied ? 0 : 1) << c.what;
        EXPECT_EQ (logger.contains ("out of range"), ! c.applied) << c.what;
    }

    // Finite values outside the range are brought to its nearest end: gains to 0 to 4, parameters
    // to 0 to 1. So -3 becomes 0 and 1e9 becomes 4, while a NaN parameter above dropped its whole
    // message.
    SyncerFixture f (false);
    f.receive ("ProcessorState", syncerTestTree ("ProcessorState", { { "id", (juce::int64) 42 }, { "inGain", -3.0 }, { "outGain", 1.0e9 } }));
    f.receive ("PluginParams", syncerTestTree ("PluginParams", { { "id", (juce::int64) 9 }, { "count", 2 }, { "values", syncerTestFloats ({ 7.0f, -1.0f }) } }));
    ASSERT_EQ (f.model.appliedStates.size(), 1u);
    EXPECT_EQ (f.model.appliedStates[0].inGain, 0.0);
    EXPECT_EQ (f.model.appliedStates[0].outGain, 4.0);
    EXPECT_EQ (f.model.appliedParameters[0].second, (std::vector<float> { 1.0f, 0.0f }));
}

TEST (SessionSyncerBackup, NothingIsAppliedOutsideTheBackupRole)
{
    SyncerFixture f (false);
    // Ends the backup role. The two messages below are well formed, so the missing role alone
    // keeps them from being applied.
    f.syncer->reset();

    f.receive ("Transport", syncerTestTree ("Transport", { { "tempo", 98.5 }, { "playing", false }, { "tsNum", 4 }, { "tsDen", 4 } }));
    f.receive ("ProjectData", juce::ValueTree ("ProjectData"));
    EXPECT_TRUE (f.model.appliedTransports.empty());
    EXPECT_TRUE (f.model.loaded.empty());

    f.syncer->startAsBackup ("127.0.0.1");
    f.receive ("GraphChange", juce::ValueTree ("GraphChange"));
    // The ten characters are passed without a terminator. Neither these bytes nor the GraphChange
    // may stop the syncer from applying the project that follows.
    f.syncer->handleMessage (juce::MemoryBlock ("not a tree", 10));
    f.receive ("ProjectData", juce::ValueTree ("ProjectData"));
    EXPECT_EQ (f.model.loaded.size(), 1u);
}

//==============================================================================
TEST (SessionSyncer, BothSidesSendAHeartbeatEverySecondWhileLinkedAndCountWhatTheyHear)
{
    for (const bool asPrimary : { true, false })
    {
        SCOPED_TRACE (asPrimary ? "primary" : "backup");
        SyncerFixture f (asPrimary);

        if (! asPrimary)
            f.link->connect();

        // The primary was linked in the fixture's constructor, one tick of 1000 ms ago, and the
        // backup only just now. After the three seconds below they have heard nothing for 4000 and
        // 3000 ms.
        const auto linkedAt = asPrimary ? f.now - 1000 : f.now;
        // The primary's first second has already passed in the constructor, and its heartbeats
        // must not count here.
        f.link->numHeartbeats = 0;

        for (int second = 0; second < 3; ++second)
            EXPECT_TRUE (f.tick (1000).empty()) << "a heartbeat is all an idle link carries";

        EXPECT_EQ (f.link->numHeartbeats, 3);

        // Heard: at the connection, then whatever arrives (bytes of a frame still on its way
        // count too).
        EXPECT_EQ (f.syncer->getMillisecondsSinceHeard(), f.now - linkedAt);
        f.link->sinceReceived = 250;
        EXPECT_EQ (f.syncer->getMillisecondsSinceHeard(), 250u);
        // With the link's own time withdrawn, the 0 expected below can come only from the message
        // that arrives next.
        f.link->sinceReceived = std::numeric_limits<juce::uint32>::max();
        f.link->onMessageReceived (SyncEnvelope::write ({ "Heartbeat", {}, juce::ValueTree ("Heartbeat"), 0 }));
        EXPECT_EQ (f.syncer->getMillisecondsSinceHeard(), 0u);
        EXPECT_TRUE (f.model.loaded.empty() && f.model.appliedTransports.empty()) << "a heartbeat applies nothing";

        f.link->close();
        EXPECT_EQ (f.syncer->getMillisecondsSinceHeard(), std::numeric_limits<juce::uint32>::max());
        f.tick (3000);
        EXPECT_EQ (f.link->numHeartbeats, 3) << "none without a link";
    }
}

TEST (SessionSyncer, ASenderHeldUpKeepsABoundedQueueAndTheWholeProjectReplacesIt)
{
    SyncerFixture f;

    // tick() cannot serve while the sender is held, as its wait for an empty queue would time out
    // and fail. This moves the clock alone and checks the queue's limit after every step of 100
    // ms.
    const auto advance = [&f] (juce::uint32 milliseconds)
    {
        for (juce::uint32 done = 0; done < milliseconds; done += 100)
        {
            f.now += 100;
            f.syncer->advance();
            EXPECT_LE (f.syncer->getNumQueued(), SessionSyncer::maxQueuedMessages);
        }
    };

    const auto changeParameters = [&f] (int first, int count)
    {
        // Different ids keep the blocks from merging, so 200 changes make 200 messages.
        for (int id = first; id < first + count; ++id)
            f.model.changedParameters.push_back ({ id, { 0.5f } });
    };

    // The peer stops reading: the sender waits in its write of the first message.
    f.link->held = true;
    f.model.listener->processorStateChanged (42);
    advance (1000);
    changeParameters (1000, 200);
    advance (1000);
    const auto queuedBefore = f.syncer->getNumQueued();
    EXPECT_GE (queuedBefore, 200u);

    // What does not fit is dropped; the whole project follows and replaces everything queued.
    const auto projectsBefore = f.model.numProjectsWritten;
    // These 100 blocks come on top of the 200 already waiting and go past what the queue takes.
    changeParameters (2000, 100);
    advance (1000);
    EXPECT_LE (f.syncer->getNumQueued(), queuedBefore + 1) << "only a heartbeat may join";
    advance (1000);
    EXPECT_EQ (f.model.numProjectsWritten, projectsBefore + 1);
    EXPECT_LE (f.syncer->getNumQueued(), 3u) << "the project, its next cue and at most one heartbeat";

    // Twenty more heartbeats fall due while the sender is held, yet the limit below leaves room
    // for one beside the project and its cue.
    for (int i = 0; i < 20; ++i)
        advance (1000);

    EXPECT_LE (f.syncer->getNumQueued(), 3u) << "heartbeats do not pile up";

    // The write in progress was a heartbeat: the project and its next cue alone follow it.
    f.link->held = false;
    ASSERT_TRUE (f.syncer->waitUntilSent (5000));
    // The processor state and the 200 parameter blocks that had been waiting are absent: the
    // project took their place before the sender could reach them.
    EXPECT_EQ (syncerTestTypes (f.link->takeSent()), juce::StringArray ("ProjectData", "NextCue"));
}

TEST (SessionSyncerBackup, AReceivedProjectNamesNoFileOfThisMachine)
{
    SyncerFixture f (false);
    f.receive ("ProjectData", syncerTestTree ("ProjectData", { { "ProjectFilePath", "/home/show/Main.rack2" }, { "n", 7 } }));

    ASSERT_EQ (f.model.loaded.size(), 1u);
    // The fake records the tree just as loadProject() receives it, so the path was removed before
    // the model saw the project.
    EXPECT_FALSE (f.model.loaded[0].hasProperty ("ProjectFilePath"));
    EXPECT_EQ ((int) f.model.loaded[0]["n"], 7) << "the rest of the project stays";
}
