#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class MidiMessageFifo;

/** A second MIDI input of a processor (and of a MIDI output device) that does not come from the
    graph: the message thread queues messages into it, and the owner adds them to its own MIDI
    buffer at the start of its next block, all at sample position 0, in queue order, after any
    event the buffer already holds at position 0.

    One producer (the message thread), one consumer (the audio thread). At most 1023 messages
    wait; a message queued into a full queue is dropped.
*/
class AuxMidiInput
{
public:
    AuxMidiInput();
    virtual ~AuxMidiInput();

    /** Queues a copy of the message; a null pointer is ignored. Message thread. */
    void addMidiMessage (const juce::MidiMessage* message);

    /** Moves every queued message into buffer at sample position 0, in queue order.

        Allocation-free as long as buffer has room for the events (juce::MidiBuffer::ensureSize):
        the graph reserves its buffers; an owner that drains into a buffer of its own reserves it
        beforehand, getMidiBufferBytesForFullDrain() bytes beyond its other content covering a
        full queue.
    */
    void drainToBuffer (juce::MidiBuffer& buffer) noexcept;   // audio thread: no locks, no allocation

    /** The number of messages waiting. Either side. */
    int getNumPendingMidiMessages() const noexcept;

    /** Bytes of juce::MidiBuffer storage that draining a full queue can take at most. */
    int getMidiBufferBytesForFullDrain() const noexcept;

private:
    std::unique_ptr<MidiMessageFifo> fifo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxMidiInput)
};
