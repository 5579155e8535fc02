/*
 * Runs an authenticated message link over TCP, with a thread per connection, and hands what
 * arrives to the message thread through a queue. An accepted socket starts as a candidate, while
 * an outgoing attempt takes the connection slot at once; both must pass handshake and promote
 * before they carry messages. From then on the connection's thread reads, opens and posts frames,
 * and handleAsyncUpdate delivers them in order, skipping events of outdated generations. Sending
 * bypasses the queue and writes on the caller's thread under the connection's write lock.
 */
#include "project/SessionSyncLink.h"

#include "project/BrokenPipeSignal.h"
#include "project/HmacSha256.h"
#include "project/SecureRandom.h"

#include <algorithm>
#include <limits>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
#elif JUCE_WINDOWS
 #include <winsock2.h>
#endif

namespace
{
    /** Right after a failed send on the calling thread: true when the socket only had no room
        (it is non-blocking), false when the connection is broken. */
    bool lastSendWouldBlock()
    {
       #if JUCE_WINDOWS
        return WSAGetLastError() == WSAEWOULDBLOCK;
       #else
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
       #endif
    }
}

//==============================================================================
class SessionSyncLink::Connection final : public juce::Thread
{
public:
    /** The listening side, on an accepted socket. */
    Connection (SessionSyncLink& linkToUse, juce::uint32 generationNumber, std::unique_ptr<juce::StreamingSocket> accepted,
                const juce::MemoryBlock& pairKey, juce::uint32 maxBytes)
        : juce::Thread ("Sync link connection"), generation (generationNumber), link (linkToUse),
          socket (std::move (accepted)), side (SyncLinkCodec::Side::listening), key (pairKey), maxMessageBytes (maxBytes)
    {
    }

    /** The connecting side. */
    Connection (SessionSyncLink& linkToUse, juce::uint32 generationNumber, const juce::String& hostToUse, int portToUse,
                const juce::MemoryBlock& pairKey, juce::uint32 maxBytes)
        : juce::Thread ("Sync link connection"), generation (generationNumber), link (linkToUse),
          socket (std::make_unique<juce::StreamingSocket>()), side (SyncLinkCodec::Side::connecting),
          host (hostToUse), port (portToUse), key (pairKey), maxMessageBytes (maxBytes)
    {
    }

    ~Connection() override
    {
        // The thread uses the members, so it must end before they are destroyed. A connect in
        // progress can take 3000 ms, so 4000 ms leaves it time to finish.
        stopThread (connectTimeoutMilliseconds + 1000);
        socket->close();
    }

    bool write (const juce::MemoryBlock& body)
    {
        // The acquire pairs with the release store in run: a thread that sees true here also sees
        // the codec that handshake created.
        if (! established.load (std::memory_order_acquire) || body.getSize() > maxMessageBytes)
            return false;

        const juce::ScopedLock sl (writeLock);

        // Checked again under the lock, because run may have closed the socket while this thread
        // waited for it.
        if (closing.load())
            return false;

        // A frame that did not go out whole leaves the stream unusable: the connection closes.
        if (writeFrame (codec->seal (body.getData(), body.getSize())))
            return true;

        abort();
        return false;
    }

    /** Any thread: ends the connection; its thread closes the socket and reports the loss. */
    void abort()
    {
        // closing stops a writer on another thread; the exit flag stops the reading loops, which
        // look at it about every 100 ms.
        closing.store (true);
        signalThreadShouldExit();
    }

    /** Milliseconds since bytes last came from the proven peer. */
    juce::uint32 getMillisecondsSinceReceived() const
    {
        return juce::Time::getMillisecondCounter() - lastReceived.load();
    }

    bool isListeningSide() const noexcept   { return side == SyncLinkCodec::Side::listening; }

