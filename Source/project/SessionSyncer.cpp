/*
 * Carries model changes from a primary to a backup as enveloped messages. On the primary, a
 * listener callback passes gate(), becomes a ValueTree in the pending store and waits there until
 * flushPending() hands the batch to SendWorker, whose thread serialises it and writes it to the
 * link. On the backup, the link's callback leads through messageReceived() and handleMessage() to
 * apply(), which checks values and calls the model. syncRole picks the direction, and connected
 * gates both the flush and the heartbeats. Call registerListeners() and setEnabled (true), then
 * startAsPrimary() or startAsBackup(), since enabling starts the worker but opens no link.
 */
#include "project/SessionSyncer.h"

#include "model/TempoRange.h"
#include "project/ProjectFileReader.h"
#include "project/SessionSyncLink.h"
#include "project/SyncEnvelope.h"

#include <atomic>
#include <cmath>

namespace
{
    using SyncType = SyncEnvelope::Type;
    const juce::Identifier projectDataType = SyncEnvelope::getTypeName (SyncType::projectData);
    const juce::Identifier routingType = SyncEnvelope::getTypeName (SyncType::routing);
    const juce::Identifier processorStateType = SyncEnvelope::getTypeName (SyncType::processorState);
    const juce::Identifier transportType = SyncEnvelope::getTypeName (SyncType::transport);
    const juce::Identifier nextCueType = SyncEnvelope::getTypeName (SyncType::nextCue);
    const juce::Identifier pluginParamsType = SyncEnvelope::getTypeName (SyncType::pluginParams);
    const juce::Identifier snapshotRecallType = SyncEnvelope::getTypeName (SyncType::globalSnapshotRecall);
    const juce::Identifier snapshotChangedType = SyncEnvelope::getTypeName (SyncType::globalSnapshotChanged);
    const juce::Identifier heartbeatType = SyncEnvelope::getTypeName (SyncType::heartbeat);

    const juce::Identifier idKey { "id" }, enabledKey { "enabled" }, bypassedKey { "bypassed" },
                           audioMuteKey { "audioMute" }, midiMuteKey { "midiMute" }, nameKey { "name" },
                           inGainKey { "inGain" }, outGainKey { "outGain" };
    const juce::Identifier tempoKey { "tempo" }, playingKey { "playing" }, tsNumKey { "tsNum" }, tsDenKey { "tsDen" };
    const juce::Identifier listUidKey { "listUid" }, cueUidKey { "cueUid" };
    const juce::Identifier countKey { "count" }, valuesKey { "values" };
    const juce::Identifier snapshotIdKey { "snapshotId" };

    // Upper bound for both parts of a received time signature; a larger part rejects the whole
    // transport message.
    constexpr int maxTimeSigPart = 64;
    // Received gains are clamped to 0..maxGain, not rejected, so 6.0 arrives at the model as 4.0.
    constexpr double maxGain = 4.0;

    // Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, while 6 & 5 is 4.
    // The test for > 0 keeps out zero, which would otherwise pass.
    bool isPowerOfTwo (int value) noexcept   { return value > 0 && (value & (value - 1)) == 0; }

    // Adapts SessionSyncLink to the Link interface, so that the syncer does not depend on the
    // concrete connection.
    class NetworkSyncLink final : public SessionSyncer::Link
    {
    public:
        explicit NetworkSyncLink (const juce::MemoryBlock& key)
        {
            link.setKey (key);
            // The lambdas look up the Link callbacks when an event comes, not now: the syncer
            // assigns them after this constructor and empties them before it closes the link,
            // hence the test before each call.
            link.onConnectionMade = [this] { if (onConnectionMade) onConnectionMade(); };
            link.onConnectionLost = [this] { if (onConnectionLost) onConnectionLost(); };
            link.onMessageReceived = [this] (const juce::MemoryBlock& block) { if (onMessageReceived) onMessageReceived (block); };
        }

