#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The output delay of a signal chain: a circular buffer per channel that holds the last
    lengthSamples samples and plays them back delaySamples later.

    The delay value may change from any thread while the audio thread runs (it is an atomic, read
    once per block). Everything that resizes the line (prepare, setNumChannels) runs on the
    message thread while the chain keeps the audio thread out.
*/
class DelayLine final
{
public:
    /** One channel, one second at 44100 Hz, no delay. */
    DelayLine();
    ~DelayLine();

    /** A new, silent line of lengthSeconds at the (truncated) sample rate, with the given delay
        (clamped to the line); both positions start at 0. At least one sample long. */
    void prepare (double sampleRate, int delayInSamples, float lengthSeconds);

    /** Replaces every sample of the block by the one delaySamples earlier, in place, on the
        channels the line and the block both have; further channels pass unchanged. */
    // audio thread: no locks, no allocation
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Sets the delay, clamped to 0 ... length - 1, and returns the value stored. Any thread. */
    int setDelay (int delayInSamples) noexcept;
    int getDelay() const noexcept   { return delaySamples.load(); }

    /** Prepares the line again with that many channels at the current rate, delay and length;
        the content is lost. */
    void setNumChannels (int numChannels);
    int getNumChannels() const noexcept   { return lineChannels; }

    int getSampleRate() const noexcept      { return lineSampleRate; }

private:
    juce::AudioBuffer<float> delayBuffer;
    int lineSampleRate = 44100;
    float lengthSeconds = 1.0f;
    int lineChannels = 1;
    int writeIndex = 0;
    int readIndex = 0;
    int lengthSamples = 1;
    std::atomic<int> delaySamples { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLine)
};
