#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class MidiPorts;

/** The base of the MIDI device nodes (MidiInputDevice, MidiOutputDevice): a processor without
    audio, editor, state or programs that stands for one configured MIDI port in the router, under
    its device id.

    What every device has: the hardware index (-1 no port chosen, -2 the port is not there, 0 or
    more the port's position in the system's list), the port it is set to and what became of it,
    the user's label (the node's name), the device id (its router node id) and the enabled flag.

    A port that is not found or does not open keeps its name: the device table shows it with the
    reason, a saved setup keeps it, and a later load finds the port again by that name.

    Everything is set on the message thread; the enabled flag is also read by the MIDI input
    thread and the audio thread.
*/
class MidiDeviceProcessor : public juce::AudioProcessor
{
public:
    /** What became of the port the device is set to. */
    enum class PortState
    {
        none,       // no port chosen (hardware index -1)
        open,
        missing,    // no port of that name or at that position
        failed      // the port is there but did not open
    };

    explicit MidiDeviceProcessor (std::shared_ptr<MidiPorts> ports);
    ~MidiDeviceProcessor() override;

    //==============================================================================
    int getHardwareIndex() const noexcept     { return hardwareIndex; }

    /** Opens the port at that position of the system's list, or closes the device for a negative
        index (-1 none, -2 missing). Nothing happens when the device is already open at that
        position. A port that does not open is logged. */
    virtual void setHardwareIndex (int index) = 0;

    /** Closes the device (hardware index -1). */
    void close()                              { setHardwareIndex (-1); }

    /** Closes the device and marks it as set to a port of that name that is not present now. */
    void setMissingPort (const juce::String& portName);

    PortState getPortState() const noexcept   { return portState; }

    /** The name of the port the device is set to (open, missing or failed; empty for a position
        past the end of the list); "No Device" when no port is chosen. */
    juce::String getHardwareName() const;

    /** What the device table shows: the hardware name, with the reason when the port is missing
        or did not open. */
    juce::String getHardwareText() const;

    /** The names of the system's ports of this device's kind, in the system's order. */
    virtual juce::StringArray getPortNames() const = 0;

    //==============================================================================
    const juce::String& getLabel() const noexcept    { return label; }
    void setLabel (const juce::String& newLabel)     { label = newLabel; }

    int getDeviceId() const noexcept                 { return deviceId; }
    void setDeviceId (int newId) noexcept            { deviceId = newId; }

    bool isEnabled() const noexcept                  { return enabled.load(); }
    void setEnabled (bool shouldBeEnabled) noexcept  { enabled.store (shouldBeEnabled); }

    //==============================================================================
    const juce::String getName() const override                     { return label; }
    void prepareToPlay (double, int) override                       {}
    void releaseResources() override                                {}

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override   {}

    double getTailLengthSeconds() const override                    { return 0.0; }
    bool acceptsMidi() const override                               { return false; }
    bool producesMidi() const override                              { return true; }
    juce::AudioProcessorEditor* createEditor() override             { return nullptr; }
    bool hasEditor() const override                                 { return false; }
    int getNumPrograms() override                                   { return 1; }
    int getCurrentProgram() override                                { return 0; }
    void setCurrentProgram (int) override                           {}
    const juce::String getProgramName (int) override                { return "default " + label; }
    void changeProgramName (int, const juce::String&) override      {}
    void getStateInformation (juce::MemoryBlock&) override          {}
    void setStateInformation (const void*, int) override            {}

protected:
    MidiPorts& getPorts() const noexcept     { return *ports; }

    /** Records the hardware index and what became of the port of that name; with report, logs a
        port that is missing or did not open. */
    void setPortStatus (int index, PortState state, const juce::String& portName, bool report);

    /** "input" or "output", for the log. */
    virtual juce::String getKindName() const = 0;

private:
    const std::shared_ptr<MidiPorts> ports;
    int hardwareIndex = -1;
    PortState portState = PortState::none;
    juce::String portName;
    juce::String label;
    int deviceId = 0;
    std::atomic<bool> enabled { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceProcessor)
};