    // Drawn from nextGeneration, so a later connection has a higher number; delivery uses it to
    // tell one connection's events from another's.
    const juce::uint32 generation;

private:
    void run() override
    {
        // A failed connect posts no event; isConnecting turns false because the thread ends.
        if (side == SyncLinkCodec::Side::connecting && ! socket->connect (host, port, connectTimeoutMilliseconds))
            return;

        // Of the connections that try at once, only the first to prove the key becomes the link.
        if (! handshake() || ! link.promote (*this))
        {
            closing.store (true);
            const juce::ScopedLock sl (writeLock);
            socket->close();
            return;
        }

        lastReceived = juce::Time::getMillisecondCounter();
        established.store (true, std::memory_order_release);
        link.post ({ Event::Kind::made, generation, {} });

        // The sum is made in 64 bits and then capped: with a limit of 0xffffffff, adding the
        // overhead in 32 bits could wrap round to a far smaller maximum.
        const auto maxPayload = (juce::uint32) juce::jmin ((juce::uint64) maxMessageBytes + SyncLinkCodec::sealOverhead,
                                                           (juce::uint64) 0xffffffffu);
        juce::MemoryBlock payload, body;

        while (! threadShouldExit())
        {
            if (! readFrame (maxPayload, payload, 0))
                break;

            if (! codec->open (payload.getData(), payload.getSize(), body))
            {
                juce::Logger::writeToLog ("Sync link: a frame that does not prove the pair's key; the connection is closed");
                break;
            }

            // Frees the sealed copy before a wait that may be long, so only the opened body stays
            // in memory.
            payload.reset();

            if (! link.waitForRoom (body.getSize(), *this))
                break;

            link.post ({ Event::Kind::message, generation, std::move (body) });
            body = {};
        }

        // A writer on another thread gives up within a millisecond of this, and the socket is
        // closed under the write lock, so no send ever sees its handle closed (or reused).
        established.store (false, std::memory_order_release);
        closing.store (true);

        {
            const juce::ScopedLock sl (writeLock);
            socket->close();
        }

        link.post ({ Event::Kind::lost, generation, {} });
    }

    // Each side sends a hello with a fresh nonce, then a proof made from the key and both nonces.
    // Each sends before it reads, so neither waits for the other to start. On failure, run closes
    // the socket.
    bool handshake()
    {
        // One deadline covers both reads: if the hello takes 4000 of the 5000 ms, the proof has
        // 1000 ms left. Writes are bound by the stall time instead.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) handshakeTimeoutMilliseconds;
        juce::MemoryBlock ownNonce ((size_t) SyncLinkCodec::nonceBytes, true), peerNonce, frame;

        if (key.isEmpty() || ! SecureRandom::fill (ownNonce.getData(), ownNonce.getSize()))
            return false;

        {
            const juce::ScopedLock sl (writeLock);

            if (! writeFrame (SyncLinkCodec::makeHello (ownNonce)))
                return false;
        }

        if (! readFrame (SyncLinkCodec::maxHandshakeBytes, frame, deadline)
             || ! SyncLinkCodec::readHello (frame.getData(), frame.getSize(), peerNonce))
            return failHandshake ("no hello");

        {
            const juce::ScopedLock sl (writeLock);

            if (! writeFrame (SyncLinkCodec::makeProof (key, side, ownNonce, peerNonce)))
                return false;
        }

        const auto peerSide = side == SyncLinkCodec::Side::listening ? SyncLinkCodec::Side::connecting
                                                                      : SyncLinkCodec::Side::listening;
        // Rebuilds what the peer must have sent. The peer passes its own side and its own nonce
        // first, so both are swapped here compared with this side's proof.
        const auto expected = SyncLinkCodec::makeProof (key, peerSide, peerNonce, ownNonce);

        if (! readFrame (SyncLinkCodec::maxHandshakeBytes, frame, deadline)
             || frame.getSize() != expected.getSize()
             || ! HmacSha256::equalInConstantTime (frame.getData(), expected.getData(), expected.getSize()))
            return failHandshake ("the peer did not prove the pair's key");

        // Both ends must pass the nonces in the same order: the listening side's first, then the
        // connecting side's.
        codec = side == SyncLinkCodec::Side::listening
                    ? std::make_unique<SyncLinkCodec> (key, side, ownNonce, peerNonce)
                    : std::make_unique<SyncLinkCodec> (key, side, peerNonce, ownNonce);
        return true;
    }

    bool failHandshake (const juce::String& why)
    {
        // A connection told to stop, such as a candidate aborted when another was promoted, also
        // ends up here and is not logged.
        if (! threadShouldExit())
            juce::Logger::writeToLog ("Sync link: connection refused (" + why + ")");

        return false;
    }

