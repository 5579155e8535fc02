#include "engine/AudioCueEngine.h"

AudioCueEngine::AudioCueEngine (DataModule* root)
    : dataModule (root)
{
}

AudioCueEngine::~AudioCueEngine() = default;

void AudioCueEngine::stopAllCues()
{
    // No player exists yet: nothing plays.
}
