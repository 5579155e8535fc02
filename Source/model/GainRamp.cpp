/*
 * Fades audio in or out over a number of blocks. start() fixes the number of steps, and each later
 * call to applyToBuffer() or crossfadeBuffers() spends one step, whatever the size of its buffer.
 * The state lives in atomics, and once the last step is spent the buffers are left untouched,
 * after a fade-out too.
 */
#include "model/GainRamp.h"

void GainRamp::start (bool fadeOut, int blockSize) noexcept
{
    if (blockSize < 2)
        return;

    // A fade of 1000 samples in blocks of 256 gives 3 steps; a block longer than the fade gives 1.
    const auto steps = juce::jmax (1, fadeLengthSamples / blockSize);

    stepIndex.store (0);
    numSteps.store (steps);
    stepSize.store (1.0f / (float) steps);
    fadingOut.store (fadeOut);
    // Set last, so that whoever sees an idle ramp become active also sees its new values.
    rampActive.store (true);
}

void GainRamp::applyToBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! rampActive.load())
        return;

    const auto step = stepIndex.load();
    const auto size = stepSize.load();

    if (fadingOut.load())
        applyFadeOut (buffer, step, size);
    else
        applyFadeIn (buffer, step, size);

    advance();
}

void GainRamp::crossfadeBuffers (juce::AudioBuffer<float>& fadeOutBuffer,
                                 juce::AudioBuffer<float>& fadeInBuffer,
                                 juce::AudioBuffer<float>& destination) noexcept
{
    jassert (&destination == &fadeOutBuffer || &destination == &fadeInBuffer);

    if (! rampActive.load())
        return;

    const auto step = stepIndex.load();
    const auto size = stepSize.load();

    // Both buffers are faded in place, so the one that is not the destination is changed too. The
    // direction given to start() plays no part here.
    applyFadeOut (fadeOutBuffer, step, size);
    applyFadeIn (fadeInBuffer, step, size);

    const auto& source = (&destination == &fadeInBuffer) ? fadeOutBuffer : fadeInBuffer;
    const auto numChannels = juce::jmin (fadeOutBuffer.getNumChannels(), fadeInBuffer.getNumChannels());
    const auto numSamples = juce::jmin (fadeOutBuffer.getNumSamples(), fadeInBuffer.getNumSamples());

    // Skipped when both arguments are the same buffer, which would otherwise be added to itself.
    if (&source != &destination)
        for (int channel = 0; channel < numChannels; ++channel)
            destination.addFrom (channel, 0, source, channel, 0, numSamples, 1.0f);

    advance();
}

void GainRamp::applyFadeOut (juce::AudioBuffer<float>& buffer, int step, float size) const noexcept
{
    if (buffer.getNumSamples() <= 0)
        return;

    // Squares the linear position: with 4 steps, step 1 runs from 0.75 to 0.5, so the gain goes
    // from 0.5625 to 0.25. The next block starts at that same 0.25, which avoids a jump.
    const auto from = 1.0f - (float) step * size;
    const auto to = juce::jmax (0.0f, 1.0f - (float) (step + 1) * size);

    buffer.applyGainRamp (0, buffer.getNumSamples(), from * from, to * to);
}

void GainRamp::applyFadeIn (juce::AudioBuffer<float>& buffer, int step, float size) const noexcept
{
    if (buffer.getNumSamples() <= 0)
        return;

    const auto from = (float) step * size;
    const auto to = juce::jmin (1.0f, (float) (step + 1) * size);

    buffer.applyGainRamp (0, buffer.getNumSamples(), from, to);
}

void GainRamp::advance() noexcept
{
    // fetch_add() returns the old index, so with 4 steps the ramp ends when the old value is 3.
    if (stepIndex.fetch_add (1) + 1 >= numSteps.load())
    {
        rampActive.store (false);
        stepIndex.store (0);
    }
}