        bool listen (int port, const juce::String& allowedAddress) override   { return link.startServer (port, allowedAddress); }
        void connectTo (const juce::String& host, int port) override          { link.connectTo (host, port); }
        bool sendMessage (const juce::MemoryBlock& body) override             { return link.sendMessage (body); }
        bool isConnecting() const override                                    { return link.isConnecting(); }
        juce::uint32 getMillisecondsSinceReceived() const override            { return link.getMillisecondsSinceReceived(); }

        void close() override
        {
            link.disconnect (true);
            link.stopServer();
        }

    private:
        SessionSyncLink link;
    };
}

//==============================================================================
class SessionSyncer::SendWorker final : public juce::Thread
{
public:
    // Keeps a reference to the link, so the worker must be gone before the link is destroyed. The
    // thread starts in setEnabled(), not here.
    explicit SendWorker (Link& l) : juce::Thread ("RedundancySender"), link (l) {}

    /** The link is up (true) or down: the sender stands in with heartbeats only while it is up. */
    void setLinked (bool isLinked)
    {
        lastWrite = juce::Time::getMillisecondCounter();
        linked = isLinked;
        notify();
    }

    /** The message thread is running its timed work (any thread may read the time). */
    void messageThreadSeen()    { lastMessageThreadSeen = juce::jmax (1u, juce::Time::getMillisecondCounter()); }

    void setBusyLimit (juce::uint32 milliseconds)   { busyLimit = milliseconds; }

    int getNumStandInHeartbeats() const noexcept    { return numStandIns; }

    /** The link is closed before: a write in progress then ends at once. */
    ~SendWorker() override   { stop(); }

    // An idle worker is woken from its wait and leaves at once; a busy one first finishes the
    // message it holds. Messages still in the FIFO stay there until clearQueue().
    void stop()
    {
        // Serialising a large project cannot be interrupted; the wait only lasts that long.
        stopThread (10000);
    }

    /** A batch that starts with a whole project replaces everything queued; a batch that
        does not fit is dropped and noted (takeOverflow). */
    void enqueue (std::vector<SyncMessage> messages)
    {
        {
            const juce::ScopedLock sl (lock);

            if (! messages.empty() && messages.front().type == projectDataType)
            {
                // The project already contains what the queued messages would have changed, and
                // with the queue emptied there is no overflow left to make good. This batch is not
                // measured against maxQueuedMessages.
                dropQueued();
                overflowed = false;
            }
            else if (fifo.size() + messages.size() > maxQueuedMessages)
            {
                // The batch is refused as a whole, never split: with 250 queued, 6 more fit (256)
                // and 7 do not. advance() picks the flag up and sends the whole project instead.
                overflowed = true;
                return;
            }

            for (auto& message : messages)
            {
                fifo.push_back (std::move (message));
                ++numEnqueued;
            }
        }

        notify();
    }

    /** One heartbeat, unless one is still waiting. */
    void enqueueHeartbeat()
    {
        {
            const juce::ScopedLock sl (lock);

            // The flag falls when the worker takes the heartbeat or the queue is dropped, so a
            // slow link does not pile heartbeats up. That is why the room check is left out here.
            if (heartbeatQueued)
                return;

            heartbeatQueued = true;
            // Heartbeats carry sequence number 0 and use up none of the syncer's own numbers.
            fifo.push_back ({ heartbeatType, {}, juce::ValueTree (heartbeatType), 0 });
            ++numEnqueued;
        }

        notify();
    }

    // Also forgets a noted overflow, so that advance() does not answer it with a project send
    // after the queue was emptied on purpose.
    void clearQueue()
    {
        const juce::ScopedLock sl (lock);
        dropQueued();
        overflowed = false;
    }

