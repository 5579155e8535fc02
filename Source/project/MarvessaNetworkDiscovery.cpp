/*
 * Runs peer discovery over UDP, with a reader thread that feeds a timer tick on the message
 * thread. Datagrams pass from readSocket through classify, which authenticates them and screens
 * out replays, into the received queue; takeReceived empties that queue and handleMessage updates
 * the device list or calls the handler. Outgoing messages are built by makeMessage and leave
 * through sendSealed, which numbers them. The threads share the queue state under readLock and the
 * sending state under sendLock, and replies wait for the tick instead of going out under readLock.
 * The key has to be set before start if the first identity broadcast is to leave.
 */
#include "project/MarvessaNetworkDiscovery.h"

#include "services/SettingsKeys.h"
#include "project/DiscoveryDatagram.h"
#include "project/SecureRandom.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/socket.h>
#elif JUCE_WINDOWS
 #include <winsock2.h>
#endif

// Leaves bindAddress and both clocks at their defaults, as no property feeds them. A port outside
// 1 to 65535 falls back to the default, so the "any free port" value 0 cannot come from the
// properties.
MarvessaNetworkDiscovery::Settings MarvessaNetworkDiscovery::Settings::fromProperties (const juce::PropertySet& properties)
{
    Settings s;
    s.port = properties.getIntValue (SettingsKeys::redundancyDiscoveryPort, defaultPort);
    s.peerPort = properties.getIntValue (SettingsKeys::redundancyDiscoveryPeerPort, defaultPort);
    s.broadcastAddress = properties.getValue (SettingsKeys::redundancyBroadcastAddress, s.broadcastAddress).trim();
    s.ownId = properties.getValue (SettingsKeys::redundancyOwnId).trim();

    if (s.port <= 0 || s.port > 65535)         s.port = defaultPort;
    if (s.peerPort <= 0 || s.peerPort > 65535) s.peerPort = defaultPort;
    // A property that is present but blank replaces the default passed above and trims to nothing,
    // so the default is fetched again from a fresh Settings.
    if (s.broadcastAddress.isEmpty())          s.broadcastAddress = Settings().broadcastAddress;

    return s;
}

MarvessaNetworkDiscovery::MarvessaNetworkDiscovery (const juce::String& service)
    : MarvessaNetworkDiscovery (service, Settings())
{
}

// The id is settled once here. Two instances on one host need distinct ids in their settings: with
// the device id in both, each would take the other's messages for its own and ignore them in
// classify.
MarvessaNetworkDiscovery::MarvessaNetworkDiscovery (const juce::String& service, const Settings& initialSettings)
    : serviceName (service),
      settings (initialSettings),
      ownId (initialSettings.ownId.isNotEmpty() ? initialSettings.ownId : juce::SystemStats::getUniqueDeviceID()),
      ownName (juce::SystemStats::getComputerName()),
      socket (std::make_unique<juce::DatagramSocket> (true))
{
}

//==============================================================================
/** Reads the socket as datagrams arrive, while the discovery is started. */
class MarvessaNetworkDiscovery::Reader final : public juce::Thread
{
public:
    explicit Reader (MarvessaNetworkDiscovery& d)
        : juce::Thread ("Redundancy discovery reader"), discovery (d)
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            const auto ready = discovery.socket->waitUntilReady (true, 50);

            // The batch is limited so that a steady flood cannot keep the loop from checking for
            // exit or standing in. A socket error returns at once, so the pause below keeps it
            // from spinning.
            if (ready == 1)
                discovery.readSocket (256);
            else if (ready < 0)
                wait (50);

            discovery.standInIfDue();
        }
    }

private:
    MarvessaNetworkDiscovery& discovery;
};

//==============================================================================
MarvessaNetworkDiscovery::~MarvessaNetworkDiscovery()
{
    // Both have to end before the members go: the timer calls tick on this object, and the reader
    // uses its socket, queue and locks.
    stopTimer();
    stopReader();
}

// Keeps two copies of the key: the message thread uses its own without a lock, the reader takes
// the other under readLock. A read pass already under way finishes with the old key.
void MarvessaNetworkDiscovery::setKey (const juce::MemoryBlock& newKey, const juce::String& problem)
{
    key = newKey;
    keyProblem = key.isEmpty() ? problem : juce::String();

    const juce::ScopedLock sl (readLock);
    readKey = key;
}

