#include "ConnectedNode.h"
#include "LatencyNode.h"

#include <algorithm>
#include <unordered_set>

namespace graph
{
    ConnectedNode::ConnectedNode (std::size_t id)
        : nodeID (id)
    {
    }

    ConnectedNode::~ConnectedNode() = default;

    bool ConnectedNode::isUpstreamOf (Node& node)
    {
        std::unordered_set<Node*> visited;
        std::vector<Node*> toVisit { &node };

        while (! toVisit.empty())
        {
            auto* n = toVisit.back();
            toVisit.pop_back();

            if (n == this)
                return true;

            if (! visited.insert (n).second)
                continue;

            for (auto* input : n->getDirectInputNodes())
                if (input != nullptr)
                    toVisit.push_back (input);
        }

        return false;
    }

    ConnectedNode::Entry* ConnectedNode::getOrCreateEntry (const std::shared_ptr<Node>& source)
    {
        if (source == nullptr)
            return nullptr;

        for (auto& e : entries)
            if (e.source == source)
                return &e;

        if (isUpstreamOf (*source))
            return nullptr;

        entries.push_back ({ source, false, {} });
        return &entries.back();
    }

    bool ConnectedNode::addAudioConnection (std::shared_ptr<Node> source, ChannelConnection channels)
    {
        auto* entry = getOrCreateEntry (source);
        if (entry == nullptr)
            return false;

        if (std::find (entry->audio.begin(), entry->audio.end(), channels) == entry->audio.end())
            entry->audio.push_back (channels);

        return true;
    }

    bool ConnectedNode::addMidiConnection (std::shared_ptr<Node> source)
    {
        auto* entry = getOrCreateEntry (source);
        if (entry == nullptr)
            return false;

        entry->midi = true;
        return true;
    }

    NodeProperties ConnectedNode::getNodeProperties()
    {
        NodeProperties props;
        props.nodeID = nodeID;

        for (auto& e : entries)
        {
            props.hasAudio = props.hasAudio || ! e.audio.empty();
            props.hasMidi = props.hasMidi || e.midi;

            for (auto& pair : e.audio)
                props.numberOfChannels = std::max (props.numberOfChannels, pair.destChannel + 1);

            props.latencyNumSamples = std::max (props.latencyNumSamples,
                                                e.source->getCachedNodeProperties().latencyNumSamples);
        }

        return props;
    }

    std::vector<Node*> ConnectedNode::getDirectInputNodes()
    {
        std::vector<Node*> inputs;
        inputs.reserve (entries.size());

        for (auto& e : entries)
            inputs.push_back (e.source.get());

        return inputs;
    }

    bool ConnectedNode::transform()
    {
        // The latest source sets the time at which this node's inputs meet.
        int latestSource = 0;

        for (auto& e : entries)
            latestSource = std::max (latestSource, e.source->getCachedNodeProperties().latencyNumSamples);

        bool changed = false;

        for (auto& e : entries)
        {
            const auto sourceLatency = e.source->getCachedNodeProperties().latencyNumSamples;

            if (sourceLatency < latestSource)
            {
                e.source = std::make_shared<LatencyNode> (e.source, latestSource - sourceLatency);
                changed = true;
            }
        }

        return changed;
    }

    bool ConnectedNode::isReadyToProcess() noexcept
    {
        for (auto& e : entries)
            if (! e.source->hasProcessed())
                return false;

        return true;
    }

    void ConnectedNode::process (ProcessContext& context)
    {
        const auto numSamples = context.numSamples;
        auto& dest = context.audio;

        for (auto& e : entries)
        {
            if (! e.audio.empty())
            {
                const auto source = e.source->getProcessedAudio();

                for (auto& pair : e.audio)
                {
                    if (pair.sourceChannel < 0 || pair.destChannel < 0
                         || pair.sourceChannel >= source.numChannels || pair.destChannel >= dest.numChannels)
                        continue;

                    juce::FloatVectorOperations::add (dest.channels[pair.destChannel],
                                                      source.channels[pair.sourceChannel], numSamples);
                }
            }

            if (e.midi)
                context.midi.addFrom (e.source->getProcessedMidi());
        }
    }
}
