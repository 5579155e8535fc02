/*
 * Ends the graph as node 2 and makes nodes without a reader part of each block. Those nodes are
 * held in a list of their own: they are reported as direct inputs and waited for, but the summing
 * base class is not given them as connections.
 */
#include "engine/MasterNode.h"

namespace AudioEngine
{
    MasterNode::MasterNode (int channels)
        : graph::ConnectedNode (2), numChannels (juce::jmax (0, channels))
    {
    }

    MasterNode::~MasterNode() = default;

    void MasterNode::addUnconnectedNode (std::shared_ptr<graph::Node> node)
    {
        // Null is dropped here because the loops over the list dereference each entry unchecked.
        if (node != nullptr)
            unconnectedNodes.push_back (std::move (node));
    }

    graph::NodeProperties MasterNode::getNodeProperties()
    {
        graph::NodeProperties props;
        props.hasAudio = true;
        props.hasMidi = true;
        props.numberOfChannels = numChannels;
        props.latencyNumSamples = 0;
        props.nodeID = 2;
        return props;
    }

    std::vector<graph::Node*> MasterNode::getDirectInputNodes()
    {
        auto inputs = graph::ConnectedNode::getDirectInputNodes();

        // Raw pointers for the caller; this node's shared pointers keep the nodes alive.
        for (auto& n : unconnectedNodes)
            inputs.push_back (n.get());

        return inputs;
    }

    bool MasterNode::isReadyToProcess() noexcept
    {
        for (auto& n : unconnectedNodes)
            if (! n->hasProcessed())
                return false;

        return graph::ConnectedNode::isReadyToProcess();
    }
}
