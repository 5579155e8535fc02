/*
 * Applies a processor's input and output gain to a block as a ramp from the last applied value to
 * the current one, so that a changed gain makes no step in the sound.
 */
#include "model/ProcessingState.h"

void ProcessingState::glide (juce::AudioBuffer<float>& buffer, float& lastApplied, float target) noexcept
{
    if (! buffer.hasBeenCleared())
    {
        if (juce::approximatelyEqual (lastApplied, target))
        {
            if (! juce::approximatelyEqual (target, 1.0f))
                buffer.applyGain (target);
        }
        else
        {
            buffer.applyGainRamp (0, buffer.getNumSamples(), lastApplied, target);
        }
    }

    // Runs for a cleared buffer too, so the next block with sound starts at the present gain and
    // not with a ramp from an old one.
    lastApplied = target;
}

void ProcessingState::applyInputGain (juce::AudioBuffer<float>& buffer) noexcept
{
    glide (buffer, lastAppliedInputGain, inputGain.load());
}

void ProcessingState::applyOutputGain (juce::AudioBuffer<float>& buffer) noexcept
{
    glide (buffer, lastAppliedOutputGain, outputGain.load());
}

void ProcessingState::copyFrom (const ProcessingState& other) noexcept
{
    audioMute = other.audioMute.load();
    bypassed = other.bypassed.load();
    enabled = other.enabled.load();
    inputGain = other.inputGain.load();
    outputGain = other.outputGain.load();
    isolate = other.isolate;
}
