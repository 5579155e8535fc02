#include "engine/Router.h"

#include <algorithm>

namespace AudioEngine
{
    Router::Router() = default;
    Router::~Router() = default;

    void Router::addNode (std::shared_ptr<juce::AudioProcessor> processor, int nodeId)
    {
        if (processor == nullptr || nodeId == 0)
            return;

        for (auto& node : nodes)
            if (node.nodeId == nodeId || node.processor == processor)
                return;

        nodes.push_back ({ nodeId, std::move (processor) });
    }

    void Router::removeNode (int nodeId)
    {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        {
            if (it->nodeId == nodeId)
            {
                nodes.erase (std::next (it).base());
                sendChangeMessage();
                return;
            }
        }
    }

    bool Router::hasNode (int nodeId) const
    {
        return std::any_of (nodes.begin(), nodes.end(), [nodeId] (const NodeEntry& n) { return n.nodeId == nodeId; });
    }

    juce::AudioProcessor* Router::getProcessorForId (int nodeId) const
    {
        for (auto& node : nodes)
            if (node.nodeId == nodeId)
                return node.processor.get();

        return nullptr;
    }

    bool Router::isConnected (int, int, int, int) const
    {
        // No connection can be made yet.
        return false;
    }

    void Router::disconnectHardwareOutputs()
    {
        // No connection can be made yet, so none leads into the hardware outputs.
    }

    void Router::nodeChannelsChanged (int)
    {
        sendChangeMessage();
    }

    void Router::setHardwareChannelCounts (int numInputs, int numOutputs)
    {
        if (numInputs < 0 || numOutputs < 0)
            return;

        numHardwareInputs = numInputs;
        numHardwareOutputs = numOutputs;
    }
}
