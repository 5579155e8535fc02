#pragma once

#include <juce_core/juce_core.h>

/** One open MIDI input port of the system, as the port layer (MidiPorts) hands it out.

    The port calls the juce::MidiInputCallback it was opened with on its own thread (the MIDI
    input thread), between start and stop, one message at a time. Every message carries its
    arrival time in seconds on the juce::Time::getMillisecondCounterHiRes clock.

    start, stop and deletion happen on the message thread. Once stop has returned, no callback is
    running and none will come until the next start; deletion stops the port first.
*/
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    /** The port's name, as MidiPorts::getInputNames lists it. */
    virtual juce::String getName() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
};
