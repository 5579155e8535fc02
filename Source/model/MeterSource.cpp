/*
 * Carries channel peaks, clip flags and MIDI activity from the audio thread to the meters. Input
 * and output pushes share one routine, which only tries the resize flag and drops the block's
 * reading when it is taken. setNumChannels waits for that flag instead, because resizing can move
 * the arrays in memory. getLevel and getClip index the arrays without the flag, which relies on
 * their running on the same thread as the resize.
 */
#include "model/MeterSource.h"

#include <thread>

// Atomics cannot be copied, yet a vector must copy its elements when it grows, so the values are
// carried over one by one.
MeterSource::LevelData::LevelData (const LevelData& other) noexcept
    : level (other.level.load (std::memory_order_relaxed)),
      clip (other.clip.load (std::memory_order_relaxed))
{
}

MeterSource::LevelData& MeterSource::LevelData::operator= (const LevelData& other) noexcept
{
    level.store (other.level.load (std::memory_order_relaxed), std::memory_order_relaxed);
    clip.store (other.clip.load (std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

//==============================================================================
MeterSource::MeterSource() = default;

MeterSource::~MeterSource()
{
    // Meters holding a weak reference must see null before the arrays go.
    masterReference.clear();
}

void MeterSource::setNumChannels (int newNumInputs, int newNumOutputs)
{
    newNumInputs = juce::jmax (0, newNumInputs);
    newNumOutputs = juce::jmax (0, newNumOutputs);

    // The audio thread holds the flag only for one pass over the channels.
    for (bool expected = false;
         ! resizeLock.compare_exchange_weak (expected, true, std::memory_order_acquire, std::memory_order_relaxed);
         expected = false)
    {
        // A failed exchange writes the value it saw into expected. The loop resets it to false,
        // since with true the next exchange would succeed on a flag that is still held.
        std::this_thread::yield();
    }

    inputs.resize ((size_t) newNumInputs);
    outputs.resize ((size_t) newNumOutputs);
    numInputs.store (newNumInputs);
    numOutputs.store (newNumOutputs);

    resizeLock.store (false, std::memory_order_release);

    sendChangeMessage();
}

void MeterSource::pushInputLevels (const juce::AudioBuffer<float>& buffer) noexcept
{
    pushLevels (inputs, buffer);
}

void MeterSource::pushOutputLevels (const juce::AudioBuffer<float>& buffer) noexcept
{
    pushLevels (outputs, buffer);
}

void MeterSource::pushLevels (std::vector<LevelData>& entries, const juce::AudioBuffer<float>& buffer) noexcept
{
    bool expected = false;

    // Acquire pairs with the release store in setNumChannels, so a push that gets the flag sees
    // the resized arrays.
    if (! resizeLock.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed))
        return;

    const auto numChannels = juce::jmin ((int) entries.size(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto cleared = buffer.hasBeenCleared() || numSamples <= 0;

    for (int i = 0; i < numChannels; ++i)
    {
        const auto peak = cleared ? 0.0f : buffer.getMagnitude (i, 0, numSamples);
        auto& entry = entries[(size_t) i];

        if (peak > clipThreshold)
            entry.clip.store (true, std::memory_order_relaxed);

        const auto level = entry.level.load (std::memory_order_relaxed);
        // From a level of 0.5, a block peaking at 0.2 gives 0.45 and the next one 0.405.
        entry.level.store (peak > level ? peak : level * decayPerBlock, std::memory_order_relaxed);
    }

    resizeLock.store (false, std::memory_order_release);
}

void MeterSource::pushMidiActivity (const juce::MidiBuffer& midi) noexcept
{
    if (! midi.isEmpty())
    {
        midiActivity.store (fullMidiActivity);
        return;
    }

    auto current = midiActivity.load();

    // A failed exchange reloads current, so the step is taken from the latest value. The test for
    // zero is repeated each time, which keeps the counter from going negative.
    while (current > 0 && ! midiActivity.compare_exchange_weak (current, current - 1))
    {
    }
}

//==============================================================================
float MeterSource::getLevel (int channel, bool input) const noexcept
{
    const auto& entries = input ? inputs : outputs;

    if (! juce::isPositiveAndBelow (channel, (int) entries.size()))
        return 0.0f;

    return entries[(size_t) channel].level.load (std::memory_order_relaxed);
}

bool MeterSource::getClip (int channel, bool input) const noexcept
{
    const auto& entries = input ? inputs : outputs;

    if (! juce::isPositiveAndBelow (channel, (int) entries.size()))
        return false;

    return entries[(size_t) channel].clip.load (std::memory_order_relaxed);
}

int MeterSource::getNumChannels (bool input) const noexcept
{
    return input ? numInputs.load() : numOutputs.load();
}

float MeterSource::getMidiActivity() const noexcept
{
    const auto activity = midiActivity.load();
    return activity > 0 ? (float) activity / (float) fullMidiActivity : 0.0f;
}

void MeterSource::resetClipFlags() noexcept
{
    for (auto& entry : outputs)
        entry.clip.store (false, std::memory_order_relaxed);

    for (auto& entry : inputs)
        entry.clip.store (false, std::memory_order_relaxed);
}
