#pragma once

#include "project/DatagramReplayGuard.h"

#include <juce_events/juce_events.h>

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

    Message thread: the timer reads the socket without blocking; the device list is guarded by
    its own lock so that getDevices can be called from anywhere, and the lock is never held
    while the handler runs or a change message goes out.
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

    /** Datagrams read in one tick at most; the rest wait for the next. */
    static constexpr int maxDatagramsPerTick = 256;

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

    bool isBound() const noexcept   { return bound; }
    int getBoundPort() const;

    void setPeerPort (int port)     { settings.peerPort = port; }

    /** A hello now, ten more on the next ticks, and an identity broadcast. */
    void announce();
    void sendHello();
    void broadcastIdMessage();
    void sendGenericMessage (const juce::String& messageData, const juce::String& address);

    void setProtocol (int newProtocol)      { protocol = newProtocol; }
    int getProtocol() const noexcept        { return protocol; }

    void setStatusProvider (std::function<juce::String()> provider)        { statusProvider = std::move (provider); }
    void setStatusCodeProvider (std::function<int()> provider)             { statusCodeProvider = std::move (provider); }
    void setGenericMessageHandler (GenericMessageHandler handler)          { genericMessageHandler = std::move (handler); }

    const juce::String& getOwnId() const noexcept       { return ownId; }
    const juce::String& getOwnName() const noexcept     { return ownName; }

    /** A copy of the list, in order of first hearing. */
    std::vector<NetworkDevice> getDevices() const;

    void removeDevice (const juce::String& id);

    /** The first record with that name, else a default record. */
    NetworkDevice findDeviceByName (const juce::String& name) const;

    /** The timer's work: a pending hello, the identity broadcast when due, every waiting
        datagram, the offline sweep. */
    void tick();

    /** Marks offline every online record last seen offlineMilliseconds or more before now. */
    void markOfflineDevices (juce::Time now);

    /** Datagrams dropped since construction (not counting short ones and own messages). */
    int getNumDropped() const noexcept      { return numDropped; }

private:
    void timerCallback() override   { tick(); }

    bool readWaitingDatagrams();
    void handleMessage (const juce::XmlElement& element, juce::uint64 counter, const juce::String& address, int port);
    std::unique_ptr<juce::XmlElement> makeMessage (const juce::String& messageType) const;
    void sendMessage (const juce::XmlElement& element, const juce::String& address);
    void noteDropped (const juce::String& reason, const juce::String& address);

    const juce::String serviceName;
    Settings settings;
    juce::String ownId, ownName;
    int protocol = 0;
    juce::MemoryBlock key;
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
    DatagramReplayGuard replayGuard;
    std::unique_ptr<juce::DatagramSocket> socket;

    int numDropped = 0;
    int dropsNotLogged = 0;
    juce::uint32 lastDropLogTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvessaNetworkDiscovery)
};