void MarvessaNetworkDiscovery::start()
{
    // The binding outlives stop(), so a restart goes on with the same socket and skips this block.
    if (! bound)
    {
        // JUCE makes its datagram sockets reusable: another local process could then bind the
        // same port and take the peers' datagrams without either side knowing. It is held alone.
        socket->setEnablePortReuse (false);

       #if JUCE_WINDOWS
        // Without reuse Windows still lets a socket that asks for reuse share the port; exclusive
        // use refuses it.
        const BOOL exclusive = TRUE;
        ::setsockopt ((SOCKET) socket->getRawSocketHandle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char*> (&exclusive), sizeof (exclusive));
       #endif

        // The reuse options above have to be in place before this call, because the system applies
        // them when the port is bound.
        bound = socket->bindToPort (settings.port, settings.bindAddress);

       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        // Room for a burst of junk while the reader is not scheduled (the system may grant less).
        const int receiveBufferBytes = 4 * 1024 * 1024;
        ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof (receiveBufferBytes));
       #endif

        if (! bound)
            juce::Logger::writeToLog ("Redundancy discovery: UDP port " + juce::String (settings.port)
                                      + " cannot be bound (another program holds it?); nothing is received until it can");
    }

    // Calling start twice does not create a second reader. Without a bound port there is none, but
    // the timer still runs and the announcement is still attempted.
    if (bound && reader == nullptr)
    {
        reader = std::make_unique<Reader> (*this);
        reader->startThread (juce::Thread::Priority::low);
    }

    startTimer (tickMilliseconds);
    announce();
}

bool MarvessaNetworkDiscovery::rebind (const juce::String& localAddress)
{
    // Has to be read before stop(), which ends the timer that this answer depends on.
    const auto wasStarted = isTimerRunning();
    stop();

    // The reader is stopped, so nothing else uses the old socket.
    socket = std::make_unique<juce::DatagramSocket> (true);
    bound = false;
    settings.bindAddress = localAddress.trim();

    // A stopped discovery only remembers the new address here; true does not mean that a port is
    // bound.
    if (! wasStarted)
        return true;

    start();
    return bound;
}

void MarvessaNetworkDiscovery::stop()
{
    stopTimer();
    stopReader();
}

void MarvessaNetworkDiscovery::stopReader()
{
    if (reader != nullptr)
    {
        // The reader's wait for data ends within 50 ms.
        reader->stopThread (2000);
        // A null reader is also the signal for tick to read the socket itself.
        reader.reset();
    }
}

juce::uint32 MarvessaNetworkDiscovery::now() const
{
    return settings.clock != nullptr ? settings.clock() : juce::Time::getMillisecondCounter();
}

// Asks the socket because the configured port may be 0, in which case the system picked the real
// one.
int MarvessaNetworkDiscovery::getBoundPort() const
{
    return bound ? socket->getBoundPort() : -1;
}

void MarvessaNetworkDiscovery::announce()
{
    sendHello();
    // Set, not added to, so repeated announcements do not pile up: one hello goes out per tick,
    // ten ticks of 500 ms, about 5 s in all.
    helloCount = hellosAfterAnnounce;
    broadcastIdMessage();
}

void MarvessaNetworkDiscovery::sendHello()
{
    const juce::ScopedLock sl (sendLock);
    socket->write (settings.broadcastAddress, settings.peerPort, DiscoveryDatagram::helloText, DiscoveryDatagram::helloBytes);
}

std::unique_ptr<juce::XmlElement> MarvessaNetworkDiscovery::makeMessage (const juce::String& messageType) const
{
    auto element = std::make_unique<juce::XmlElement> (serviceName);
    element->setAttribute ("id", ownId);
    element->setAttribute ("name", ownName);
    element->setAttribute ("port", settings.port);
    element->setAttribute ("protocol", protocol);
    element->setAttribute ("messageType", messageType);

    if (statusProvider != nullptr)
        element->setAttribute ("status", statusProvider());

    if (statusCodeProvider != nullptr)
        element->setAttribute ("statusCode", statusCodeProvider());

    return element;
}

void MarvessaNetworkDiscovery::sendMessage (const juce::XmlElement& element, const juce::String& address)
{
    sendSealed (element, address, key);
}

