/*
 * Delays audio in place through one circular buffer per channel. prepare sizes and clears the line
 * before it calls setDelay, because the clamp there depends on the new length; setNumChannels runs
 * prepare again with the stored rate, delay and length. process carries the write position from
 * block to block, and all channels start each block from the same one.
 */
#include "engine/DelayLine.h"

DelayLine::DelayLine()
{
    prepare (44100.0, 0, 1.0f);
}

DelayLine::~DelayLine() = default;

void DelayLine::prepare (double sampleRate, int delayInSamples, float seconds)
{
    lineSampleRate = juce::jmax (0, (int) sampleRate);
    lengthSeconds = std::isfinite (seconds) ? juce::jmax (0.0f, seconds) : 0.0f;

    // A rate or length of 0 still leaves one sample, so the positions can wrap.
    lengthSamples = juce::jmax (1, (int) ((float) lineSampleRate * lengthSeconds));

    delayBuffer.setSize (juce::jmax (0, lineChannels), lengthSamples);
    delayBuffer.clear();
    writeIndex = 0;
    readIndex = 0;
    setDelay (delayInSamples);
}

int DelayLine::setDelay (int delayInSamples) noexcept
{
    const auto clamped = juce::jlimit (0, lengthSamples - 1, delayInSamples);
    delaySamples.store (clamped);
    return clamped;
}

void DelayLine::setNumChannels (int numChannels)
{
    lineChannels = juce::jmax (0, numChannels);
    prepare ((double) lineSampleRate, delaySamples.load(), lengthSeconds);
}

void DelayLine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), delayBuffer.getNumChannels());
    const auto delay = delaySamples.load();
    const auto start = writeIndex % lengthSamples;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto* line = delayBuffer.getWritePointer (channel);
        auto write = start;

        for (int i = 0; i < numSamples; ++i)
        {
            // Adding lengthSamples keeps the dividend from going negative: with length 44100,
            // write 50 and delay 100, read is 44050. The input is stored before the read, so a
            // delay of 0 returns the sample just written.
            const auto read = (write + lengthSamples - delay) % lengthSamples;
            line[write] = samples[i];
            samples[i] = line[read];

            if (++write == lengthSamples)
                write = 0;
        }
    }

    // Summed in 64 bits so that position plus block size cannot overflow an int.
    writeIndex = (int) (((juce::int64) start + numSamples) % lengthSamples);
    readIndex = (writeIndex + lengthSamples - delay) % lengthSamples;
}
