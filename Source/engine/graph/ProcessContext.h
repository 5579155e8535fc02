#pragma once

#include "AudioView.h"
#include "MidiMessageArray.h"

namespace graph
{
    /** One block: its length, where it lies on the reference timeline, and the audio channels and
        MIDI array to fill.

        For a node the channels and the array are the node's own output, cleared before the node
        runs; for the player's process call they are the caller's, and receive the root's output.

        A node is also given the MIDI buffer of the thread that runs it (never null for a node):
        room for a whole MIDI array's content in juce::MidiBuffer form (threadMidiBufferBytes),
        reserved when the thread was set up, for nodes that hand MIDI to a juce::AudioProcessor.
        Its content is the node's only while process runs: the next node on the thread reuses it.
    */
    struct ProcessContext
    {
        /** A juce::MidiBuffer keeps 6 bytes per event besides the message (its sample position
            and size): the room a full MidiMessageArray of the default size takes in one. */
        static constexpr int threadMidiBufferBytes = MidiMessageArray::defaultMaxMessages * (int) (sizeof (juce::int32) + sizeof (juce::uint16))
                                                      + MidiMessageArray::defaultMaxBytes;

        int numSamples = 0;
        juce::Range<juce::int64> referenceSampleRange;
        AudioView audio;
        MidiMessageArray& midi;
        juce::MidiBuffer* threadMidiBuffer = nullptr;
    };
}