void MarvessaNetworkDiscovery::sendSealed (const juce::XmlElement& element, const juce::String& address, const juce::MemoryBlock& keyToUse)
{
    if (keyToUse.isEmpty() || address.isEmpty())
        return;

    // The message thread and the reader's stand-in both send: one counter, one socket.
    const juce::ScopedLock sl (sendLock);

    juce::uint8 nonce[DiscoveryDatagram::nonceBytes];

    // Without random bytes the message is not sent at all, and no counter value is used up.
    if (! SecureRandom::fill (nonce, sizeof (nonce)))
        return;

    // The sender's counter: its clock in microseconds at first, one step per datagram after it,
    // so it keeps rising across restarts without the receivers' clocks having to agree.
    const auto wallClock = settings.wallClock != nullptr ? settings.wallClock() : juce::Time::currentTimeMillis();
    // The clock wins whenever it is ahead, otherwise the counter steps by one. At 5000 ms the
    // first datagram gets 5000000 and a second in the same millisecond 5000001; at 5001 ms the
    // next gets 5001000. If the clock is set back during the run, the counter goes on from its
    // last value.
    lastCounter = juce::jmax (lastCounter + 1, (juce::uint64) juce::jmax ((juce::int64) 0, wallClock) * 1000);

    // The lock is held from the counter to the write, so datagrams leave in the order of their
    // counters. Otherwise a later number could overtake an earlier one and make it look like a
    // replay.
    const auto datagram = DiscoveryDatagram::seal (element, keyToUse, lastCounter,
                                                   juce::String::toHexString (nonce, (int) sizeof (nonce), 0).toLowerCase());

    if (! datagram.isEmpty())
        socket->write (address, settings.peerPort, datagram.getData(), (int) datagram.getSize());
}

void MarvessaNetworkDiscovery::broadcastIdMessage()
{
    auto element = makeMessage ("idMessage");

    {
        const juce::ScopedLock sl (sendLock);
        lastIdentity = std::make_unique<juce::XmlElement> (*element);
    }

    // Zero means that no identity was broadcast yet, so a counter that happens to read 0 is stored
    // as 1.
    lastIdentitySent = juce::jmax (1u, juce::Time::getMillisecondCounter());
    sendMessage (*element, settings.broadcastAddress);
}

bool MarvessaNetworkDiscovery::standInIfDue()
{
    const auto sent = lastIdentitySent.load();
    const auto time = juce::Time::getMillisecondCounter();

    // The message thread broadcasts every idIntervalMilliseconds; it is busy when that is half
    // an interval late, and hung once it stayed away for the busy limit.
    if (sent == 0 || time - sent < (juce::uint32) (idIntervalMilliseconds + idIntervalMilliseconds / 2)
         || time - sent >= busyLimit.load() || time - lastStandIn < (juce::uint32) idIntervalMilliseconds)
        return false;

    // Both are copied under their locks, because the message thread may replace either one
    // meanwhile. The locks are taken in turn, not nested, so no lock order arises between them.
    std::unique_ptr<juce::XmlElement> identity;
    juce::MemoryBlock keyNow;

    {
        const juce::ScopedLock sl (sendLock);

        if (lastIdentity != nullptr)
            identity = std::make_unique<juce::XmlElement> (*lastIdentity);
    }

    {
        const juce::ScopedLock sl (readLock);
        keyNow = readKey;
    }

    if (identity == nullptr || keyNow.isEmpty())
        return false;

    lastStandIn = time;
    // The status is the one of the last real broadcast, but the datagram gets a new counter and
    // nonce, so peers do not take it for a replay.
    sendSealed (*identity, settings.broadcastAddress, keyNow);
    ++numStandIns;
    return true;
}

// Goes out once, without acknowledgement or retry. An empty address or a missing key means that
// nothing is sent, and the caller is not told.
void MarvessaNetworkDiscovery::sendGenericMessage (const juce::String& messageData, const juce::String& address)
{
    auto element = makeMessage ("generic");
    element->setAttribute ("messageData", messageData);
    sendMessage (*element, address);
}

std::vector<MarvessaNetworkDiscovery::NetworkDevice> MarvessaNetworkDiscovery::getDevices() const
{
    const juce::ScopedLock sl (deviceLock);
    return devices;
}

// Only the list forgets the peer. If it is still running, its next identity message appends it
// again at the end.
void MarvessaNetworkDiscovery::removeDevice (const juce::String& id)
{
    {
        const juce::ScopedLock sl (deviceLock);
        devices.erase (std::remove_if (devices.begin(), devices.end(),
                                       [&id] (const NetworkDevice& d) { return d.id == id; }),
                       devices.end());
    }

    sendChangeMessage();
}

