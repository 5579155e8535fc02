#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The level bar beside the input device box of the audio device page: the device manager's
    input level (the loudest input channel's average over the last blocks), read every 50 ms,
    drawn with the look-and-feel's level meter of the device selector and skewed so that low
    levels show larger. The device manager measures while a meter holds its level getter.
    Message thread only. */
class SimpleDeviceManagerInputLevelMeter final : public juce::Component,
                                                 private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    float getLevel() const noexcept   { return level; }

    /** Reads the device's input level now (what the timer does). */
    void updateLevel();

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override   { updateLevel(); }

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};
