/*
 * Checks an event against the reserved capacity before it reaches the juce::MidiBuffer, and counts
 * what it refuses.
 */
#include "control/BoundedMidiBuffer.h"

void BoundedMidiBuffer::reserve (int numBytes)
{
    buffer.clear();
    capacity = juce::jmax (0, numBytes);
    buffer.ensureSize ((size_t) capacity);
    numDropped = 0;
}

void BoundedMidiBuffer::clear() noexcept
{
    buffer.clear();
    numDropped = 0;
}

bool BoundedMidiBuffer::add (const juce::uint8* data, int numBytes, int samplePosition) noexcept
{
    // The header counts too: a 3-byte message takes 9 bytes, so a capacity of 20 holds two and
    // refuses the third.
    if (data == nullptr || numBytes <= 0 || buffer.data.size() + eventHeaderBytes + numBytes > capacity)
    {
        ++numDropped;
        return false;
    }

    buffer.addEvent (data, numBytes, samplePosition);
    return true;
}

void BoundedMidiBuffer::copyFrom (const juce::MidiBuffer& source) noexcept
{
    clear();

    for (const auto metadata : source)
        add (metadata.data, metadata.numBytes, metadata.samplePosition);
}
