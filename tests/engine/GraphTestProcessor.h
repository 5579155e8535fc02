#pragma once

#include "rig/StubProcessor.h"

#include <atomic>
#include <vector>

namespace velunor::test
{
    /** A processor for graph renders: discrete inputs and outputs, a gain applied to every
        channel, a count of its blocks, what it saw of its buffer and MIDI in the last block, MIDI
        to emit, a latency to report and an optional event to wait on inside its block (a plug-in
        that hangs). Nothing it does in a block allocates. */
    class GraphTestProcessor final : public StubProcessor<juce::AudioProcessor>
    {
    public:
        GraphTestProcessor (int numInputs, int numOutputs, float gainToApply = 1.0f)
            : StubProcessor<juce::AudioProcessor> (BusesProperties()
                                        .withInput ("In", juce::AudioChannelSet::discreteChannels (numInputs), numInputs > 0)
                                        .withOutput ("Out", juce::AudioChannelSet::discreteChannels (numOutputs), numOutputs > 0)),
              gain (gainToApply)
        {
            receivedMidi.reserve (64);
        }

        /** A MIDI message to add in every block, at that sample. */
        void emitEveryBlock (const juce::MidiMessage& message, int samplePosition)
        {
            toEmit.push_back ({ message, samplePosition });
        }

        struct Received
        {
            juce::uint8 status, data1;
            int samplePosition;
        };

        std::atomic<int> numBlocks { 0 };
        int lastNumChannels = 0;
        int lastNumSamples = 0;
        bool extraChannelsWereSilent = true;
        std::vector<Received> receivedMidi;
        juce::WaitableEvent* waitInBlock = nullptr;
        std::atomic<bool> insideBlock { false };

        //==============================================================================
        const juce::String getName() const override   { return "Graph Test"; }
        void prepareToPlay (double, int) override      { ++numPrepares; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            insideBlock = true;

            if (waitInBlock != nullptr)
                waitInBlock->wait();

            lastNumChannels = buffer.getNumChannels();
            lastNumSamples = buffer.getNumSamples();

            for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
                if (buffer.getMagnitude (ch, 0, buffer.getNumSamples()) != 0.0f)
                    extraChannelsWereSilent = false;

            receivedMidi.clear();

            for (const auto m : midi)
                if (receivedMidi.size() < receivedMidi.capacity())
                    receivedMidi.push_back ({ m.data[0], m.numBytes > 1 ? m.data[1] : (juce::uint8) 0, m.samplePosition });

            buffer.applyGain (gain);

            for (auto& e : toEmit)
                midi.addEvent (e.message, e.samplePosition);

            ++numBlocks;
            insideBlock = false;
        }


        int numPrepares = 0;

    private:
        struct Emit
        {
            juce::MidiMessage message;
            int samplePosition;
        };

        const float gain;
        std::vector<Emit> toEmit;
    };
}
