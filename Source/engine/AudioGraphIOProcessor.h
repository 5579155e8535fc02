#pragma once

#include "model/PlainProcessor.h"

#include <atomic>

namespace AudioEngine
{
    /** A processor that stands for one side of the audio or MIDI interface in the routing.

        The audio input type copies the device input of the current block into its outputs; the
        other types render nothing. Only the audio input and audio output types are used: the
        processing graph copies what is routed to the audio output node back to the device
        itself.

        The buses start as juce::AudioProcessor's defaults (a stereo input and a stereo output,
        both disabled); the router sets them from the device's channel counts.

        Message thread, except processBlock and setDeviceBuffer.
    */
    class AudioGraphIOProcessor : public PlainProcessor<juce::AudioPluginInstance>
    {
    public:
        enum IOType
        {
            audioInputNode = 0,
            audioOutputNode = 1,
            midiInputNode = 2,
            midiOutputNode = 3
        };

        explicit AudioGraphIOProcessor (int type);
        ~AudioGraphIOProcessor() override;

        int getType() const noexcept   { return type; }

        /** The device buffer of the current block, or null, and the sample of it where the
            block the nodes render starts (not 0 only when a device block longer than the prepared
            size is rendered in slices). The processing graph sets both before it runs the nodes
            of a block; the nodes run on the same thread or on workers that the player starts
            after this call. */
        // audio thread: no locks, no allocation
        void setDeviceBuffer (juce::AudioBuffer<float>* buffer, int startSample = 0) noexcept
        {
            deviceStartSample.store (juce::jmax (0, startSample), std::memory_order_relaxed);
            deviceBuffer.store (buffer, std::memory_order_release);
        }

        juce::AudioBuffer<float>* getDeviceBuffer() const noexcept   { return deviceBuffer.load (std::memory_order_acquire); }
        int getDeviceStartSample() const noexcept                    { return deviceStartSample.load (std::memory_order_relaxed); }

        //==============================================================================
        /** "Audio Inputs", "Audio Outputs", "Midi Inputs" or "Midi Outputs"; empty for any other
            type. */
        const juce::String getName() const override;

        /** The audio input type copies the device input from the start sample on (as many
            channels as both buffers have, as many samples as both have); every other type leaves
            the buffer alone. */
        using juce::AudioProcessor::processBlock;
        // audio thread: no locks, no allocation
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

        void prepareToPlay (double, int) override {}
        bool acceptsMidi() const override   { return type == midiOutputNode; }
        bool producesMidi() const override  { return type == midiInputNode; }

    private:
        std::atomic<juce::AudioBuffer<float>*> deviceBuffer { nullptr };
        std::atomic<int> deviceStartSample { 0 };
        const int type;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioGraphIOProcessor)
    };
}
