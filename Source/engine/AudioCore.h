#pragma once

#include "engine/AudioChannelModel.h"
#include "engine/AudioDeviceSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AudioCueEngine;
class DataModule;
class GraphProcessor;
class ListenProcessor;
class LTCreader;
class MidiHandler;
class MidiPorts;
class ProcessingTimeTracker;

namespace AudioEngine
{
    class ProcessingGraph;
    class Router;
}

/** The audio-device manager of the program, and the owner of the audio engine.

    It builds the engine once and owns it: the device callback with transport and tempo
    (GraphProcessor), the routing model (Router), the processing graph, the MIDI device handler
    and the DSP-load monitor; it shares the listen bus, the audio-cue engine and the timecode
    reader.

    On top of the device it keeps the channel model that the routing views and the hardware nodes
    show, one AudioChannelModel per side:
    - device channels are numbered 0 to D - 1 (D: the channel names the open device reports, 0
      without a device); inactive channels keep their numbers;
    - virtual channels follow them, D to D + V - 1; they are always active;
    - a user label per channel number (device channels first, virtual channels last);
    - the display names of the hardware node's channels: the active device channels in increasing
      number, then every virtual channel.

    It starts, stops and mutes audio, reacts to every change of the device (and to every change
    of its own channel model, which it broadcasts on the device manager's change broadcaster),
    and, through AudioDeviceSettings, persists the device settings ("AudioMidiSettings.xml"), the
    default channel labels ("DefaultAudioLabels.xml") and the project blocks "AudioMidiHardware"
    and "TempoAndSync". The channel-model and settings operations below are handed on to those
    parts.

    Message thread only. The audio thread never calls it: it reads only the GraphProcessor's
    atomics (the output mute among them).
*/
class AudioCore final : public juce::AudioDeviceManager,
                        public juce::ChangeListener
{
public:
    /** The most channels a side may have, device and virtual channels together. A project block
        asking for more (or for a negative count) is refused as damaged, and no virtual channel
        is added past it. */
    static constexpr int maxChannels = 256;

    /** Builds the engine; no device is opened here. Audio leaves the constructor muted and
        suspended. settings is the settings store the engine reads and writes (the model
        root's); without one the engine uses its defaults and stores nothing there. The MIDI
        devices open midiPorts (null: the system's). */
    explicit AudioCore (DataModule* dataModule, juce::PropertiesFile* settings = nullptr,
                        std::shared_ptr<MidiPorts> midiPorts = nullptr);
    ~AudioCore() override;

    //==============================================================================
    /** Resumes the graph, then lets the device callback through. */
    void startAudio();

    /** Unless the graph is stalled: empties it and suspends it. In every case then mutes the
        output. */
    void stopAudio();

    /** Mutes first, then stops, so the callback writes silence before the graph is emptied. */
    void muteAndStopAudio();

    /** True while the device callback writes silence. */
    bool isOutputMuted() const noexcept;

    /** True while the graph is not suspended (between startAudio and the next stop). */
    bool isProcessingRunning() const;

    //==============================================================================
    /** The settings store the engine reads and writes; null without one. */
    juce::PropertiesFile* getSettings() const noexcept                  { return settings; }

    GraphProcessor& getGraphProcessor() const noexcept                 { return *graphProcessor; }
    AudioEngine::ProcessingGraph& getProcessingGraph() const noexcept  { return *processingGraph; }
    AudioEngine::Router& getRouter() const noexcept                    { return *router; }
    MidiHandler* getMidiHandler() const noexcept                       { return midiHandler.get(); }
    std::shared_ptr<ListenProcessor> getListenProcessor() const        { return listenProcessor; }
    std::shared_ptr<AudioCueEngine> getAudioCueEngine() const          { return audioCueEngine; }
    std::shared_ptr<LTCreader> getLtcReader() const                    { return ltcReader; }
    std::shared_ptr<LTCreader> getLtcProcessor() const                 { return ltcReader; }
    ProcessingTimeTracker* getProcessingTimeTracker() const noexcept   { return processingTimeTracker.get(); }

    /** Whether the router has a node with that id. */
    bool hasNode (int nodeId) const;

    /** The name of the processor of router node nodeId; "Device Not Found" without one. */
    juce::String getNodeName (int nodeId) const;

    int getNumberOfThreads() const;
    void setNumberOfThreads (int count);

    //==============================================================================
    /** The open device's current buffer size; 512 without a device. */
    int getBufferSize() const;

    /** The open device's current sample rate; 48000 without a device. */
    double getSampleRate() const;

    /** Applies a new buffer size (or sample rate) to the open device; true when the device
        manager reported no error. False without a device and for values of 0 or below. */
    bool setBufferSize (int newBufferSize);
    bool setSampleRate (double newSampleRate);

    //==============================================================================
    bool isTransportPlaying() const;
    void setTransportPlaying (bool shouldPlay);
    void returnToZero();
    void tapTempo();

    bool isMidiClockSyncActive() const;
    void setMidiClockSyncActive (bool shouldBeActive);
    int getMidiClockDevice() const;

    /** Makes the MIDI input with that id the beat-clock source (negative: none). */
    void setMidiClockDevice (int deviceId);

    //==============================================================================
    // Channel model (AudioChannelModel, one per side). Inputs and outputs alike.
    int getNumInputChannels() const                       { return inputs.getNumChannels(); }
    int getNumOutputChannels() const                      { return outputs.getNumChannels(); }
    int getNumDeviceInputChannels() const                 { return inputs.getNumDeviceChannels(); }
    int getNumDeviceOutputChannels() const                { return outputs.getNumDeviceChannels(); }
    int getNumActiveInputChannels (bool withVirtual) const    { return inputs.getNumActiveChannels (withVirtual); }
    int getNumActiveOutputChannels (bool withVirtual) const   { return outputs.getNumActiveChannels (withVirtual); }

    /** The open device's active channel sets; empty without a device. */
    juce::BigInteger getActiveInputChannels() const       { return inputs.getActiveChannels(); }
    juce::BigInteger getActiveOutputChannels() const      { return outputs.getActiveChannels(); }

    /** True for a channel number at or past the device channels. */
    bool isVirtualChannel (int channel, bool isInput) const   { return (isInput ? inputs : outputs).isVirtualChannel (channel); }

    /** Virtual channels: true; device channels: their bit. */
    bool isInputChannelActive (int channel) const         { return inputs.isChannelActive (channel); }
    bool isOutputChannelActive (int channel) const        { return outputs.isChannelActive (channel); }

    /** The device channel number of the k-th active device channel. Past the last active
        channel the search starts over: with n active channels, n gives -1 and n + 1 the first
        active channel again. Without an active channel it returns k. */
    int getActiveInputChannelIndex (int k) const          { return inputs.getActiveChannelIndex (k); }
    int getActiveOutputChannelIndex (int k) const         { return outputs.getActiveChannelIndex (k); }

    /** Switches one device channel on or off (virtual channel numbers are ignored; the last
        active channel is not switched off). Without a device only the router's counts are
        refreshed. The required input count becomes the active device inputs; the required
        output count the active device outputs plus the virtual outputs. */
    void setInputChannelActive (int channel, bool shouldBeActive)    { inputs.setChannelActive (channel, shouldBeActive); }
    void setOutputChannelActive (int channel, bool shouldBeActive)   { outputs.setChannelActive (channel, shouldBeActive); }

    /** Applies a whole set of device channels; ignored unless it holds more than one channel.
        The required input count becomes the set's channels plus the virtual inputs; the required
        output count the set's channels alone. */
    void setActiveInputChannels (const juce::BigInteger& channels)    { inputs.setActiveChannels (channels); }
    void setActiveOutputChannels (const juce::BigInteger& channels)   { outputs.setActiveChannels (channels); }

    /** Every channel on (with a device only). */
    void activateAllInputChannels()                       { inputs.activateAllChannels(); }
    void activateAllOutputChannels()                      { outputs.activateAllChannels(); }

    void addVirtualInputChannel()                         { inputs.addVirtualChannel(); }
    void removeVirtualInputChannel()                      { inputs.removeVirtualChannel(); }
    void removeAllVirtualInputChannels()                  { inputs.removeAllVirtualChannels(); }
    void addVirtualOutputChannel()                        { outputs.addVirtualChannel(); }
    void removeVirtualOutputChannel()                     { outputs.removeVirtualChannel(); }
    void removeAllVirtualOutputChannels()                 { outputs.removeAllVirtualChannels(); }

    int getNumVirtualInputChannels() const noexcept       { return inputs.getNumVirtualChannels(); }
    int getNumVirtualOutputChannels() const noexcept      { return outputs.getNumVirtualChannels(); }
    int getRequiredInputChannels() const noexcept         { return inputs.getRequiredChannels(); }
    int getRequiredOutputChannels() const noexcept        { return outputs.getRequiredChannels(); }

    /** Entry k of the hardware node's channel names; empty when out of range. */
    juce::String getInputChannelName (int k) const        { return inputs.getChannelName (k); }
    juce::String getOutputChannelName (int k) const       { return outputs.getChannelName (k); }

    /** The label of a channel number, else "Input n (Virtual)" / "Output n (Virtual)" for a
        virtual channel or without a device, else the device's own name; empty past the label
        list. */
    juce::String getChannelDisplayName (int channel, bool isInput) const   { return (isInput ? inputs : outputs).getChannelDisplayName (channel); }

    /** Sets the label of a channel number (a number at or past the end appends the label), then
        rebuilds the display names. Negative numbers are ignored. */
    void setInputChannelName (int channel, const juce::String& label)    { inputs.setChannelLabel (channel, label); }
    void setOutputChannelName (int channel, const juce::String& label)   { outputs.setChannelLabel (channel, label); }

    /** The user label of a channel number; empty when there is none. */
    juce::String getInputChannelLabel (int channel) const    { return inputs.getChannelLabel (channel); }
    juce::String getOutputChannelLabel (int channel) const   { return outputs.getChannelLabel (channel); }
    int getNumInputLabels() const noexcept                   { return inputs.getNumLabels(); }
    int getNumOutputLabels() const noexcept                  { return outputs.getNumLabels(); }

    /** Rebuilds the display names of the hardware nodes' channels from the labels. */
    void rebuildActiveChannelNames();

    //==============================================================================
    // Device settings and project blocks (AudioDeviceSettings).

    /** Opens the device from "AudioMidiSettings.xml"; without usable settings, JACK's default
        device when a JACK server runs, else the system's default device. Settings of JACK with no
        JACK server running open ALSA's default device instead (isRunningWithoutJack). */
    void loadAudioMidiSettings()                          { deviceSettings.loadAudioMidiSettings(); }

    /** Writes the device manager's state into "AudioMidiSettings.xml". */
    void saveAudioMidiSettings()                          { deviceSettings.saveAudioMidiSettings(); }

    /** Message thread: plays the test tone once on every output of the open device (nothing
        without one). Its buffer is made and released on the message thread (TestTonePlayer),
        never in the device callback as juce::AudioDeviceManager::playTestSound does. */
    void playTestTone();

    /** True while the program runs on the device opened because no JACK server ran at start
        (or on none). */
    bool isRunningWithoutJack() const                     { return deviceSettings.isRunningWithoutJack(); }

    /** The user's choice of a device type in the audio options: its devices are listed afresh
        and it becomes the current type, as the chosen device. When that opens no device (a
        type never chosen before has no devices stored, and one whose server was not running
        at the start listed none), its default input and output devices are opened together. */
    void chooseDeviceType (const juce::String& typeName);

    /** The user chose a device on one side while no device was chosen on either: the other side
        of a type with separate inputs and outputs takes the type's default device, so that a
        device is opened with its inputs and its outputs. Otherwise the setup is returned as it is. */
    static AudioDeviceSetup withDefaultOtherSide (juce::AudioIODeviceType& type, AudioDeviceSetup chosen,
                                                  const AudioDeviceSetup& before, bool inputChosen);
    juce::String getJackFallbackMessage() const           { return deviceSettings.getJackFallbackMessage(); }

    void loadDefaultAudioLabels()                         { deviceSettings.loadDefaultAudioLabels(); }
    void saveDefaultAudioLabels()                         { deviceSettings.saveDefaultAudioLabels(); }

    /** Fills an "AudioMidiHardware" block: in offline mode a copy of the block last restored,
        otherwise the current device, channel sets, required counts, labels and MIDI devices. */
    void storeIODeviceProperties (juce::ValueTree hardware)    { deviceSettings.storeIODeviceProperties (hardware); }

    /** Restores an "AudioMidiHardware" block: virtual channels for what the device lacks, the
        offline decision, and with loadDevice the project's device and channel sets. A damaged
        block is refused with a message and changes nothing. A silent load (or the setting
        "silentProjectLoad") asks nothing and shows no message. */
    void restoreIODeviceProperties (juce::ValueTree hardware, bool loadDevice, bool silentLoad = false)   { deviceSettings.restoreIODeviceProperties (hardware, loadDevice, silentLoad); }

    /** Writes the block as an "AudioChannels" XML file (extension "xml"); false when the file
        could not be written. */
    bool exportIODeviceProperties (const juce::File& file)     { return deviceSettings.exportIODeviceProperties (file); }

    /** Restores the block from such a file with its device; broadcasts a change in every case. */
    void importIODeviceProperties (const juce::File& file)     { deviceSettings.importIODeviceProperties (file); }

    void storeTempoAndSync (juce::ValueTree tempoAndSync)      { deviceSettings.storeTempoAndSync (tempoAndSync); }
    void restoreTempoAndSync (juce::ValueTree tempoAndSync)    { deviceSettings.restoreTempoAndSync (tempoAndSync); }
    void resetTempoAndSync()                                   { deviceSettings.resetTempoAndSync(); }

    bool isOfflineMode() const noexcept                        { return deviceSettings.isOfflineMode(); }
    void setOfflineMode (bool shouldBeOffline) noexcept        { deviceSettings.setOfflineMode (shouldBeOffline); }

    /** The "AudioMidiHardware" block as last restored. */
    juce::ValueTree getStoredHardwareState() const             { return deviceSettings.getStoredHardwareState(); }

    /** A properties file of that name in the program's application-data folder (XML, per user,
        case-sensitive keys). */
    static std::unique_ptr<juce::PropertiesFile> openAppDataSettingsFile (const juce::String& fileName)
    {
        return AudioDeviceSettings::openAppDataSettingsFile (fileName);
    }

    //==============================================================================
    /** The device-change handling: suspends the graph, fits the labels to the channel counts,
        rebuilds the names, gives the router its hardware counts, and re-prepares and resumes the
        graph when it was running. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** JUCE's device types, with its JACK type on Linux behind JackDeviceType: libjack is asked
        for devices only while a JACK server runs. */
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    std::unique_ptr<GraphProcessor> graphProcessor;
    std::unique_ptr<AudioEngine::ProcessingGraph> processingGraph;
    std::unique_ptr<AudioEngine::Router> router;
    std::unique_ptr<MidiHandler> midiHandler;
    std::shared_ptr<ListenProcessor> listenProcessor;
    std::shared_ptr<AudioCueEngine> audioCueEngine;
    std::unique_ptr<ProcessingTimeTracker> processingTimeTracker;
    std::shared_ptr<LTCreader> ltcReader;

    // The two sides count the channels a project needs differently, and the project files hold
    // the counts so: see setInputChannelActive and setActiveInputChannels.
    AudioChannelModel inputs { *this, true,
                               AudioChannelModel::RequiredCount::activeDeviceChannels,
                               AudioChannelModel::RequiredCount::activeDeviceAndVirtualChannels };
    AudioChannelModel outputs { *this, false,
                                AudioChannelModel::RequiredCount::activeDeviceAndVirtualChannels,
                                AudioChannelModel::RequiredCount::activeDeviceChannels };
    AudioDeviceSettings deviceSettings { *this, inputs, outputs };

    DataModule* dataModule = nullptr;
    juce::PropertiesFile* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCore)
};
