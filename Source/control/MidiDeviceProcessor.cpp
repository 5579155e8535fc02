/*
 * Keeps the record of which port a device is set to and what became of it, and turns it into the
 * texts for the table, the saved setup and the log. Index, state and name are written together in
 * setPortStatus, so the text getters can rely on them matching.
 */
#include "control/MidiDeviceProcessor.h"

#include "control/MidiPorts.h"

MidiDeviceProcessor::MidiDeviceProcessor (std::shared_ptr<MidiPorts> portsToUse)
    : ports (std::move (portsToUse))
{
    jassert (ports != nullptr);
}

MidiDeviceProcessor::~MidiDeviceProcessor() = default;

void MidiDeviceProcessor::setMissingPort (const juce::String& name)
{
    // The close comes first because it sets the index to -1; the status written after it leaves -2
    // and the name standing.
    setHardwareIndex (-1);
    setPortStatus (-2, PortState::missing, name, true);
}

juce::String MidiDeviceProcessor::getHardwareName() const
{
    return portState == PortState::none ? juce::String ("No Device") : portName;
}

juce::String MidiDeviceProcessor::getHardwareText() const
{
    switch (portState)
    {
        case PortState::none:    return "No Device";
        case PortState::open:    return portName;
        case PortState::failed:  return portName + " " + TRANS ("(could not be opened)");
        case PortState::missing: break;
    }

    // The name is empty when a position past the end of the list was chosen.
    return portName.isEmpty() ? TRANS ("Port not found") : portName + " " + TRANS ("(not found)");
}

void MidiDeviceProcessor::setPortStatus (int index, PortState state, const juce::String& name, bool report)
{
    hardwareIndex = index;
    portState = state;
    portName = state == PortState::none ? juce::String() : name;

    if (! report)
        return;

    if (state == PortState::failed)
        juce::Logger::writeToLog ("MIDI " + getKindName() + " port \"" + name + "\" could not be opened");
    else if (state == PortState::missing)
        juce::Logger::writeToLog (name.isNotEmpty() ? "MIDI " + getKindName() + " port \"" + name + "\" was not found"
                                                    : "MIDI " + getKindName() + ": there is no port at the chosen position");
}
