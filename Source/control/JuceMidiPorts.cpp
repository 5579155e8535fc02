/*
 * Lists the system's MIDI devices by name and opens one by its index, wrapping the JUCE device in
 * a small port class. Both open calls look the index up in a freshly read device list and return
 * null when it is out of range or the device won't open. The caller owns the returned port, and
 * destroying it ends the traffic before the JUCE device goes.
 */
#include "control/JuceMidiPorts.h"

namespace
{
    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& device : devices)
            names.add (device.name);

        return names;
    }

    class JuceInputPort final : public MidiInputPort
    {
    public:
        explicit JuceInputPort (std::unique_ptr<juce::MidiInput> input)  : port (std::move (input)) {}
        // port is never null here, since openInput wraps only a device that opened.
        ~JuceInputPort() override   { port->stop(); }

        juce::String getName() const override   { return port->getName(); }
        void start() override                   { port->start(); }
        void stop() override                    { port->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> port;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceInputPort)
    };

    class JuceOutputPort final : public MidiOutputPort
    {
    public:
        // The base class is initialised before port, so getName() reads the device before
        // std::move empties output. Swapping the two would dereference null.
        explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> output)
            : MidiOutputPort (output->getName()), port (std::move (output))
        {
        }

        // Has to happen in this destructor: once it ends, port is destroyed and the base class can
        // no longer reach writeMessage.
        ~JuceOutputPort() override   { stopSending(); }

    private:
        void writeMessage (const juce::MidiMessage& message) override   { port->sendMessageNow (message); }

        std::unique_ptr<juce::MidiOutput> port;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceOutputPort)
    };
}

juce::StringArray JuceMidiPorts::getInputNames()
{
    return namesOf (juce::MidiInput::getAvailableDevices());
}

juce::StringArray JuceMidiPorts::getOutputNames()
{
    return namesOf (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiInputPort> JuceMidiPorts::openInput (int index, juce::MidiInputCallback& callback)
{
    const auto devices = juce::MidiInput::getAvailableDevices();

    // With two devices, 0 and 1 pass, while -1 and 2 give null.
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    // The port comes back unstarted; no message reaches the callback until start() is called. The
    // callback must outlive the port.
    if (auto input = juce::MidiInput::openDevice (devices[index].identifier, &callback))
        return std::make_unique<JuceInputPort> (std::move (input));

    return {};
}

std::unique_ptr<MidiOutputPort> JuceMidiPorts::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    if (auto output = juce::MidiOutput::openDevice (devices[index].identifier))
        return std::make_unique<JuceOutputPort> (std::move (output));

    return {};
}