MarvessaNetworkDiscovery::NetworkDevice MarvessaNetworkDiscovery::findDeviceByName (const juce::String& name) const
{
    const juce::ScopedLock sl (deviceLock);

    for (const auto& device : devices)
        if (device.name == name)
            return device;

    // Callers should test the id, not the online flag: a default record has online set to true,
    // while a listed one has a non-blank id.
    return {};
}

void MarvessaNetworkDiscovery::tick()
{
    if (helloCount > 0)
    {
        --helloCount;
        sendHello();
    }

    // Two ticks of 500 ms make one interval of 1000 ms, so the identity goes out on every second
    // tick.
    idInterval += tickMilliseconds;
    const auto identityDue = idInterval >= idIntervalMilliseconds;

    if (identityDue)
    {
        idInterval = 0;
        broadcastIdMessage();
    }

    // Only one side reads the socket at a time: the reader while it exists, otherwise this tick.
    if (reader == nullptr)
        readSocket (maxDatagramsPerRead);

    // Comes before the offline sweep, so a peer whose identity was waiting in the queue is
    // refreshed before its silence is measured.
    takeReceived (identityDue);
    markOfflineDevices (juce::Time::getCurrentTime());
}

int MarvessaNetworkDiscovery::readSocket (int maxDatagrams)
{
    if (! bound)
        return 0;

    // One byte more than the largest datagram taken: a longer one is cut there and dropped.
    char buffer[DiscoveryDatagram::maxBytes + 1];
    // One copy serves the whole pass, so parsing and checking the MAC run without holding readLock
    // and do not hold up setKey or the tick.
    juce::MemoryBlock keyNow;

    {
        const juce::ScopedLock sl (readLock);
        keyNow = readKey;
    }

    int numRead = 0;

    for (; numRead < maxDatagrams; ++numRead)
    {
        juce::String address;
        int port = 0;
        const auto n = socket->read (buffer, (int) sizeof (buffer), false, address, port);

        // The read does not block, so this ends the pass once nothing is waiting.
        if (n <= 0)
            break;

        classify (buffer, n, address, port, keyNow);
    }

    return numRead;
}

// Decides the fate of one datagram, on the reader thread or in a tick that reads by itself. It
// only sets flags and queues entries; sending and handling are left to takeReceived.
void MarvessaNetworkDiscovery::classify (const char* data, int numBytes, const juce::String& address, int port,
                                         const juce::MemoryBlock& keyNow)
{
    auto parsed = DiscoveryDatagram::parse (data, (size_t) numBytes, keyNow, serviceName);

    if (parsed.kind == DiscoveryDatagram::Kind::hello)
    {
        const juce::ScopedLock sl (readLock);
        helloHeard = true;
        return;
    }

    if (parsed.kind != DiscoveryDatagram::Kind::message)
    {
        // Short junk is ignored without being counted or logged.
        if (numBytes > DiscoveryDatagram::shortBytes)
            dropped (parsed.reason, address);

        return;
    }

    auto& element = *parsed.element;
    const auto id = element.getStringAttribute ("id");

    // Broadcasts come back to their sender. Own messages are sorted out before the replay guard
    // sees them, and a blank id could not be told apart in the list.
    if (id == ownId || id.trim().isEmpty())
        return;

    // Held to the end, so that the replay verdict, the challenge list and the queue change as one
    // step.
    const juce::ScopedLock sl (readLock);

    // Tested before the replay check, because the answer of a restarted peer carries a low counter
    // that the guard would refuse. A response that matches no challenge goes on as an ordinary
    // message, and handleMessage ignores its type.
    if (element.getStringAttribute ("messageType") == "response" && takeResponse (element, parsed.counter))
    {
        // Queued without regard to the limit: a match uses up its challenge, so one challenge
        // yields at most one such note. The id field holds the peer's name here, for the log line.
        Received note;
        note.kind = Received::Kind::restarted;
        note.id = element.getStringAttribute ("name");
        received.push_back (std::move (note));
        return;
    }

    const auto verdict = replayGuard.check (id, parsed.counter, now());

    if (verdict != DatagramReplayGuard::Verdict::fresh)
    {
        juce::String value;

        // A peer silent for a while that counts from below may have restarted with its clock set
        // back: it is asked to prove itself (at most once a second, so replays cannot fill the queue).
        if (verdict == DatagramReplayGuard::Verdict::stale && (int) received.size() < maxQueuedMessages
             && makeChallenge (id, value))
        {
            Received challenge;
            challenge.kind = Received::Kind::challenge;
            challenge.id = id;
            challenge.value = value;
            challenge.address = address;
            received.push_back (std::move (challenge));
        }

        // The datagram counts as dropped even when it led to a challenge, since its content is not
        // used.
        ++numDropped;
        ++dropsNotLogged;
        lastDropText = address + " (replayed)";
        return;
    }

    // A full queue refuses the newest message and keeps the older ones. At 256 per tick, 1024
    // waiting entries take four ticks, about 2 s, to clear.
    if ((int) received.size() >= maxQueuedMessages)
    {
        ++numDropped;
        ++dropsNotLogged;
        lastDropText = address + " (too many waiting)";
        return;
    }

    Received message;
    message.element = std::move (parsed.element);
    message.address = address;
    message.port = port;
    received.push_back (std::move (message));
}

