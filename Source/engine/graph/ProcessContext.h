#pragma once

#include "AudioView.h"
#include "MidiMessageArray.h"

namespace graph
{
    /** One block: its length, where it lies on the reference timeline, and the audio channels and
        MIDI array to fill.

        For a node the channels and the array are the node's own output, cleared before the node
        runs; for the player's process call they are the caller's, and receive the root's output.
    */
    struct ProcessContext
    {
        int numSamples = 0;
        juce::Range<juce::int64> referenceSampleRange;
        AudioView audio;
        MidiMessageArray& midi;
    };
}
