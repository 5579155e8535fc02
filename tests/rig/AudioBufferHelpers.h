#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace velunor::test
{
    /** Every sample of every channel set to value. */
    inline void fill (juce::AudioBuffer<float>& buffer, float value)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
    }

    /** The gain of sample i of an n-sample block ramped from start towards end, as
        juce::AudioBuffer::applyGainRamp and GainRamp ramp: the first sample takes start, each
        further sample one n-th of the way more, the next block starts at end. */
    inline float rampGain (float start, float end, int i, int n)
    {
        return start + (end - start) * (float) i / (float) n;
    }

    /** Every sample of the channels (all of them unless given) within tolerance of
        expected (sample index). */
    inline ::testing::AssertionResult everySampleNear (const juce::AudioBuffer<float>& buffer,
                                                       const std::function<float (int sample)>& expected,
                                                       float tolerance = 1.0e-5f, int firstChannel = 0, int numChannels = -1)
    {
        const auto end = numChannels < 0 ? buffer.getNumChannels() : firstChannel + numChannels;

        for (int channel = firstChannel; channel < end; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (std::abs (buffer.getSample (channel, i) - expected (i)) > tolerance)
                    return ::testing::AssertionFailure() << "channel " << channel << " sample " << i << ": "
                                                         << buffer.getSample (channel, i) << " instead of " << expected (i);
        return ::testing::AssertionSuccess();
    }

    /** Every sample of the channels (all of them unless given) within 1.0e-5 of expected. */
    inline ::testing::AssertionResult everySampleNear (const juce::AudioBuffer<float>& buffer, float expected,
                                                       int firstChannel = 0, int numChannels = -1)
    {
        return everySampleNear (buffer, [expected] (int) { return expected; }, 1.0e-5f, firstChannel, numChannels);
    }

    /** A meter holds a block's peak and decays by 0.9 when the next peak is not louder. */
    inline ::testing::AssertionResult meterShows (float level, float blockPeak)
    {
        if (level <= blockPeak + 1.0e-5f && level >= 0.9f * blockPeak - 1.0e-5f)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "meter at " << level << " for a peak of " << blockPeak;
    }
}
