#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "control/BoundedMidiBuffer.h"
#include "engine/graph/ConnectedNode.h"

#include <memory>

namespace AudioEngine
{
    /** Runs one processor of the routing once per block, in place on the node's own output:
        the connected sources are summed into the node's channels, the processor works on them,
        and what it leaves there (audio and MIDI) is what downstream nodes read.

        All MIDI of a block reaches the processor at its first sample, in the order it arrived,
        as much of it as a node's MIDI array holds. The processor's MIDI buffer is the one of the
        thread that runs the node (the player reserves it for a full array, so neither these
        events nor as many more that the processor adds make it grow); what would not fit is
        dropped and counted. Nodes share it one after the other, so a graph's nodes take no
        MIDI memory of their own.
        The processor is called directly, without its callback lock and without a look at its
        suspended or bypass state: each processor handles those itself.

        Built on the message thread by the graph build; process runs on the audio thread or a
        node-player worker, never twice at once for one node.
    */
    class AudioProcessorNode final : public graph::ConnectedNode
    {
    public:
        AudioProcessorNode (std::shared_ptr<juce::AudioProcessor> processor, int nodeId);
        ~AudioProcessorNode() override;

        /** Set by the graph build: whether the node feeds any node other than the listen bus. */
        bool hasDestinations = false;

        juce::AudioProcessor* getProcessor() const noexcept   { return processor.get(); }
        int getNodeId() const noexcept                        { return nodeId; }

        //==============================================================================
        /** Audio and latency as the connected-node base says, MIDI always, as many channels as
            the processor has inputs or outputs, whichever is more. */
        graph::NodeProperties getNodeProperties() override;

        void prepareToPlay (double sampleRate, int blockSize) override;

        // audio thread: no locks, no allocation
        void process (graph::ProcessContext& context) override;

        /** MIDI events of the last block that did not fit into the processor's MIDI buffer. */
        int getNumMidiDropped() const noexcept   { return numMidiDropped; }

    private:
        const std::shared_ptr<juce::AudioProcessor> processor;
        const int nodeId;
        int numMidiDropped = 0;

        // Refers to the node's own output channels for a whole prepared block; set up when the
        // graph is prepared so that full blocks need no wrapping on the audio thread.
        juce::AudioBuffer<float> preparedBlock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorNode)
    };
}
