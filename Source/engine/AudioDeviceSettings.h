#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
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

    /** A beat-clock offset beyond MidiBeatClockListener::maxOffsetSamples either way (or one no
        int holds) is clamped to it; one that is no number reads as 0. */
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

    //==============================================================================
    // restoreIODeviceProperties in its three steps: read and check the stored block, choose
    // the device and its channels, apply them.

    /** What a hardware block's "IOdeviceProperties" asks for. */
    struct StoredDevice
    {
        bool present = false;                   /**< the block has "IOdeviceProperties" */
        juce::String typeName, inputDeviceName, outputDeviceName;
        int requiredInputs = 0, requiredOutputs = 0;
        juce::BigInteger inputChannels, outputChannels;   /**< empty when the block names none */
    };

    /** Reads and checks the "IOdeviceProperties" of a hardware block. An absent type is the
        current one, absent channel counts the defaults given. False, with the problem in
        words, for a count that is not a whole number from 0 to AudioCore::maxChannels or a
        channel set that is neither a memory block nor its base-64 text. Without
        "IOdeviceProperties": true, and nothing present. */
    static bool readStoredDevice (const juce::ValueTree& hardware, const juce::String& currentTypeName,
                                  int defaultRequiredInputs, int defaultRequiredOutputs,
                                  StoredDevice& stored, juce::String& problem);

    /** What the user hears about the project's device when it is not the open one. */
    enum class DeviceQuestion
    {
        none,                   /**< same device, nothing stored, no device loading, or a silent load */
        savedWithoutDevice,     /**< the project names no device: the log says so */
        unavailable,            /**< the device is not on this computer: the user is told */
        askToSwitch             /**< the user is asked whether to open it */
    };

    /** storedDeviceIsAvailable is asked only when the answer matters. */
    static DeviceQuestion chooseDeviceQuestion (const StoredDevice& stored, const juce::String& currentOutputName,
                                                bool loadDevice, bool silent,
                                                const std::function<bool()>& storedDeviceIsAvailable);

    struct ChannelChoice
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        bool lacksChannels = false;             /**< the project requires more channels than the device has */
    };

    /** The open device's setup with the project's channel sets, cut to the channels the device
        has; the device's default channels on a side where the project names none. */
    static ChannelChoice chooseChannelSetup (juce::AudioDeviceManager::AudioDeviceSetup setup, const StoredDevice& stored,
                                             int numDeviceInputs, int numDeviceOutputs);

private:
    /** Opens the stored device (with loadDevice, asking first unless silent), adds the virtual
        channels the project requires and opens its channels; on failure the previous device is
        opened again. */
    void applyStoredDevice (const StoredDevice& stored, bool loadDevice, bool silent);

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
