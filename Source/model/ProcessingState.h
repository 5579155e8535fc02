#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The switches and gains of one processor. The message thread writes them through the
    processor's setters; the audio thread reads the atomics and owns the last applied gains. */
struct ProcessingState
{
    std::atomic<bool> enabled { true };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> audioMute { false };
    bool isolate = false;                        // message thread only
    std::atomic<float> inputGain { 1.0f };       // linear, 0 to 4
    std::atomic<float> outputGain { 1.0f };      // linear, 0 to 4
    std::atomic<bool> muteAffectsInput { false };
    float lastAppliedInputGain = 1.0f;           // audio thread only
    float lastAppliedOutputGain = 1.0f;          // audio thread only

    /** Highest gain a processor takes (+12 dB). */
    static constexpr float maxGain = 4.0f;

    /** Glides every channel from the last applied input gain to the current one over the
        block, then remembers it; a buffer flagged as cleared is left alone. */
    // audio thread: no locks, no allocation
    void applyInputGain (juce::AudioBuffer<float>& buffer) noexcept;

    /** The same for the output gain. */
    // audio thread: no locks, no allocation
    void applyOutputGain (juce::AudioBuffer<float>& buffer) noexcept;

    /** Copies audio mute, bypass and enable, then both gains, then isolate. The "mute affects
        input" flag and the last applied gains stay as they are. */
    void copyFrom (const ProcessingState& other) noexcept;

private:
    // audio thread: no locks, no allocation
    static void glide (juce::AudioBuffer<float>& buffer, float& lastApplied, float target) noexcept;
};
