#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class AudioCore;

/** One side, the inputs or the outputs, of the audio core's channel model; the core holds one
    for each side.

    - Device channels are numbered 0 to D - 1 (D: the channel names the open device reports on
      this side, 0 without a device); inactive channels keep their numbers.
    - Virtual channels follow them, D to D + V - 1; they are always active.
    - A user label per channel number (device channels first, virtual channels last).
    - The display names of the hardware node's channels: the active device channels in
      increasing number, then every virtual channel.

    It switches device channels through the core's device setup and broadcasts its changes on
    the core's change broadcaster, whose device-change handling then runs. The names of both
    sides are rebuilt together (AudioCore::rebuildActiveChannelNames), and the router is always
    given the required counts of both sides.

    Message thread only.
*/
class AudioChannelModel final
{
public:
    /** What the count of channels a project needs becomes when the active device channels
        change. The inputs and the outputs count differently here, and the project files hold
        the counts as they come out. */
    enum class RequiredCount
    {
        activeDeviceChannels,
        activeDeviceAndVirtualChannels
    };

    /** afterSwitchingOne: how setChannelActive counts; afterSettingAll: how setActiveChannels
        counts. */
    AudioChannelModel (AudioCore& core, bool isInput, RequiredCount afterSwitchingOne, RequiredCount afterSettingAll) noexcept;
    ~AudioChannelModel();

    //==============================================================================
    /** D + V. */
    int getNumChannels() const;

    /** D: the open device's channel names on this side; 0 without a device. */
    int getNumDeviceChannels() const;

    /** The active device channels, and with withVirtual the virtual channels too. */
    int getNumActiveChannels (bool withVirtual) const;

    /** The open device's active channel set; empty without a device. */
    juce::BigInteger getActiveChannels() const;

    /** True for a channel number at or past the device channels. */
    bool isVirtualChannel (int channel) const;

    /** Virtual channels: true; device channels: their bit. */
    bool isChannelActive (int channel) const;

    /** The device channel number of the k-th active device channel; see AudioCore. */
    int getActiveChannelIndex (int k) const;

    /** See AudioCore::setInputChannelActive. */
    void setChannelActive (int channel, bool shouldBeActive);

    /** See AudioCore::setActiveInputChannels. */
    void setActiveChannels (const juce::BigInteger& channels);

    /** Every channel on (with a device only). */
    void activateAllChannels();

    void addVirtualChannel();
    void removeVirtualChannel();
    void removeAllVirtualChannels();

    int getNumVirtualChannels() const noexcept   { return numVirtual; }
    int getRequiredChannels() const noexcept     { return required; }

    //==============================================================================
    /** Entry k of the hardware node's channel names; empty when out of range. */
    juce::String getChannelName (int k) const    { return activeNames[k]; }

    /** The label of a channel number, else "Input n (Virtual)" / "Output n (Virtual)" for a
        virtual channel or without a device, else the device's own name; empty past the label
        list. */
    juce::String getChannelDisplayName (int channel) const;

    /** Sets the label of a channel number (a number at or past the end appends the label), then
        rebuilds the display names. Negative numbers are ignored. */
    void setChannelLabel (int channel, const juce::String& label);

    juce::String getChannelLabel (int channel) const   { return labels[channel]; }
    int getNumLabels() const noexcept                   { return labels.size(); }

    const juce::StringArray& getLabels() const noexcept   { return labels; }

    /** Replaces the labels as they are; the names are not rebuilt. */
    void setLabels (const juce::StringArray& newLabels)   { labels = newLabels; }

    /** The display names of this side from its labels. */
    void rebuildActiveNames();

    /** After a device change: with a device the labels are brought to D + V entries, without
        one to at most V; they change at the front, so that the labels at the end (the virtual
        channels) stay on their channels. */
    void fitLabelsToChannels();

    /** Empties the labels and the names. */
    void clear();

private:
    void updateChannelCount (int numChannels);
    void refreshRouterCounts() const;
    int countRequired (const juce::BigInteger& activeDeviceChannels, RequiredCount rule) const;

    AudioCore& core;
    const bool isInput;
    const RequiredCount requiredAfterSwitchingOne, requiredAfterSettingAll;

    juce::StringArray labels;
    juce::StringArray activeNames;
    int required = 0;
    int numVirtual = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioChannelModel)
};
