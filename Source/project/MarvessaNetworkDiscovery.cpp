#include "project/MarvessaNetworkDiscovery.h"

#include "app/SettingsKeys.h"
#include "project/DiscoveryDatagram.h"
#include "project/SecureRandom.h"

MarvessaNetworkDiscovery::Settings MarvessaNetworkDiscovery::Settings::fromProperties (const juce::PropertySet& properties)
{
    Settings s;
    s.port = properties.getIntValue (SettingsKeys::redundancyDiscoveryPort, defaultPort);
    s.peerPort = properties.getIntValue (SettingsKeys::redundancyDiscoveryPeerPort, defaultPort);
    s.broadcastAddress = properties.getValue (SettingsKeys::redundancyBroadcastAddress, s.broadcastAddress).trim();
    s.ownId = properties.getValue (SettingsKeys::redundancyOwnId).trim();

    if (s.port <= 0 || s.port > 65535)         s.port = defaultPort;
    if (s.peerPort <= 0 || s.peerPort > 65535) s.peerPort = defaultPort;
    if (s.broadcastAddress.isEmpty())          s.broadcastAddress = Settings().broadcastAddress;

    return s;
}

MarvessaNetworkDiscovery::MarvessaNetworkDiscovery (const juce::String& service)
    : MarvessaNetworkDiscovery (service, Settings())
{
}

MarvessaNetworkDiscovery::MarvessaNetworkDiscovery (const juce::String& service, const Settings& initialSettings)
    : serviceName (service),
      settings (initialSettings),
      ownId (initialSettings.ownId.isNotEmpty() ? initialSettings.ownId : juce::SystemStats::getUniqueDeviceID()),
      ownName (juce::SystemStats::getComputerName()),
      socket (std::make_unique<juce::DatagramSocket> (true))
{
}

MarvessaNetworkDiscovery::~MarvessaNetworkDiscovery()
{
    stopTimer();
}

void MarvessaNetworkDiscovery::setKey (const juce::MemoryBlock& newKey, const juce::String& problem)
{
    key = newKey;
    keyProblem = key.isEmpty() ? problem : juce::String();
}

void MarvessaNetworkDiscovery::start()
{
    if (! bound)
    {
        socket->setEnablePortReuse (true);
        bound = socket->bindToPort (settings.port);
    }

    startTimer (tickMilliseconds);
    announce();
}

void MarvessaNetworkDiscovery::stop()
{
    stopTimer();
}

int MarvessaNetworkDiscovery::getBoundPort() const
{
    return bound ? socket->getBoundPort() : -1;
}

void MarvessaNetworkDiscovery::announce()
{
    sendHello();
    helloCount = hellosAfterAnnounce;
    broadcastIdMessage();
}

void MarvessaNetworkDiscovery::sendHello()
{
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
    if (key.isEmpty() || address.isEmpty())
        return;

    juce::uint8 nonce[DiscoveryDatagram::nonceBytes];

    if (! SecureRandom::fill (nonce, sizeof (nonce)))
        return;

    // The sender's counter: its clock in microseconds at first, one step per datagram after it,
    // so it keeps rising across restarts without the receivers' clocks having to agree.
    lastCounter = juce::jmax (lastCounter + 1, (juce::uint64) juce::Time::currentTimeMillis() * 1000);

    const auto datagram = DiscoveryDatagram::seal (element, key, lastCounter,
                                                   juce::String::toHexString (nonce, (int) sizeof (nonce), 0).toLowerCase());

    if (! datagram.isEmpty())
        socket->write (address, settings.peerPort, datagram.getData(), (int) datagram.getSize());
}

void MarvessaNetworkDiscovery::broadcastIdMessage()
{
    sendMessage (*makeMessage ("idMessage"), settings.broadcastAddress);
}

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

    return {};
}

void MarvessaNetworkDiscovery::tick()
{
    if (helloCount > 0)
    {
        --helloCount;
        sendHello();
    }

    idInterval += tickMilliseconds;
    const auto identityDue = idInterval >= idIntervalMilliseconds;

    if (identityDue)
    {
        idInterval = 0;
        broadcastIdMessage();
    }

    // However many hellos arrived, one identity broadcast answers them, and none when this
    // tick's periodic one just went out.
    if (readWaitingDatagrams() && ! identityDue)
        broadcastIdMessage();

    markOfflineDevices (juce::Time::getCurrentTime());
}

bool MarvessaNetworkDiscovery::readWaitingDatagrams()
{
    if (! bound)
        return false;

    bool helloHeard = false;
    char buffer[DiscoveryDatagram::maxBytes + 1];

    for (int i = 0; i < maxDatagramsPerTick; ++i)
    {
        juce::String address;
        int port = 0;
        const auto numRead = socket->read (buffer, (int) sizeof (buffer), false, address, port);

        if (numRead <= 0)
            break;

        auto parsed = DiscoveryDatagram::parse (buffer, (size_t) numRead, key, serviceName);

        if (parsed.kind == DiscoveryDatagram::Kind::hello)
            helloHeard = true;
        else if (parsed.kind == DiscoveryDatagram::Kind::message)
            handleMessage (*parsed.element, parsed.counter, address, port);
        else if (numRead > DiscoveryDatagram::shortBytes)
            noteDropped (parsed.reason, address);
    }

    return helloHeard && hasKey();
}

void MarvessaNetworkDiscovery::handleMessage (const juce::XmlElement& element, juce::uint64 counter,
                                              const juce::String& address, int port)
{
    const auto id = element.getStringAttribute ("id");

    if (id == ownId || id.trim().isEmpty())
        return;

    if (! replayGuard.accept (id, counter))
    {
        noteDropped ("replayed", address);
        return;
    }

    const auto senderProtocol = element.getIntAttribute ("protocol", 0);

    if (senderProtocol != 0 && protocol != 0 && senderProtocol != protocol)
        return;

    NetworkDevice device;
    device.id = id;
    device.name = element.getStringAttribute ("name");
    device.status = element.getStringAttribute ("status");
    device.statusCode = element.getIntAttribute ("statusCode", 0);
    device.message = element.getStringAttribute ("message");
    device.address = juce::IPAddress (address);
    device.port = port;
    device.protocol = senderProtocol;
    device.lastSeen = juce::Time::getCurrentTime();
    device.online = true;

    const auto messageType = element.getStringAttribute ("messageType");

    if (messageType == "generic")
    {
        if (genericMessageHandler != nullptr)
            genericMessageHandler (element.getStringAttribute ("messageData"), device);

        return;
    }

    if (messageType != "idMessage")
        return;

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
            changed = existing->status != device.status || existing->message != device.message
                   || existing->statusCode != device.statusCode || existing->address != device.address
                   || ! existing->online;
            *existing = device;
        }
    }

    if (changed)
        sendChangeMessage();
}

void MarvessaNetworkDiscovery::markOfflineDevices (juce::Time now)
{
    bool changed = false;

    {
        const juce::ScopedLock sl (deviceLock);

        for (auto& device : devices)
        {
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

void MarvessaNetworkDiscovery::noteDropped (const juce::String& reason, const juce::String& address)
{
    ++numDropped;
    ++dropsNotLogged;
    const auto now = juce::Time::getMillisecondCounter();

    if (lastDropLogTime != 0 && now - lastDropLogTime < 1000)
        return;

    juce::Logger::writeToLog ("Redundancy discovery: " + juce::String (dropsNotLogged) + " datagram(s) dropped, the last from "
                              + address + " (" + reason + ")");
    lastDropLogTime = juce::jmax (1u, now);
    dropsNotLogged = 0;
}
