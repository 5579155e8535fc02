#include "engine/ProcessingGraph.h"

#include "app/ApplicationGlobals.h"
#include "engine/Router.h"

namespace AudioEngine
{
    ProcessingGraph::ProcessingGraph (Router& r, AudioCore& core)
        : router (r), audioCore (core)
    {
        const auto defaultCount = getDefaultNumberOfThreads (juce::SystemStats::getNumCpus());
        numberOfThreads = defaultCount;

        if (appProperties != nullptr)
        {
            const auto stored = appProperties->getIntValue ("NumberOfThreads", defaultCount);
            numberOfThreads = stored >= 0 ? stored : defaultCount;
        }
    }

    ProcessingGraph::~ProcessingGraph() = default;

    int ProcessingGraph::getDefaultNumberOfThreads (int numLogicalProcessors) noexcept
    {
        return juce::jlimit (1, 5, numLogicalProcessors - 2);
    }

    void ProcessingGraph::clearNode()
    {
        if (isStalled (stallLimitMs))
        {
            juce::Logger::writeToLog ("ProcessingGraph: audio engine stalled, skipping clearNode");
            return;
        }

        // No node player yet: there is no graph to drop.
    }

    bool ProcessingGraph::isStalled (double)
    {
        // The watchdog (the time the audio thread entered the player against the limit) comes
        // with the node player; until then nothing can keep the audio thread inside the graph.
        return stalled.load();
    }

    void ProcessingGraph::setNumberOfThreads (int count)
    {
        if (count < 0)
            return;

        numberOfThreads = count;

        if (appProperties != nullptr)
            appProperties->setValue ("NumberOfThreads", count);
    }

    void ProcessingGraph::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
    {
        if (isStalled (stallLimitMs))
        {
            juce::Logger::writeToLog ("ProcessingGraph: audio engine stalled, skipping prepareToPlay");
            return;
        }

        setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    }

    void ProcessingGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        buffer.clear();
    }
}