    /** True once after messages were dropped for want of room. */
    bool takeOverflow()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (overflowed, false);
    }

    // A message the worker has already taken is not counted, even while its write is still
    // running; waitUntilDone() does wait for that one.
    size_t getNumQueued() const
    {
        const juce::ScopedLock sl (lock);
        return fifo.size();
    }

    bool waitUntilDone (int timeoutMilliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        for (;;)
        {
            {
                const juce::ScopedLock sl (lock);

                // numDone rises after a write has returned and also for dropped messages, so true
                // means nothing is outstanding, not that the peer received everything. Messages
                // enqueued during the wait prolong it.
                if (numDone >= numEnqueued)
                    return true;
            }

            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            juce::Thread::sleep (2);
        }
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            SyncMessage message;
            bool taken = false;

            {
                const juce::ScopedLock sl (lock);

                if (! fifo.empty())
                {
                    // Only the removal happens under the lock. Serialising and writing come after
                    // it, so a slow peer does not block the message thread in enqueue().
                    message = std::move (fifo.front());
                    fifo.pop_front();
                    taken = true;

                    // Cleared on taking, not after the write, so the next heartbeat can queue up
                    // while this one is still being written.
                    if (message.type == heartbeatType)
                        heartbeatQueued = false;
                }
            }

            if (! taken)
            {
                if (! standInIfDue())
                    wait (standInPollMilliseconds);

                continue;
            }

            link.sendMessage (SyncEnvelope::write (message));
            lastWrite = juce::Time::getMillisecondCounter();

            // Counted only once the write has returned, so that waitUntilDone() cannot report
            // success while it is still in progress.
            const juce::ScopedLock sl (lock);
            ++numDone;
        }
    }

private:
    static constexpr int standInPollMilliseconds = 250;

    /** The message thread queues a heartbeat every second. While it is busy (a large load, a
        long dialog's work) nothing comes, and the peer would take this side for gone: once
        nothing was written for one and a half heartbeat intervals, the sender writes the
        heartbeat itself, for as long as the message thread was seen within the busy limit. A
        message thread away for longer than that counts as hung, and the link falls silent. */
    bool standInIfDue()
    {
        // Zero means advance() has not run yet; messageThreadSeen() stores at least 1 to keep that
        // value free. It is loaded before now is read, so now - seen does not come out negative
        // and wrap to a huge value.
        const auto seen = lastMessageThreadSeen.load();
        const auto now = juce::Time::getMillisecondCounter();

        if (! linked || seen == 0 || now - lastWrite.load() < heartbeatIntervalMilliseconds * 3 / 2
             || now - seen >= busyLimit.load())
            return false;

        // Goes straight to the link from the worker's own thread, past the FIFO, so neither
        // numEnqueued nor numDone changes.
        link.sendMessage (SyncEnvelope::write ({ heartbeatType, {}, juce::ValueTree (heartbeatType), 0 }));
        lastWrite = juce::Time::getMillisecondCounter();
        ++numStandIns;
        return true;
    }

    /** Under the lock. */
    void dropQueued()
    {
        // Dropped messages count as done, or waitUntilDone() would wait for them in vain. With 10
        // enqueued, 4 done, 1 being written and 5 queued, numDone becomes 9 here and 10 when that
        // write returns.
        numDone += (juce::int64) fifo.size();
        fifo.clear();
        // The waiting heartbeat went with the queue; a flag left set would make enqueueHeartbeat()
        // return early from then on.
        heartbeatQueued = false;
    }

    Link& link;
    // Guards the FIFO, both counters and the two flags below. The atomics further down are shared
    // between the threads without it.
    juce::CriticalSection lock;
    std::deque<SyncMessage> fifo;
    juce::int64 numEnqueued = 0, numDone = 0;
    bool overflowed = false, heartbeatQueued = false;

    std::atomic<bool> linked { false };
    std::atomic<juce::uint32> lastWrite { 0 }, lastMessageThreadSeen { 0 }, busyLimit { busyLimitMilliseconds };
    std::atomic<int> numStandIns { 0 };
};

//==============================================================================
std::unique_ptr<SessionSyncer::Link> SessionSyncer::createNetworkLink (const juce::MemoryBlock& key)
{
    return std::make_unique<NetworkSyncLink> (key);
}

