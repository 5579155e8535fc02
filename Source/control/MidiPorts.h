#pragma once

#include "control/MidiInputPort.h"
#include "control/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The system's MIDI ports: what the MIDI devices of the program open. The program uses
    JuceMidiPorts (juce::MidiInput and juce::MidiOutput); tests use ports of their own.

    Ports are addressed by their position in the current list of names; the lists can change
    between two calls (a device plugged in or out), so a position is only good for the list it
    was taken from. Message thread.
*/
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    /** The names of the MIDI input ports present now, in the system's order. */
    virtual juce::StringArray getInputNames() = 0;

    /** The names of the MIDI output ports present now, in the system's order. */
    virtual juce::StringArray getOutputNames() = 0;

    /** Opens the input port at that position of getInputNames, not yet started, delivering to
        the callback; null when there is no such port or it does not open. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) = 0;

    /** Opens the output port at that position of getOutputNames, its send thread not yet
        started; null when there is no such port or it does not open. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;
};
