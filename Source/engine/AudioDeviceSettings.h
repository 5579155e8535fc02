#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AudioChannelModel;
class AudioCore;

/** What the audio core keeps beyond the running program: the device settings
    ("AudioMidiSettings.xml"), the default channel labels ("DefaultAudioLabels.xml"), the
    project blocks "AudioMidiHardware" and "TempoAndSync", the channel-setup export files, and
    offline mode with the hardware block last restored.

    A damaged file or block changes nothing and is reported (through ModalPrompts where the user
    has to know); a saved device that cannot be opened stays closed. JACK is the exception: when
    the saved settings name JACK, or there are none, and no JACK server runs, ALSA's default
    device is opened instead, the log says so, and the JACK settings are saved again as long as
    that device stays the one open.

    Message thread only.
*/
class AudioDeviceSettings final
{
public:
    AudioDeviceSettings (AudioCore& core, AudioChannelModel& inputChannels, AudioChannelModel& outputChannels) noexcept;
    ~AudioDeviceSettings();

    //==============================================================================
    // The operations of the same names of AudioCore.
    void loadAudioMidiSettings();
    void saveAudioMidiSettings();

    void loadDefaultAudioLabels();
    void saveDefaultAudioLabels();

    void storeIODeviceProperties (juce::ValueTree hardware);
    void restoreIODeviceProperties (juce::ValueTree hardware, bool loadDevice, bool silentLoad = false);
    bool exportIODeviceProperties (const juce::File& file);
    void importIODeviceProperties (const juce::File& file);

    void storeTempoAndSync (juce::ValueTree tempoAndSync);
    void restoreTempoAndSync (juce::ValueTree tempoAndSync);
    void resetTempoAndSync();

    /** True while the start found no JACK server and the device opened in its place (or none,
        when none opened) is still the current one. */
    bool isRunningWithoutJack() const;

    /** What the start logged about it; empty unless isRunningWithoutJack. */
    juce::String getJackFallbackMessage() const;

    bool isOfflineMode() const noexcept                   { return offlineMode; }
    void setOfflineMode (bool shouldBeOffline) noexcept   { offlineMode = shouldBeOffline; }

    juce::ValueTree getStoredHardwareState() const        { return storedHardwareState; }

    /** Opens an application-data settings store through AppDataFiles: a damaged file is moved
        aside and reported before JUCE reads it. */
    static std::unique_ptr<juce::PropertiesFile> openAppDataSettingsFile (const juce::String& fileName);

private:
    static juce::PropertiesFile::Options appDataSettingsOptions();

    void reportProblem (const juce::String& title, const juce::String& message, bool showBox);
    juce::String openDefaultDeviceOfType (const juce::String& typeName);
    void ensureWorkingDevice (const juce::XmlElement* savedState);
    bool isDeviceTypeAvailable (const juce::String& typeName);
    bool typeHasAnyDevice (const juce::String& typeName);
    bool typeHasDevice (const juce::String& typeName, const juce::String& deviceName);

    AudioCore& core;
    AudioChannelModel& inputSide;
    AudioChannelModel& outputSide;
    bool offlineMode = false;
    juce::ValueTree storedHardwareState;

    static constexpr const char* jackTypeName = "JACK";
    static constexpr const char* fallbackTypeName = "ALSA";

    /** The start without a JACK server: the settings JACK had, and the device opened instead. */
    struct JackFallback
    {
        std::unique_ptr<juce::XmlElement> keptState;
        juce::String deviceName, message;
    };

    std::unique_ptr<JackFallback> jackFallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettings)
};
