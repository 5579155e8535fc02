#pragma once

#include "project/DatagramReplayGuard.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** Finds the other machines that run the program on the local network and carries short
    messages between them, over UDP.

    Every instance broadcasts an identity message once a second; each keeps the list of the
    peers it hears with their reported status and marks a peer offline after 3000 ms of silence.
    The same socket carries "generic" messages, sent to one peer's address. A hello
    ("MarvessaHello") asks every listener for its identity at once.

    Nothing from the network acts unless it proves the pair's key: every message carries a
    counter, a nonce and an HMAC-SHA256 under the key (DiscoveryDatagram); forged, altered and
    replayed ones (DatagramReplayGuard) are dropped before anything is listed or handled, and
    without a key nothing is sent but hellos and nothing received is taken. Every datagram is
    built from a fresh element, so nothing of a unicast message rides on later broadcasts.
    Hellos are not authenticated: each tick answers all the hellos it read with one identity
    broadcast. Drops are logged, at most one line a second.

    The port is bound by this socket alone (no address reuse), so no other local process can
    bind it too and read the peers' datagrams away. While started, a reader thread drains the
    socket as datagrams arrive and checks them (size, MAC, XML, replay): a flood of junk, of
    any size, then cannot fill the system's receive buffer and push the peers' messages out, and
    only authenticated fresh messages reach the queue (at most maxQueuedMessages) that each
    500 ms tick takes, at most maxMessagesPerTick of them.

    A peer restarted with its clock set back counts from below its old counter, so its
    datagrams read as replays. Once it has been silent for DatagramReplayGuard's restart time,
    such a datagram makes this instance send the peer a "challenge" (a random value); the peer
    answers with a "response" that carries the value, under the key, and is taken again from the
    counter of that answer. Captured datagrams cannot answer.

    A busy instance is a live one: while its message thread does not come to broadcast the
    identity (a large project load), the reader thread repeats the last identity message once a
    second in its place, until the message thread has been away for the busy limit, after which
    it counts as hung and the instance falls silent.

    Threads: the tick, the sends, the device changes and the handler calls run on the message
    thread (but for the reader's stand-in identity messages; every send takes sendLock); the
    reader thread reads and checks, under readLock (key, replay guard, challenges, queue). While the reader is stopped (stop(), or tests that tick by hand) the tick reads the
    socket itself. The device list is guarded by its own lock so that getDevices can be called
    from anywhere, and that lock is never held while the handler runs or a change message goes
    out.
*/
class MarvessaNetworkDiscovery final : public juce::ChangeBroadcaster,
                                       private juce::Timer
{
public:
    static constexpr int defaultPort = 54152;
    static constexpr int tickMilliseconds = 500;
    static constexpr int idIntervalMilliseconds = 1000;
    static constexpr int offlineMilliseconds = 3000;
    static constexpr int hellosAfterAnnounce = 10;

    /** Authenticated messages waiting for a tick at most (more are dropped), and taken by one
        tick at most (the rest wait for the next). */
    static constexpr int maxQueuedMessages = 1024;
    static constexpr int maxMessagesPerTick = 256;

    /** What a tick reads itself while the reader thread is stopped, at most. */
    static constexpr int maxDatagramsPerRead = 4096;

    /** The reader stands in with identity messages for a message thread away this long at most. */
    static constexpr juce::uint32 busyLimitMilliseconds = 60000;

    /** A silent peer is challenged at most this often. */
    static constexpr juce::uint32 challengeIntervalMilliseconds = 1000;

    /** A response counts when it comes this soon after its challenge. */
    static constexpr juce::uint32 challengeLifetimeMilliseconds = 5000;

    /** One peer as last heard. */
    struct NetworkDevice
    {
        juce::String id;
        juce::String name;
        juce::String status;
        int statusCode = 0;
        juce::String message;
        juce::IPAddress address;
        int port = 0;
        int protocol = 0;
        juce::Time lastSeen;
        bool online = true;
    };

    /** Where it listens and sends, and who it is: the settings "red_discoveryport",
        "red_discoverypeerport", "red_broadcastaddress" and "red_ownid", so that two instances can
        share a host (crossed ports, distinct ids). */
    struct Settings
    {
        int port = defaultPort;                             ///< the UDP port bound for receiving (0: any free one; not from the settings)
        int peerPort = defaultPort;                         ///< the port the peers listen on
        juce::String broadcastAddress { "255.255.255.255" };
        juce::String ownId;                                 ///< empty: the machine's unique device id
        juce::String bindAddress;                           ///< the local address bound (empty: every one; not from the settings; see rebind)

        /** The wall clock in milliseconds that starts the sender's counter (null: the system's;
            tests set it back). Not from the settings. */
        std::function<juce::int64()> wallClock;

        /** The millisecond counter of the replay guard and the challenges (null:
            juce::Time::getMillisecondCounter). Not from the settings. */
        std::function<juce::uint32()> clock;

        static Settings fromProperties (const juce::PropertySet& properties);
    };

    using GenericMessageHandler = std::function<void (const juce::String& messageData, const NetworkDevice& sender)>;

    /** With the default settings (the ports 54152, the broadcast address 255.255.255.255 and
        the machine's device id). */
    explicit MarvessaNetworkDiscovery (const juce::String& serviceName);
    MarvessaNetworkDiscovery (const juce::String& serviceName, const Settings& settings);
    ~MarvessaNetworkDiscovery() override;

    /** The pair's key; an empty key (problem says why) sends and takes no messages. */
    void setKey (const juce::MemoryBlock& key, const juce::String& problem);
    bool hasKey() const noexcept                        { return ! key.isEmpty(); }
    const juce::String& getKeyProblem() const noexcept  { return keyProblem; }

    /** Binds the socket when it is not bound yet (a failed bind is tried again at the next
        start), (re)starts the timer and announces. */
    void start();

    /** Stops the timer; the socket stays bound and the list as it is. */
    void stop();

    /** The machine's address changed: the socket is closed, and a new one is bound on that
        local address (empty: every one). A started discovery binds at once, goes on from there
        and announces itself; a stopped one binds at its next start. The list, the replay guard
        and the counter stay as they were. False when a started discovery cannot bind. */
    bool rebind (const juce::String& localAddress);

    bool isBound() const noexcept   { return bound; }
    int getBoundPort() const;

    void setPeerPort (int port)     { settings.peerPort = port; }

    /** A hello now, ten more on the next ticks, and an identity broadcast. */
    void announce();
    void sendHello();
    void broadcastIdMessage();
    void sendGenericMessage (const juce::String& messageData, const juce::String& address);

    void setProtocol (int newProtocol)      { protocol = newProtocol; }

    void setStatusProvider (std::function<juce::String()> provider)        { statusProvider = std::move (provider); }
    void setStatusCodeProvider (std::function<int()> provider)             { statusCodeProvider = std::move (provider); }
    void setGenericMessageHandler (GenericMessageHandler handler)          { genericMessageHandler = std::move (handler); }

    const juce::String& getOwnId() const noexcept       { return ownId; }

    /** A copy of the list, in order of first hearing. */
    std::vector<NetworkDevice> getDevices() const;

    void removeDevice (const juce::String& id);

    /** The first record with that name, else a default record. */
    NetworkDevice findDeviceByName (const juce::String& name) const;

    /** The timer's work: a pending hello, the identity broadcast when due, the messages read
        (by the reader thread, or here while it is stopped), one identity broadcast for all the
        hellos heard, the offline sweep. */
    void tick();

    /** Marks offline every online record last seen offlineMilliseconds or more before now. A
        record last seen after now (the clock was set back) is taken as last seen now. */
    void markOfflineDevices (juce::Time now);

    /** Datagrams dropped since construction (not counting short ones and own messages). */
    int getNumDropped() const noexcept      { return numDropped; }

    /** Messages taken (listed or handed to the handler) since construction. */
    int getNumTaken() const noexcept        { return numTaken; }

    /** Challenges sent to silent peers that seemed to count from below, and the answers that
        brought one back, since construction. */
    int getNumChallengesSent() const noexcept   { return numChallengesSent; }
    int getNumRestartsTaken() const noexcept    { return numRestartsTaken; }

    /** How long the reader stands in for a busy message thread (tests shorten it). */
    void setBusyLimit (juce::uint32 milliseconds)   { busyLimit = milliseconds; }

    /** Identity messages the reader sent because the message thread was busy. */
    int getNumStandInIdentities() const noexcept    { return numStandIns; }

private:
    class Reader;

    /** What the reading side hands to the tick. */
    struct Received
    {
        enum class Kind { message, challenge, restarted };

        Kind kind = Kind::message;
        std::unique_ptr<juce::XmlElement> element;   ///< message: the checked element
        juce::String id;                             ///< challenge and restarted: the peer's id; restarted: its name
        juce::String value;                          ///< challenge: the value to send
        juce::String address;
        int port = 0;
    };

    void timerCallback() override   { tick(); }

    juce::uint32 now() const;
    int readSocket (int maxDatagrams);
    void classify (const char* data, int numBytes, const juce::String& address, int port, const juce::MemoryBlock& keyNow);
    void dropped (const juce::String& reason, const juce::String& address);
    void takeReceived (bool identityJustSent);
    void handleMessage (const juce::XmlElement& element, const juce::String& address, int port);
    bool takeResponse (const juce::XmlElement& element, juce::uint64 counter);
    bool makeChallenge (const juce::String& id, juce::String& value);
    void stopReader();
    std::unique_ptr<juce::XmlElement> makeMessage (const juce::String& messageType) const;
    void sendMessage (const juce::XmlElement& element, const juce::String& address);
    void sendSealed (const juce::XmlElement& element, const juce::String& address, const juce::MemoryBlock& keyToUse);

    /** Reader thread: the last identity message again when the message thread is busy. */
    bool standInIfDue();

    const juce::String serviceName;
    Settings settings;
    juce::String ownId, ownName;
    int protocol = 0;
    juce::MemoryBlock key;                  // message thread; readKey is the reader's copy
    juce::String keyProblem;

    std::function<juce::String()> statusProvider;
    std::function<int()> statusCodeProvider;
    GenericMessageHandler genericMessageHandler;

    mutable juce::CriticalSection deviceLock;
    std::vector<NetworkDevice> devices;

    int helloCount = 0;
    int idInterval = 0;
    bool bound = false;
    juce::uint64 lastCounter = 0;
    std::unique_ptr<juce::DatagramSocket> socket;
    std::unique_ptr<Reader> reader;

    // Shared by the reading side and the tick.
    juce::CriticalSection readLock;
    juce::MemoryBlock readKey;
    DatagramReplayGuard replayGuard;

    struct Challenge
    {
        juce::String id, value;
        juce::uint32 sentAt = 0;
    };

    std::vector<Challenge> challenges;      // at most one per peer, the latest sent
    std::deque<Received> received;
    bool helloHeard = false;
    int dropsNotLogged = 0;
    juce::String lastDropText;

    std::atomic<int> numDropped { 0 }, numTaken { 0 }, numChallengesSent { 0 }, numRestartsTaken { 0 };

    // The sends of the message thread and of the reader's stand-in.
    juce::CriticalSection sendLock;
    std::unique_ptr<juce::XmlElement> lastIdentity;
    std::atomic<juce::uint32> lastIdentitySent { 0 }, busyLimit { busyLimitMilliseconds };
    juce::uint32 lastStandIn = 0;           // reader thread
    std::atomic<int> numStandIns { 0 };
    juce::uint32 lastDropLogTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvessaNetworkDiscovery)
};