// Takes readLock itself, for drops found before classify holds it. The total is atomic so that its
// getter needs no lock; the other two fields are read and reset by the tick under the lock.
void MarvessaNetworkDiscovery::dropped (const juce::String& reason, const juce::String& address)
{
    const juce::ScopedLock sl (readLock);
    ++numDropped;
    ++dropsNotLogged;
    lastDropText = address + " (" + reason + ")";
}

// Called with readLock held. A new value replaces the pending one for that peer, so a late answer
// to the earlier value no longer matches.
bool MarvessaNetworkDiscovery::makeChallenge (const juce::String& id, juce::String& value)
{
    const auto time = now();
    auto existing = std::find_if (challenges.begin(), challenges.end(), [&id] (const Challenge& c) { return c.id == id; });

    if (existing != challenges.end() && time - existing->sentAt < challengeIntervalMilliseconds)
        return false;

    juce::uint8 bytes[DiscoveryDatagram::nonceBytes];

    // Fails before the list is touched, so a challenge already pending stays valid.
    if (! SecureRandom::fill (bytes, sizeof (bytes)))
        return false;

    if (existing == challenges.end())
    {
        // Only peers that proved the key before are challenged, so the list stays short.
        if (challenges.size() >= 16)
            challenges.erase (challenges.begin());

        // Adding and erasing invalidate the iterator, so it is taken again from the end of the
        // list.
        challenges.push_back ({ id, {}, 0 });
        existing = challenges.end() - 1;
    }

    existing->value = juce::String::toHexString (bytes, (int) sizeof (bytes), 0).toLowerCase();
    existing->sentAt = time;
    value = existing->value;
    return true;
}

// Called with readLock held. The peer must have a pending challenge, return exactly its value and
// do so in time: for one sent at 20000, an answer at 24999 counts and one at 25000 does not.
bool MarvessaNetworkDiscovery::takeResponse (const juce::XmlElement& element, juce::uint64 counter)
{
    const auto id = element.getStringAttribute ("id");
    const auto value = element.getStringAttribute ("challenge");
    auto pending = std::find_if (challenges.begin(), challenges.end(), [&id] (const Challenge& c) { return c.id == id; });

    if (pending == challenges.end() || value.isEmpty() || value != pending->value
         || now() - pending->sentAt >= challengeLifetimeMilliseconds)
        return false;

    // A fresh answer, under the key, to this instance's own random value: the peer is alive
    // and counts from here.
    challenges.erase (pending);
    replayGuard.restart (id, counter, now());
    return true;
}

// Takes its share of the queue under readLock, then releases the lock before logging, sending or
// calling the handler, so that slow work does not stall the reader.
void MarvessaNetworkDiscovery::takeReceived (bool identityJustSent)
{
    std::vector<Received> batch;
    bool answerHellos = false;
    juce::String dropText;
    int drops = 0;

    {
        const juce::ScopedLock sl (readLock);
        const auto count = juce::jmin ((size_t) maxMessagesPerTick, received.size());
        batch.reserve (count);

        for (size_t i = 0; i < count; ++i)
        {
            batch.push_back (std::move (received.front()));
            received.pop_front();
        }

        answerHellos = std::exchange (helloHeard, false);

        const auto time = juce::Time::getMillisecondCounter();

        // Drops between two lines add up and are reported together: 300 within a second become one
        // line. A last log time of 0 means that nothing was logged yet, hence the minimum of 1
        // below.
        if (dropsNotLogged > 0 && (lastDropLogTime == 0 || time - lastDropLogTime >= 1000))
        {
            drops = std::exchange (dropsNotLogged, 0);
            dropText = lastDropText;
            lastDropLogTime = juce::jmax (1u, time);
        }
    }

    if (drops > 0)
        juce::Logger::writeToLog ("Redundancy discovery: " + juce::String (drops) + " datagram(s) dropped, the last from " + dropText);

    // However many hellos arrived, one identity broadcast answers them, and none when this
    // tick's periodic one just went out.
    if (answerHellos && hasKey() && ! identityJustSent)
        broadcastIdMessage();

    // Entries are handled in order of arrival, so a peer's later status overwrites its earlier
    // one.
    for (auto& item : batch)
    {
        switch (item.kind)
        {
            case Received::Kind::message:
                handleMessage (*item.element, item.address, item.port);
                break;

            case Received::Kind::challenge:
            {
                auto message = makeMessage ("challenge");
                message->setAttribute ("challenge", item.value);
                sendMessage (*message, item.address);
                ++numChallengesSent;
                break;
            }

            case Received::Kind::restarted:
                ++numRestartsTaken;
                juce::Logger::writeToLog ("Redundancy discovery: " + item.id
                                          + " answered a challenge and is heard again (restarted with its clock set back?)");
                break;
        }
    }
}

