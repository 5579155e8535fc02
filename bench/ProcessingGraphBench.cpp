// The program's graph build at its largest: a router of 500 plug-in nodes in ten layers of
// fifty (each reads two nodes of the layer before, layers 2-3 one more from two layers up: 1050
// connections), rebuilt and handed to the node player while a paced thread renders it, as
// every routing change does. The nodes are added to the router in a shuffled order, as a user
// adds plug-ins (not in signal order), in signal order, or last layer first (each node added
// before the nodes it reads).
#include <benchmark/benchmark.h>

#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "model/PlainProcessor.h"
#include "model/VnProcessorBase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace
{
    class GraphBuildBenchProcessor final : public PlainProcessor<VnProcessorBase>
    {
    public:
        GraphBuildBenchProcessor() : PlainProcessor (nullptr)
        {
            BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            setBusesLayout (layout);
        }

        bool hasAudioInput() const override  { return true; }
        bool hasAudioOutput() const override { return true; }
        bool hasMidiInput() const override   { return false; }
        bool hasMidiOutput() const override  { return false; }
        int getProcessorType() const override { return hostedPlugin; }
        juce::String getControllableType() override { return "bench"; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override   { buffer.applyGain (0.99f); }
    };

    constexpr int graphBuildLayers = 10, graphBuildWidth = 50, graphBuildFirstId = 200000;

    int graphBuildId (int layer, int i)   { return graphBuildFirstId + layer * graphBuildWidth + (i % graphBuildWidth); }

    enum class GraphBuildOrder { signal = 0, shuffled = 1, lastLayerFirst = 2 };

    struct LayeredRouting
    {
        explicit LayeredRouting (GraphBuildOrder addedIn)
        {
            std::vector<int> order (graphBuildLayers * graphBuildWidth);
            for (int k = 0; k < (int) order.size(); ++k)
                order[(size_t) k] = addedIn == GraphBuildOrder::lastLayerFirst ? (int) order.size() - 1 - k : k;

            if (addedIn == GraphBuildOrder::shuffled)
                std::shuffle (order.begin(), order.end(), std::mt19937 (77));

            for (auto k : order)
            {
                auto p = std::make_shared<GraphBuildBenchProcessor>();
                p->setProcessorId (graphBuildFirstId + k);
                router.addNode (p, graphBuildFirstId + k);
            }

            // Connections as the user would make them: into each node when it was added.
            for (auto k : order)
            {
                const auto layer = k / graphBuildWidth, i = k % graphBuildWidth;

                if (layer == 0)
                    continue;

                router.addConnection (graphBuildId (layer - 1, i), graphBuildId (layer, i), 0, 0, false);
                router.addConnection (graphBuildId (layer - 1, i + 7), graphBuildId (layer, i), 1, 1, false);

                if (layer == 2 || layer == 3)
                    router.addConnection (graphBuildId (layer - 2, i + 3), graphBuildId (layer, i), 0, 1, false);
            }
        }

        AudioEngine::Router router;
    };
}

static void BM_ProcessingGraphRebuild500NodesWhileRendering (benchmark::State& state)
{
    LayeredRouting routing ((GraphBuildOrder) state.range (0));
    AudioEngine::ProcessingGraph graph (routing.router);
    graph.prepareToPlay (48000.0, 64);
    graph.rebuildGraph();

    std::atomic<bool> stop { false };
    std::thread renderer ([&]
    {
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();

        while (! stop.load())
        {
            next += std::chrono::microseconds (1333);
            std::this_thread::sleep_until (next);
            buffer.clear();
            graph.processBlock (buffer, midi);
        }
    });

    std::vector<double> us;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        graph.rebuildGraph();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        us.push_back (seconds * 1.0e6);
    }

    stop.store (true);
    renderer.join();

    std::sort (us.begin(), us.end());
    state.counters["connections"] = (double) routing.router.getConnections().size();
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min (us.size() - 1, (size_t) std::ceil (0.99 * (double) us.size()) - 1)];
    state.counters["max_us"] = us.back();
}
BENCHMARK (BM_ProcessingGraphRebuild500NodesWhileRendering)->Arg (1)->Arg (0)->Arg (2)->UseManualTime()->Iterations (200)->Unit (benchmark::kMicrosecond);
