#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

class AudioCueEngine;
class DataModule;
class LTCreader;
class MidiHandler;

namespace AudioEngine { class Router; }

/** The audio-device manager of the program. It owns the router and the MIDI device handler and
    shares the audio-cue engine and the timecode reader.

    This is its first form: it opens the default device, keeps the output-mute flag that the
    device callback will read and whether processing runs, and answers the device's sample rate
    and buffer size. The device callback, the processing graph and the stored device settings
    arrive with the audio-engine work.

    Message thread only; the audio thread will read only the output-mute flag.
*/
class AudioCore final : public juce::AudioDeviceManager
{
public:
    explicit AudioCore (DataModule* dataModule);
    ~AudioCore() override;

    //==============================================================================
    /** Opens the audio device: no inputs, two outputs, the system's default. Having no device
        is not an error; the engine then runs on the defaults below. */
    void loadAudioMidiSettings();

    /** Writes the device settings (nothing to write yet). */
    void saveAudioMidiSettings();

    //==============================================================================
    /** Lets processing run, then clears the output mute. */
    void startAudio();

    /** Stops processing and mutes the output. */
    void stopAudio();

    /** Mutes the output first, then stops, so that the output is silent before anything stops. */
    void muteAndStopAudio();

    /** True while the device callback must write silence. */
    // audio thread: no locks, no allocation
    bool isOutputMuted() const noexcept        { return outputMuted.load(); }

    /** True between startAudio and the next stop. */
    bool isProcessingRunning() const noexcept  { return processingRunning; }

    //==============================================================================
    /** The open device's current sample rate; 48000 without a device. */
    double getSampleRate() const;

    /** The open device's current buffer size; 512 without a device. */
    int getBufferSize() const;

    //==============================================================================
    AudioEngine::Router& getRouter() const noexcept            { return *router; }
    MidiHandler* getMidiHandler() const noexcept               { return midiHandler.get(); }
    std::shared_ptr<AudioCueEngine> getAudioCueEngine() const  { return audioCueEngine; }
    std::shared_ptr<LTCreader> getLtcReader() const            { return ltcReader; }

private:
    DataModule* dataModule = nullptr;
    std::unique_ptr<AudioEngine::Router> router;
    std::unique_ptr<MidiHandler> midiHandler;
    std::shared_ptr<AudioCueEngine> audioCueEngine;
    std::shared_ptr<LTCreader> ltcReader;

    std::atomic<bool> outputMuted { true };
    bool processingRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCore)
};
