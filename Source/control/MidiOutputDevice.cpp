/*
 * Keeps at most one output port open and passes messages to it from several threads while the
 * message thread may swap it. Senders reach the port through a PortUse, and releasePort waits for
 * those to end before it stops and deletes the port. Opening runs the other way round: the port
 * starts sending before its pointer is published.
 */
#include "control/MidiOutputDevice.h"

#include "control/MidiPorts.h"

#include <thread>

class MidiOutputDevice::PortUse final
{
public:
    explicit PortUse (MidiOutputDevice& d) noexcept
        : device (d)
    {
        // Counted in before the pointer is read: releasePort clears the pointer first and then
        // waits for the count, so it never deletes a port that a sender has read.
        device.numPortUsers.fetch_add (1);
        port = device.activePort.load();
    }

    // Runs on every way out of a sender, the early return in processBlock included, so releasePort
    // is not left waiting.
    ~PortUse()   { device.numPortUsers.fetch_sub (1); }

    MidiOutputPort* port = nullptr;

private:
    MidiOutputDevice& device;

    JUCE_DECLARE_NON_COPYABLE (PortUse)
};

//==============================================================================
MidiOutputDevice::MidiOutputDevice (std::shared_ptr<MidiPorts> portsToUse, int index)
    : MidiDeviceProcessor (std::move (portsToUse))
{
    queuedBlock.ensureSize ((size_t) getMidiBufferBytesForFullDrain());
    setHardwareIndex (index);
}

MidiOutputDevice::~MidiOutputDevice()
{
    releasePort();
}

void MidiOutputDevice::setHardwareIndex (int index)
{
    // An equal index alone is not enough for a real position: without an open port the opening is
    // still tried.
    if (index == getHardwareIndex() && (index < 0 || isPortOpen()))
        return;

    // From here the old port is gone, so a failed open below leaves the device closed.
    releasePort();

    if (index < 0)
    {
        setPortStatus (index, index == -2 ? PortState::missing : PortState::none, {}, false);
        return;
    }

    const auto names = getPortNames();
    auto newPort = getPorts().openOutput (index);

    if (newPort == nullptr)
    {
        // With 3 names, index 1 is reported as failed and index 3 as missing, where names[3] gives
        // an empty string.
        setPortStatus (-2, index < names.size() ? PortState::failed : PortState::missing, names[index], true);
        return;
    }

    if (getLabel().isEmpty())
        setLabel (newPort->getName());

    setPortStatus (index, PortState::open, newPort->getName(), false);
    newPort->startSending();
    ownedPort = std::move (newPort);
    activePort.store (ownedPort.get());
}

juce::StringArray MidiOutputDevice::getPortNames() const
{
    return getPorts().getOutputNames();
}

void MidiOutputDevice::releasePort()
{
    activePort.store (nullptr);

    while (numPortUsers.load() > 0)
        std::this_thread::yield();

    if (ownedPort != nullptr)
    {
        ownedPort->stopSending();
        ownedPort.reset();
    }
}

//==============================================================================
void MidiOutputDevice::sendMessageNow (const juce::MidiMessage& message)
{
    const PortUse use (*this);

    if (use.port != nullptr)
        use.port->queueMessage (message);
}

void MidiOutputDevice::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    const PortUse use (*this);

    if (use.port == nullptr)
        return;

    for (const auto metadata : midi)
        use.port->queueFromAudioThread (metadata.data, metadata.numBytes);

    // Clearing keeps the storage reserved in the constructor, so draining a full queue needs no
    // allocation here.
    queuedBlock.clear();
    drainToBuffer (queuedBlock);

    for (const auto metadata : queuedBlock)
        use.port->queueFromAudioThread (metadata.data, metadata.numBytes);
}