    /** Reads one frame: a header refused (over maxPayload or not ours) ends the connection
        before anything is allocated for its payload. deadline 0: none. */
    bool readFrame (juce::uint32 maxPayload, juce::MemoryBlock& payload, juce::uint32 deadline)
    {
        juce::uint8 header[SyncLinkCodec::headerBytes];

        if (! readExactly (header, sizeof (header), deadline))
            return false;

        juce::uint32 length = 0;
        const auto problem = SyncLinkCodec::checkHeader (header, maxPayload, length);

        if (problem.isNotEmpty())
        {
            juce::Logger::writeToLog ("Sync link: " + problem + "; the connection is closed");
            return false;
        }

        payload.setSize (length, false);
        return readExactly (payload.getData(), length, deadline);
    }

    bool readExactly (void* destination, size_t numBytes, juce::uint32 deadline)
    {
        auto* bytes = static_cast<char*> (destination);
        size_t done = 0;

        while (done < numBytes)
        {
            if (threadShouldExit())
                return false;

            // The signed difference stays right when the millisecond counter wraps: with a
            // deadline of 5 and a counter of 0xfffffffb it is 10, so 10 ms remain.
            if (deadline != 0 && (juce::int32) (deadline - juce::Time::getMillisecondCounter()) <= 0)
                return false;

            const auto ready = socket->waitUntilReady (true, 100);

            if (ready < 0)
                return false;

            if (ready == 0)
                continue;

            // At most 1 MiB at a time keeps the size within int, so 2.5 MiB needs at least three
            // reads. Passing false returns whatever has arrived, so even partial frames move
            // lastReceived on.
            const auto numRead = socket->read (bytes + done, (int) juce::jmin (numBytes - done, (size_t) (1 << 20)), false);

            if (numRead <= 0)
                return false;   // closed by the peer

            if (established.load (std::memory_order_relaxed))
                lastReceived = juce::Time::getMillisecondCounter();

            done += (size_t) numRead;
        }

        return true;
    }

    /** Under the write lock. */
    bool writeFrame (const juce::MemoryBlock& payload)
    {
        juce::uint8 header[SyncLinkCodec::headerBytes];
        SyncLinkCodec::writeHeader (header, (juce::uint32) payload.getSize());
        return writeAll (header, sizeof (header)) && writeAll (payload.getData(), payload.getSize());
    }

    bool writeAll (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);
        size_t done = 0;
        auto lastProgress = juce::Time::getMillisecondCounter();

        while (done < numBytes)
        {
            if (closing.load())
                return false;

            // lastSendWouldBlock reads this thread's last error, so nothing that could change it
            // may come between a failed write and that check.
            const auto numWritten = socket->write (bytes + done, (int) juce::jmin (numBytes - done, (size_t) (1 << 20)));

            if (numWritten > 0)
            {
                done += (size_t) numWritten;
                // The stall time starts again whenever bytes are accepted: a slow peer may take
                // minutes over a large message, but by default one that accepts nothing for more
                // than 10000 ms is cut off.
                lastProgress = juce::Time::getMillisecondCounter();
                continue;
            }

            // The socket is non-blocking (the reads make it so): only a full one is waited for.
            // JUCE's waitUntilReady is not used here: it takes the lock the reading thread holds
            // while it waits.
            if (numWritten < 0 && ! lastSendWouldBlock())
                return false;

            // Other threads are stopped through closing. The connection's own thread, writing in
            // the handshake, must also obey the exit flag, which stopThread sets without touching
            // closing.
            if (! socket->isConnected() || juce::Time::getMillisecondCounter() - lastProgress > (juce::uint32) link.writeStallMilliseconds.load()
                 || (juce::Thread::getCurrentThread() == this && threadShouldExit()))
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    SessionSyncLink& link;
    std::unique_ptr<juce::StreamingSocket> socket;
    const SyncLinkCodec::Side side;
    const juce::String host;
    const int port = 0;
    const juce::MemoryBlock key;
    const juce::uint32 maxMessageBytes;

    juce::CriticalSection writeLock;
    // Created by handshake; other threads may use it only once established is true.
    std::unique_ptr<SyncLinkCodec> codec;
    std::atomic<bool> established { false }, closing { false };
    std::atomic<juce::uint32> lastReceived { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Connection)
};

//==============================================================================
class SessionSyncLink::Server final : public juce::Thread
{
public:
    Server (SessionSyncLink& linkToUse, std::unique_ptr<juce::StreamingSocket> listeningSocket, const juce::IPAddress& allowedAddress)
        : juce::Thread ("Sync link server"), link (linkToUse), listener (std::move (listeningSocket)), allowed (allowedAddress)
    {
    }

