#pragma once

#include "engine/graph/ConnectedNode.h"

#include <memory>
#include <vector>

namespace AudioEngine
{
    /** The root of the processing graph, standing for the hardware output (node 2): it sums the
        connections into the hardware outputs into its own channels, which the player delivers as
        the graph's output.

        It also pulls every node that feeds no other node, without summing it, so that the player
        runs those nodes every block too (an audio-cue player with nothing patched, a MIDI input
        that only feeds listeners).

        Built on the message thread by the graph build; process runs on the audio thread.
    */
    class MasterNode final : public graph::ConnectedNode
    {
    public:
        explicit MasterNode (int numChannels);
        ~MasterNode() override;

        /** A node to run every block whose output nobody reads. */
        void addUnconnectedNode (std::shared_ptr<graph::Node> node);

        //==============================================================================
        graph::NodeProperties getNodeProperties() override;

        /** The connected sources, then the unconnected nodes. */
        std::vector<graph::Node*> getDirectInputNodes() override;

        // audio thread: no locks, no allocation
        bool isReadyToProcess() noexcept override;

    private:
        std::vector<std::shared_ptr<graph::Node>> unconnectedNodes;
        const int numChannels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterNode)
    };
}
