#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One rule of a processor's MIDI filter: a message type and how the type's value is compared.

    A plain record of five ints. The filter drops every message that any of its entries matches.

    Message types: 0 note-on (velocity above 0), 1 note-off (or note-on with velocity 0),
    2 any note-on or note-off, 3 controller, 4 program change, 5 pitch wheel, 6 polyphonic
    aftertouch, 7 active sensing; any other type matches nothing.
    Filter modes: 0 the value equals messageNumber, 1 the value lies within rangeStart to
    rangeEnd (both inclusive), 2 any value; any other mode matches nothing.
*/
class ProcessorMidiFilterEntry final
{
public:
    enum MessageType
    {
        noteOnType = 0,
        noteOffType,
        noteOnAndOffType,
        controllerType,
        programChangeType,
        pitchWheelType,
        afterTouchType,
        activeSenseType,
        numMessageTypes
    };

    enum FilterMode
    {
        equalsNumberMode = 0,
        withinRangeMode,
        allValuesMode
    };

    ProcessorMidiFilterEntry() noexcept = default;
    ProcessorMidiFilterEntry (int messageType, int filterMode, int rangeStart, int rangeEnd, int messageNumber) noexcept;

    /** True when the message is of this entry's type and its value passes valuePasses.
        Active sensing (type 7) matches without a value test. The value of a note message is its
        note number, of a controller its controller number, of a program change the program
        number + 1 (1 to 128), of a pitch wheel its first data byte, of an aftertouch its note. */
    // audio thread: no locks, no allocation
    bool matches (const juce::MidiMessage& message) const noexcept;

    /** Mode 0: value == messageNumber; mode 1: rangeStart <= value <= rangeEnd; mode 2: always;
        any other mode: never. */
    // audio thread: no locks, no allocation
    bool valuePasses (int value) const noexcept;

    /** The text of the filter list, e.g. "Controller Number 7", "Note On Message between 60 and
        72" or "All Pitch Wheel messages". */
    juce::String getDescription() const;

    /** The translated name of a message type; empty for a type outside 0 to 7. */
    static juce::String getTypeName (int messageType);

    bool operator== (const ProcessorMidiFilterEntry& other) const noexcept;
    bool operator!= (const ProcessorMidiFilterEntry& other) const noexcept;

    int messageType = 0;
    int filterMode = 0;
    int rangeStart = 0;
    int rangeEnd = 127;
    int messageNumber = 0;
};
