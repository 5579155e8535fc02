#pragma once

#include "control/MidiPorts.h"

/** The system's MIDI ports through juce::MidiInput and juce::MidiOutput: the port layer of the
    program. Ports are found by their position in JUCE's list of available devices and opened by
    that device's identifier. Message thread.
*/
class JuceMidiPorts final : public MidiPorts
{
public:
    JuceMidiPorts() = default;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPorts)
};
