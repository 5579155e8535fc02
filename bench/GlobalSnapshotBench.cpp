// The recall of a global snapshot on a large rig: 64 chains of 8 plug-ins with 32 parameters
// each (16384 parameters), every one of them different from its stored value.
//
// Message thread: the time of one recall (GlobalSnapshot::apply), median, p99 and maximum over
// the iterations. Audio thread: a thread renders every chain in 256-sample blocks, as the device
// callback would, while the message thread recalls; its worst block and p99 during the recalls
// are compared with the same thread rendering the same rig while nothing is recalled (the
// baseline, measured in the same run just before). The ratio shows what a recall costs the
// audio thread: the chains' try-locks skip rather than wait, and parameter changes reach the
// plug-ins through their own atomics.
//
// The plug-ins are in-process (a format of this benchmark's own), so that the figure is the
// program's and not a plug-in's. Run: velunor_bench --benchmark_filter=GlobalSnapshot
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "SnapshotBenchRig.h"
#include "cues/GlobalSnapshot.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PlainProcessor.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    using namespace velunor::bench;
    using SnapshotBenchClock = std::chrono::steady_clock;

    /** Renders every chain block after block on its own thread and keeps each block's time. */
    class SnapshotBenchRenderer
    {
    public:
        explicit SnapshotBenchRenderer (SnapshotBenchRig& r) : rig (r)
        {
            times.reserve (1 << 20);
            thread = std::thread ([this] { run(); });
        }

        ~SnapshotBenchRenderer()
        {
            stop = true;
            thread.join();
        }

        /** Keep block times from now on (earlier ones are dropped). */
        void startRecording()   { recordFrom = (int) count.load(); }

        std::vector<double> stopRecording()
        {
            const int end = (int) count.load();
            return std::vector<double> (times.begin() + recordFrom, times.begin() + end);
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, benchBlockSize);
            juce::MidiBuffer midi;

            while (! stop)
            {
                const auto start = SnapshotBenchClock::now();

                for (auto& chain : rig.rendered)
                {
                    buffer.clear();
                    chain->processBlock (buffer, midi);
                }

                const auto ms = std::chrono::duration<double, std::milli> (SnapshotBenchClock::now() - start).count();

                if (times.size() < times.capacity())
                {
                    times.push_back (ms);
                    count.store ((long) times.size());
                }
            }
        }

        SnapshotBenchRig& rig;
        std::vector<double> times;
        std::atomic<long> count { 0 };
        int recordFrom = 0;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    double percentileOf (std::vector<double> values, double fraction)
    {
        if (values.empty())
            return 0.0;

        std::sort (values.begin(), values.end());
        return values[(size_t) std::min ((double) values.size() - 1.0, fraction * (double) (values.size() - 1))];
    }
}

static void GlobalSnapshotRecallOnSixtyFourChains (benchmark::State& state)
{
    SnapshotBenchRig rig;

    rig.setAllParameters (0.2f);
    GlobalSnapshot snapshot (*rig.model, nullptr);
    snapshot.store();

    SnapshotBenchRenderer renderer (rig);

    // Baseline: the same rendering with nothing recalled, over about the time the recalls take.
    renderer.startRecording();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto baseline = renderer.stopRecording();

    std::vector<double> recallMs;
    renderer.startRecording();

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.setAllParameters (0.8f);
        state.ResumeTiming();

        const auto start = SnapshotBenchClock::now();
        snapshot.apply();
        recallMs.push_back (std::chrono::duration<double, std::milli> (SnapshotBenchClock::now() - start).count());
    }

    const auto during = renderer.stopRecording();

    const double baseMax = percentileOf (baseline, 1.0), baseP99 = percentileOf (baseline, 0.99);
    const double recallMax = percentileOf (during, 1.0), recallP99 = percentileOf (during, 0.99);

    state.counters["parameters"] = rig.numParameters();
    state.counters["recall_ms_median"] = percentileOf (recallMs, 0.5);
    state.counters["recall_ms_p99"] = percentileOf (recallMs, 0.99);
    state.counters["recall_ms_max"] = percentileOf (recallMs, 1.0);
    state.counters["block_ms_max_idle"] = baseMax;
    state.counters["block_ms_max_recall"] = recallMax;
    state.counters["block_max_ratio"] = baseMax > 0.0 ? recallMax / baseMax : 0.0;
    state.counters["block_p99_ratio"] = baseP99 > 0.0 ? recallP99 / baseP99 : 0.0;

    std::printf ("\nGlobal snapshot recall, %d chains x %d plug-ins x %d parameters (%d parameters)\n"
                 "  message thread, one recall: median %.2f ms, p99 %.2f ms, max %.2f ms\n"
                 "  audio thread, %d-sample block of every chain: idle p99 %.3f ms max %.3f ms (%zu blocks);"
                 " during recalls p99 %.3f ms max %.3f ms (%zu blocks); ratio p99 %.2f, max %.2f\n",
                 benchChains, benchPluginsPerChain, benchParameters, rig.numParameters(),
                 percentileOf (recallMs, 0.5), percentileOf (recallMs, 0.99), percentileOf (recallMs, 1.0),
                 benchBlockSize, baseP99, baseMax, baseline.size(), recallP99, recallMax, during.size(),
                 baseP99 > 0.0 ? recallP99 / baseP99 : 0.0, baseMax > 0.0 ? recallMax / baseMax : 0.0);
}

BENCHMARK (GlobalSnapshotRecallOnSixtyFourChains)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