SessionSyncer::SessionSyncer (SyncModel& m, std::unique_ptr<Link> l, int port, Clock c, bool runTimer)
    : model (m), link (std::move (l)), syncPort (port), clock (std::move (c))
{
    // Must come before the first clock() call further down; calling an empty std::function throws.
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };

    sender = std::make_unique<SendWorker> (*link);

    link->onConnectionMade = [this] { connectionMade(); };
    link->onConnectionLost = [this] { connectionLost(); };
    link->onMessageReceived = [this] (const juce::MemoryBlock& block) { messageReceived (block); };

    // The first flush is due a full interval after construction, not on the first tick.
    lastFlush = clock();

    if (runTimer)
        startTimer (100);
}

SessionSyncer::~SessionSyncer()
{
    // The timer, the async update and the model are silenced first, so that none of them calls
    // into a syncer being taken apart.
    stopTimer();
    cancelPendingUpdate();
    model.setListener (nullptr);

    // Emptied before close(), which announces a lost connection when the link was up;
    // connectionLost() must not run during destruction.
    link->onConnectionMade = {};
    link->onConnectionLost = {};
    link->onMessageReceived = {};
    link->close();
    // The worker refers to *link, so it is destroyed here while the link still exists.
    sender.reset();
}

void SessionSyncer::registerListeners()
{
    model.setListener (this);
}

//==============================================================================
void SessionSyncer::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;

    if (enabled)
    {
        if (! sender->isThreadRunning())
            sender->startThread();
    }
    else
    {
        cancelPendingUpdate();
        snapshotChangeCount = 0;

        // No link without the syncer; closed first, so a write in progress ends at once.
        link->close();
        // Set here as well as in connectionLost(), so the state is right even when close() has no
        // connection to report. syncRole stays as it was.
        connected = false;
        sender->setLinked (false);
        listeningFor = {};
        sender->stop();
        sender->clearQueue();
    }
}

void SessionSyncer::startAsPrimary (const juce::String& allowedAddress)
{
    // The role is set before the link opens because connectionMade() reads it to decide whether to
    // send the project. It stays 1 when listening fails; the empty listeningFor then makes
    // isListeningFor() false.
    syncRole = 1;
    listeningFor = {};

    if (link->listen (syncPort, allowedAddress))
        listeningFor = allowedAddress;
    else
        juce::Logger::writeToLog ("Session sync: the sync port " + juce::String (syncPort) + " cannot be opened");
}

void SessionSyncer::startAsBackup (const juce::String& host)
{
    syncRole = 2;
    link->connectTo (host, syncPort);
}

void SessionSyncer::reset()
{
    // Closed first, while the role still stands, so a connectionLost() it causes is over before
    // the state is cleared. enabled and the worker thread are left alone.
    link->close();
    connected = false;
    sender->setLinked (false);
    syncRole = 0;
    listeningFor = {};
    resyncQueued = false;
    snapshotChangeCount = 0;
    cancelPendingUpdate();

    {
        const juce::ScopedLock sl (pendingLock);
        pendingProjectFlag = false;
        pendingProject = {};
        pendingMessages.clear();
    }

    sender->clearQueue();
    incoming.clear();
    // No real transport state equals these values, so the next sendTransport() sends whatever it
    // reads.
    lastTempo = -1.0;
    lastNumerator = lastDenominator = -1;
}

//==============================================================================
bool SessionSyncer::gate() const
{
    // Changes announced while the project is not idle produce no partial messages; projectLoaded()
    // sends the whole project without asking here.
    return syncRole == 1 && connected && model.isProjectIdle();
}

void SessionSyncer::requestFullResync()
{
    if (! enabled || syncRole != 1)
        return;

    resyncQueued = true;
    // Each request restarts the delay: requests at 0 and 2000 ms give one send, at the first tick
    // from 5000 ms on. If the link is down by then the request lapses, as connectionMade() sends
    // the project anyway.
    lastResyncRequest = clock();
}

void SessionSyncer::sendProjectData()
{
    // Checked here because projectLoaded(), projectClosed() and the overflow path come without
    // gate().
    if (! enabled || syncRole != 1 || ! connected)
        return;

    setPendingProject (model.writeProject());

    // The project does not hold the list's next cue, and its load on the backup starts the list
    // afresh: the current one follows in the same flush.
    sendNextCue();
}