void MarvessaNetworkDiscovery::handleMessage (const juce::XmlElement& element, const juce::String& address, int port)
{
    const auto id = element.getStringAttribute ("id");
    const auto senderProtocol = element.getIntAttribute ("protocol", 0);

    // Zero on either side, or a missing attribute, matches any protocol: 2 against 3 is ignored, 0
    // against 3 is taken. Challenges are subject to this as well.
    if (senderProtocol != 0 && protocol != 0 && senderProtocol != protocol)
        return;

    const auto messageType = element.getStringAttribute ("messageType");

    if (messageType == "challenge")
    {
        // Proves this instance alive to a peer that holds an older, higher counter of it.
        auto response = makeMessage ("response");
        // The echo is cut to the length of a genuine challenge, two hex digits per nonce byte, so
        // a peer cannot have text of arbitrary length sent back under the key.
        response->setAttribute ("challenge", element.getStringAttribute ("challenge").substring (0, 2 * DiscoveryDatagram::nonceBytes));
        sendMessage (*response, address);
        return;
    }

    NetworkDevice device;
    device.id = id;
    device.name = element.getStringAttribute ("name");
    device.status = element.getStringAttribute ("status");
    device.statusCode = element.getIntAttribute ("statusCode", 0);
    device.message = element.getStringAttribute ("message");
    device.address = juce::IPAddress (address);
    // This is the port the datagram came from, not the "port" attribute; replies go to the
    // configured peer port.
    device.port = port;
    device.protocol = senderProtocol;
    device.lastSeen = juce::Time::getCurrentTime();
    device.online = true;

    // The sender's record goes to the handler only. It neither lists the peer nor refreshes
    // lastSeen, so only identity messages keep a peer online.
    if (messageType == "generic")
    {
        ++numTaken;

        if (genericMessageHandler != nullptr)
            genericMessageHandler (element.getStringAttribute ("messageData"), device);

        return;
    }

    if (messageType != "idMessage")
        return;

    ++numTaken;
    bool changed = true;

    {
        const juce::ScopedLock sl (deviceLock);
        auto existing = std::find_if (devices.begin(), devices.end(), [&id] (const NetworkDevice& d) { return d.id == id; });

        if (existing == devices.end())
        {
            devices.push_back (device);
        }
        else
        {
            // Compared before the record is overwritten. The time last seen is left out, as it
            // differs with each identity and would notify listeners every second; a new name or
            // port is stored without a notification.
            changed = existing->status != device.status || existing->message != device.message
                   || existing->statusCode != device.statusCode || existing->address != device.address
                   || ! existing->online;
            *existing = device;
        }
    }

    if (changed)
        sendChangeMessage();
}

// Records stay in the list and only lose their online flag, so a silence is reported once, until
// an identity message brings the peer back.
void MarvessaNetworkDiscovery::markOfflineDevices (juce::Time now)
{
    bool changed = false;

    {
        const juce::ScopedLock sl (deviceLock);

        for (auto& device : devices)
        {
            // A stamp ahead of now: this machine's clock was set back since the peer was heard.
            // The silence counts from now, so that a peer that stays silent still goes offline.
            if (device.lastSeen > now)
                device.lastSeen = now;

            // The limit is inclusive: a peer last seen at 10000 ms is still online at 12999 and
            // offline at 13000.
            if (device.online && (now - device.lastSeen).inMilliseconds() >= offlineMilliseconds)
            {
                device.online = false;
                changed = true;
            }
        }
    }

    if (changed)
        sendChangeMessage();
}
