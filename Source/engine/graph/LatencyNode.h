#pragma once

#include "Node.h"

#include <memory>

namespace graph
{
    /** Delays the audio and MIDI of one input node by a fixed number of samples, so that paths
        of different latency meet aligned. The connected-node base puts one in front of each
        source that is earlier than the node it feeds.

        Its output has the input's channel count; its latency is the input's plus the delay.
        A MIDI message arrives the delay later, at its position moved by the delay, possibly in a
        later block. MIDI that does not fit the reserved room is dropped.
    */
    class LatencyNode final : public Node
    {
    public:
        LatencyNode (std::shared_ptr<Node> input, int numSamplesToDelay);
        ~LatencyNode() override;

        int getDelay() const noexcept           { return delay; }
        Node& getInputNode() const noexcept     { return *input; }

        NodeProperties getNodeProperties() override;
        std::vector<Node*> getDirectInputNodes() override;

        /** Sizes the delay lines; they start silent. */
        void prepareToPlay (double sampleRate, int blockSize) override;

        // audio thread: no locks, no allocation
        bool isReadyToProcess() noexcept override;

        // audio thread: no locks, no allocation
        void process (ProcessContext& context) override;

    private:
        std::shared_ptr<Node> input;
        const int delay;
        juce::AudioBuffer<float> delayLine;
        int position = 0;
        MidiMessageArray pendingMidi, spareMidi;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatencyNode)
    };
}