void SessionSyncer::advance()
{
    sender->messageThreadSeen();
    // Runs a waiting handleAsyncUpdate() now, so that a snapshot list goes out before the rest of
    // this tick's work.
    handleUpdateNowIfNeeded();

    const auto now = clock();

    if (resyncQueued && now - lastResyncRequest >= resyncDelayMilliseconds)
    {
        resyncQueued = false;
        sendProjectData();
    }

    // Messages dropped for want of room: the whole project brings the backup up to date.
    if (sender->takeOverflow())
        sendProjectData();

    // Sent in either role and whether or not the project is idle, straight to the worker and not
    // through the pending store.
    if (enabled && connected && now - lastHeartbeat >= heartbeatIntervalMilliseconds)
    {
        lastHeartbeat = now;
        sender->enqueueHeartbeat();
    }

    if (now - lastFlush >= flushIntervalMilliseconds)
    {
        // Moved on even when the project is busy and the flush is skipped; the pending messages
        // then stay and get their next chance a second later.
        lastFlush = now;

        if (enabled && model.isProjectIdle())
        {
            // Polled before the flush so that changed parameters leave in the same batch.
            pollPluginParams();
            flushPending();
        }
    }
}

void SessionSyncer::queueMessage (const juce::Identifier& type, const juce::String& target, const juce::ValueTree& tree)
{
    const juce::ScopedLock sl (pendingLock);

    for (auto it = pendingMessages.begin(); it != pendingMessages.end(); ++it)
    {
        if (it->type == type && it->target == target)
        {
            // The newer message goes to the end instead of taking the old place, which keeps the
            // store in sequence order: A(5), B(6) and a new A become B(6), A(7). At most one entry
            // can match, and the erase invalidates the iterator, hence the break.
            pendingMessages.erase (it);
            break;
        }
    }

    // The copy cuts the message off from the caller's tree, as the sender thread reads it later.
    pendingMessages.push_back ({ type, target, tree.createCopy(), nextSequenceNumber++ });
}

void SessionSyncer::setPendingProject (const juce::ValueTree& tree)
{
    const juce::ScopedLock sl (pendingLock);
    // Shares the tree's data without copying it, so the caller must hand over a tree that is not
    // changed afterwards.
    pendingProject = tree;
    pendingProjectFlag = true;
    pendingProjectSequence = nextSequenceNumber++;
    // The project covers these partial messages. Those queued after this call stay and follow it
    // with higher sequence numbers.
    pendingMessages.clear();
}

void SessionSyncer::flushPending()
{
    std::vector<SyncMessage> toSend;

    {
        const juce::ScopedLock sl (pendingLock);

        // The project must be first in the batch: enqueue() looks at the front message alone to
        // decide whether to replace its queue.
        if (pendingProjectFlag)
            toSend.push_back ({ projectDataType, {}, pendingProject, pendingProjectSequence });

        for (auto& message : pendingMessages)
            toSend.push_back (std::move (message));

        // Emptied even when there is no connection and nothing is sent; a new connection starts
        // with the whole project.
        pendingProjectFlag = false;
        pendingProject = {};
        pendingMessages.clear();
    }

    if (connected && ! toSend.empty())
        sender->enqueue (std::move (toSend));
}

bool SessionSyncer::waitUntilSent (int timeoutMilliseconds)
{
    return sender->waitUntilDone (timeoutMilliseconds);
}

void SessionSyncer::setBusyLimit (juce::uint32 milliseconds)
{
    sender->setBusyLimit (milliseconds);
}

int SessionSyncer::getNumStandInHeartbeats() const
{
    return sender->getNumStandInHeartbeats();
}

size_t SessionSyncer::getNumQueued() const
{
    return sender->getNumQueued();
}

