/*
 * Manages the input or the output channels of an AudioCore as one numbered row, device channels
 * first and virtual ones after them. Switching device channels edits a copy of the device setup
 * and hands it back to the core. Adding or removing virtual ones goes through updateChannelCount,
 * which updates the router and has the core rebuild the active names. The labels list runs
 * parallel to the channel numbers, with the virtual labels at its end, and has to be refitted when
 * the number of device channels changes.
 */
#include "engine/AudioChannelModel.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"

namespace
{
    /** The k-th set bit; see AudioCore::getActiveInputChannelIndex. */
    int activeChannelIndex (const juce::BigInteger& active, int k)
    {
        // With no active channel at all, k is its own answer, as when there is no device.
        if (active.isZero())
            return k;

        // Each step searches on from the previous hit; past the last active channel the search
        // yields -1 and the next one starts again at channel 0.
        int index = -1;

        // With channels 1 and 4 active, k = 0 gives 1, k = 1 gives 4 and k = 2 gives -1.
        for (int i = 0; i <= k; ++i)
            index = active.findNextSetBit (index + 1);

        return index;
    }
}

//==============================================================================
AudioChannelModel::AudioChannelModel (AudioCore& owner, bool isInputSide,
                                      RequiredCount afterSwitchingOne, RequiredCount afterSettingAll) noexcept
    : core (owner),
      isInput (isInputSide),
      requiredAfterSwitchingOne (afterSwitchingOne),
      requiredAfterSettingAll (afterSettingAll)
{
}

AudioChannelModel::~AudioChannelModel() = default;

//==============================================================================
int AudioChannelModel::getNumDeviceChannels() const
{
    if (auto* device = core.getCurrentAudioDevice())
        return (isInput ? device->getInputChannelNames() : device->getOutputChannelNames()).size();

    return 0;
}

int AudioChannelModel::getNumChannels() const
{
    return getNumDeviceChannels() + numVirtual;
}

juce::BigInteger AudioChannelModel::getActiveChannels() const
{
    if (auto* device = core.getCurrentAudioDevice())
        return isInput ? device->getActiveInputChannels() : device->getActiveOutputChannels();

    return {};
}

int AudioChannelModel::getNumActiveChannels (bool withVirtual) const
{
    return getActiveChannels().countNumberOfSetBits() + (withVirtual ? numVirtual : 0);
}

bool AudioChannelModel::isVirtualChannel (int channel) const
{
    // There is no upper limit: with 8 device channels, 8 and everything above counts as virtual
    // and so as active. Without a device this holds from channel 0 on. Callers bound the index
    // themselves.
    return channel >= getNumDeviceChannels();
}

bool AudioChannelModel::isChannelActive (int channel) const
{
    if (isVirtualChannel (channel))
        return true;

    return channel >= 0 && getActiveChannels()[channel];
}

int AudioChannelModel::getActiveChannelIndex (int k) const
{
    return activeChannelIndex (getActiveChannels(), k);
}

//==============================================================================
int AudioChannelModel::countRequired (const juce::BigInteger& activeDeviceChannels, RequiredCount rule) const
{
    // With 4 active device channels and 2 virtual ones the result is 6 or 4, depending on the
    // rule.
    return activeDeviceChannels.countNumberOfSetBits()
         + (rule == RequiredCount::activeDeviceAndVirtualChannels ? numVirtual : 0);
}

void AudioChannelModel::refreshRouterCounts() const
{
    // The router takes both sides in one call, so a change on one side passes the count of the
    // other again.
    core.getRouter().setHardwareChannelCounts (core.getRequiredInputChannels(), core.getRequiredOutputChannels());
}

