/*
 * Holds a master level and a fixed table of channel levels, and turns them into the gains a player
 * applies. The message thread writes while the audio thread reads, so each level is its own atomic
 * and a reader needs no lock. Saving and loading go through a property tree, and copyFrom reuses
 * that same path. Setters broadcast only on request, which lets a bulk change send one message or
 * none.
 */
#include "cues/AudioCueLevelMatrix.h"

#include <cmath>

AudioCueLevelMatrix::AudioCueLevelMatrix()
{
    // The array's atomics have no initialiser of their own, unlike the master, so they get their
    // starting value here.
    for (auto& level : channelLevels)
        level.store (1.0f);
}

AudioCueLevelMatrix::~AudioCueLevelMatrix() = default;

//==============================================================================
double AudioCueLevelMatrix::getMasterLevel() const noexcept
{
    return masterLevel.load (std::memory_order_relaxed);
}

void AudioCueLevelMatrix::setMasterLevel (double newLevel, bool broadcast)
{
    // Relaxed order is enough because no other data depends on a level. A reader may briefly
    // combine a new master with an old channel level.
    masterLevel.store (newLevel, std::memory_order_relaxed);

    if (broadcast)
        sendChangeMessage();
}

float AudioCueLevelMatrix::getChannelLevel (int channel) const noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return 0.0f;

    return channelLevels[(size_t) channel].load (std::memory_order_relaxed);
}

void AudioCueLevelMatrix::setChannelLevel (int channel, float newLevel, bool broadcast)
{
    // The one test rejects both negative and too large indices before the array is touched.
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return;

    channelLevels[(size_t) channel].store (newLevel, std::memory_order_relaxed);

    if (broadcast)
        sendChangeMessage();
}

//==============================================================================
float AudioCueLevelMatrix::getChannelGain (int channel) const noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return 0.0f;

    return (float) getMasterLevel() * channelLevels[(size_t) channel].load (std::memory_order_relaxed);
}

float AudioCueLevelMatrix::getInterpolatedGain (int channel, float x, const AudioCueLevelMatrix* other) const noexcept
{
    const auto own = getChannelGain (channel);

    if (other == nullptr)
        return own;

    // Blends finished gains, not levels. Own levels of 1.0 and 1.0 against 0.5 and 0.5 at x = 0.5
    // give 1.0 × 0.5 + 0.25 × 0.5 = 0.625.
    return own * (1.0f - x) + other->getChannelGain (channel) * x;
}

void AudioCueLevelMatrix::interpolateFrom (const AudioCueLevelMatrix& other, float x)
{
    const auto blend = [x] (float own, float theirs) { return x * theirs + (1.0f - x) * own; };

    // Master and channels are blended separately, so halfway values can differ from
    // getInterpolatedGain: the same levels give 0.75 and 0.75 here, a gain of 0.5625. At x = 0 and
    // x = 1 the two agree.
    masterLevel.store ((double) blend ((float) getMasterLevel(), (float) other.getMasterLevel()),
                       std::memory_order_relaxed);

    for (int channel = 0; channel < numChannels; ++channel)
        channelLevels[(size_t) channel].store (blend (getChannelLevel (channel), other.getChannelLevel (channel)),
                                               std::memory_order_relaxed);
}

void AudioCueLevelMatrix::copyFrom (const AudioCueLevelMatrix& other)
{
    juce::ValueTree buffer ("buffer");
    other.save (buffer);
    load (buffer);
    // load stays silent, so listeners hear once, after every level is in place.
    sendChangeMessage();
}

//==============================================================================
juce::Identifier AudioCueLevelMatrix::channelKey (int channel)
{
    // These names are the saved format; changing them would make load miss levels in existing
    // trees.
    return juce::Identifier ("ChMaster" + juce::String (channel));
}

void AudioCueLevelMatrix::save (juce::ValueTree& tree) const
{
    tree.setProperty ("MasterLevel", getMasterLevel(), nullptr);

    for (int channel = 0; channel < numChannels; ++channel)
        tree.setProperty (channelKey (channel), (double) getChannelLevel (channel), nullptr);
}

void AudioCueLevelMatrix::load (const juce::ValueTree& tree)
{
    // A level that is missing, not a number or not finite keeps the current value.
    const auto read = [&tree] (const juce::Identifier& key, double current)
    {
        const auto& value = tree.getProperty (key);

        if (! (value.isDouble() || value.isInt() || value.isInt64()))
            return current;

        const auto number = (double) value;
        return std::isfinite (number) ? number : current;
    };

    setMasterLevel (read ("MasterLevel", getMasterLevel()), false);

    for (int channel = 0; channel < numChannels; ++channel)
        setChannelLevel (channel, (float) read (channelKey (channel), (double) getChannelLevel (channel)), false);
}
