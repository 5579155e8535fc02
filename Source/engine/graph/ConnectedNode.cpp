#include "ConnectedNode.h"
#include "LatencyNode.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace graph
{
    ConnectedNode::ConnectedNode (std::size_t id)
        : nodeID (id)
    {
    }

    ConnectedNode::~ConnectedNode() = default;

    // Set when a latency node found no room between the ranks of its input and its reader:
    // from then on loops are looked for across the whole upstream graph, which is slower but as
    // exact. (Connections never set it: they make room, see renumberUpstreamOf.)
    static std::atomic<bool> ranksExhausted { false };
    static std::atomic<juce::uint32> nextLoopCheckMark { 1 };

    // The room left between ranks given anew, as between nodes made one after the other.
    static constexpr std::int64_t renumberedRankSpacing = (std::int64_t) 1 << 24;

    static juce::uint32 takeLoopCheckMark() noexcept
    {
        auto mark = nextLoopCheckMark.fetch_add (1, std::memory_order_relaxed);
        if (mark == 0)
            mark = nextLoopCheckMark.fetch_add (1, std::memory_order_relaxed);
        return mark;
    }

    bool ConnectedNode::isUpstreamOf (Node& node)
    {
        if (&node == this)
            return true;

        const auto ranked = ! ranksExhausted.load (std::memory_order_relaxed);

        // Every input is ranked below its reader, so a path from this node to the node climbs.
        if (ranked && node.loopCheckRank < loopCheckRank)
            return false;

        const auto mark = takeLoopCheckMark();
        std::vector<Node*> found, toVisit { &node };
        node.loopCheckMark = mark;

        while (! toVisit.empty())
        {
            auto* n = toVisit.back();
            toVisit.pop_back();

            if (n == this)
                return true;

            found.push_back (n);

            for (auto* input : n->getDirectInputNodes())
            {
                if (input == nullptr || input->loopCheckMark == mark)
                    continue;

                if (ranked && input != this && input->loopCheckRank <= loopCheckRank)
                    continue;   // below this node: cannot lead back up to it

                input->loopCheckMark = mark;
                toVisit.push_back (input);
            }
        }

        if (ranked)
            rankBelowThis (found, node);

        return false;
    }

    void ConnectedNode::rankBelowThis (std::vector<Node*>& nodesAbove, Node& source)
    {
        // Every node here is upstream of the new source and ranked above this node; each of
        // their inputs not among them is ranked below this node. Keep their order among
        // themselves and fit them in between.
        std::sort (nodesAbove.begin(), nodesAbove.end(),
                   [] (const Node* a, const Node* b) { return a->loopCheckRank < b->loopCheckRank; });

        const auto mark = nodesAbove.front()->loopCheckMark;
        auto floor = std::numeric_limits<std::int64_t>::min() / 2;

        for (auto* n : nodesAbove)
            for (auto* input : n->getDirectInputNodes())
                if (input != nullptr && input->loopCheckMark != mark)
                    floor = std::max (floor, input->loopCheckRank);

        const auto step = (loopCheckRank - floor) / ((std::int64_t) nodesAbove.size() + 1);

        if (step < 1)
        {
            renumberUpstreamOf (source);
            return;
        }

        auto rank = floor;

        for (auto* n : nodesAbove)
            n->loopCheckRank = (rank += step);
    }

    void ConnectedNode::renumberUpstreamOf (Node& source)
    {
        // Every node upstream of the source (the source included), each after its inputs.
        struct Frame
        {
            Node* node;
            std::vector<Node*> inputs;
            std::size_t next;
        };

        const auto mark = takeLoopCheckMark();
        std::vector<Node*> order;
        std::vector<Frame> path;
        auto lowest = loopCheckRank;
        source.loopCheckMark = mark;
        path.push_back ({ &source, source.getDirectInputNodes(), 0 });

        while (! path.empty())
        {
            auto& frame = path.back();

            if (frame.next < frame.inputs.size())
            {
                auto* input = frame.inputs[frame.next++];

                if (input != nullptr && input->loopCheckMark != mark)
                {
                    input->loopCheckMark = mark;
                    auto inputsOfInput = input->getDirectInputNodes();
                    path.push_back ({ input, std::move (inputsOfInput), 0 });
                }
            }
            else
            {
                lowest = std::min (lowest, frame.node->loopCheckRank);
                order.push_back (frame.node);
                path.pop_back();
            }
        }

        // New ranks, widely spaced, in that order and all below the lowest rank among them and
        // this node's: each node only moves down, so every node reading one of them (this one
        // included) stays above it, and all their inputs are among them.
        auto rank = lowest - ((std::int64_t) order.size() + 1) * renumberedRankSpacing;

        for (auto* n : order)
            n->loopCheckRank = (rank += renumberedRankSpacing);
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

    std::vector<Node*> ConnectedNode::getMidiInputNodes()
    {
        std::vector<Node*> inputs;

        for (auto& e : entries)
            if (e.midi)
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
                auto delayed = std::make_shared<LatencyNode> (e.source, latestSource - sourceLatency);

                // Between its input and this node, as if it had been connected so.
                const auto gap = loopCheckRank - e.source->loopCheckRank;

                if (gap >= 2)
                    delayed->loopCheckRank = e.source->loopCheckRank + gap / 2;
                else
                    ranksExhausted.store (true, std::memory_order_relaxed);

                e.source = std::move (delayed);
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

    void ConnectedNode::prepareInputs()
    {
        std::vector<Sum> pairs;
        midiSources.clear();

        for (auto& e : entries)
        {
            if (! e.audio.empty())
            {
                const auto source = e.source->getProcessedAudio();

                for (auto& pair : e.audio)
                    if (pair.sourceChannel >= 0 && pair.destChannel >= 0
                         && pair.sourceChannel < source.numChannels && pair.destChannel < numOutputChannels)
                        pairs.push_back ({ source.channels[pair.sourceChannel], pair.destChannel });
            }

            if (e.midi)
                midiSources.push_back (&e.source->getProcessedMidi());
        }

        numSums = (int) pairs.size();

        if (numSums <= inlineSums)
        {
            std::copy (pairs.begin(), pairs.end(), inlineSumStore);
            std::vector<Sum>().swap (extraSums);
            sums = inlineSumStore;
        }
        else
        {
            extraSums = std::move (pairs);
            sums = extraSums.data();
        }
    }

    void ConnectedNode::process (ProcessContext& context)
    {
        const auto numSamples = context.numSamples;
        auto& dest = context.audio;

        for (int i = 0; i < numSums; ++i)
            if (sums[i].destChannel < dest.numChannels)
                juce::FloatVectorOperations::add (dest.channels[sums[i].destChannel], sums[i].source, numSamples);

        for (auto* midi : midiSources)
            context.midi.addFrom (*midi);
    }
}