juce::uint32 SessionSyncer::getMillisecondsSinceHeard() const
{
    if (! connected)
        return std::numeric_limits<juce::uint32>::max();

    // lastHeard moves only with complete messages. While a large one is arriving it may be 5000 ms
    // old with bytes 40 ms ago, and the result is 40.
    return juce::jmin ((juce::uint32) (clock() - lastHeard), link->getMillisecondsSinceReceived());
}

//==============================================================================
void SessionSyncer::sendTransport()
{
    const auto state = model.readTransport();

    // Compared with the last state queued, so repeated announcements of the same transport cost
    // nothing.
    if (state.tempo == lastTempo && state.playing == lastPlaying
        && state.numerator == lastNumerator && state.denominator == lastDenominator)
        return;

    lastTempo = state.tempo;
    lastPlaying = state.playing;
    lastNumerator = state.numerator;
    lastDenominator = state.denominator;

    juce::ValueTree tree (transportType);
    tree.setProperty (tempoKey, state.tempo, nullptr);
    tree.setProperty (playingKey, state.playing, nullptr);
    tree.setProperty (tsNumKey, state.numerator, nullptr);
    tree.setProperty (tsDenKey, state.denominator, nullptr);
    queueMessage (transportType, {}, tree);
}

void SessionSyncer::sendProcessorState (int processorId)
{
    SyncModel::ProcessorState state;

    if (! model.readProcessorState (processorId, state))
        return;

    juce::ValueTree tree (processorStateType);
    tree.setProperty (idKey, (juce::int64) state.id, nullptr);
    tree.setProperty (enabledKey, state.enabled, nullptr);
    tree.setProperty (bypassedKey, state.bypassed, nullptr);
    tree.setProperty (audioMuteKey, state.audioMute, nullptr);
    tree.setProperty (midiMuteKey, state.midiMute, nullptr);
    tree.setProperty (nameKey, state.name, nullptr);
    tree.setProperty (inGainKey, state.inGain, nullptr);
    tree.setProperty (outGainKey, state.outGain, nullptr);
    // The id as target gives each processor its own pending slot, so a change to one does not
    // displace another's.
    queueMessage (processorStateType, juce::String (state.id), tree);
}

void SessionSyncer::sendNextCue()
{
    juce::int64 listUid = 0, cueUid = 0;

    if (! model.readNextCue (listUid, cueUid))
        return;

    juce::ValueTree tree (nextCueType);
    tree.setProperty (listUidKey, listUid, nullptr);
    tree.setProperty (cueUidKey, cueUid, nullptr);
    queueMessage (nextCueType, {}, tree);
}

void SessionSyncer::pollPluginParams()
{
    if (syncRole != 1 || ! connected)
        return;

    for (const auto& [processorId, values] : model.takeChangedPluginParameters())
    {
        juce::ValueTree tree (pluginParamsType);
        tree.setProperty (idKey, (juce::int64) processorId, nullptr);
        // The count travels beside the raw floats, 4 bytes each: three values give a count of 3
        // and a 12-byte block. apply() checks one against the other.
        tree.setProperty (countKey, (int) values.size(), nullptr);

        juce::MemoryOutputStream block;

        for (auto value : values)
            block.writeFloat (value);

        tree.setProperty (valuesKey, block.getMemoryBlock(), nullptr);
        queueMessage (pluginParamsType, juce::String (processorId), tree);
    }
}

//==============================================================================
void SessionSyncer::projectLoaded()             { sendProjectData(); }
void SessionSyncer::projectClosed()             { sendProjectData(); }

void SessionSyncer::processorAdded (int)
{
    if (gate())
        requestFullResync();
}

void SessionSyncer::processorRemoved (int)
{
    if (gate())
        requestFullResync();
}

void SessionSyncer::processorStructureChanged()
{
    if (gate())
        requestFullResync();
}

void SessionSyncer::processorStateChanged (int processorId)
{
    if (gate())
        sendProcessorState (processorId);
}

void SessionSyncer::cueListsChanged()
{
    // Needs no gate(): a request made while the project is busy or the link is down is kept, and
    // the conditions are checked when it falls due.
    requestFullResync();
}

void SessionSyncer::nextCueChanged()
{
    if (gate())
        sendNextCue();
}

