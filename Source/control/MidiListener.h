#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class MidiInputDevice;

/** Receives every MIDI message that arrives at the input devices it registered with
    (MidiInputDevice::addMidiListener, left through MidiInputDevice::removeMidiListener).

    A device calls its listeners from the most recently added to the first, on its own MIDI input
    thread, without holding a lock. An implementation returns quickly and never blocks: it pushes
    the message into a MidiMessageFifo, or stores it and triggers an asynchronous update of the
    message thread.
*/
class MidiListener
{
public:
    virtual ~MidiListener() = default;

    /** Called on the MIDI input thread of source for each message it receives. */
    virtual void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) = 0;
};
