/*
 * Gives the routing's device nodes the channel names and counts of the AudioCore. The labels and
 * the plugin description ask the core when one is set and the node's type fits; otherwise labels
 * fall back to numbers and the counts to the processor's own bus totals.
 */
#include "engine/AudioHardwareProcessor.h"

#include "engine/AudioCore.h"

namespace AudioEngine
{
    AudioHardwareProcessor::AudioHardwareProcessor (AudioCore* core, int ioType)
        : AudioGraphIOProcessor (ioType), audioCore (core)
    {
    }

    AudioHardwareProcessor::~AudioHardwareProcessor() = default;

    juce::String AudioHardwareProcessor::getOutputChannelLabel (int channelIndex) const
    {
        if (getType() == audioOutputNode && audioCore != nullptr)
            return audioCore->getOutputChannelName (channelIndex);

        // Labels count from one, so index 0 reads "1".
        return juce::String (channelIndex + 1);
    }

    juce::String AudioHardwareProcessor::getInputChannelLabel (int channelIndex) const
    {
        if (getType() == audioInputNode && audioCore != nullptr)
            return audioCore->getInputChannelName (channelIndex);

        return juce::String (channelIndex + 1);
    }

    void AudioHardwareProcessor::numChannelsChanged()
    {
        sendChangeMessage();
    }

    void AudioHardwareProcessor::fillInPluginDescription (juce::PluginDescription& description) const
    {
        description.name = getName();
        // Both ids are a hash of the name, so nodes of the same type share them.
        description.uniqueId = description.deprecatedUid = getName().hashCode();
        description.category = "I/O devices";
        description.pluginFormatName = "Internal";
        description.manufacturerName = "Marvessa";
        description.version = "1.0";
        description.isInstrument = false;

        // The directions cross over: what the device plays enters this node, so its inputs are the
        // device's active outputs.
        if (getType() == audioOutputNode)
            description.numInputChannels = audioCore != nullptr ? audioCore->getNumActiveOutputChannels (true)
                                                                : getTotalNumInputChannels();

        if (getType() == audioInputNode)
            description.numOutputChannels = audioCore != nullptr ? audioCore->getNumActiveInputChannels (true)
                                                                 : getTotalNumOutputChannels();
    }
}
