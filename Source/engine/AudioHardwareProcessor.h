#pragma once

#include <juce_events/juce_events.h>

#include "engine/AudioGraphIOProcessor.h"

class AudioCore;

namespace AudioEngine
{
    /** The audio interface in the routing: node 1 (audio input type), whose output channels are
        the device's input channels, and node 2 (audio output type), whose input channels are the
        device's output channels. The router creates both and owns them.

        It knows the audio core for the channel counts and labels that the routing views and menus
        show, and it sends a change message whenever a bus layout was applied, so that views of the
        hardware nodes redraw their pins.

        Message thread, except what the base runs on the audio thread.
    */
    class AudioHardwareProcessor final : public AudioGraphIOProcessor,
                                         public juce::ChangeBroadcaster
    {
    public:
        /** The audio core may be null (a router on its own): labels are then channel numbers and
            the description counts the node's own channels. */
        AudioHardwareProcessor (AudioCore* audioCore, int type);
        ~AudioHardwareProcessor() override;

        /** On node 2 the audio core's name of that output channel (user labels preferred);
            elsewhere the channel number index + 1. */
        virtual juce::String getOutputChannelLabel (int channelIndex) const;

        /** On node 1 the audio core's name of that input channel (user labels preferred);
            elsewhere the channel number index + 1. */
        virtual juce::String getInputChannelLabel (int channelIndex) const;

        //==============================================================================
        void numChannelsChanged() override;
        void fillInPluginDescription (juce::PluginDescription& description) const override;

    private:
        AudioCore* audioCore = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioHardwareProcessor)
    };
}