    ~Server() override
    {
        // The waiting accept is woken by a connection of our own rather than by closing the
        // socket under it (JUCE's close rewrites fields the accepting thread reads); the close
        // is only the fallback.
        signalThreadShouldExit();

        {
            // The exit flag is already set, so run drops this connection without passing it to
            // accept.
            juce::StreamingSocket wake;
            wake.connect ("127.0.0.1", listener->getBoundPort(), 1000);
        }

        if (! waitForThreadToExit (2000))
            listener->close();

        stopThread (4000);
        listener->close();
    }

    int getPort() const     { return listener->getBoundPort(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> accepted (listener->waitForNextConnection());

            if (threadShouldExit())
                break;

            if (accepted == nullptr)
            {
                // Keeps a listener that fails at once from turning this loop into a busy one.
                wait (10);
                continue;
            }

            link.accept (std::move (accepted), allowed);
        }
    }

    SessionSyncLink& link;
    std::unique_ptr<juce::StreamingSocket> listener;
    const juce::IPAddress allowed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Server)
};

//==============================================================================
SessionSyncLink::SessionSyncLink()
{
    BrokenPipeSignal::ignore();
}

SessionSyncLink::~SessionSyncLink()
{
    cancelPendingUpdate();
    // The server goes first, so no new candidate can arrive after closeConnection has collected
    // the existing ones.
    stopServer();
    closeConnection();
}

void SessionSyncLink::setKey (const juce::MemoryBlock& newKey)
{
    const juce::ScopedLock sl (keyLock);
    key = newKey;
}

void SessionSyncLink::setMaxMessageBytes (juce::uint32 maxBytes)
{
    // Connections copy the limit when they are created, while waitForRoom reads the current value:
    // a change affects the queue at once, but frame sizes only on later connections.
    maxMessageBytes = maxBytes;
}

bool SessionSyncLink::startServer (int port, const juce::String& allowedAddress)
{
    // Frees the port, so the same one can be bound again. If binding then fails, no server is left
    // running.
    stopServer();

    auto listener = std::make_unique<juce::StreamingSocket>();

    if (! listener->createListener (port, {}))
        return false;

    // Text that parses to a null address still starts the server, but accept then refuses every
    // connection.
    server = std::make_unique<Server> (*this, std::move (listener), juce::IPAddress (allowedAddress.trim()));
    server->startThread();
    return true;
}

void SessionSyncLink::stopServer()
{
    server.reset();
}

int SessionSyncLink::getServerPort() const
{
    return server != nullptr ? server->getPort() : -1;
}

bool SessionSyncLink::isConnecting() const
{
    // Only this side's own attempt counts: a connection accepted here may be anyone's until it
    // proves the key.
    const juce::ScopedLock sl (connectionLock);
    // connected is set on the message thread, so a proven connection still counts as connecting
    // until its made event is delivered.
    return connection != nullptr && ! connection->isListeningSide() && connection->isThreadRunning() && ! connected;
}

juce::uint32 SessionSyncLink::getMillisecondsSinceReceived() const
{
    const juce::ScopedLock sl (connectionLock);

    // A newly promoted connection may already be in the slot while connected still describes the
    // previous one, so the generations must match before its clock is used.
    if (! connected || connection == nullptr || connection->generation != connectedGeneration)
        return std::numeric_limits<juce::uint32>::max();

    return connection->getMillisecondsSinceReceived();
}

