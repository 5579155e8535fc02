#include "engine/AudioCueEngine.h"

AudioCueEngine::AudioCueEngine (DataModule* root)
    : BuiltInProcessor (root)
{
    setPlayConfigDetails (0, 2, getSampleRate(), getBlockSize());
    setProcessorId (processorId);
}

AudioCueEngine::~AudioCueEngine() = default;

void AudioCueEngine::stopAllCues()
{
    // No player exists yet: nothing plays.
}

void AudioCueEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}
