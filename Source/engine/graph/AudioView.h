#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace graph
{
    /** Audio channels that somebody else owns, seen through their channel pointers. Copying a
        view copies the pointers, never the samples.

        Any thread; the owner keeps the channels alive while the view is used.
    */
    struct AudioView
    {
        float* const* channels = nullptr;
        int numChannels = 0;
        int numSamples = 0;

        float* getChannel (int channel) const noexcept
        {
            jassert (juce::isPositiveAndBelow (channel, numChannels));
            return channels[channel];
        }

        // audio thread: no locks, no allocation
        void clear() const noexcept
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (channels[ch], numSamples);
        }

        /** Every channel and sample of a buffer. */
        static AudioView of (juce::AudioBuffer<float>& buffer) noexcept
        {
            return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples() };
        }
    };
}