void AudioChannelModel::setChannelActive (int channel, bool shouldBeActive)
{
    if (channel < 0)
        return;

    if (core.getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCounts();
        return;
    }

    if (isVirtualChannel (channel))
        return;

    // Virtual channels count here, so the last active device channel can be switched off as long
    // as a virtual one remains.
    if (! shouldBeActive && getNumActiveChannels (true) <= 1)
        return;

    // This is a copy; the device changes when it is handed back below. The default flag has to go
    // off, as JUCE ignores the channel set while it is on.
    auto setup = core.getAudioDeviceSetup();
    auto& channels = isInput ? setup.inputChannels : setup.outputChannels;
    channels.setBit (channel, shouldBeActive);
    (isInput ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    // Stored before the setup is applied, so code that runs from that call reads the new count.
    required = countRequired (channels, requiredAfterSwitchingOne);
    core.setAudioDeviceSetup (setup, true);
}

void AudioChannelModel::setActiveChannels (const juce::BigInteger& channels)
{
    if (core.getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCounts();
        return;
    }

    // A set needs at least two channels, all below maxChannels; otherwise setup and required count
    // stay as they are.
    if (channels.isNegative() || channels.countNumberOfSetBits() <= 1 || channels.getHighestBit() >= AudioCore::maxChannels)
        return;

    auto setup = core.getAudioDeviceSetup();
    (isInput ? setup.inputChannels : setup.outputChannels) = channels;
    (isInput ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    required = countRequired (channels, requiredAfterSettingAll);
    core.setAudioDeviceSetup (setup, true);
}

void AudioChannelModel::activateAllChannels()
{
    if (core.getCurrentAudioDevice() == nullptr)
        return;

    // The range covers the virtual channels too: 8 device channels and 2 virtual ones set bits 0
    // to 9.
    auto setup = core.getAudioDeviceSetup();
    (isInput ? setup.inputChannels : setup.outputChannels).setRange (0, getNumChannels(), true);
    (isInput ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    core.setAudioDeviceSetup (setup, true);
}

//==============================================================================
void AudioChannelModel::addVirtualChannel()
{
    if (getNumChannels() >= AudioCore::maxChannels)
        return;

    ++numVirtual;
    // Appended, because virtual channels hold the highest numbers; removing one takes the last
    // label for the same reason.
    labels.add ("Virtual " + juce::String (numVirtual));
    updateChannelCount (getNumChannels());
    core.sendChangeMessage();
}

void AudioChannelModel::removeVirtualChannel()
{
    if (numVirtual == 0)
        return;

    --numVirtual;
    labels.remove (labels.size() - 1);
    core.rebuildActiveChannelNames();
    updateChannelCount (getNumChannels());
    core.sendChangeMessage();
}

void AudioChannelModel::removeAllVirtualChannels()
{
    // Uses numVirtual, so it has to run before the reset. With 10 labels and 2 virtual channels it
    // removes labels 8 and 9; the lower limit of 0 covers a list shorter than numVirtual, as after
    // clear.
    labels.removeRange (juce::jmax (0, labels.size() - numVirtual), numVirtual);
    numVirtual = 0;
    updateChannelCount (getNumChannels());
    core.sendChangeMessage();
}

void AudioChannelModel::updateChannelCount (int numChannels)
{
    required = numChannels;
    refreshRouterCounts();
    // With a device and virtual channels left, the last channel is virtual and this changes
    // nothing. With none left it switches the last device channel on, and required becomes the
    // count from countRequired. A count of 0 gives channel -1, which is ignored.
    setChannelActive (numChannels - 1, true);
    core.rebuildActiveChannelNames();
    core.sendChangeMessage();
}

//==============================================================================
juce::String AudioChannelModel::getChannelDisplayName (int channel) const
{
    // The limit is the label list, not the channel count: a channel without an entry, even an
    // empty one, has no name.
    if (! juce::isPositiveAndBelow (channel, labels.size()))
        return {};

    if (labels[channel].isNotEmpty())
        return labels[channel];

    auto* device = core.getCurrentAudioDevice();

    // Numbers shown start at 1, so input channel 8 without a label reads "Input 9 (Virtual)" when
    // the device has 8 channels.
    if (device == nullptr || isVirtualChannel (channel))
        return (isInput ? "Input " : "Output ") + juce::String (channel + 1) + " (Virtual)";

    return (isInput ? device->getInputChannelNames() : device->getOutputChannelNames())[channel];
}

void AudioChannelModel::setChannelLabel (int channel, const juce::String& label)
{
    if (channel < 0)
        return;

    if (channel >= labels.size())
        labels.add (label);
    else
        labels.set (channel, label);

    core.rebuildActiveChannelNames();
}

void AudioChannelModel::rebuildActiveNames()
{
    const auto count = getNumActiveChannels (true);
    const auto total = getNumChannels();

    // Trims or pads the list to the number of active channels first, so that the loop below can
    // overwrite each slot in place.
    activeNames.removeRange (count, activeNames.size());

    while (activeNames.size() < count)
        activeNames.add ({});

    // Channels 0 and 2 active out of 4, plus one virtual channel, fill slots 0, 1 and 2 with the
    // names of channels 0, 2 and 4.
    for (int channel = 0, j = 0; channel < total && j < count; ++channel)
        if (isChannelActive (channel))
            activeNames.set (j++, getChannelDisplayName (channel));
}

void AudioChannelModel::fitLabelsToChannels()
{
    if (core.getCurrentAudioDevice() != nullptr)
    {
        const auto numChannels = getNumChannels();

        // Labels are dropped and added at the front to keep the virtual ones at the end. Two
        // virtual labels and a device of 8 channels give 8 empty entries, with the virtual labels
        // moved to 8 and 9.
        while (labels.size() > numChannels)
            labels.remove (0);

        while (labels.size() < numChannels)
            labels.insert (0, {});
    }
    else
    {
        // Without a device the virtual channels are numbered from 0, so the labels in front of
        // theirs have to go.
        while (labels.size() > numVirtual)
            labels.remove (0);
    }
}

void AudioChannelModel::clear()
{
    // numVirtual and required stay as they are; until the labels are filled again,
    // getChannelDisplayName returns an empty string for each channel.
    labels.clear();
    activeNames.clear();
}
