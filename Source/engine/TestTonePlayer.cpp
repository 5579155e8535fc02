/*
 * Makes a short sine on the message thread and mixes it into device callbacks through atomic
 * pointers. play publishes a finished tone in live, addTo marks it in toneInUse while reading and
 * advances its position, and a polling timer calls release once it has ended. Ownership stays in
 * owned throughout, so the audio thread never frees a tone.
 */
#include "engine/TestTonePlayer.h"

#include <cmath>

namespace
{
    constexpr double toneFrequency = 440.0;
    constexpr float toneLevel = 0.5f;
    constexpr int releasePollMs = 200;
}

TestTonePlayer::TestTonePlayer() = default;

TestTonePlayer::~TestTonePlayer()
{
    stopTimer();
    release();
}

juce::AudioBuffer<float> TestTonePlayer::makeTone (double sampleRate)
{
    const auto length = juce::jmax (0, (int) sampleRate);
    juce::AudioBuffer<float> tone (1, length);
    const auto phasePerSample = juce::MathConstants<double>::twoPi * toneFrequency / sampleRate;

    for (int i = 0; i < length; ++i)
        tone.setSample (0, i, toneLevel * (float) std::sin (i * phasePerSample));

    // At 48000 Hz the fade-in covers 4800 samples and the fade-out the 12000 from sample 36000 on.
    tone.applyGainRamp (0, 0, length / 10, 0.0f, 1.0f);
    tone.applyGainRamp (0, length - length / 4, length / 4, 1.0f, 0.0f);
    return tone;
}

void TestTonePlayer::play (double sampleRate)
{
    // Comes before the rate test, so an unusable rate still silences a tone in progress.
    release();

    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    auto tone = std::make_unique<Tone>();
    tone->samples = makeTone (sampleRate);

    owned = std::move (tone);
    live.store (owned.get());
    startTimer (releasePollMs);
}

bool TestTonePlayer::isPlaying() const noexcept
{
    auto* tone = live.load();
    return tone != nullptr && tone->position.load() < tone->samples.getNumSamples();
}

void TestTonePlayer::addTo (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    auto* tone = live.load();
    toneInUse.store (tone);

    // release() may have taken it between the two steps; it then waits for the other one.
    if (tone != nullptr && live.load() == tone)
    {
        const auto position = tone->position.load();
        // The last block is cut short: at position 47616 of 48000, a block of 512 adds 384
        // samples.
        const auto count = juce::jmin (numSamples, tone->samples.getNumSamples() - position);

        if (count > 0)
        {
            const auto* source = tone->samples.getReadPointer (0, position);

            for (int channel = 0; channel < numOutputs; ++channel)
                if (auto* output = outputs[channel])
                    juce::FloatVectorOperations::add (output, source, count);

            tone->position.store (position + count);
        }
    }

    toneInUse.store (nullptr);
}

void TestTonePlayer::timerCallback()
{
    if (! isPlaying())
    {
        stopTimer();
        release();
    }
}

void TestTonePlayer::release()
{
    auto* previous = owned.get();

    if (previous == nullptr)
        return;

    // Cleared before the wait, so a later block finds null and the loop below has only the current
    // block to outlast.
    live.store (nullptr);

    // A block that took the tone before the exchange finishes with it first.
    while (toneInUse.load() == previous)
        juce::Thread::sleep (1);

    owned.reset();
}
