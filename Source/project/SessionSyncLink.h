#pragma once

#include "project/SyncLinkCodec.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** The TCP connection over which a primary streams its session to its backup: the listening
    side (primary) and the connecting side (backup), the framing and the authentication of
    SyncLinkCodec, and the hand-over of received messages to the message thread.

    The listening side accepts only the bonded backup's address, and only one linked client at a
    time; any other connection is closed at once (logged, at most one line a second). Up to
    maxCandidates connections may run their handshake at once; the first to prove the key
    becomes the link. Both sides prove
    the pair's key on connect; a peer that fails, a frame over the maximum message size (over
    SyncLinkCodec::maxHandshakeBytes before the proof), a frame that does not open and a stalled
    handshake close the connection.

    Received messages reach onMessageReceived on the message thread in arrival order. A
    message that arrives while one is being handled (the handler runs a nested message loop)
    waits until that handler returns. The hand-over holds at most maxPendingMessages messages
    (and about maxMessageBytes bytes); when it is full the connection's thread stops reading,
    so the peer's sends wait, and nothing is dropped.

    Threads:
    - Message thread: everything but sendMessage; the callbacks.
    - The server's thread ("Sync link server"): accepts and checks connections.
    - One thread per connection ("Sync link connection"): connects (connecting side), runs the
      handshake and reads frames; appends to the hand-over under its lock and posts an
      asynchronous update.
    - sendMessage: any one thread at a time per connection (the sender thread), under the
      connection's write lock.
*/
class SessionSyncLink final : private juce::AsyncUpdater
{
public:
    static constexpr int defaultPort = 54182;
    static constexpr int connectTimeoutMilliseconds = 3000;
    static constexpr int handshakeTimeoutMilliseconds = 5000;
    static constexpr size_t maxPendingMessages = 64;
    /** A write that makes no progress for this long closes the connection. */
    static constexpr int defaultWriteStallMilliseconds = 10000;
    /** Accepted connections that may run their handshake at once. */
    static constexpr size_t maxCandidates = 4;

    std::function<void()> onConnectionMade;
    std::function<void()> onConnectionLost;
    std::function<void (const juce::MemoryBlock&)> onMessageReceived;

    SessionSyncLink();

    /** Closes everything without calling back. */
    ~SessionSyncLink() override;

    /** The pair's key; without one nothing connects. Takes effect for later connections. */
    void setKey (const juce::MemoryBlock& key);

    /** The largest message accepted after the handshake. */
    void setMaxMessageBytes (juce::uint32 maxBytes);

    /** How long a write may make no progress before the connection closes. */
    void setWriteStallMilliseconds (int milliseconds)   { writeStallMilliseconds = juce::jmax (1, milliseconds); }

    /** Listens on the port (0: any free one) on all local addresses and accepts the connection
        of allowedAddress only. False when the port cannot be bound. */
    bool startServer (int port, const juce::String& allowedAddress);
    void stopServer();

    /** The port the server listens on, -1 when it does not. */
    int getServerPort() const;

    /** Closes the link it had and makes one connection attempt (time-out
        connectTimeoutMilliseconds) on a thread of its own. */
    void connectTo (const juce::String& host, int port);

    /** Closes the link and forgets what was not delivered; onConnectionLost when the link was
        up and notify is set. */
    void disconnect (bool notify);

    /** The link is up as the message thread has been told. */
    bool isConnected() const noexcept   { return connected; }

    /** The connecting side's attempt is being made or runs its handshake: it ends connected or
        lost within the connect and handshake time-outs. Connections accepted by the server do
        not count: until they prove the key they may be anyone's. */
    bool isConnecting() const;

    /** Milliseconds since bytes of the linked peer last arrived (partial frames count); the
        largest value when there is no link. */
    juce::uint32 getMillisecondsSinceReceived() const;

    /** Any thread: sends one message over the link; false when there is no link or the send
        failed. A send that fails, or makes no progress for the write-stall time, closes the
        connection (reported as lost). */
    bool sendMessage (const juce::MemoryBlock& body);

    /** Connections the server closed at once (other address, second client). */
    int getNumRefused() const noexcept  { return numRefused.load(); }

private:
    class Connection;
    class Server;

    struct Event
    {
        enum class Kind { made, message, lost };

        Kind kind;
        juce::uint32 generation;
        juce::MemoryBlock data;
    };

    void handleAsyncUpdate() override;

    // Connection threads.
    void post (Event event);
    bool waitForRoom (size_t numBytes, Connection& connection);

    // Server thread.
    void accept (std::unique_ptr<juce::StreamingSocket> socket, const juce::IPAddress& allowed);
    void noteRefused (const juce::String& why);

    // Connection threads, after the proof: true when this connection is the link now.
    bool promote (Connection& proven);

    void closeConnection();

    juce::CriticalSection keyLock;
    juce::MemoryBlock key;
    std::atomic<juce::uint32> maxMessageBytes { SyncLinkCodec::defaultMaxMessageBytes };
    std::atomic<int> writeStallMilliseconds { defaultWriteStallMilliseconds };

    juce::CriticalSection connectionLock;
    std::shared_ptr<Connection> connection;                     // the link, or this side's attempt
    std::vector<std::shared_ptr<Connection>> candidates;        // accepted, not yet proven
    std::atomic<juce::uint32> nextGeneration { 1 };

    std::unique_ptr<Server> server;

    juce::CriticalSection queueLock;
    std::deque<Event> pending;
    size_t pendingMessages = 0, pendingBytes = 0;
    juce::WaitableEvent roomAvailable;

    // Message thread only.
    bool connected = false;
    bool delivering = false;
    juce::uint32 connectedGeneration = 0;
    juce::uint32 firstLiveGeneration = 0;

    std::atomic<int> numRefused { 0 };
    juce::CriticalSection refusalLogLock;
    juce::uint32 lastRefusalLogTime = 0;
    int refusalsNotLogged = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionSyncLink)
};
