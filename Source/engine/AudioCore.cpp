#include "engine/AudioCore.h"

#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/AudioCueEngine.h"
#include "engine/Router.h"

AudioCore::AudioCore (DataModule* root)
    : dataModule (root),
      router (std::make_unique<AudioEngine::Router>()),
      midiHandler (std::make_unique<MidiHandler> (*router)),
      audioCueEngine (std::make_shared<AudioCueEngine> (root)),
      ltcReader (std::make_shared<LTCreader> (root))
{
}

AudioCore::~AudioCore()
{
    closeAudioDevice();
    midiHandler.reset();
    router.reset();
}

void AudioCore::loadAudioMidiSettings()
{
    const auto error = initialise (0, 2, nullptr, true);

    if (error.isNotEmpty())
        juce::Logger::writeToLog ("AudioCore: no audio device opened: " + error);
    else if (getCurrentAudioDevice() == nullptr)
        juce::Logger::writeToLog ("AudioCore: no audio device available");
}

void AudioCore::saveAudioMidiSettings()
{
    // The device settings file is written with the audio-engine work.
}

void AudioCore::startAudio()
{
    processingRunning = true;
    outputMuted.store (false);
}

void AudioCore::stopAudio()
{
    processingRunning = false;
    outputMuted.store (true);
}

void AudioCore::muteAndStopAudio()
{
    outputMuted.store (true);
    stopAudio();
}

double AudioCore::getSampleRate() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getCurrentSampleRate();

    return 48000.0;
}

int AudioCore::getBufferSize() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getCurrentBufferSizeSamples();

    return 512;
}
