#include "engine/AudioGraphIOProcessor.h"

namespace AudioEngine
{
    AudioGraphIOProcessor::AudioGraphIOProcessor (int ioType)
        : type (ioType)
    {
    }

    AudioGraphIOProcessor::~AudioGraphIOProcessor() = default;

    const juce::String AudioGraphIOProcessor::getName() const
    {
        switch (type)
        {
            case audioInputNode:   return "Audio Inputs";
            case audioOutputNode:  return "Audio Outputs";
            case midiInputNode:    return "Midi Inputs";
            case midiOutputNode:   return "Midi Outputs";
            default:               return {};
        }
    }

    void AudioGraphIOProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        if (type != audioInputNode)
            return;

        auto* device = getDeviceBuffer();

        if (device == nullptr)
            return;

        const auto numChannels = juce::jmin (buffer.getNumChannels(), device->getNumChannels());

        // The device block can be shorter than the node's buffer only through a fault upstream;
        // reading past its end is never right, so the copy stops at the shorter of the two.
        const auto start = getDeviceStartSample();
        const auto numSamples = juce::jmin (buffer.getNumSamples(), device->getNumSamples() - start);

        if (numSamples <= 0)
            return;

        for (int i = numChannels; --i >= 0;)
        {
            if (device->hasBeenCleared())
            {
                if (! buffer.hasBeenCleared())
                    buffer.clear (i, 0, numSamples);
            }
            else
            {
                buffer.copyFrom (i, 0, *device, i, start, numSamples);
            }
        }
    }
}
