#pragma once

#include "project/SyncEnvelope.h"
#include "project/SyncModel.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <limits>
#include <memory>

/** Keeps a backup's session in step with its primary's over the sync link.

    On the primary it turns the model's changes into sync messages, keeps at most one pending
    message per type and target (the latest), and hands the pending ones to its sender thread
    once a second; a whole project replaces every partial message queued before it and is
    followed by the current next cue. Requests for
    a whole-project send are delayed until 3000 ms have passed without another. Global-snapshot
    changes skip the once-a-second wait: every change announced in one round of the message loop
    gives a single list sent right after it, and a recall sent as such cancels one change that
    came with it. On the backup it
    checks every received message and applies it to the model; a message with values outside
    their range is dropped and logged.

    While the link is up both sides send a "Heartbeat" every second, which the peer ignores but
    counts as a sign of life (getMillisecondsSinceHeard). A busy side is a live side: while the
    message thread does not come to queue it (a large project load), the sender thread writes
    the heartbeat itself, until the message thread has been away for the busy limit, after which
    it counts as hung and the link falls silent. The sender holds at most
    maxQueuedMessages; past it, what does not fit is dropped and the whole project is sent,
    which replaces everything queued (a whole project always does).

    Time comes from the clock given at construction; advance() does the timed work (the program
    calls it from a 100 ms timer). The link and the model are given to it, so that tests can drive
    it with fakes.

    Threads: everything on the message thread except the sender thread "RedundancySender", which
    only takes messages from its own FIFO (under its own lock) and writes them to the link. The
    pending store has its own lock; the two are never held together.
*/
class SessionSyncer final : private SyncModel::Listener,
                            private juce::Timer,
                            private juce::AsyncUpdater
{
public:
    static constexpr juce::uint32 flushIntervalMilliseconds = 1000;
    static constexpr juce::uint32 resyncDelayMilliseconds = 3000;
    /** While the link is up each side sends a "Heartbeat" this often. */
    static constexpr juce::uint32 heartbeatIntervalMilliseconds = 1000;
    /** The sender stands in with heartbeats for a message thread away this long at most. */
    static constexpr juce::uint32 busyLimitMilliseconds = 60000;
    /** Messages the sender holds at most; past it the syncer sends the whole project, which
        replaces everything queued. */
    static constexpr size_t maxQueuedMessages = 256;

    /** The transport the syncer talks through. */
    class Link
    {
    public:
        virtual ~Link() = default;

        std::function<void()> onConnectionMade;
        std::function<void()> onConnectionLost;
        std::function<void (const juce::MemoryBlock&)> onMessageReceived;

        /** Listens for the one allowed peer; false when the port cannot be bound. */
        virtual bool listen (int port, const juce::String& allowedAddress) = 0;
        virtual void connectTo (const juce::String& host, int port) = 0;
        /** Disconnects (telling onConnectionLost when it was up) and stops listening. */
        virtual void close() = 0;
        /** Any thread. */
        virtual bool sendMessage (const juce::MemoryBlock& body) = 0;
        /** This side's connection is on its way up (connecting or in its handshake). */
        virtual bool isConnecting() const   { return false; }
        /** Message thread: milliseconds since bytes of the linked peer last arrived; the
            largest value when the link cannot tell. */
        virtual juce::uint32 getMillisecondsSinceReceived() const   { return std::numeric_limits<juce::uint32>::max(); }
    };

    /** The link over SessionSyncLink with the pair's key. */
    static std::unique_ptr<Link> createNetworkLink (const juce::MemoryBlock& key);

    using Clock = std::function<juce::uint32()>;

    /** A null clock reads juce::Time::getMillisecondCounter; runTimer false leaves advance()
        to the caller. The model is not heard until registerListeners. */
    SessionSyncer (SyncModel& model, std::unique_ptr<Link> link, int syncPort, Clock clock = {}, bool runTimer = true);

    /** Removes every model registration, closes the link and stops the sender (in that order,
        so a write to a stalled peer never holds the stop up). */
    ~SessionSyncer() override;

    /** Registers with the model (once the model is complete). */
    void registerListeners();

    //==============================================================================
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept         { return enabled; }

    /** Sync role: 0 none, 1 primary (listens), 2 backup (connects). */
    int getSyncRole() const noexcept        { return syncRole; }
    bool isConnected() const noexcept       { return connected; }
    bool isConnecting() const               { return ! connected && link->isConnecting(); }

    /** Milliseconds since the linked peer was last heard (any message, a heartbeat, or bytes of
        one still arriving); the largest value when the link is down. */
    juce::uint32 getMillisecondsSinceHeard() const;

    /** Messages handed to the sender and not yet written. */
    size_t getNumQueued() const;

    /** How long the sender stands in with heartbeats for a busy message thread (tests shorten
        it); busyLimitMilliseconds unless set. */
    void setBusyLimit (juce::uint32 milliseconds);

    /** Heartbeats the sender thread wrote itself because the message thread was busy. */
    int getNumStandInHeartbeats() const;

    /** Listens for the backup at allowedAddress. */
    void startAsPrimary (const juce::String& allowedAddress);

    /** Sync role 1 and listening for that address. */
    bool isListeningFor (const juce::String& allowedAddress) const noexcept
    {
        return syncRole == 1 && listeningFor.isNotEmpty() && listeningFor == allowedAddress;
    }

    /** One connection attempt to the primary. */
    void startAsBackup (const juce::String& host);

    /** Closes the link, stops listening, sync role 0, empties every queue and forgets the last
        transport sent. */
    void reset();

    /** Primary: one whole-project send resyncDelayMilliseconds after the last request. */
    void requestFullResync();

    /** Primary, connected: the whole project becomes pending at once, followed by the current
        next cue (a project does not hold it). */
    void sendProjectData();

    /** The timed work: global-snapshot changes not yet sent, the due whole-project send, then
        once a second the plug-in parameter poll and the flush. */
    void advance();

    /** Hands the pending project and messages to the sender (dropped when not connected). */
    void flushPending();

    /** Backup: checks and applies one received envelope. */
    void handleMessage (const juce::MemoryBlock& block);

    /** Waits until the sender has written everything it was given; false on time-out. */
    bool waitUntilSent (int timeoutMilliseconds);

    /** Received messages dropped because a value was out of range. */
    int getNumRejected() const noexcept     { return numRejected; }

    //==============================================================================
    // SyncModel::Listener, public so that tests can announce model changes.
    void projectLoaded() override;
    void projectClosed() override;
    void processorAdded (int processorId) override;
    void processorRemoved (int processorId) override;
    void processorStructureChanged() override;
    void processorStateChanged (int processorId) override;
    void cueListsChanged() override;
    void nextCueChanged() override;
    void transportChanged() override;
    void routingChanged() override;
    void globalSnapshotsChanged() override;
    void globalSnapshotRecalled (int snapshotId) override;

private:
    class SendWorker;

    void timerCallback() override   { advance(); }
    void handleAsyncUpdate() override;

    bool gate() const;
    void queueMessage (const juce::Identifier& type, const juce::String& target, const juce::ValueTree& tree);
    void setPendingProject (const juce::ValueTree& tree);
    void sendTransport();
    void sendProcessorState (int processorId);
    void sendNextCue();
    void pollPluginParams();

    void connectionMade();
    void connectionLost();
    void messageReceived (const juce::MemoryBlock& block);
    void apply (const SyncEnvelope::Contents& contents);
    void reject (const juce::String& what);

    SyncModel& model;
    std::unique_ptr<Link> link;
    const int syncPort;
    Clock clock;

    int syncRole = 0;
    juce::String listeningFor;
    bool connected = false;
    bool enabled = false;

    juce::uint32 lastHeard = 0, lastHeartbeat = 0;

    double lastTempo = -1.0;
    bool lastPlaying = false;
    int lastNumerator = -1, lastDenominator = -1;

    int snapshotChangeCount = 0;
    bool resyncQueued = false;
    juce::uint32 lastResyncRequest = 0;
    juce::uint32 lastFlush = 0;

    juce::CriticalSection pendingLock;
    bool pendingProjectFlag = false;
    juce::ValueTree pendingProject;
    juce::int64 pendingProjectSequence = 0;
    std::vector<SyncMessage> pendingMessages;
    juce::int64 nextSequenceNumber = 1;

    bool applying = false;
    std::deque<juce::MemoryBlock> incoming;
    int numRejected = 0;

    std::unique_ptr<SendWorker> sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionSyncer)
};
