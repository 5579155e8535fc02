#pragma once

// Nodes for the node player's tests: sources whose every sample says which node, channel and
// sample position made it, processor-like nodes on the connected-node base, a master with nodes
// it pulls without summing, and a node with latency of its own.

#include "engine/graph/ConnectedNode.h"
#include "engine/graph/LatencyNode.h"
#include "engine/graph/LockFreeMultiThreadedNodePlayer.h"
#include "rig/RealtimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace nodeplayer_test
{
    using graph::ConnectedNode;
    using graph::LockFreeMultiThreadedNodePlayer;
    using graph::Node;
    using graph::NodeProperties;
    using graph::ProcessContext;

    /** Integers, so every sum of a few of them is exact in floats. */
    inline float sourceValue (int tag, int channel, juce::int64 position)
    {
        return (float) (tag * 1000 + channel * 100 + (int) (position % 50));
    }

    /** Writes sourceValue into every channel and a note-on (note = tag) at each MIDI position
        that falls inside the block; counts its blocks. */
    class SignalSource : public Node
    {
    public:
        SignalSource (int sourceTag, int channels, std::vector<int> notePositions = {})
            : tag (sourceTag), numChannels (channels), midiPositions (std::move (notePositions)) {}

        NodeProperties getNodeProperties() override
        {
            NodeProperties p;
            p.hasAudio = true;
            p.hasMidi = ! midiPositions.empty();
            p.numberOfChannels = numChannels;
            p.nodeID = (std::size_t) tag;
            return p;
        }

        void process (ProcessContext& c) override
        {
            for (int ch = 0; ch < c.audio.numChannels; ++ch)
                for (int i = 0; i < c.numSamples; ++i)
                    c.audio.channels[ch][i] = sourceValue (tag, ch, c.referenceSampleRange.getStart() + i);

            for (auto pos : midiPositions)
            {
                if (pos < c.numSamples)
                {
                    const auto note = juce::MidiMessage::noteOn (1, tag % 128, (juce::uint8) 100);
                    c.midi.add (note.getRawData(), note.getRawDataSize(), pos, tag);
                }
            }

            numBlocks.fetch_add (1);
            largestBlock = juce::jmax (largestBlock.load(), c.numSamples);
        }

        const int tag, numChannels;
        const std::vector<int> midiPositions;
        std::atomic<int> numBlocks { 0 }, largestBlock { 0 };
    };

    /** A processor-like node: sums its connections (the base), then scales in place; a fixed
        channel count. */
    class GainNode : public ConnectedNode
    {
    public:
        GainNode (int channels, float gainToApply = 1.0f, std::size_t id = 0)
            : ConnectedNode (id), numChannels (channels), gain (gainToApply) {}

        NodeProperties getNodeProperties() override
        {
            auto p = ConnectedNode::getNodeProperties();
            p.numberOfChannels = numChannels;
            return p;
        }

        void process (ProcessContext& c) override
        {
            ConnectedNode::process (c);

            for (int ch = 0; ch < c.audio.numChannels; ++ch)
                juce::FloatVectorOperations::multiply (c.audio.channels[ch], gain, c.numSamples);

            numBlocks.fetch_add (1);
        }

        const int numChannels;
        const float gain;
        std::atomic<int> numBlocks { 0 };
    };

    /** The root as the processing graph builds it: sums the connections into a fixed number of
        channels, reports no latency, and also pulls nodes that nobody reads so they run. */
    class TestMaster final : public ConnectedNode
    {
    public:
        explicit TestMaster (int channels) : ConnectedNode (2), numChannels (channels) {}

        void addUnconnectedNode (std::shared_ptr<Node> node)   { unconnectedNodes.push_back (std::move (node)); }

        NodeProperties getNodeProperties() override
        {
            auto p = ConnectedNode::getNodeProperties();
            p.hasAudio = true;
            p.hasMidi = true;
            p.numberOfChannels = numChannels;
            p.latencyNumSamples = 0;
            return p;
        }

        std::vector<Node*> getDirectInputNodes() override
        {
            auto inputs = ConnectedNode::getDirectInputNodes();

            for (auto& n : unconnectedNodes)
                inputs.push_back (n.get());

            return inputs;
        }

        bool isReadyToProcess() noexcept override
        {
            for (auto& n : unconnectedNodes)
                if (! n->hasProcessed())
                    return false;

            return ConnectedNode::isReadyToProcess();
        }

    private:
        std::vector<std::shared_ptr<Node>> unconnectedNodes;
        const int numChannels;
    };

    /** A node with latency of its own: its output is its summed input, `latency` samples late,
        and it says so. */
    class LatentNode final : public ConnectedNode
    {
    public:
        LatentNode (int channels, int latencySamples) : numChannels (channels), latency (latencySamples) {}

        NodeProperties getNodeProperties() override
        {
            auto p = ConnectedNode::getNodeProperties();
            p.numberOfChannels = numChannels;
            p.latencyNumSamples += latency;
            return p;
        }

        void prepareToPlay (double, int) override
        {
            history.assign ((size_t) (numChannels * latency), 0.0f);
            position = 0;
        }

        void process (ProcessContext& c) override
        {
            ConnectedNode::process (c);

            for (int i = 0; i < c.numSamples; ++i)
            {
                for (int ch = 0; ch < c.audio.numChannels; ++ch)
                {
                    auto& stored = history[(size_t) (ch * latency + position)];
                    std::swap (stored, c.audio.channels[ch][i]);
                }

                position = (position + 1) % latency;
            }
        }

    private:
        const int numChannels, latency;
        std::vector<float> history;
        int position = 0;
    };

    /** The shape of the program's processor node: the base sums the inputs into the node's
        channels, the processor runs on them in place, MIDI goes through a juce::MidiBuffer. */
    class ProcessorNode final : public ConnectedNode
    {
    public:
        explicit ProcessorNode (std::shared_ptr<juce::AudioProcessor> p)
            : processor (std::move (p))
        {
            midiBuffer.ensureSize (512);
        }

        NodeProperties getNodeProperties() override
        {
            auto props = ConnectedNode::getNodeProperties();
            props.hasMidi = true;
            props.numberOfChannels = juce::jmax (processor->getTotalNumInputChannels(),
                                                 processor->getTotalNumOutputChannels());
            return props;
        }

        void process (ProcessContext& c) override
        {
            ConnectedNode::process (c);

            midiBuffer.clear();
            for (auto m : c.midi)
                midiBuffer.addEvent (m.data, m.numBytes, 0);

            juce::AudioBuffer<float> buffer (c.audio.channels, c.audio.numChannels, c.numSamples);
            processor->processBlock (buffer, midiBuffer);

            c.midi.clear();
            for (const auto event : midiBuffer)
                c.midi.add (event.data, event.numBytes, event.samplePosition, 0);
        }

    private:
        std::shared_ptr<juce::AudioProcessor> processor;
        juce::MidiBuffer midiBuffer;
    };

    //==============================================================================
    /** What the player delivered over several blocks, joined end to end. */
    struct Rendered
    {
        struct Event
        {
            int note;
            double position;   // from the start of the first block
        };

        std::vector<std::vector<float>> channels;
        std::vector<Event> midi;
    };

    /** Renders blocks of the given lengths one after the other, each process call inside a
        real-time guard. */
    inline Rendered renderBlocks (LockFreeMultiThreadedNodePlayer& player, int numChannels,
                                  const std::vector<int>& blockLengths)
    {
        int longest = 1;
        for (auto n : blockLengths)
            longest = juce::jmax (longest, n);

        juce::AudioBuffer<float> buffer (numChannels, longest);
        graph::MidiMessageArray midi (1024, 16384);
        Rendered result;
        result.channels.resize ((size_t) numChannels);
        juce::int64 position = 0;

        for (auto length : blockLengths)
        {
            buffer.clear();
            ProcessContext context { length, { position, position + length },
                                     { buffer.getArrayOfWritePointers(), numChannels, length }, midi };
            {
                velunor::test::RealtimeGuard guard;
                player.process (context);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                result.channels[(size_t) ch].insert (result.channels[(size_t) ch].end(),
                                                     buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);

            for (auto m : midi)
                result.midi.push_back ({ m.numBytes > 1 ? (int) m.data[1] : -1, (double) position + m.timeStamp });

            position += length;
        }

        return result;
    }
}