void SessionSyncer::transportChanged()
{
    if (gate())
        sendTransport();
}

void SessionSyncer::routingChanged()
{
    if (! gate())
        return;

    const auto routing = model.writeRouting();

    if (routing.isValid())
        queueMessage (routingType, {}, routing);
}

void SessionSyncer::globalSnapshotsChanged()
{
    if (! enabled || ! gate())
        return;

    // Several changes before the async update runs raise the count but trigger one update, which
    // sends one complete list.
    ++snapshotChangeCount;
    triggerAsyncUpdate();
}

void SessionSyncer::handleAsyncUpdate()
{
    // Zero when a recall has cancelled the change that triggered this update; the recall message
    // already tells the backup.
    if (snapshotChangeCount <= 0)
        return;

    snapshotChangeCount = 0;

    // Asked again because the link, the role or the project may have changed since the update was
    // triggered.
    if (! enabled || ! gate())
        return;

    queueMessage (snapshotChangedType, {}, model.writeGlobalSnapshots());
    flushPending();
}

void SessionSyncer::globalSnapshotRecalled (int snapshotId)
{
    if (! gate())
        return;

    // Works for a change announced before its recall. Two changes and one recall leave a count of
    // 1, so the list is still sent.
    if (snapshotChangeCount > 0)
        --snapshotChangeCount;

    juce::ValueTree tree (snapshotRecallType);
    tree.setProperty (snapshotIdKey, (juce::int64) snapshotId, nullptr);
    queueMessage (snapshotRecallType, {}, tree);
    // Flushes everything pending, so earlier changes reach the backup ahead of the recall.
    flushPending();
}

//==============================================================================
void SessionSyncer::connectionMade()
{
    connected = true;
    sender->setLinked (true);
    // Starts the silence count afresh; the old value could date from an earlier connection.
    lastHeard = clock();
    lastHeartbeat = lastHeard - heartbeatIntervalMilliseconds;   // the first one at the next tick

    if (syncRole == 1)
    {
        sendProjectData();
        // Makes the comparison in sendTransport() fail, since a new peer has not seen the last
        // state. If the project is busy now, the next transportChanged() sends it even if nothing
        // differs.
        lastTempo = -1.0;

        if (model.isProjectIdle())
            sendTransport();
    }
}

void SessionSyncer::connectionLost()
{
    connected = false;
    sender->setLinked (false);
    // Nothing queued is kept for a later connection, because connectionMade() begins with the
    // whole project.
    sender->clearQueue();
}

void SessionSyncer::messageReceived (const juce::MemoryBlock& block)
{
    // Anything that came over the proven link is a sign of life, a heartbeat included.
    if (connected)
        lastHeard = clock();

    if (! enabled || syncRole != 2)
        return;

    // Reached when a message arrives while the model is still applying one, for instance if a load
    // runs the message loop. Storing it keeps the order and keeps a second change out of a
    // half-finished one.
    if (applying)
    {
        incoming.push_back (block);
        return;
    }

    applying = true;
    handleMessage (block);

    // The role is tested on each round because applying a message may lead to reset() or a change
    // of role.
    while (! incoming.empty() && syncRole == 2)
    {
        auto next = std::move (incoming.front());
        incoming.pop_front();
        handleMessage (next);
    }

    applying = false;
}

void SessionSyncer::handleMessage (const juce::MemoryBlock& block)
{
    if (syncRole != 2)
        return;

    const auto contents = SyncEnvelope::read (block.getData(), block.getSize());

    if (contents.toApply)
        apply (contents);
}

void SessionSyncer::reject (const juce::String& what)
{
    // Called before the model is touched, so a rejected message leaves no partial change behind.
    ++numRejected;
    juce::Logger::writeToLog ("Session sync: a received " + what + " is out of range and was dropped");
}

