// The routing model on a long serial multi-channel routing: 200 plug-in nodes of 8 channels,
// each channel feeding the same channel of the next node (1592 connections, 8^199 paths from
// the last node back to the first). Measures the loop test and the full apply of a captured
// patch, the two operations a project load, a snapshot recall or a menu run through.
#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "engine/PatchContainer.h"
#include "engine/Router.h"
#include "model/PlainProcessor.h"
#include "model/VnProcessorBase.h"

#include <memory>

namespace
{
    class BenchProcessor final : public PlainProcessor<VnProcessorBase>
    {
    public:
        explicit BenchProcessor (int numChannels) : PlainProcessor (nullptr)
        {
            BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
            layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
            setBusesLayout (layout);
        }

        bool hasAudioInput() const override  { return true; }
        bool hasAudioOutput() const override { return true; }
        bool hasMidiInput() const override   { return false; }
        bool hasMidiOutput() const override  { return false; }
        int getProcessorType() const override { return hostedPlugin; }
        juce::String getControllableType() override { return "bench"; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    };

    constexpr int numNodes = 200, numChannels = 8, firstId = 100000;

    struct SerialRouting
    {
        SerialRouting()
        {
            for (int i = 0; i < numNodes; ++i)
            {
                auto p = std::make_shared<BenchProcessor> (numChannels);
                p->setProcessorId (firstId + i);
                router.addNode (p, firstId + i);
            }

            for (int i = 0; i + 1 < numNodes; ++i)
                for (int c = 0; c < numChannels; ++c)
                    router.addConnection (firstId + i, firstId + i + 1, c, c, false);
        }

        AudioEngine::Router router;
    };
}

// The loop test from the last node back to the first: it has to look at every node.
static void BM_RouterLoopTestSerial200x8 (benchmark::State& state)
{
    SerialRouting routing;
    const auto last = firstId + numNodes - 1;

    for (auto _ : state)
        benchmark::DoNotOptimize (routing.router.isAnInputTo (firstId, last, routing.router.getNumNodes()));

    state.counters["connections"] = (double) routing.router.getConnections().size();
}
BENCHMARK (BM_RouterLoopTestSerial200x8)->Unit (benchmark::kMicrosecond);

// A refused connection back from the last node to the first: the loop test plus the checks.
static void BM_RouterCanConnectBackSerial200x8 (benchmark::State& state)
{
    SerialRouting routing;
    auto& router = routing.router;
    auto* first = router.getNodeForId (firstId);
    auto* last = router.getNodeForId (firstId + numNodes - 1);

    for (auto _ : state)
        benchmark::DoNotOptimize (router.canConnect (last, 0, first, 0));
}
BENCHMARK (BM_RouterCanConnectBackSerial200x8)->Unit (benchmark::kMicrosecond);

// A snapshot recall: the full capture applied with every source pin cleared first, so all 1592
// connections are removed and made again, each with its legality and loop test.
static void BM_RouterApplyConnectionsSerial200x8 (benchmark::State& state)
{
    SerialRouting routing;
    PatchContainer patch;
    routing.router.getAudioConnections (patch);

    for (auto _ : state)
        routing.router.applyConnections (patch, nullptr, false, false, false);

    state.counters["points"] = (double) patch.getNumOutputPoints();
    state.counters["connections"] = (double) routing.router.getConnections().size();
}
BENCHMARK (BM_RouterApplyConnectionsSerial200x8)->Unit (benchmark::kMillisecond);

// A project load: the patch applied to a routing without connections.
static void BM_RouterApplyConnectionsIntoEmptySerial200x8 (benchmark::State& state)
{
    SerialRouting routing;
    PatchContainer patch;
    routing.router.getAudioConnections (patch);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < numNodes; ++i)
            routing.router.disconnectNode (firstId + i, false);
        state.ResumeTiming();

        routing.router.applyConnections (patch, nullptr, false, false, true);
    }

    state.counters["connections"] = (double) routing.router.getConnections().size();
}
BENCHMARK (BM_RouterApplyConnectionsIntoEmptySerial200x8)->Unit (benchmark::kMillisecond);

// The one main of the benchmark executable (every file of bench/ is linked into it): JUCE is
// started for all of them, since the router and other engine parts post to the message loop.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
