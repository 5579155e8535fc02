#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The short fade that goes with a switch of a processor's mute, enable or bypass, so that the
    switch never clicks.

    The fade lasts about 1024 samples in whole blocks (never less than one block): square-law
    gains for a fade-out, linear gains for a fade-in. The message thread starts it; the audio
    pass applies one step per block. The fields are atomic one by one and start() writes
    rampActive last, so a reader that sees an active ramp also sees its step values. Readers test
    rampActive and fadingOut to choose their path.
*/
class GainRamp final
{
public:
    GainRamp() noexcept = default;

    /** Message thread. Starts a fade over about 1024 samples in blocks of blockSize samples;
        does nothing for a block size below 2, in which case the switch takes effect at once. */
    void start (bool fadeOut, int blockSize) noexcept;

    /** Applies the current step to every channel of the buffer in place and advances the ramp.
        A buffer flagged as cleared is left alone (the step still advances). Does nothing while
        the ramp is inactive. */
    // audio thread: no locks, no allocation
    void applyToBuffer (juce::AudioBuffer<float>& buffer) noexcept;

    /** One block of a crossfade: fadeOutBuffer takes the fade-out gains and fadeInBuffer the
        fade-in gains of the current step, the one that is not the destination is added into the
        destination (over the channels both have), then the ramp advances. The destination must be
        one of the two buffers. Does nothing while the ramp is inactive. */
    // audio thread: no locks, no allocation
    void crossfadeBuffers (juce::AudioBuffer<float>& fadeOutBuffer,
                           juce::AudioBuffer<float>& fadeInBuffer,
                           juce::AudioBuffer<float>& destination) noexcept;

    std::atomic<bool> fadingOut { false };   /**< true for a fade-out, false for a fade-in */
    std::atomic<juce::int32> stepIndex { 0 }; /**< the step the next block applies */
    std::atomic<juce::int32> numSteps { 1 };  /**< the number of blocks the fade lasts */
    std::atomic<float> stepSize { 1.0f };     /**< 1 / numSteps */
    std::atomic<bool> rampActive { false };  /**< true while the fade runs */

private:
    static constexpr int fadeLengthSamples = 1024;

    // audio thread: no locks, no allocation
    void applyFadeOut (juce::AudioBuffer<float>& buffer, int step, float size) const noexcept;
    // audio thread: no locks, no allocation
    void applyFadeIn (juce::AudioBuffer<float>& buffer, int step, float size) const noexcept;
    // audio thread: no locks, no allocation
    void advance() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainRamp)
};
