#include "engine/ProcessingGraph.h"

#include "engine/AudioHardwareProcessor.h"
#include "engine/AudioProcessorNode.h"
#include "engine/MasterNode.h"
#include "engine/Router.h"

#include <unordered_map>
#include <vector>

namespace AudioEngine
{
    namespace
    {
        constexpr int listenBusNodeId = 158;
        constexpr int hardwareInputNodeId = 1;
        constexpr int hardwareOutputNodeId = 2;
        constexpr int midiPin = 4096;

        juce::String readGraphThreadMode (juce::PropertiesFile* settings)
        {
            if (settings == nullptr)
                return "hybrid";

            auto mode = settings->getValue ("GraphThreadMode", {});

            if (mode.isEmpty())
            {
                mode = "hybrid";
                settings->setValue ("GraphThreadMode", mode);
                settings->saveIfNeeded();
            }

            return mode;
        }
    }

    ProcessingGraph::ProcessingGraph (Router& r, juce::PropertiesFile* settingsToUse)
        : router (r),
          settings (settingsToUse)
    {
        nodePlayer = std::make_unique<graph::LockFreeMultiThreadedNodePlayer> (readGraphThreadMode (settings));

        const auto defaultCount = getDefaultNumberOfThreads (juce::SystemStats::getNumCpus());
        numberOfThreads = defaultCount;

        if (settings != nullptr)
        {
            const auto stored = settings->getIntValue ("NumberOfThreads", defaultCount);
            numberOfThreads = stored >= 0 ? stored : defaultCount;
        }

        nodePlayer->setNumThreads (numberOfThreads);
        hardwareInput = router.getHardwareInputProcessor();
    }

    ProcessingGraph::~ProcessingGraph()
    {
        // The player goes first: its workers end and it releases the graph and, through it, its
        // shares of the processors.
        nodePlayer.reset();
    }

    int ProcessingGraph::getDefaultNumberOfThreads (int numLogicalProcessors) noexcept
    {
        return juce::jlimit (1, 5, numLogicalProcessors - 2);
    }

    int ProcessingGraph::getNumHardwareOutputs() const
    {
        if (auto output = router.getHardwareOutputProcessor())
            return output->getTotalNumInputChannels();

        return 0;
    }

    //==============================================================================
    /** The positions of the nodes, each after the nodes connected into it (in list order where
        the connections leave a choice); the nodes of a loop, and those after one, last, in list
        order. */
    static std::vector<size_t> sourcesFirst (const std::vector<std::vector<const RoutingConnection*>>& into,
                                             const std::unordered_map<int, size_t>& positionOf)
    {
        const auto numNodes = into.size();
        std::vector<int> waitingFor (numNodes, 0);
        std::vector<std::vector<size_t>> readers (numNodes);

        for (size_t d = 0; d < numNodes; ++d)
        {
            for (auto* c : into[d])
            {
                const auto source = positionOf.find (c->outputNodeId);

                if (source != positionOf.end())
                {
                    readers[source->second].push_back (d);
                    ++waitingFor[d];
                }
            }
        }

        std::vector<size_t> order;
        order.reserve (numNodes);

        for (size_t i = 0; i < numNodes; ++i)
            if (waitingFor[i] == 0)
                order.push_back (i);

        for (size_t next = 0; next < order.size(); ++next)
            for (auto r : readers[order[next]])
                if (--waitingFor[r] == 0)
                    order.push_back (r);

        for (size_t i = 0; i < numNodes; ++i)
            if (waitingFor[i] > 0)
                order.push_back (i);

        return order;
    }

    void ProcessingGraph::rebuildGraph()
    {
        if (isStalled (stallLimitMs))
        {
            juce::Logger::writeToLog ("ProcessingGraph: audio engine stalled, skipping graph rebuild");
            return;
        }

        // The router's nodes (but the hardware output) in list order, and its connections
        // sorted out in one pass: into each node and out of each node to the hardware output,
        // each in the router's order, and how many destinations each node has.
        std::vector<RouterNode*> routerNodes;
        std::unordered_map<int, size_t> positionOf;

        for (auto& routerNode : router.getNodes())
        {
            if (routerNode->nodeId == hardwareOutputNodeId)
                continue;

            positionOf.emplace (routerNode->nodeId, routerNodes.size());   // ids are unique in the router
            routerNodes.push_back (routerNode.get());
        }

        const auto numNodes = routerNodes.size();
        std::vector<std::vector<const RoutingConnection*>> into (numNodes), toHardwareOutput (numNodes);
        std::vector<int> numDestinations (numNodes, 0);

        for (auto& c : router.getConnections())
        {
            const auto source = positionOf.find (c.outputNodeId);
            const auto destination = positionOf.find (c.inputNodeId);

            if (destination != positionOf.end())
                into[destination->second].push_back (&c);

            if (source != positionOf.end())
            {
                if (c.inputNodeId != listenBusNodeId)
                    ++numDestinations[source->second];

                if (c.inputNodeId == hardwareOutputNodeId)
                    toHardwareOutput[source->second].push_back (&c);
            }
        }

        // The nodes are made sources first (the router's list follows when each node was
        // added, not the signal), so that the node player's loop check accepts every
        // connection of the routing without a search; nodes on a loop come last, in list order.
        // Which connections are refused does not depend on it.
        std::vector<std::shared_ptr<AudioProcessorNode>> nodes (numNodes);

        for (auto index : sourcesFirst (into, positionOf))
        {
            auto* routerNode = routerNodes[index];
            const auto id = routerNode->nodeId;

            // Node 1 always holds the hardware input that the router created with itself, which
            // the graph took at construction; the audio thread reads that pointer, so it is
            // never replaced while blocks run.
            if (id == hardwareInputNodeId)
                jassert (routerNode->processor == hardwareInput);

            auto node = std::make_shared<AudioProcessorNode> (routerNode->processor, id);
            routerNode->processor->setPlayHead (getPlayHead());
            node->hasDestinations = numDestinations[index] != 0;
            nodes[index] = std::move (node);
        }

        auto master = std::make_unique<MasterNode> (getNumHardwareOutputs());

        for (size_t d = 0; d < numNodes; ++d)
        {
            auto& destination = nodes[d];

            for (auto* c : into[d])
            {
                const auto source = positionOf.find (c->outputNodeId);

                if (source == positionOf.end())
                    continue;

                // A connection that would close a loop, or one already there, is refused by the
                // node and simply left out.
                if (c->outputChannelId == midiPin)
                    destination->addMidiConnection (nodes[source->second]);
                else
                    destination->addAudioConnection (nodes[source->second], { c->outputChannelId, c->inputChannelId });
            }

            if (! destination->hasDestinations)
                master->addUnconnectedNode (destination);
        }

        for (size_t s = 0; s < numNodes; ++s)
            for (auto* c : toHardwareOutput[s])
                master->addAudioConnection (nodes[s], { c->outputChannelId, c->inputChannelId });

        nodePlayer->setNode (std::move (master));
        graphReady.store (true);
    }

