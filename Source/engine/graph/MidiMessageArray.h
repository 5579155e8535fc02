#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace graph
{
    /** The MIDI of one block as it travels through the graph: messages in order, each with its
        time stamp (a sample position in the block) and a source id.

        The storage is reserved up front (a number of messages and a number of bytes for their
        data) and never grows while blocks run: adding to a full array drops the message and
        counts it, so the audio thread never allocates.

        reserve: message thread. Everything else: any one thread at a time, audio thread included.
    */
    class MidiMessageArray final
    {
    public:
        static constexpr int defaultMaxMessages = 256;
        static constexpr int defaultMaxBytes = 4096;

        /** A message in the array; the data stays valid until the array is cleared or changed. */
        struct Message
        {
            const juce::uint8* data = nullptr;
            int numBytes = 0;
            double timeStamp = 0.0;
            int sourceId = 0;

            /** A copy as a juce::MidiMessage (allocates for long messages: not on the audio thread). */
            juce::MidiMessage toMidiMessage() const;
        };

        /** Reserves the default capacity. */
        MidiMessageArray();
        MidiMessageArray (int maxMessages, int maxBytes);
        ~MidiMessageArray();

        /** New capacity; drops the content. Negative values count as 0; no room for messages or
            no room for bytes is no room at all, and takes no memory. */
        void reserve (int maxMessages, int maxBytes);

        int getMaxMessages() const noexcept   { return maxMessages; }
        int getMaxBytes() const noexcept      { return maxBytes; }

        //==============================================================================
        // audio thread: no locks, no allocation
        void clear() noexcept;

        /** Appends a message; false (and counted as dropped) when the array is full or the
            message is empty. */
        // audio thread: no locks, no allocation
        bool add (const void* data, int numBytes, double timeStamp, int sourceId = 0) noexcept;

        /** Appends a juce::MidiMessage with its own time stamp. */
        // audio thread: no locks, no allocation
        bool add (const juce::MidiMessage& message, int sourceId = 0) noexcept;

        /** Appends every message of another array in its order, time stamps moved by the offset;
            returns how many fitted. */
        // audio thread: no locks, no allocation
        int addFrom (const MidiMessageArray& other, double timeStampOffset = 0.0) noexcept;

        /** Exchanges contents and storage with another array. */
        // audio thread: no locks, no allocation
        void swapWith (MidiMessageArray& other) noexcept;

        int size() const noexcept         { return numMessages; }
        bool isEmpty() const noexcept     { return numMessages == 0; }
        Message operator[] (int index) const noexcept;

        /** Messages refused since the last clear because the array was full. */
        int getNumDropped() const noexcept   { return numDropped; }

        //==============================================================================
        class Iterator
        {
        public:
            Iterator (const MidiMessageArray& a, int i) noexcept : array (&a), index (i) {}
            Message operator*() const noexcept               { return (*array)[index]; }
            Iterator& operator++() noexcept                  { ++index; return *this; }
            bool operator!= (const Iterator& other) const noexcept   { return index != other.index; }

        private:
            const MidiMessageArray* array;
            int index;
        };

        Iterator begin() const noexcept   { return { *this, 0 }; }
        Iterator end() const noexcept     { return { *this, numMessages }; }

    private:
        struct Entry
        {
            double timeStamp;
            int sourceId;
            int offset;
            int numBytes;
        };

        juce::HeapBlock<Entry> entries;
        juce::HeapBlock<juce::uint8> bytes;
        int maxMessages = 0, maxBytes = 0;
        int numMessages = 0, numBytesUsed = 0, numDropped = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageArray)
    };
}
