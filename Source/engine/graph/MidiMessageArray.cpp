/*
 * Stores one block's MIDI in two reserved blocks: raw message bytes packed end to end, and entries
 * that locate each message by offset and length. Once reserve has set the capacity, add only
 * copies into that room or counts a drop. Indexing returns views into the byte block, so changing
 * the storage ends their validity.
 */
#include "MidiMessageArray.h"

namespace graph
{
    juce::MidiMessage MidiMessageArray::Message::toMidiMessage() const
    {
        return juce::MidiMessage (data, numBytes, timeStamp);
    }

    MidiMessageArray::MidiMessageArray()
        : MidiMessageArray (defaultMaxMessages, defaultMaxBytes)
    {
    }

    MidiMessageArray::MidiMessageArray (int messages, int numBytes)
    {
        reserve (messages, numBytes);
    }

    MidiMessageArray::~MidiMessageArray() = default;

    void MidiMessageArray::reserve (int messages, int numBytes)
    {
        maxMessages = juce::jmax (0, messages);
        maxBytes = juce::jmax (0, numBytes);

        // No room at all takes no memory (a node whose MIDI nobody routes).
        if (maxMessages == 0 || maxBytes == 0)
        {
            // Zeroing both makes add refuse at its capacity test, before it reaches the freed
            // blocks; reserve (256, 0) therefore gives 0 and 0.
            maxMessages = maxBytes = 0;
            entries.free();
            bytes.free();
        }
        else
        {
            entries.malloc ((size_t) maxMessages);
            bytes.malloc ((size_t) maxBytes);
        }

        clear();
    }

    void MidiMessageArray::clear() noexcept
    {
        numMessages = 0;
        numBytesUsed = 0;
        numDropped = 0;
    }

    bool MidiMessageArray::add (const void* data, int numBytes, double timeStamp, int sourceId) noexcept
    {
        if (data == nullptr || numBytes <= 0)
            return false;

        // Subtracting keeps the sum from overflowing. With 4096 bytes of room and 4094 used, a
        // 3-byte message is refused because 3 > 2, while a 2-byte one still fits.
        if (numMessages >= maxMessages || numBytes > maxBytes - numBytesUsed)
        {
            ++numDropped;
            return false;
        }

        std::memcpy (bytes + numBytesUsed, data, (size_t) numBytes);
        entries[numMessages++] = { timeStamp, sourceId, numBytesUsed, numBytes };
        numBytesUsed += numBytes;
        return true;
    }

    bool MidiMessageArray::add (const juce::MidiMessage& message, int sourceId) noexcept
    {
        return add (message.getRawData(), message.getRawDataSize(), message.getTimeStamp(), sourceId);
    }

    int MidiMessageArray::addFrom (const MidiMessageArray& other, double timeStampOffset) noexcept
    {
        jassert (&other != this);
        int added = 0;

        for (int i = 0; i < other.numMessages; ++i)
        {
            // A refusal does not end the loop: a shorter message after one that was too long may
            // still fit. Each refusal counts in this array's numDropped, not in the other's.
            const auto& e = other.entries[i];
            if (add (other.bytes + e.offset, e.numBytes, e.timeStamp + timeStampOffset, e.sourceId))
                ++added;
        }

        return added;
    }

    void MidiMessageArray::swapWith (MidiMessageArray& other) noexcept
    {
        // Only pointers and counters change hands, so the cost does not depend on the content.
        // Capacity and drop count travel with the storage.
        entries.swapWith (other.entries);
        bytes.swapWith (other.bytes);
        std::swap (maxMessages, other.maxMessages);
        std::swap (maxBytes, other.maxBytes);
        std::swap (numMessages, other.numMessages);
        std::swap (numBytesUsed, other.numBytesUsed);
        std::swap (numDropped, other.numDropped);
    }

    MidiMessageArray::Message MidiMessageArray::operator[] (int index) const noexcept
    {
        if (! juce::isPositiveAndBelow (index, numMessages))
        {
            jassertfalse;
            return {};
        }

        const auto& e = entries[index];
        return { bytes + e.offset, e.numBytes, e.timeStamp, e.sourceId };
    }
}