void SessionSyncLink::connectTo (const juce::String& host, int port)
{
    disconnect (true);

    juce::MemoryBlock keyCopy;

    {
        const juce::ScopedLock sl (keyLock);
        keyCopy = key;
    }

    const juce::ScopedLock sl (connectionLock);
    connection = std::make_shared<Connection> (*this, nextGeneration++, host, port, keyCopy, maxMessageBytes.load());
    connection->startThread();
}

// Ends the link, this side's attempt and the candidates, and waits for their threads. It leaves
// connected unchanged and calls nothing back; disconnect does that part.
void SessionSyncLink::closeConnection()
{
    std::vector<std::shared_ptr<Connection>> old;

    {
        const juce::ScopedLock sl (connectionLock);
        old = std::move (candidates);
        candidates.clear();

        if (connection != nullptr)
            old.push_back (std::move (connection));

        // What any connection made before now still has to say is not delivered.
        firstLiveGeneration = nextGeneration.load();
    }

    // All are told to stop before any is waited for, so the waits overlap instead of adding up.
    for (auto& c : old)
        c->abort();

    // Done outside connectionLock: a thread about to finish may be blocked on that lock in
    // promote, and could not end while it is held here.
    for (auto& c : old)
        c->stopThread (connectTimeoutMilliseconds + 1000);
}

// Decides under connectionLock which proven connection becomes the link, so two candidates that
// finish together cannot both win. It also returns false when closeConnection or an eviction has
// already removed the connection.
bool SessionSyncLink::promote (Connection& proven)
{
    // Declared before the lock, so it is destroyed after the lock is released; its destructor may
    // wait for a thread.
    std::shared_ptr<Connection> finished;
    const juce::ScopedLock sl (connectionLock);

    if (connection.get() == &proven)
        return true;    // the connecting side

    auto it = std::find_if (candidates.begin(), candidates.end(), [&] (auto& c) { return c.get() == &proven; });

    if (it == candidates.end() || (connection != nullptr && connection->isThreadRunning()))
        return false;

    // The connection it replaces has ended; it is let go once the lock is released.
    finished = std::move (connection);
    connection = std::move (*it);
    candidates.erase (it);

    for (auto& other : candidates)
        other->abort();

    return true;
}

void SessionSyncLink::disconnect (bool notify)
{
    closeConnection();

    {
        const juce::ScopedLock sl (queueLock);
        pending.clear();
        pendingMessages = 0;
        pendingBytes = 0;
    }

    roomAvailable.signal();

    if (connected)
    {
        // Cleared before the callback, so the handler sees the link as down, and a connectTo made
        // from it does not report the loss again.
        connected = false;

        if (notify && onConnectionLost != nullptr)
            onConnectionLost();
    }
}

bool SessionSyncLink::sendMessage (const juce::MemoryBlock& body)
{
    std::shared_ptr<Connection> current;

    {
        const juce::ScopedLock sl (connectionLock);
        // The shared pointer keeps the connection alive during a write that may take seconds,
        // without holding connectionLock all that time.
        current = connection;
    }

    return current != nullptr && current->write (body);
}

void SessionSyncLink::accept (std::unique_ptr<juce::StreamingSocket> socket, const juce::IPAddress& allowed)
{
    const auto from = socket->getHostName();

    if (allowed.isNull() || juce::IPAddress (from) != allowed)
    {
        noteRefused ("a connection from " + from + ", which is not the bonded backup");
        return;
    }

    juce::MemoryBlock keyCopy;

    {
        const juce::ScopedLock sl (keyLock);
        keyCopy = key;
    }

    // Ended or evicted connections are let go after the lock is released.
    std::vector<std::shared_ptr<Connection>> toRelease;

    {
        const juce::ScopedLock sl (connectionLock);

        // This side's own outgoing attempt also takes the slot. A link whose thread has ended does
        // not block, as promote replaces it.
        if (connection != nullptr && connection->isThreadRunning())
        {
            noteRefused ("a second client while one is connected");
            return;
        }

        // Connections that have not proved the key yet do not hold the slot: several may run
        // their handshake at once, and past maxCandidates the oldest gives way, so a silent
        // connection never keeps the bonded backup out.
        for (auto it = candidates.begin(); it != candidates.end();)
        {
            if ((*it)->isThreadRunning())
            {
                ++it;
                continue;
            }

            toRelease.push_back (std::move (*it));
            it = candidates.erase (it);
        }

        if (candidates.size() >= maxCandidates)
        {
            // With four handshakes running, a fifth client evicts the first. It is only aborted
            // here; its thread is waited for after the lock is released, since it may need that
            // lock in promote.
            toRelease.push_back (std::move (candidates.front()));
            candidates.erase (candidates.begin());
            toRelease.back()->abort();
        }

        candidates.push_back (std::make_shared<Connection> (*this, nextGeneration++, std::move (socket), keyCopy, maxMessageBytes.load()));
        candidates.back()->startThread();
    }

    toRelease.clear();
}

