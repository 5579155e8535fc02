/*
 * Opens and closes the input port and carries its messages to the graph, the thru output and the
 * listeners. handleIncomingMidiMessage fills the collector on the port's thread and processBlock
 * drains it on the audio thread, without taking deliveryLock. That lock guards the thru pointer
 * and the listener list, which the message thread may change while messages arrive.
 */
#include "control/MidiInputDevice.h"

#include "control/MidiListener.h"
#include "control/MidiOutputDevice.h"
#include "control/MidiPorts.h"

MidiInputDevice::MidiInputDevice (std::shared_ptr<MidiPorts> portsToUse, int index)
    : MidiDeviceProcessor (std::move (portsToUse))
{
    setHardwareIndex (index);
}

// The port is closed first and outside deliveryLock: stop waits for a running callback, which may
// itself need that lock, so holding it here could deadlock.
MidiInputDevice::~MidiInputDevice()
{
    closePort();

    const juce::ScopedLock sl (deliveryLock);
    thruDevice.reset();
    listeners.clear();
}

//==============================================================================
void MidiInputDevice::setHardwareIndex (int index)
{
    // The current index is skipped only when it is negative or its port is open, so after a failed
    // open the same call tries again.
    if (index == getHardwareIndex() && (index < 0 || port != nullptr))
        return;

    closePort();

    if (index < 0)
    {
        setPortStatus (index, index == -2 ? PortState::missing : PortState::none, {}, false);
        return;
    }

    const auto names = getPortNames();
    port = getPorts().openInput (index, *this);

    if (port == nullptr)
    {
        // With 3 ports listed, a failed open at index 1 is reported as failed, at index 3 as
        // missing; names[3] is then just an empty string.
        setPortStatus (index, index < names.size() ? PortState::failed : PortState::missing, names[index], true);
        return;
    }

    if (getLabel().isEmpty())
        setLabel (port->getName());

    setPortStatus (index, PortState::open, port->getName(), false);
    // Started last, so the label and status are set before the first message can arrive.
    port->start();
}

juce::StringArray MidiInputDevice::getPortNames() const
{
    return getPorts().getInputNames();
}

void MidiInputDevice::closePort()
{
    if (port != nullptr)
    {
        port->stop();
        port.reset();
    }
}

//==============================================================================
void MidiInputDevice::setThruDevice (std::shared_ptr<MidiOutputDevice> device, bool missing)
{
    if (missing)
        device.reset();

    const auto newId = missing ? -2 : (device != nullptr ? device->getDeviceId() : -1);

    const juce::ScopedLock sl (deliveryLock);
    thruDevice = std::move (device);
    thruDeviceId = newId;
}

std::shared_ptr<MidiOutputDevice> MidiInputDevice::getThruDevice() const
{
    const juce::ScopedLock sl (deliveryLock);
    return thruDevice;
}

juce::String MidiInputDevice::getThruText() const
{
    if (thruDeviceId == -1)
        return TRANS ("Not Connected");

    if (thruDeviceId == -2)
        return TRANS ("Device Missing");

    const auto device = getThruDevice();
    return device != nullptr ? device->getName() : juce::String();
}

//==============================================================================
void MidiInputDevice::addMidiListener (MidiListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (deliveryLock);
    listeners.add (listener);
}

void MidiInputDevice::removeMidiListener (MidiListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (deliveryLock);
    listeners.remove (listener);
}

void MidiInputDevice::removeAllMidiListeners()
{
    const juce::ScopedLock sl (deliveryLock);
    listeners.clear();
}

int MidiInputDevice::getNumMidiListeners() const
{
    const juce::ScopedLock sl (deliveryLock);
    return listeners.size();
}

//==============================================================================
void MidiInputDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (! isEnabled())
        return;

    // Queued before the lock is taken, so a listener change in progress can't delay the message's
    // way to the graph.
    collector.push (message);

    const juce::ScopedLock sl (deliveryLock);

    if (thruDevice != nullptr)
        thruDevice->sendMessageNow (message);

    listeners.call ([this, &message] (MidiListener& l) { l.midiMessageReceived (*this, message); });
}

void MidiInputDevice::prepareToPlay (double, int)
{
    discardBefore.store (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void MidiInputDevice::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    if (! isEnabled())
    {
        // Emptied while disabled too, so old messages don't sound once the device is enabled
        // again.
        collector.discardPending();
        return;
    }

    // The exchange clears the mark, so it counts for one block: with a mark of 12.5, a message
    // stamped 12.3 goes and one stamped 12.6 stays.
    if (const auto cutOff = discardBefore.exchange (0.0); cutOff > 0.0)
        collector.discardPendingBefore (cutOff);

    while (collector.getNumReady() > 0)
        if (! collector.popInto (midi, 0))
            return;
}
