#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class DataModule;
class MidiHandler;

/** The content of the "Audio & Midi Options" dialog: JUCE's device selector for the audio
    device (type, device, sample rate, buffer size, channels), "Enable Offline Mode" (the
    "SlaveSampleRate" setting) and the MIDI ports the program has. Message thread only. */
class AudioMidiOptionsWindow final : public juce::Component
{
public:
    AudioMidiOptionsWindow (juce::AudioDeviceManager& deviceManager, MidiHandler* midiHandler, DataModule& dataModule);
    ~AudioMidiOptionsWindow() override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept   { return deviceSelector; }
    juce::ToggleButton& getOfflineModeSwitch() noexcept                { return offlineButton; }
    juce::String getMidiSummary() const                                { return midiLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::ToggleButton offlineButton { "Enable Offline Mode" };
    juce::Label midiLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiOptionsWindow)
};