void SessionSyncLink::noteRefused (const juce::String& why)
{
    ++numRefused;
    const juce::ScopedLock sl (refusalLogLock);
    ++refusalsNotLogged;
    const auto now = juce::Time::getMillisecondCounter();

    // A time of 0 means no line was written yet. Of three refusals within 200 ms the first is
    // logged at once; the other two are added to the next line, written by the first refusal after
    // the second has passed.
    if (lastRefusalLogTime != 0 && now - lastRefusalLogTime < 1000)
        return;

    juce::Logger::writeToLog ("Sync link: " + juce::String (refusalsNotLogged) + " connection(s) refused, the last "
                              + why);
    // A counter that reads 0 is stored as 1, which keeps 0 for never logged.
    lastRefusalLogTime = juce::jmax (1u, now);
    refusalsNotLogged = 0;
}

bool SessionSyncLink::waitForRoom (size_t numBytes, Connection& from)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl (queueLock);

            // An empty queue takes any message, so one larger than the byte limit does not wait
            // for ever. Otherwise, with a limit of 100 bytes and 60 pending, 40 more fit and 41
            // must wait.
            if (pendingMessages == 0
                 || (pendingMessages < maxPendingMessages && pendingBytes + numBytes <= (size_t) maxMessageBytes.load()))
                return true;
        }

        if (from.threadShouldExit())
            return false;

        // The time-out bounds how late the exit flag is noticed, since abort sets it without
        // signalling this event.
        roomAvailable.wait (100);
    }
}

void SessionSyncLink::post (Event event)
{
    {
        const juce::ScopedLock sl (queueLock);

        if (event.kind == Event::Kind::message)
        {
            ++pendingMessages;
            pendingBytes += event.data.getSize();
        }

        pending.push_back (std::move (event));
    }

    // Several triggers may be merged into one update, so handleAsyncUpdate empties the queue
    // instead of taking a single event.
    triggerAsyncUpdate();
}

void SessionSyncLink::handleAsyncUpdate()
{
    // A handler that runs a nested message loop lands here again: the outer delivery goes on
    // with the rest once that handler returns, so the order of arrival is kept.
    if (delivering)
        return;

    const juce::ScopedValueSetter<bool> setter (delivering, true);

    for (;;)
    {
        Event event { Event::Kind::lost, 0, {} };

        {
            const juce::ScopedLock sl (queueLock);

            if (pending.empty())
                break;

            // Taken out under the lock but handled without it, so connection threads can go on
            // posting while a handler runs.
            event = std::move (pending.front());
            pending.pop_front();

            if (event.kind == Event::Kind::message)
            {
                --pendingMessages;
                pendingBytes -= event.data.getSize();
            }
        }

        roomAvailable.signal();

        // Compared afresh for each event, as a handler may have called disconnect or connectTo
        // since the previous one.
        if (event.generation < firstLiveGeneration)
            continue;

        switch (event.kind)
        {
            case Event::Kind::made:
                connected = true;
                connectedGeneration = event.generation;

                if (onConnectionMade != nullptr)
                    onConnectionMade();

                break;

            case Event::Kind::message:
                if (connected && event.generation == connectedGeneration && onMessageReceived != nullptr)
                    onMessageReceived (event.data);

                break;

            case Event::Kind::lost:
                // A loss that disconnect has already dealt with finds connected false and is not
                // reported again.
                if (connected && event.generation == connectedGeneration)
                {
                    connected = false;

                    if (onConnectionLost != nullptr)
                        onConnectionLost();
                }

                break;
        }
    }
}