    void ProcessingGraph::clearNode()
    {
        if (isStalled (stallLimitMs))
        {
            juce::Logger::writeToLog ("ProcessingGraph: audio engine stalled, skipping clearNode");
            return;
        }

        nodePlayer->clearNode();
    }

    bool ProcessingGraph::isStalled (double limitMs)
    {
        if (stalled.load())
            return true;

        if (! insideGraph.load())
            return false;

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - graphEntryTime.load();

        if (! (elapsed > limitMs))
            return false;

        // Only the first caller to find the stall reports it.
        if (stalled.exchange (true))
            return true;

        juce::Logger::writeToLog ("ProcessingGraph: audio thread has been inside the graph for "
                                  + juce::String (elapsed / 1000.0, 1)
                                  + " s, treating the engine as stalled");
        return true;
    }

    void ProcessingGraph::setNumberOfThreads (int count)
    {
        if (count < 0)
            return;

        if (settings != nullptr)
            settings->setValue ("NumberOfThreads", count);

        numberOfThreads = count;
        nodePlayer->setNumThreads (count);
    }

    //==============================================================================
    void ProcessingGraph::prepareToPlay (double sampleRate, int maximumBlockSize)
    {
        if (isStalled (stallLimitMs))
        {
            juce::Logger::writeToLog ("ProcessingGraph: audio engine stalled, skipping prepareToPlay");
            return;
        }

        setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        outputBuffer.setSize (juce::jmax (1, getNumHardwareOutputs()), juce::jmax (1, maximumBlockSize), false, false, true);
        outputBuffer.clear();

        nodePlayer->prepareToPlay (sampleRate, maximumBlockSize);

        for (auto& node : router.getNodes())
            node->processor->prepareToPlay (sampleRate, maximumBlockSize);
    }

    bool ProcessingGraph::isPreparedFor (double sampleRate, int maximumBlockSize) const
    {
        return getSampleRate() == sampleRate
            && outputBuffer.getNumSamples() == maximumBlockSize
            && outputBuffer.getNumChannels() == juce::jmax (1, getNumHardwareOutputs());
    }

    void ProcessingGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        if (! graphReady.load() || isSuspended())
        {
            buffer.clear();
            return;
        }

        // A device block longer than the prepared size would overrun the output buffer and every
        // node's: it is rendered in slices of the prepared size instead.
        const auto numSamples = buffer.getNumSamples();
        const auto sliceSize = outputBuffer.getNumSamples();

        if (sliceSize <= 0)
        {
            buffer.clear();
            return;
        }

        for (int start = 0; start < numSamples; start += sliceSize)
            renderSlice (buffer, start, juce::jmin (sliceSize, numSamples - start));
    }

    void ProcessingGraph::renderSlice (juce::AudioBuffer<float>& deviceBuffer, int startSample, int numSamples) noexcept
    {
        midiOutput.clear();

        if (hardwareInput != nullptr)
            hardwareInput->setDeviceBuffer (&deviceBuffer, startSample);

        outputBuffer.clear();

        graph::ProcessContext context { numSamples,
                                        { 0, (juce::int64) numSamples },
                                        { outputBuffer.getArrayOfWritePointers(), outputBuffer.getNumChannels(), numSamples },
                                        midiOutput };

        graphEntryTime.store (juce::Time::getMillisecondCounterHiRes());
        insideGraph.store (true);
        nodePlayer->process (context);
        insideGraph.store (false);

        const auto numChannels = juce::jmin (deviceBuffer.getNumChannels(), outputBuffer.getNumChannels());

        for (int ch = 0; ch < numChannels; ++ch)
            deviceBuffer.copyFrom (ch, startSample, outputBuffer, ch, 0, numSamples);

        // The device buffer arrives holding the inputs; a channel the graph does not write would
        // send them straight back out (an output added before the graph was prepared again).
        for (int ch = numChannels; ch < deviceBuffer.getNumChannels(); ++ch)
            deviceBuffer.clear (ch, startSample, numSamples);
    }
}
