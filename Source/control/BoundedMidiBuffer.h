#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A juce::MidiBuffer that never grows on the audio thread: room for a number of bytes of events
    is reserved up front, and events that would not fit are dropped and counted instead.

    A juce::MidiBuffer stores each event as its sample position and size (6 bytes) followed by the
    message; bytesFor gives the room that a number of messages and their data take.

    reserve: message thread. Everything else: one thread at a time, the audio thread included.
*/
class BoundedMidiBuffer final
{
public:
    /** Bytes a juce::MidiBuffer stores per event besides the message: position and size. */
    static constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    /** The room that numMessages events with numDataBytes bytes of messages in all take. */
    static constexpr int bytesFor (int numMessages, int numDataBytes) noexcept
    {
        return numMessages * eventHeaderBytes + numDataBytes;
    }

    BoundedMidiBuffer() = default;

    /** Reserves room for that many bytes of events and empties the buffer. */
    void reserve (int numBytes);
    int getCapacity() const noexcept   { return capacity; }

    //==============================================================================
    /** Empties the buffer and the count of dropped events. */
    // audio thread: no locks, no allocation
    void clear() noexcept;

    /** Adds one event at the sample position; false, and counted as dropped, when it does not
        fit or is empty. */
    // audio thread: no locks, no allocation
    bool add (const juce::uint8* data, int numBytes, int samplePosition) noexcept;

    /** Replaces the content with source's events, as many as fit, in their order. */
    // audio thread: no locks, no allocation
    void copyFrom (const juce::MidiBuffer& source) noexcept;

    /** Events refused since the last clear. */
    int getNumDropped() const noexcept   { return numDropped; }

    juce::MidiBuffer& getBuffer() noexcept               { return buffer; }
    const juce::MidiBuffer& getBuffer() const noexcept   { return buffer; }

private:
    juce::MidiBuffer buffer;
    int capacity = 0;
    int numDropped = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedMidiBuffer)
};