void SessionSyncer::apply (const SyncEnvelope::Contents& contents)
{
    const auto& tree = contents.payload;

    switch (contents.type)
    {
        case SyncEnvelope::Type::projectData:
        {
            // A project from the primary has no file here: the path it names is the primary's,
            // and a save on this machine must not write to it.
            auto project = tree;   // the received tree is this message's own
            project.removeProperty (ProjectFileReader::filePathKey, nullptr);
            model.loadProject (project);
            break;
        }

        case SyncEnvelope::Type::routing:
            model.applyRouting (tree);
            break;

        case SyncEnvelope::Type::processorState:
        {
            SyncModel::ProcessorState state;
            state.id = (int) SyncEnvelope::readWholeNumber (tree[idKey]);
            state.enabled = tree[enabledKey];
            state.bypassed = tree[bypassedKey];
            state.audioMute = tree[audioMuteKey];
            state.midiMute = tree[midiMuteKey];
            state.name = tree[nameKey].toString();
            state.inGain = tree[inGainKey];
            state.outGain = tree[outGainKey];

            // Must precede the clamping: NaN fails every comparison and would pass through jlimit
            // unchanged.
            if (! std::isfinite (state.inGain) || ! std::isfinite (state.outGain))
                return reject ("processor state");

            state.inGain = juce::jlimit (0.0, maxGain, state.inGain);
            state.outGain = juce::jlimit (0.0, maxGain, state.outGain);
            model.applyProcessorState (state);
            break;
        }

        case SyncEnvelope::Type::transport:
        {
            SyncModel::TransportState state;
            state.tempo = tree[tempoKey];
            state.playing = tree[playingKey];
            // Kept at 64 bits until the range is checked; cast to int first, 4294967300 would turn
            // into an acceptable 4.
            const auto numerator = SyncEnvelope::readWholeNumber (tree[tsNumKey]);
            const auto denominator = SyncEnvelope::readWholeNumber (tree[tsDenKey]);

            // 6/8 passes; 7/6 is rejected since 6 is not a power of two, and so is 0/4.
            if (! TempoRange::contains (state.tempo)
                || numerator < 1 || numerator > maxTimeSigPart
                || denominator < 1 || denominator > maxTimeSigPart || ! isPowerOfTwo ((int) denominator))
                return reject ("transport");

            state.numerator = (int) numerator;
            state.denominator = (int) denominator;

            model.applyTransport (state);
            break;
        }

        case SyncEnvelope::Type::nextCue:
            model.applyNextCue (SyncEnvelope::readWholeNumber (tree[listUidKey]), SyncEnvelope::readWholeNumber (tree[cueUidKey]));
            break;

        case SyncEnvelope::Type::pluginParams:
        {
            const auto* block = tree[valuesKey].getBinaryData();

            if (block == nullptr)
                return;

            const auto available = (int) (block->getSize() / sizeof (float));
            // The sender's count is held to what the block really contains, which also bounds the
            // reserve below. A count of 100 with 12 bytes gives 3, and a negative one gives 0.
            const auto count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) available, SyncEnvelope::readWholeNumber (tree[countKey]));
            std::vector<float> values;
            values.reserve ((size_t) count);

            juce::MemoryInputStream in (*block, false);

            for (int i = 0; i < count; ++i)
            {
                const auto value = in.readFloat();

                // One bad value drops the whole block, while finite values outside 0..1 are merely
                // clamped.
                if (! std::isfinite (value))
                    return reject ("plug-in parameter block");

                values.push_back (juce::jlimit (0.0f, 1.0f, value));
            }

            model.applyPluginParameters ((int) SyncEnvelope::readWholeNumber (tree[idKey]), values);
            break;
        }

        case SyncEnvelope::Type::globalSnapshotRecall:
            model.recallGlobalSnapshot ((int) SyncEnvelope::readWholeNumber (tree[snapshotIdKey]));
            break;

        case SyncEnvelope::Type::globalSnapshotChanged:
            model.loadGlobalSnapshots (tree);
            break;

        // Nothing to apply; messageReceived() has already counted the heartbeat as a sign of life.
        case SyncEnvelope::Type::graphChange:
        case SyncEnvelope::Type::heartbeat:
            break;
    }
}
