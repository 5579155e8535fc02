// The node player against an ideal loop over the same processors and against
// juce::AudioProcessorGraph, on parallel chains and on a serial chain of light nodes; a rebuild
// of a 500-node graph while another thread renders; and, the main measure, graphs of several
// shapes and weights paced at a device's period with every contestant (the ideal loop, JUCE's
// graph, the player with no workers and with 4 in each pool mode, the hybrid pool with its
// processor moves always on and off, and two players with 4 hybrid workers each rendering at
// once, with and without moves) rendering in turn, round by round, in one process, with the CPU
// the pool spends, each graph without and with a neighbour load on the processors outside the
// benchmark's set; and the making and hand-over of a layered graph of 500 nodes and 1000
// connections in three orders.
//
// Every node does a fixed amount of work (a number of filter passes, not calibrated at start),
// so that runs compare. Every figure is per audio block. Run: velunor_bench
// --benchmark_filter=NodePlayer; summary tables follow Google Benchmark's own output. The paced
// runs take VELUNOR_BENCH_RUNS (3), VELUNOR_BENCH_ROUNDS (8), VELUNOR_BENCH_ROUND_BLOCKS (400),
// VELUNOR_BENCH_PACED_GRAPHS (all; the first N), VELUNOR_BENCH_PACED_GRAPH (the graphs whose
// name starts with it) and VELUNOR_BENCH_NEIGHBOUR_LOAD (0 none, 1 only with it, 2 both) from
// the environment. With VELUNOR_BENCH_REALTIME=1 the rendering threads run in the real-time
// class (SCHED_FIFO 60) as a device's audio thread would, and the player's workers follow them;
// that needs the right to do so.

#include <benchmark/benchmark.h>

#include "engine/graph/ConnectedNode.h"
#include "engine/graph/LockFreeMultiThreadedNodePlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

#include <pthread.h>
#include <sched.h>

#if JUCE_LINUX
 #include <sys/prctl.h>
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
 #include <time.h>
#endif

namespace
{
    using Clock = std::chrono::steady_clock;

    /** While it lives, the calling thread renders in the real-time class when asked for. */
    struct RenderingThreadClass
    {
        RenderingThreadClass()
        {
            if (juce::SystemStats::getEnvironmentVariable ("VELUNOR_BENCH_REALTIME", {}) != "1")
                return;

            pthread_getschedparam (pthread_self(), &oldPolicy, &oldParam);
            sched_param param {};
            param.sched_priority = 60;
            changed = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        }

        ~RenderingThreadClass()
        {
            if (changed)
                pthread_setschedparam (pthread_self(), oldPolicy, &oldParam);
        }

        static juce::String describe()
        {
            return juce::SystemStats::getEnvironmentVariable ("VELUNOR_BENCH_REALTIME", {}) == "1"
                     ? "rendering threads SCHED_FIFO 60" : "rendering threads at normal priority";
        }

        int oldPolicy = SCHED_OTHER;
        sched_param oldParam {};
        bool changed = false;
    };
    constexpr double sampleRate = 48000.0;
    constexpr int numChannels = 2;

    //==============================================================================
   #if defined (__GNUC__)
    #define VELUNOR_BENCH_WORK_CODE __attribute__ ((noinline, aligned (64)))
   #else
    #define VELUNOR_BENCH_WORK_CODE __declspec (noinline)
   #endif

    /** The work of one processor: a filter run over the block `reps` times (a dependent chain
        of multiply-adds the compiler cannot shorten), then a gain. The same object type serves
        the ideal loop, the JUCE graph and the player. */
    struct Work
    {
        int reps = 0;
        float gain = 0.9f;
        float state[numChannels] {};

        // One copy of this code, at the start of a cache line, for every contestant: inlined,
        // each caller had a copy of its own, placed wherever the build put it, and the ideal
        // loop's copy ran faster or slower than the nodes' from one build to the next.
        VELUNOR_BENCH_WORK_CODE void run (float* const* channels, int numSamples) noexcept
        {
            for (int r = 0; r < reps; ++r)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto y = state[ch];
                    const auto* d = channels[ch];
                    for (int i = 0; i < numSamples; ++i)
                        y = y * 0.99f + d[i] * 0.01f;
                    state[ch] = y;
                }
            }

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (channels[ch], gain, numSamples);
        }
    };

    /** The work of one unit: a fixed number of filter passes (about 2 us at 64 samples, 4 us at
        128, on the machine of docs/node-player-benchmark.md). Fixed, not calibrated at start, so
        that every run does the same work; the time one pass takes is printed for reading the
        figures. */
    constexpr int passesPerUnit = 10;
    constexpr int tinyPassesPerUnit = 2;
    int repsFor4usAt128 = passesPerUnit;

    void calibrate()
    {
        static bool printed = false;

        if (printed)
            return;

        printed = true;
        juce::AudioBuffer<float> buffer (numChannels, 128);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (ch, i, 0.25f + 0.001f * (float) i);

        Work w;
        w.reps = 16;
        w.gain = 1.0f;
        const auto start = Clock::now();
        constexpr int calls = 20000;
        for (int i = 0; i < calls; ++i)
            w.run (buffer.getArrayOfWritePointers(), 128);
        const auto perPassUs = 1.0e6 * std::chrono::duration<double> (Clock::now() - start).count() / (calls * 16.0);
        benchmark::DoNotOptimize (w.state[0]);
        std::printf ("node player benchmarks: %d logical processors, %s, %d filter passes per unit (fixed); one pass took %.3f us at 128 samples here\n",
                     juce::SystemStats::getNumCpus(), RenderingThreadClass::describe().toRawUTF8(), passesPerUnit, perPassUs);
    }

    /** Set when a node of the paced runs ran on another thread than the rendering one. */
    std::atomic<bool> benchNodeRanOnWorker { false };
    std::thread::id benchRenderingThread;

    /** The paced runs' workers of one block: a bit per thread that ran a node, and how long
        after the block began the last of them ran its first (worker threads only). */
    std::atomic<juce::uint32> benchWorkersJoined { 0 };
    std::atomic<std::int64_t> benchBlockStartNanos { 0 }, benchLastJoinNanos { 0 };
    std::atomic<int> benchNextThreadSlot { 0 };

    /** With VELUNOR_BENCH_NODE_TIMES=1 the paced runs time every node of the benchmark's graphs
        (two clock reads a node, off by default: they would weigh on the players' ratios). Per
        block: the sum of the nodes' times, when the rendering thread began its first node and
        when the last node ended, and the longest stop of a thread, inside one node (from its
        start to its end) or between two nodes it ran one after the other. A thread the system
        stops while it holds work shows there; on a graph of chains, where the next node of a
        chain is run at once by the same thread and every chain is queued when the block
        begins, nothing else does. */
    bool benchTimeNodes = false;
    std::atomic<std::int64_t> benchLongestStopNanos { 0 }, benchNodeSumNanos { 0 };
    std::atomic<std::int64_t> benchRenderingFirstNanos { 0 }, benchLastNodeEndNanos { 0 };
    std::atomic<int> benchThreadsInBlock { 0 }, benchNodesByThread[32] {};   // how the block's nodes were shared out

    void raiseTo (std::atomic<std::int64_t>& highest, std::int64_t value) noexcept
    {
        auto seen = highest.load (std::memory_order_relaxed);

        while (value > seen && ! highest.compare_exchange_weak (seen, value))
        {
        }
    }

    struct NodeTimer
    {
        NodeTimer() noexcept
            : block (benchTimeNodes ? benchBlockStartNanos.load (std::memory_order_relaxed) : 0),
              start (benchTimeNodes ? graph::ThreadPool::nowNanos() : 0)
        {
            if (! benchTimeNodes)
                return;

            auto& last = lastOnThisThread();

            if (last.block == block)
            {
                raiseTo (benchLongestStopNanos, start - last.end);
            }
            else
            {
                last.index = benchThreadsInBlock.fetch_add (1, std::memory_order_relaxed) & 31;

                if (std::this_thread::get_id() == benchRenderingThread)
                    benchRenderingFirstNanos.store (start - block, std::memory_order_relaxed);
            }
        }

        ~NodeTimer()
        {
            if (! benchTimeNodes)
                return;

            const auto end = graph::ThreadPool::nowNanos();
            benchNodeSumNanos.fetch_add (end - start, std::memory_order_relaxed);
            raiseTo (benchLongestStopNanos, end - start);
            raiseTo (benchLastNodeEndNanos, end - block);
            auto& last = lastOnThisThread();
            last.block = block;
            last.end = end;
            benchNodesByThread[last.index].fetch_add (1, std::memory_order_relaxed);
        }

        struct LastNode { std::int64_t block = -1, end = 0; int index = 0; };

        static LastNode& lastOnThisThread() noexcept
        {
            thread_local LastNode last;
            return last;
        }

        const std::int64_t block, start;
    };

    void noteNodeThread() noexcept
    {
        if (std::this_thread::get_id() == benchRenderingThread)
            return;

        if (! benchNodeRanOnWorker.load (std::memory_order_relaxed))
            benchNodeRanOnWorker.store (true, std::memory_order_relaxed);

        thread_local const juce::uint32 bit = 1u << (benchNextThreadSlot.fetch_add (1) & 31);

        if ((benchWorkersJoined.load (std::memory_order_relaxed) & bit) != 0)
            return;

        if ((benchWorkersJoined.fetch_or (bit) & bit) == 0)
        {
            raiseTo (benchLastJoinNanos, graph::ThreadPool::nowNanos() - benchBlockStartNanos.load (std::memory_order_relaxed));
        }
    }

    /** A block of noise per chain and channel, the same in every contestant. */
    struct Noise
    {
        Noise (int chains, int blockSize)
            : buffers ((size_t) chains, juce::AudioBuffer<float> (numChannels, blockSize))
        {
            std::mt19937 rng (1234);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
            for (auto& b : buffers)
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        b.setSample (ch, i, dist (rng));
        }

        std::vector<juce::AudioBuffer<float>> buffers;
    };

    struct Workload
    {
        juce::String name;
        int chains, length, blockSize;
        bool light;   // the serial chain: gain only

        int repsPerNode() const   { calibrate(); return light ? 0 : repsFor4usAt128; }
        float gainPerNode() const { return light ? 0.99f : 0.9f; }
    };

    //==============================================================================
    /** Ideal: the processors called in a plain loop, chain by chain, in place. */
    struct IdealLoop
    {
        IdealLoop (const Workload& w, const Noise& n)
            : workload (w), noise (n), work ((size_t) (w.chains * w.length)), scratch (numChannels, w.blockSize)
        {
            for (auto& x : work)
            {
                x.reps = w.repsPerNode();
                x.gain = w.gainPerNode();
            }
        }

        void process (juce::AudioBuffer<float>& out) noexcept
        {
            out.clear();
            for (int c = 0; c < workload.chains; ++c)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    scratch.copyFrom (ch, 0, noise.buffers[(size_t) c], ch, 0, workload.blockSize);

                for (int m = 0; m < workload.length; ++m)
                    work[(size_t) (c * workload.length + m)].run (scratch.getArrayOfWritePointers(), workload.blockSize);

                for (int ch = 0; ch < numChannels; ++ch)
                    out.addFrom (ch, 0, scratch, ch, 0, workload.blockSize);
            }
        }

        const Workload& workload;
        const Noise& noise;
        std::vector<Work> work;
        juce::AudioBuffer<float> scratch;
    };

    //==============================================================================
    /** The same processors as juce::AudioProcessors in juce::AudioProcessorGraph. */
    class WorkProcessor final : public juce::AudioProcessor
    {
    public:
        WorkProcessor (Work w, const juce::AudioBuffer<float>* noiseToStartFrom)
            : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo())),
              work (w), noise (noiseToStartFrom) {}

        const juce::String getName() const override   { return "Work"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            if (noise != nullptr)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.copyFrom (ch, 0, *noise, ch, 0, buffer.getNumSamples());

            work.run (buffer.getArrayOfWritePointers(), buffer.getNumSamples());
        }
        double getTailLengthSeconds() const override   { return 0.0; }
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }
        juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
        bool hasEditor() const override                { return false; }
        int getNumPrograms() override                  { return 1; }
        int getCurrentProgram() override               { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override   { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        Work work;
        const juce::AudioBuffer<float>* noise;
    };

    struct JuceGraph
    {
        JuceGraph (const Workload& w, const Noise& n)
        {
            using G = juce::AudioProcessorGraph;
            const auto async = G::UpdateKind::async;
            graph.setPlayConfigDetails (0, numChannels, sampleRate, w.blockSize);   // before the output node
            auto output = graph.addNode (std::make_unique<G::AudioGraphIOProcessor> (G::AudioGraphIOProcessor::audioOutputNode), {}, async);

            for (int c = 0; c < w.chains; ++c)
            {
                G::Node::Ptr previous;
                for (int m = 0; m < w.length; ++m)
                {
                    Work work;
                    work.reps = w.repsPerNode();
                    work.gain = w.gainPerNode();
                    auto node = graph.addNode (std::make_unique<WorkProcessor> (work, m == 0 ? &n.buffers[(size_t) c] : nullptr), {}, async);

                    if (previous != nullptr)
                        for (int ch = 0; ch < numChannels; ++ch)
                            graph.addConnection ({ { previous->nodeID, ch }, { node->nodeID, ch } }, async);

                    previous = node;
                }

                for (int ch = 0; ch < numChannels; ++ch)
                    graph.addConnection ({ { previous->nodeID, ch }, { output->nodeID, ch } }, async);
            }

            graph.prepareToPlay (sampleRate, w.blockSize);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        void process (juce::AudioBuffer<float>& out) noexcept
        {
            midi.clear();
            graph.processBlock (out, midi);
        }

        juce::AudioProcessorGraph graph;
        juce::MidiBuffer midi;
    };

    //==============================================================================
    /** The same processors as nodes of our player. */
    class WorkSourceNode final : public graph::Node
    {
    public:
        WorkSourceNode (Work w, const juce::AudioBuffer<float>& n) : work (w), noise (n) {}

        graph::NodeProperties getNodeProperties() override
        {
            graph::NodeProperties p;
            p.hasAudio = true;
            p.numberOfChannels = numChannels;
            return p;
        }

        void process (graph::ProcessContext& c) override
        {
            noteNodeThread();
            const NodeTimer timer;

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (c.audio.channels[ch], noise.getReadPointer (ch), c.numSamples);
            work.run (c.audio.channels, c.numSamples);
        }

    private:
        Work work;
        const juce::AudioBuffer<float>& noise;
    };

    class WorkNode final : public graph::ConnectedNode
    {
    public:
        explicit WorkNode (Work w) : work (w) {}

        graph::NodeProperties getNodeProperties() override
        {
            auto p = ConnectedNode::getNodeProperties();
            p.hasAudio = true;
            p.numberOfChannels = numChannels;   // also without connections (a graph's first layer)
            return p;
        }

        void process (graph::ProcessContext& c) override
        {
            noteNodeThread();
            const NodeTimer timer;
            ConnectedNode::process (c);
            work.run (c.audio.channels, c.numSamples);
        }

    private:
        Work work;
    };

    std::unique_ptr<graph::Node> makePlayerGraph (const Workload& w, const Noise& n)
    {
        auto root = std::make_unique<graph::ConnectedNode>();

        for (int c = 0; c < w.chains; ++c)
        {
            Work work;
            work.reps = w.repsPerNode();
            work.gain = w.gainPerNode();
            std::shared_ptr<graph::Node> last = std::make_shared<WorkSourceNode> (work, n.buffers[(size_t) c]);

            for (int m = 1; m < w.length; ++m)
            {
                auto node = std::make_shared<WorkNode> (work);
                for (int ch = 0; ch < numChannels; ++ch)
                    node->addAudioConnection (last, { ch, ch });
                last = node;
            }

            for (int ch = 0; ch < numChannels; ++ch)
                root->addAudioConnection (last, { ch, ch });
        }

        return root;
    }

    struct Player
    {
        Player (std::unique_ptr<graph::Node> root, int blockSize, graph::ThreadPool::Strategy strategy, int workers)
            : player (strategy)
        {
            player.prepareToPlay (sampleRate, blockSize);
            player.setNumThreads (workers);
            player.setNode (std::move (root));
        }

        Player (const Workload& w, const Noise& n, graph::ThreadPool::Strategy strategy, int workers)
            : Player (makePlayerGraph (w, n), w.blockSize, strategy, workers)
        {
        }

        void process (juce::AudioBuffer<float>& out) noexcept
        {
            graph::ProcessContext context { out.getNumSamples(), { position, position + out.getNumSamples() },
                                            graph::AudioView::of (out), midi };
            player.process (context);
            position += out.getNumSamples();
        }

        graph::LockFreeMultiThreadedNodePlayer player;
        graph::MidiMessageArray midi;
        juce::int64 position = 0;
    };

    //==============================================================================
    struct Stats
    {
        double mean = 0, median = 0, p99 = 0, max = 0;
    };

    Stats statsOf (std::vector<double>& us)
    {
        Stats s;
        std::sort (us.begin(), us.end());
        for (auto v : us)
            s.mean += v;
        s.mean /= (double) us.size();
        s.median = us[us.size() / 2];
        s.p99 = us[std::min (us.size() - 1, (size_t) std::ceil (0.99 * (double) us.size()) - 1)];
        s.max = us.back();
        return s;
    }

    /** One run (one repetition) of one contestant on one workload. */
    struct Row
    {
        juce::String workload, contestant;
        const Workload* load;     // null for the rebuild and paced runs
        int workers;
        Stats stats;
        double ratio;             // interleaved runs: against the ideal of the same run
        juce::String target;      // fixed text for the rebuild run
    };

    std::vector<Row> rows, interleavedRows;
    std::map<juce::String, juce::AudioBuffer<float>> idealOutputOf;

    double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double d = 0;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                d = std::max (d, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return d;
    }

    /** Blocks to time per repetition: about 40 ms of the ideal work, at least 200, at most 3000. */
    int blocksFor (const Workload& w)
    {
        const auto estimatedUs = (double) (w.chains * w.length) * (w.light ? 0.05 : 4.0 * w.blockSize / 128.0) + 1.0;
        return juce::jlimit (200, 3000, (int) (40000.0 / estimatedUs));
    }

    template <typename Contestant>
    void timeBlocks (benchmark::State& state, const Workload& w, Contestant& contestant,
                     const juce::String& name, int workers)
    {
        const juce::ScopedNoDenormals noDenormals;
        const RenderingThreadClass threadClass;
        juce::AudioBuffer<float> out (numChannels, w.blockSize);

        for (int i = 0; i < 50; ++i)
            contestant.process (out);

        // All three render the same noise through the same work: the first block after the
        // warm-up must agree (up to the order of the sums).
        if (name == "ideal loop")
            idealOutputOf[w.name] = out;
        else if (maxDifference (out, idealOutputOf[w.name]) > 1.0e-3)
            state.SkipWithError ("output differs from the ideal loop");

        std::vector<double> us;
        us.reserve ((size_t) state.max_iterations);

        for (auto _ : state)
        {
            const auto start = Clock::now();
            contestant.process (out);
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            state.SetIterationTime (seconds);
            us.push_back (seconds * 1.0e6);
        }

        benchmark::DoNotOptimize (out.getSample (0, 0));
        const auto s = statsOf (us);
        state.counters["mean_us"] = s.mean;
        state.counters["median_us"] = s.median;
        state.counters["p99_us"] = s.p99;
        state.counters["max_us"] = s.max;
        rows.push_back ({ w.name, name, &w, workers, s, 0.0, {} });
    }



    /** The single-threaded contestants block by block in turn (ideal, JUCE graph, player with no
        workers), so that whatever else the machine does weighs on all three alike: the fair
        measure of the player's own overhead. */
    void timeInterleaved (benchmark::State& state, const Workload& w, const Noise& noise)
    {
        IdealLoop ideal (w, noise);
        JuceGraph juceGraph (w, noise);
        Player player (w, noise, graph::ThreadPool::Strategy::realtime, 0);
        const juce::ScopedNoDenormals noDenormals;
        const RenderingThreadClass threadClass;
        juce::AudioBuffer<float> out (numChannels, w.blockSize);
        std::vector<double> us[3];

        auto timeOne = [&out] (auto& contestant)
        {
            const auto start = Clock::now();
            contestant.process (out);
            return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        };

        for (int i = 0; i < 50; ++i)
        {
            ideal.process (out);
            juceGraph.process (out);
            player.process (out);
        }

        for (auto _ : state)
        {
            us[0].push_back (timeOne (ideal));
            us[1].push_back (timeOne (juceGraph));
            const auto t = timeOne (player);
            us[2].push_back (t);
            state.SetIterationTime (t * 1.0e-6);
        }

        const Stats s[3] { statsOf (us[0]), statsOf (us[1]), statsOf (us[2]) };
        const auto numNodes = (double) (w.chains * w.length);
        const auto perNodeUs = (s[2].median - s[0].median) / numNodes;
        const auto ratio = s[2].median / s[0].median;
        state.counters["ideal_median_us"] = s[0].median;
        state.counters["juce_median_us"] = s[1].median;
        state.counters["player_median_us"] = s[2].median;
        state.counters["player_x_ideal"] = ratio;
        state.counters["player_us_per_node"] = perNodeUs;

        interleavedRows.push_back ({ w.name, "ideal loop", &w, 0, s[0], 1.0, {} });
        interleavedRows.push_back ({ w.name, "juce graph", &w, 0, s[1], s[1].median / s[0].median, {} });
        interleavedRows.push_back ({ w.name, "player, 0 workers", &w, 0, s[2], ratio, {} });
    }

    std::vector<Workload> workloads()
    {
        std::vector<Workload> result;
        for (auto blockSize : { 64, 128 })
        {
            for (auto chains : { 1, 4, 16, 64 })
                for (auto length : { 1, 4, 8 })
                    result.push_back ({ juce::String (chains) + "x" + juce::String (length) + " @" + juce::String (blockSize),
                                        chains, length, blockSize, false });

            for (auto length : { 8, 32, 128 })
                result.push_back ({ "serial " + juce::String (length) + " light @" + juce::String (blockSize),
                                    1, length, blockSize, true });
        }
        return result;
    }

    const char* modeName (graph::ThreadPool::Strategy s)
    {
        switch (s)
        {
            case graph::ThreadPool::Strategy::hybrid:    return "hybrid";
            case graph::ThreadPool::Strategy::semaphore: return "semaphore";
            case graph::ThreadPool::Strategy::realtime:
            default:                                     return "realtime";
        }
    }

    void registerGraphBenchmarks()
    {
        static std::vector<Workload> all = workloads();
        static std::vector<std::unique_ptr<Noise>> noises;

        for (auto& w : all)
        {
            noises.push_back (std::make_unique<Noise> (w.chains, w.blockSize));
            const auto& noise = *noises.back();
            const auto iterations = blocksFor (w);
            const auto* wp = &w;

            auto add = [&] (const juce::String& contestant, auto fn)
            {
                benchmark::RegisterBenchmark (("NodePlayer " + w.name + " / " + contestant).toRawUTF8(), fn)
                    ->UseManualTime()->Iterations (iterations)->Repetitions (3)->Unit (benchmark::kMicrosecond);
            };

            add ("interleaved ideal, juce graph, player 0 workers", [wp, &noise] (benchmark::State& s) { timeInterleaved (s, *wp, noise); });
            add ("ideal loop", [wp, &noise] (benchmark::State& s) { IdealLoop c (*wp, noise); timeBlocks (s, *wp, c, "ideal loop", 0); });
            add ("juce graph", [wp, &noise] (benchmark::State& s) { JuceGraph c (*wp, noise); timeBlocks (s, *wp, c, "juce graph", 0); });
            add ("player 0 workers", [wp, &noise] (benchmark::State& s)
            {
                Player c (*wp, noise, graph::ThreadPool::Strategy::realtime, 0);
                timeBlocks (s, *wp, c, "player", 0);
            });

            for (auto mode : { graph::ThreadPool::Strategy::realtime, graph::ThreadPool::Strategy::hybrid, graph::ThreadPool::Strategy::semaphore })
            {
                for (int workers = 1; workers <= 5; ++workers)
                {
                    const auto name = juce::String ("player ") + modeName (mode) + " " + juce::String (workers);
                    add (name, [wp, &noise, mode, workers, name] (benchmark::State& s)
                    {
                        Player c (*wp, noise, mode, workers);
                        timeBlocks (s, *wp, c, name, workers);
                    });
                }
            }
        }
    }

    //==============================================================================
    /** Rebuilds of a 500-node graph (50 chains of 10) handed to a player that another thread
        keeps rendering, block after block (or, for comparison, that nothing renders). Times the
        graph's construction (the caller's part) and setNode (prepare, publish, wait for the
        block in flight to leave the replaced graph, free it), and the rendering thread's
        blocks meanwhile. */
    void benchmarkRebuild (benchmark::State& state)
    {
        const Workload w { "rebuild", 50, 10, 64, true };
        const Noise noise (w.chains, w.blockSize);
        graph::LockFreeMultiThreadedNodePlayer player (graph::ThreadPool::Strategy::hybrid);
        player.prepareToPlay (sampleRate, w.blockSize);
        player.setNumThreads ((int) state.range (0));
        player.setNode (makePlayerGraph (w, noise));

        std::atomic<bool> stop { false };
        std::vector<double> blockUs;
        blockUs.reserve (1 << 20);

        const auto rendering = state.range (1) != 0;

        std::thread renderer ([&]
        {
            if (! rendering)
                return;

            const juce::ScopedNoDenormals noDenormals;
            const RenderingThreadClass threadClass;
            juce::AudioBuffer<float> out (numChannels, w.blockSize);
            graph::MidiMessageArray midi;
            juce::int64 position = 0;

            while (! stop.load())
            {
                graph::ProcessContext context { w.blockSize, { position, position + w.blockSize }, graph::AudioView::of (out), midi };
                const auto start = Clock::now();
                player.process (context);
                if (blockUs.size() < blockUs.capacity())
                    blockUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
                position += w.blockSize;
            }
        });

        std::vector<double> buildUs, setNodeUs;

        for (auto _ : state)
        {
            auto start = Clock::now();
            auto root = makePlayerGraph (w, noise);
            buildUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());

            start = Clock::now();
            player.setNode (std::move (root));
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            setNodeUs.push_back (seconds * 1.0e6);
            state.SetIterationTime (seconds);
        }

        stop.store (true);
        renderer.join();

        if (blockUs.empty())
            blockUs.push_back (0.0);

        const auto build = statsOf (buildUs);
        const auto set = statsOf (setNodeUs);
        const auto blocks = statsOf (blockUs);
        state.counters["nodes"] = player.getNumNodes();
        state.counters["build_mean_us"] = build.mean;
        state.counters["setNode_mean_us"] = set.mean;
        state.counters["setNode_p99_us"] = set.p99;
        state.counters["setNode_max_us"] = set.max;
        state.counters["block_mean_us"] = blocks.mean;
        state.counters["block_max_us"] = blocks.max;

        const auto workload = juce::String ("rebuild 500 nodes, ") + juce::String (state.range (0)) + " workers, "
                                + (rendering ? "rendering" : "not rendering");
        rows.push_back ({ workload, "graph construction", nullptr, 0, build, 0.0, {} });
        rows.push_back ({ workload, "setNode", nullptr, 0, set, 0.0,
                          juce::String ("max under 5 ms") + (set.max < 5000.0 ? " (ok)" : " (MISSED)") });
        if (rendering)
            rows.push_back ({ workload, "render blocks meanwhile", nullptr, 0, blocks, 0.0, {} });
    }

    //==============================================================================
    /** 16 chains of 4 at 64 samples, rendered once per real block period (1.33 ms), so that
        hybrid and semaphore workers go to sleep between blocks as they would with a device. */
    void benchmarkPaced (benchmark::State& state)
    {
        const auto mode = (graph::ThreadPool::Strategy) state.range (0);
        const auto workers = (int) state.range (1);
        const Workload w { "paced", 16, 4, 64, false };
        const Noise noise (w.chains, w.blockSize);
        Player player (w, noise, mode, workers);
        const juce::ScopedNoDenormals noDenormals;
        const RenderingThreadClass threadClass;
        juce::AudioBuffer<float> out (numChannels, w.blockSize);
        const auto period = std::chrono::duration<double> (w.blockSize / sampleRate);
        auto next = Clock::now();
        std::vector<double> us;

        for (auto _ : state)
        {
            next += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (next);
            const auto start = Clock::now();
            player.process (out);
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            state.SetIterationTime (seconds);
            us.push_back (seconds * 1.0e6);
        }

        const auto s = statsOf (us);
        state.counters["mean_us"] = s.mean;
        state.counters["p99_us"] = s.p99;
        state.counters["max_us"] = s.max;
        rows.push_back ({ "paced 16x4 @64, one block per 1.33 ms",
                          workers == 0 ? juce::String ("player") : juce::String ("player ") + modeName (mode) + " " + juce::String (workers),
                          nullptr, workers, s, 0.0, {} });
    }

    //==============================================================================
    /** A graph given as nodes, each after its inputs: a node without inputs starts from its own
        block of noise, the others sum their inputs; each runs `cost` calibrated units of work
        (one unit: 4 us at 128 samples, 2 us at 64), and every node nobody reads goes to the
        output. The same description builds the ideal loop, JUCE's graph and our player. */
    struct Dag
    {
        struct DagNode { int cost; std::vector<int> inputs; };

        juce::String name;
        int blockSize = 64;
        bool light = false;   // gain only: audio running with next to nothing to do
        int unitPasses = passesPerUnit;
        std::vector<DagNode> nodes;

        int add (int cost, std::vector<int> inputs = {})
        {
            nodes.push_back ({ cost, std::move (inputs) });
            return (int) nodes.size() - 1;
        }

        std::vector<bool> sinks() const
        {
            std::vector<bool> isSink (nodes.size(), true);
            for (auto& n : nodes)
                for (auto i : n.inputs)
                    isSink[(size_t) i] = false;
            return isSink;
        }

        int numSources() const
        {
            return (int) std::count_if (nodes.begin(), nodes.end(), [] (const DagNode& n) { return n.inputs.empty(); });
        }

        Work workOf (int index) const
        {
            calibrate();
            Work w;
            w.reps = light ? 0 : nodes[(size_t) index].cost * unitPasses;
            w.gain = light ? 0.99f : 0.9f;
            return w;
        }
    };

    Dag chainsDag (int chains, int length, bool light, int unitPasses = passesPerUnit)
    {
        Dag d;
        d.name = juce::String (chains) + "x" + juce::String (length) + (light ? " light" : "") + " @64";
        d.light = light;
        d.unitPasses = unitPasses;

        for (int c = 0; c < chains; ++c)
        {
            auto last = d.add (1);
            for (int m = 1; m < length; ++m)
                last = d.add (1, { last });
        }

        return d;
    }

    /** A mixing desk's shape: an input split into twelve branches of one to four nodes of
        uneven cost (1-7 units), summed into three buses, two of which feed a heavy send effect
        (10 units), beside four two-node players of 2.5 units a node. About 180 us of work at
        64 samples, the longest path about 55 us. */
    Dag unevenDag()
    {
        Dag d;
        d.name = "uneven fan-out/fan-in @64";
        const auto input = d.add (1);
        std::vector<int> buses[3];

        for (int b = 0; b < 12; ++b)
        {
            auto last = input;
            for (int m = 0; m < 1 + b % 4; ++m)
                last = d.add (1 + (b * 5) % 7, { last });
            buses[b % 3].push_back (last);
        }

        std::vector<int> busNodes;
        for (auto& members : buses)
            busNodes.push_back (d.add (1, members));

        d.add (10, { busNodes[0], busNodes[1] });

        for (int p = 0; p < 4; ++p)
            d.add (2, { d.add (3) });   // 2.5 units a node on average

        return d;
    }

    /** Ten layers of fifty nodes of one filter pass each (about 0.2 us), each reading two of the
        layer before and, in layers 2-3, one more from two layers up; the last layer goes to the
        output. 500 nodes, 1050 connections, about 100 us of work a block. */
    Dag layeredDag()
    {
        constexpr int layers = 10, width = 50;
        auto at = [] (int l, int k) { return l * width + (k % width); };
        Dag d;
        d.name = "layered 500 @64";
        d.unitPasses = 1;

        for (int layer = 0; layer < layers; ++layer)
        {
            for (int i = 0; i < width; ++i)
            {
                if (layer == 0)
                    d.add (1);
                else if (layer == 2 || layer == 3)
                    d.add (1, { at (layer - 1, i), at (layer - 1, i + 7), at (layer - 2, i + 3) });
                else
                    d.add (1, { at (layer - 1, i), at (layer - 1, i + 7) });
            }
        }

        return d;
    }

    Dag narrowDag()
    {
        Dag d;
        d.name = "one chain of 8 and one node beside it @64";
        auto last = d.add (1);
        for (int m = 1; m < 8; ++m)
            last = d.add (1, { last });
        d.add (1);
        return d;
    }

    struct DagIdeal
    {
        DagIdeal (const Dag& d, const Noise& n) : dag (d), noise (n), isSink (d.sinks())
        {
            for (int i = 0; i < (int) d.nodes.size(); ++i)
            {
                work.push_back (d.workOf (i));
                buffers.emplace_back (numChannels, d.blockSize);
            }
        }

        void process (juce::AudioBuffer<float>& out) noexcept
        {
            out.clear();
            int source = 0;

            for (size_t i = 0; i < dag.nodes.size(); ++i)
            {
                auto& b = buffers[i];
                const auto& inputs = dag.nodes[i].inputs;

                if (inputs.empty())
                {
                    for (int ch = 0; ch < numChannels; ++ch)
                        b.copyFrom (ch, 0, noise.buffers[(size_t) source], ch, 0, dag.blockSize);
                    ++source;
                }
                else
                {
                    b.clear();
                    for (auto input : inputs)
                        for (int ch = 0; ch < numChannels; ++ch)
                            b.addFrom (ch, 0, buffers[(size_t) input], ch, 0, dag.blockSize);
                }

                work[i].run (b.getArrayOfWritePointers(), dag.blockSize);

                if (isSink[i])
                    for (int ch = 0; ch < numChannels; ++ch)
                        out.addFrom (ch, 0, b, ch, 0, dag.blockSize);
            }
        }

        const Dag& dag;
        const Noise& noise;
        std::vector<bool> isSink;
        std::vector<Work> work;
        std::vector<juce::AudioBuffer<float>> buffers;
    };

    struct DagJuceGraph
    {
        DagJuceGraph (const Dag& d, const Noise& n)
        {
            using G = juce::AudioProcessorGraph;
            const auto async = G::UpdateKind::async;
            graph.setPlayConfigDetails (0, numChannels, sampleRate, d.blockSize);
            auto output = graph.addNode (std::make_unique<G::AudioGraphIOProcessor> (G::AudioGraphIOProcessor::audioOutputNode), {}, async);
            std::vector<G::Node::Ptr> made;
            const auto isSink = d.sinks();
            int source = 0;

            for (int i = 0; i < (int) d.nodes.size(); ++i)
            {
                const auto& inputs = d.nodes[(size_t) i].inputs;
                const auto* noiseToStartFrom = inputs.empty() ? &n.buffers[(size_t) source++] : nullptr;
                auto node = graph.addNode (std::make_unique<WorkProcessor> (d.workOf (i), noiseToStartFrom), {}, async);

                for (auto input : inputs)
                    for (int ch = 0; ch < numChannels; ++ch)
                        graph.addConnection ({ { made[(size_t) input]->nodeID, ch }, { node->nodeID, ch } }, async);

                if (isSink[(size_t) i])
                    for (int ch = 0; ch < numChannels; ++ch)
                        graph.addConnection ({ { node->nodeID, ch }, { output->nodeID, ch } }, async);

                made.push_back (node);
            }

            graph.prepareToPlay (sampleRate, d.blockSize);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        void process (juce::AudioBuffer<float>& out) noexcept
        {
            midi.clear();
            graph.processBlock (out, midi);
        }

        juce::AudioProcessorGraph graph;
        juce::MidiBuffer midi;
    };

    /** The node objects of one benchmark graph side by side in blocks of memory of their own,
        in the order they are made. Made with make_shared, a graph's nodes go wherever the heap
        has room: the first graphs made in a run fill the holes that other graphs and JUCE's
        left, and their nodes lie spread over up to twice the pages of the graphs made after
        them. From an arena every contestant's nodes are laid out alike. The blocks go with the
        last node. */
    class NodeArena
    {
    public:
        void* take (std::size_t bytes, std::size_t alignment)
        {
            for (;;)
            {
                if (! blocks.empty())
                {
                    const auto start = reinterpret_cast<std::uintptr_t> (blocks.back().get());
                    const auto address = (start + used + alignment - 1) & ~(std::uintptr_t) (alignment - 1);

                    if (address + bytes - start <= currentBytes)
                    {
                        used = (std::size_t) (address + bytes - start);
                        return reinterpret_cast<void*> (address);
                    }
                }

                // A block of its own for anything larger than a block.
                currentBytes = std::max (blockBytes, bytes + alignment);
                blocks.push_back (std::make_unique<std::byte[]> (currentBytes));
                used = 0;
            }
        }

    private:
        static constexpr std::size_t blockBytes = 1 << 18;
        std::vector<std::unique_ptr<std::byte[]>> blocks;
        std::size_t used = 0, currentBytes = 0;
    };

    template <typename T>
    struct NodeArenaAllocator
    {
        using value_type = T;

        explicit NodeArenaAllocator (std::shared_ptr<NodeArena> a) noexcept : arena (std::move (a)) {}
        template <typename U> NodeArenaAllocator (const NodeArenaAllocator<U>& other) noexcept : arena (other.arena) {}

        T* allocate (std::size_t n)            { return static_cast<T*> (arena->take (n * sizeof (T), alignof (T))); }
        void deallocate (T*, std::size_t) noexcept {}

        template <typename U> bool operator== (const NodeArenaAllocator<U>& other) const noexcept { return arena == other.arena; }
        template <typename U> bool operator!= (const NodeArenaAllocator<U>& other) const noexcept { return arena != other.arena; }

        std::shared_ptr<NodeArena> arena;
    };

    std::unique_ptr<graph::Node> makeDagGraph (const Dag& d, const Noise& n)
    {
        auto root = std::make_unique<graph::ConnectedNode>();
        std::vector<std::shared_ptr<graph::Node>> made;
        const auto isSink = d.sinks();
        const NodeArenaAllocator<graph::Node> arena (std::make_shared<NodeArena>());
        int source = 0;

        for (int i = 0; i < (int) d.nodes.size(); ++i)
        {
            const auto& inputs = d.nodes[(size_t) i].inputs;
            std::shared_ptr<graph::Node> node;

            if (inputs.empty())
            {
                node = std::allocate_shared<WorkSourceNode> (arena, d.workOf (i), n.buffers[(size_t) source++]);
            }
            else
            {
                auto connected = std::allocate_shared<WorkNode> (arena, d.workOf (i));
                for (auto input : inputs)
                    for (int ch = 0; ch < numChannels; ++ch)
                        connected->addAudioConnection (made[(size_t) input], { ch, ch });
                node = connected;
            }

            if (isSink[(size_t) i])
                for (int ch = 0; ch < numChannels; ++ch)
                    root->addAudioConnection (node, { ch, ch });

            made.push_back (node);
        }

        return root;
    }

    /** CPU time of the whole process and of the calling thread, in seconds. */
    struct CpuTimes
    {
        double process = 0, thread = 0;

        static CpuTimes now()
        {
            CpuTimes t;
           #if JUCE_LINUX
            rusage usage {};
            getrusage (RUSAGE_SELF, &usage);
            t.process = (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
                      + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
            timespec ts {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
            t.thread = (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
           #endif
            return t;
        }
    };

    /** Threads of the benchmark that are not the player's (the neighbour load, a second
        rendering thread): left out of the workers' context switches. */
    juce::StringArray benchOwnThreadIds;
    std::mutex benchOwnThreadIdsLock;

    void noteBenchOwnThread()
    {
       #if JUCE_LINUX
        const std::lock_guard<std::mutex> lock (benchOwnThreadIdsLock);
        benchOwnThreadIds.add (juce::String ((int) syscall (SYS_gettid)));
       #endif
    }

    void forgetBenchOwnThread()
    {
       #if JUCE_LINUX
        const std::lock_guard<std::mutex> lock (benchOwnThreadIdsLock);
        benchOwnThreadIds.removeString (juce::String ((int) syscall (SYS_gettid)));
       #endif
    }

    /** A steady load beside the benchmark, as a user's machine has it (a browser, the
        program's own windows, a build): one thread on each processor the system has that the
        benchmark may not run on (at most four), each pinned there, working through 4 MiB of
        memory for 2 ms and resting 1 ms, over and over. Its processor time is counted apart,
        so that it is not taken for the pool's. */
    struct NeighbourLoad
    {
        static std::vector<int> coresOutsideOurSet()
        {
            std::vector<int> cores;
           #if JUCE_LINUX
            cpu_set_t ours;
            CPU_ZERO (&ours);

            if (sched_getaffinity (0, sizeof (ours), &ours) != 0)
                return cores;

            const auto total = (int) sysconf (_SC_NPROCESSORS_ONLN);

            for (int cpu = 0; cpu < total && (int) cores.size() < 4; ++cpu)
                if (! CPU_ISSET ((size_t) cpu, &ours))
                    cores.push_back (cpu);
           #endif
            return cores;
        }

        void start()
        {
            stopping.store (false);
            const auto cores = coresOutsideOurSet();
            clocks.assign (cores.size(), clockid_t {});
            std::atomic<int> ready { 0 };

            for (size_t k = 0; k < cores.size(); ++k)
            {
                const auto core = cores[k];
                threads.emplace_back ([this, core, k, &ready]
                {
                    pthread_getcpuclockid (pthread_self(), &clocks[k]);
                    ready.fetch_add (1);
                   #if JUCE_LINUX
                    cpu_set_t one;
                    CPU_ZERO (&one);
                    CPU_SET ((size_t) core, &one);
                    sched_setaffinity (0, sizeof (one), &one);
                   #endif
                    noteBenchOwnThread();
                    std::vector<float> memory ((size_t) (1 << 20), 1.0f);
                    size_t at = 0;

                    while (! stopping.load (std::memory_order_relaxed))
                    {
                        const auto until = Clock::now() + std::chrono::milliseconds (2);

                        while (Clock::now() < until)
                        {
                            for (int i = 0; i < 4096; ++i, at = (at + 16) % memory.size())
                                memory[at] = memory[at] * 0.999f + 0.001f;
                        }

                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }

                    benchmark::DoNotOptimize (memory[0]);
                    forgetBenchOwnThread();
                });
            }

            while (ready.load() < (int) cores.size())
                std::this_thread::yield();
        }

        void stop()
        {
            stopping.store (true);

            for (auto& t : threads)
                t.join();

            threads.clear();
            clocks.clear();
        }

        /** The threads' processor time so far, in seconds. */
        double cpuSeconds() const
        {
            double sum = 0;

            for (auto clock : clocks)
            {
                timespec ts {};
                if (clock_gettime (clock, &ts) == 0)
                    sum += (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
            }

            return sum;
        }

        int size() const   { return (int) threads.size(); }

    private:
        std::atomic<bool> stopping { false };
        std::vector<std::thread> threads;
        std::vector<clockid_t> clocks;
    };

    /** The neighbour load of the paced run under way, or none. */
    NeighbourLoad* activeNeighbourLoad = nullptr;

    /** The context switches the system forced on the process's other threads (preempted, or
        yielding to another thread of the same processor) since they started, but the
        benchmark's own (see noteBenchOwnThread); Linux only (0 elsewhere). Read between rounds,
        never while blocks are timed. */
    juce::int64 involuntarySwitchesOfOtherThreads()
    {
        juce::int64 sum = 0;
       #if JUCE_LINUX
        const auto self = juce::String ((int) syscall (SYS_gettid));
        juce::StringArray own;

        {
            const std::lock_guard<std::mutex> lock (benchOwnThreadIdsLock);
            own = benchOwnThreadIds;
        }

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getFileName() == self || own.contains (task.getFileName()))
                continue;

            juce::StringArray lines;
            lines.addLines (task.getChildFile ("status").loadFileAsString());

            for (const auto& line : lines)
                if (line.startsWith ("nonvoluntary_ctxt_switches:"))
                    sum += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
       #endif
        return sum;
    }

    //==============================================================================
    /** The machine's own wake-up lateness, which bounds what a worker that sleeps between
        blocks can do: while it runs, one thread per worker sleeps to a deadline once per period
        (an absolute sleep on the monotonic clock with a timer slack of 1 ns, as a hybrid
        worker's timed wait, in the scheduling class of the thread that starts it, as the
        workers take the rendering thread's) and notes how late it woke. The same threads on the
        same processors as a pool's, in rounds of their own between the contestants'. */
    struct WakeUpProbe
    {
        void start (int numThreads, Clock::duration period)
        {
            stopping.store (false);
            int policy = SCHED_OTHER;
            sched_param param {};
            pthread_getschedparam (pthread_self(), &policy, &param);
            lateByThread.resize ((size_t) numThreads);

            for (int t = 0; t < numThreads; ++t)
            {
                threads.emplace_back ([this, t, period, policy, param]
                {
                   #if JUCE_LINUX
                    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
                   #endif
                    pthread_setschedparam (pthread_self(), policy, &param);
                    auto& late = lateByThread[(size_t) t];
                    auto due = Clock::now();

                    while (! stopping.load (std::memory_order_relaxed))
                    {
                        due += period;
                        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (due.time_since_epoch()).count();
                        const timespec at { (time_t) (ns / 1000000000), (long) (ns % 1000000000) };
                        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
                        late.push_back (std::chrono::duration<double, std::micro> (Clock::now() - due).count());

                        if (Clock::now() > due + period)
                            due = Clock::now();   // overslept a whole period: start again from now
                    }
                });
            }
        }

        void stop()
        {
            stopping.store (true);

            for (auto& t : threads)
                t.join();

            threads.clear();

            for (auto& l : lateByThread)
                lateUs.insert (lateUs.end(), l.begin(), l.end());

            lateByThread.clear();
        }

        std::vector<double> lateUs;

    private:
        std::atomic<bool> stopping { false };
        std::vector<std::thread> threads;
        std::vector<std::vector<double>> lateByThread;
    };

    /** One contestant of the interleaved paced runs: its blocks, its rounds, and for our player
        with workers how often a block ran without any node on a worker. */
    struct PacedContestant
    {
        juce::String name, mode;
        int workers = -1;   // -1: not our player
        std::function<void (juce::AudioBuffer<float>&)> process;
        graph::LockFreeMultiThreadedNodePlayer* player = nullptr;   // its workers run in its own rounds only
        std::vector<double> us, roundMeans;
        std::vector<double> roundWorkers;   // workers that ran a node, per block, in each round
        double cpuProcess = 0, cpuRender = 0, wall = 0;
        int blocksWithoutWorkerNode = 0;
        double workersJoined = 0, lastJoinUs = 0, workersLooking = 0;   // sums over the timed blocks
        double workerSwitches = 0;   // the workers' involuntary context switches in the timed blocks
        double moves = 0;            // the workers' processor moves in the timed blocks
        std::vector<double> joinedByBlock, lastJoinByBlock, longestStopByBlock, nodeSumByBlock,   // with the node times only
                            renderingFirstByBlock, afterLastNodeByBlock, busiestShareByBlock;
        WakeUpProbe* probe = nullptr;   // the wake-up probe's rounds: its threads run, nothing renders
        PacedContestant* partner = nullptr;   // a second player rendering beside this one, on a thread of its own
        bool passive = false;                 // renders only as another's partner, has no rounds of its own
    };

    /** The wake-up probe's figures of one graph's rounds in one run. */
    struct WakeUpResult
    {
        juce::String workload;
        Stats late;
        double p90 = 0, shareLaterThanLead = 0;
    };

    std::vector<std::vector<WakeUpResult>> wakeUpRuns;

    /** A hybrid worker's least lead before a block it expects (ThreadPool's hybridWakeLeadNanos). */
    constexpr double hybridBaseLeadUs = 60.0;

    /** What one run gives per graph and contestant. */
    struct PacedResult
    {
        juce::String workload, contestant, mode;
        int workers;
        Stats stats;
        double meanRatio, p99Ratio, juceRatio, singleRatio, lowestRoundRatio, highestRoundRatio;
        double singleRoundRatio;              // against the player with 0 workers: the median of the rounds' ratios
        double poolCores, blocksWithoutWorker;
        double workersPerBlock, lastJoinUs;   // workers that ran a node in a block; when the last of them began, after the block
        double workersLooking;                // workers looking for work as the block began
        double workerSwitches;                // context switches forced on the workers, per block
        double movesPerBlock;                 // processor moves of the workers, per block
        int roundsWithAWorkerLess;            // rounds whose workers per block fell over half a worker below the contestant's best round

        /** With the node times: the slowest 1 % of the blocks against all of them. */
        struct SlowestBlocks
        {
            bool measured = false;
            double stoppedOver100 = 0;                 // share of all blocks with a thread stopped over 100 us
            double meanUs = 0, renderingFirstUs = 0, workersPerBlock = 0, lastJoinUs = 0, longestStopUs = 0, afterLastNodeUs = 0;
            double busiestShare = 0;                   // the share of the block's nodes its busiest thread ran
            double nodeSumUs = 0, allNodeSumUs = 0;    // the nodes' time in all, slowest and all blocks
        } slowest;
    };

    std::vector<std::vector<PacedResult>> pacedRuns;
    int bitExactPlayers = 0;

    int nodePlayerEnvInt (const char* name, int fallback, int lowest)
    {
        return juce::jmax (lowest, juce::SystemStats::getEnvironmentVariable (name, juce::String (fallback)).getIntValue());
    }

    /** One round of one contestant: its workers started, a few paced blocks to settle (not
        timed), then `blocks` paced blocks timed, then its workers stopped again so that they
        cost the others nothing. */
    void renderRound (PacedContestant& c, const Dag& d, int blocks, juce::AudioBuffer<float>& out)
    {
        // Untimed blocks before the timed ones (VELUNOR_BENCH_SETTLING_BLOCKS; 24 by default).
        static const int settlingBlocks = nodePlayerEnvInt ("VELUNOR_BENCH_SETTLING_BLOCKS", 24, 0);

        if (c.player != nullptr)
            c.player->setNumThreads (c.workers);

        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (d.blockSize / sampleRate));

        if (c.probe != nullptr)
            c.probe->start (4, period);

        auto next = Clock::now();

        // A second player renders on a thread of its own, on the same schedule (its blocks
        // begin when this one's do: the worst case for the two), timed while this one is.
        std::atomic<bool> partnerStop { false }, partnerTiming { false };
        std::thread partnerThread;

        if (c.partner != nullptr)
        {
            auto& p = *c.partner;
            p.player->setNumThreads (p.workers);
            partnerThread = std::thread ([&p, &partnerStop, &partnerTiming, next, period, &d]
            {
                const juce::ScopedNoDenormals noDenormals;
                const RenderingThreadClass threadClass;
                noteBenchOwnThread();
                juce::AudioBuffer<float> partnerOut (numChannels, d.blockSize);
                auto partnerNext = next;
                double sum = 0;
                int timed = 0;

                while (! partnerStop.load())
                {
                    partnerNext += period;
                    std::this_thread::sleep_until (partnerNext);
                    const auto timing = partnerTiming.load();
                    const auto start = Clock::now();
                    p.process (partnerOut);
                    const auto us = std::chrono::duration<double, std::micro> (Clock::now() - start).count();

                    if (timing)
                    {
                        p.us.push_back (us);
                        sum += us;
                        ++timed;
                    }
                }

                p.roundMeans.push_back (timed > 0 ? sum / timed : 0.0);
                forgetBenchOwnThread();
            });
        }

        for (int i = 0; i < settlingBlocks; ++i)
        {
            next += period;
            std::this_thread::sleep_until (next);
            c.process (out);
        }

        const auto joinedBefore = c.workersJoined;
        const auto switchesBefore = involuntarySwitchesOfOtherThreads();
        const auto movesBefore = c.player != nullptr ? c.player->getNumProcessorMoves() : 0;
        const auto neighbourCpuBefore = activeNeighbourLoad != nullptr ? activeNeighbourLoad->cpuSeconds() : 0.0;
        const auto cpuBefore = CpuTimes::now();
        const auto wallBefore = Clock::now();
        double sum = 0;
        partnerTiming.store (true);

        for (int i = 0; i < blocks; ++i)
        {
            next += period;
            std::this_thread::sleep_until (next);
            benchNodeRanOnWorker.store (false, std::memory_order_relaxed);
            benchWorkersJoined.store (0, std::memory_order_relaxed);
            benchLastJoinNanos.store (0, std::memory_order_relaxed);
            benchLongestStopNanos.store (0, std::memory_order_relaxed);
            benchNodeSumNanos.store (0, std::memory_order_relaxed);
            benchRenderingFirstNanos.store (0, std::memory_order_relaxed);
            benchLastNodeEndNanos.store (0, std::memory_order_relaxed);
            benchThreadsInBlock.store (0, std::memory_order_relaxed);

            for (auto& n : benchNodesByThread)
                n.store (0, std::memory_order_relaxed);

            if (c.player != nullptr)
                c.workersLooking += c.player->getNumWorkersLookingForWork();

            const auto start = Clock::now();
            benchBlockStartNanos.store (graph::ThreadPool::nowNanos(), std::memory_order_relaxed);
            c.process (out);
            const auto us = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
            c.workersJoined += juce::countNumberOfBits (benchWorkersJoined.load (std::memory_order_relaxed));
            c.lastJoinUs += 1.0e-3 * (double) benchLastJoinNanos.load (std::memory_order_relaxed);
            c.us.push_back (us);
            sum += us;

            if (benchTimeNodes && c.workers >= 0 && c.partner == nullptr)   // a partner's nodes would count too
            {
                c.joinedByBlock.push_back (juce::countNumberOfBits (benchWorkersJoined.load (std::memory_order_relaxed)));
                c.lastJoinByBlock.push_back (1.0e-3 * (double) benchLastJoinNanos.load (std::memory_order_relaxed));
                c.longestStopByBlock.push_back (1.0e-3 * (double) benchLongestStopNanos.load (std::memory_order_relaxed));
                c.nodeSumByBlock.push_back (1.0e-3 * (double) benchNodeSumNanos.load (std::memory_order_relaxed));
                c.renderingFirstByBlock.push_back (1.0e-3 * (double) benchRenderingFirstNanos.load (std::memory_order_relaxed));
                c.afterLastNodeByBlock.push_back (us - 1.0e-3 * (double) benchLastNodeEndNanos.load (std::memory_order_relaxed));
                int most = 0, all = 0;

                for (auto& n : benchNodesByThread)
                {
                    const auto count = n.load (std::memory_order_relaxed);
                    most = std::max (most, count);
                    all += count;
                }

                c.busiestShareByBlock.push_back (all > 0 ? (double) most / (double) all : 0.0);
            }

            if (! benchNodeRanOnWorker.load (std::memory_order_relaxed))
                ++c.blocksWithoutWorkerNode;
        }

        partnerTiming.store (false);
        const auto cpuAfter = CpuTimes::now();
        const auto neighbourCpu = activeNeighbourLoad != nullptr ? activeNeighbourLoad->cpuSeconds() - neighbourCpuBefore : 0.0;
        c.wall += std::chrono::duration<double> (Clock::now() - wallBefore).count();
        c.cpuProcess += cpuAfter.process - cpuBefore.process - neighbourCpu;
        c.cpuRender += cpuAfter.thread - cpuBefore.thread;
        c.roundMeans.push_back (sum / blocks);
        c.roundWorkers.push_back ((c.workersJoined - joinedBefore) / blocks);
        c.workerSwitches += (double) (involuntarySwitchesOfOtherThreads() - switchesBefore);

        if (c.player != nullptr)
            c.moves += (double) (c.player->getNumProcessorMoves() - movesBefore);

        if (partnerThread.joinable())
        {
            partnerStop.store (true);
            partnerThread.join();
            c.partner->player->setNumThreads (0);
        }

        if (c.player != nullptr)
            c.player->setNumThreads (0);

        if (c.probe != nullptr)
            c.probe->stop();
    }

    PacedResult::SlowestBlocks slowestBlocksOf (const PacedContestant& c)
    {
        PacedResult::SlowestBlocks b;
        b.measured = true;
        std::vector<size_t> order (c.us.size());
        std::iota (order.begin(), order.end(), size_t { 0 });
        std::sort (order.begin(), order.end(), [&c] (size_t x, size_t y) { return c.us[x] > c.us[y]; });
        const auto slowest = std::max (size_t { 1 }, order.size() / 100);

        for (size_t k = 0; k < order.size(); ++k)
        {
            const auto i = order[k];
            b.stoppedOver100 += c.longestStopByBlock[i] > 100.0 ? 1.0 : 0.0;
            b.allNodeSumUs += c.nodeSumByBlock[i];

            if (k < slowest)
            {
                b.meanUs += c.us[i];
                b.renderingFirstUs += c.renderingFirstByBlock[i];
                b.afterLastNodeUs += c.afterLastNodeByBlock[i];
                b.busiestShare += c.busiestShareByBlock[i];
                b.workersPerBlock += c.joinedByBlock[i];
                b.lastJoinUs += c.lastJoinByBlock[i];
                b.longestStopUs += c.longestStopByBlock[i];
                b.nodeSumUs += c.nodeSumByBlock[i];
            }
        }

        const auto all = (double) order.size(), few = (double) slowest;
        b.stoppedOver100 /= all;
        b.allNodeSumUs /= all;
        b.meanUs /= few;
        b.renderingFirstUs /= few;
        b.afterLastNodeUs /= few;
        b.busiestShare /= few;
        b.workersPerBlock /= few;
        b.lastJoinUs /= few;
        b.longestStopUs /= few;
        b.nodeSumUs /= few;
        return b;
    }

    /** Every contestant on one graph, round by round in one process: in each round each renders
        the same number of paced blocks, the first one moving on by one each round, so that the
        machine's changing speed weighs on all of them alike. Ratios of one round are taken
        between that round's means. */
    std::vector<PacedResult> runInterleaved (const Dag& d, const juce::String& label, int rounds, int blocksPerRound)
    {
        const Noise noise (d.numSources(), d.blockSize);
        DagIdeal ideal (d, noise);
        DagJuceGraph juceGraph (d, noise);
        std::vector<std::unique_ptr<Player>> players;
        std::vector<PacedContestant> cs;

        cs.push_back ({ "ideal loop", {}, -1, [&ideal] (auto& out) { ideal.process (out); } });
        cs.push_back ({ "juce graph", {}, -1, [&juceGraph] (auto& out) { juceGraph.process (out); } });

        cs.reserve (24);   // the partners point into it

        using Moves = graph::ThreadPool::ProcessorMoves;

        auto addPlayer = [&] (const juce::String& name, graph::ThreadPool::Strategy mode, int workers,
                              Moves moves = Moves::besideAnotherPlayer, bool staysAwake = true)
        {
            players.push_back (std::make_unique<Player> (makeDagGraph (d, noise), d.blockSize, mode, workers));
            auto* p = players.back().get();
            p->player.setNumThreads (0);
            p->player.setProcessorMoves (moves);
            p->player.setStaysAwakeThroughMissedStarts (staysAwake);
            cs.push_back ({ name, workers > 0 ? juce::String (modeName (mode)) : juce::String(), workers,
                            [p] (auto& out) { p->process (out); }, workers > 0 ? &p->player : nullptr });
        };

        addPlayer ("player 0 workers", graph::ThreadPool::Strategy::hybrid, 0);

        for (auto mode : { graph::ThreadPool::Strategy::hybrid, graph::ThreadPool::Strategy::realtime, graph::ThreadPool::Strategy::semaphore })
            addPlayer (juce::String ("player ") + modeName (mode) + " 4 workers", mode, 4);

        // The same hybrid pool with its workers moving off shared processors also alone in the
        // process (by default they move only beside another player, and alone only keep off the
        // rendering thread's processor), and with no moves at all, in the same rounds.
        addPlayer ("player hybrid 4 workers, moves always", graph::ThreadPool::Strategy::hybrid, 4, Moves::always);
        addPlayer ("player hybrid 4 workers, moves off", graph::ThreadPool::Strategy::hybrid, 4, Moves::never);

        // The same pool with workers that keep sleeping between blocks however many block
        // starts they sleep through.
        addPlayer ("player hybrid 4 workers, sleeps through misses", graph::ThreadPool::Strategy::hybrid, 4,
                   Moves::besideAnotherPlayer, false);

        // The default pool once more, made and placed after the others: two identical pools
        // differ from run to run by as much as the variants above, so a variant is judged
        // against this one in the same rounds, not against the first.
        addPlayer ("player hybrid 4 workers, again", graph::ThreadPool::Strategy::hybrid, 4);

        // The yardstick made again: two players with no workers, the same code on the same
        // graph, differ by a few hundredths, and on the light graphs, whose blocks take 6-20 us,
        // by as much as 1.6 times in a run of 8 rounds; any contestant's ratio to the first one
        // has that spread.
        addPlayer ("player 0 workers, again", graph::ThreadPool::Strategy::hybrid, 0);

        // Two players in one process on the same processors, each with its own rendering
        // thread and four hybrid workers, their blocks due at the same moments: with the
        // default moves (made, as another player renders) and without.
        for (auto moves : { Moves::besideAnotherPlayer, Moves::never })
        {
            const juce::String suffix (moves == Moves::never ? ", moves off" : "");
            addPlayer ("two players hybrid 4 workers" + suffix + ": first", graph::ThreadPool::Strategy::hybrid, 4, moves);
            const auto first = cs.size() - 1;
            addPlayer ("two players hybrid 4 workers" + suffix + ": second", graph::ThreadPool::Strategy::hybrid, 4, moves);
            cs.back().passive = true;
            cs[first].partner = &cs.back();
        }

        WakeUpProbe probe;
        cs.push_back ({ "wake-up probe", {}, -1, [] (auto&) {} });
        cs.back().probe = &probe;

        const juce::ScopedNoDenormals noDenormals;
        const RenderingThreadClass threadClass;
        benchRenderingThread = std::this_thread::get_id();
        juce::AudioBuffer<float> out (numChannels, d.blockSize), idealOut (numChannels, d.blockSize);

        // Same noise, same work: every contestant's block agrees with the ideal loop's (up to
        // the order of the sums).
        for (auto& c : cs)
        {
            if (c.probe != nullptr)
                continue;

            if (c.player != nullptr)
                c.player->setNumThreads (c.workers);

            for (int i = 0; i < 3; ++i)
                c.process (out);

            if (c.player != nullptr)
                c.player->setNumThreads (0);

            if (c.name == "ideal loop")
            {
                idealOut.makeCopyOf (out);
            }
            else if (c.workers >= 0)
            {
                // The player sums each node's sources in the ideal loop's order, whichever
                // thread runs it.
                const auto difference = maxDifference (out, idealOut);
                if (difference != 0.0)
                    std::printf ("%s / %s: output differs from the ideal loop by %g\n", d.name.toRawUTF8(), c.name.toRawUTF8(), difference);
                else
                    ++bitExactPlayers;
            }
        }

        for (auto& c : cs)
        {
            c.us.reserve ((size_t) (rounds * blocksPerRound));

            if (benchTimeNodes)
                for (auto* v : { &c.joinedByBlock, &c.lastJoinByBlock, &c.longestStopByBlock, &c.nodeSumByBlock,
                                 &c.renderingFirstByBlock, &c.afterLastNodeByBlock, &c.busiestShareByBlock })
                    v->reserve ((size_t) (rounds * blocksPerRound));
        }

        std::vector<PacedContestant*> rotation;

        for (auto& c : cs)
            if (! c.passive)
                rotation.push_back (&c);

        // By default the contestant that starts moves on by one each round, so each has the
        // same one before it in every round; VELUNOR_BENCH_SHUFFLE=1 draws each round's order
        // (the same draws in every run) to see whether a contestant's place in it matters.
        const auto shuffled = nodePlayerEnvInt ("VELUNOR_BENCH_SHUFFLE", 0, 0) == 1;
        std::mt19937 shuffler (1234u);

        for (int round = 0; round < rounds; ++round)
        {
            auto order = rotation;

            if (shuffled)
                std::shuffle (order.begin(), order.end(), shuffler);
            else
                std::rotate (order.begin(), order.begin() + (std::ptrdiff_t) ((size_t) round % order.size()), order.end());

            for (auto* c : order)
                renderRound (*c, d, blocksPerRound, out);
        }

        std::vector<PacedResult> results;
        // The slowest blocks are read against the per-block figures before statsOf sorts the
        // block times.
        std::vector<PacedResult::SlowestBlocks> slowest;
        std::vector<Stats> stats;

        for (auto& c : cs)
        {
            slowest.push_back (c.longestStopByBlock.size() == c.us.size() && ! c.us.empty() ? slowestBlocksOf (c)
                                                                                            : PacedResult::SlowestBlocks {});
            stats.push_back (statsOf (c.us));
        }

        for (size_t k = 0; k < cs.size(); ++k)
        {
            auto& c = cs[k];
            const auto& s = stats[k];
            double lowest = 1.0e9, highest = 0;

            if (c.probe != nullptr)
            {
                WakeUpResult w;
                w.workload = label;
                w.late = statsOf (c.probe->lateUs);   // sorted now
                w.p90 = c.probe->lateUs[std::min (c.probe->lateUs.size() - 1, (size_t) (0.9 * (double) c.probe->lateUs.size()))];
                w.shareLaterThanLead = (double) std::count_if (c.probe->lateUs.begin(), c.probe->lateUs.end(),
                                                               [] (double v) { return v > hybridBaseLeadUs; })
                                         / (double) c.probe->lateUs.size();
                wakeUpRuns.back().push_back (w);
                continue;
            }

            std::vector<double> singleRoundRatios;

            for (int r = 0; r < rounds; ++r)
            {
                const auto ratio = c.roundMeans[(size_t) r] / cs[0].roundMeans[(size_t) r];
                lowest = std::min (lowest, ratio);
                highest = std::max (highest, ratio);
                singleRoundRatios.push_back (c.roundMeans[(size_t) r] / cs[2].roundMeans[(size_t) r]);
            }

            // One block the machine stops for milliseconds weighs on one round of one
            // contestant; on a graph whose blocks take tens of microseconds it sets the ratio of
            // the means of all blocks. The median of the rounds' ratios is not moved by it.
            std::sort (singleRoundRatios.begin(), singleRoundRatios.end());
            const auto middle = singleRoundRatios.size() / 2;
            const auto singleRoundRatio = singleRoundRatios.size() % 2 == 1
                                            ? singleRoundRatios[middle]
                                            : 0.5 * (singleRoundRatios[middle - 1] + singleRoundRatios[middle]);

            // A round in which one of the workers the graph can use ran no node, or hardly any.
            int roundsWithAWorkerLess = 0;

            if (c.workers > 0 && ! c.roundWorkers.empty())
            {
                const auto best = *std::max_element (c.roundWorkers.begin(), c.roundWorkers.end());
                roundsWithAWorkerLess = (int) std::count_if (c.roundWorkers.begin(), c.roundWorkers.end(),
                                                             [best] (double w) { return w < best - 0.5; });
            }

            const auto wall = c.passive ? 1.0 : c.wall;
            const auto renderCores = c.cpuRender / wall;
            results.push_back ({ label, c.name, c.mode, c.workers, s,
                                 s.mean / stats[0].mean, s.p99 / stats[0].p99, stats[1].mean / s.mean, s.mean / stats[2].mean,
                                 lowest, highest, singleRoundRatio,
                                 c.passive ? 0.0 : juce::jmax (0.0, c.cpuProcess / wall - renderCores),
                                 c.workers > 0 && ! c.passive ? (double) c.blocksWithoutWorkerNode / (double) c.us.size() : 0.0,
                                 c.workersJoined / (double) c.us.size(), c.lastJoinUs / (double) c.us.size(),
                                 c.workersLooking / (double) c.us.size(), c.workerSwitches / (double) c.us.size(),
                                 c.moves / (double) c.us.size(), roundsWithAWorkerLess });

            results.back().slowest = slowest[k];
        }

        for (auto& p : players)
            p->player.setNumThreads (0);

        return results;
    }

    std::vector<Dag> pacedDags()
    {
        std::vector<Dag> dags { chainsDag (16, 8, false), unevenDag(), layeredDag(), chainsDag (4, 8, false),
                                chainsDag (16, 8, false, tinyPassesPerUnit), narrowDag(), chainsDag (16, 8, true) };
        dags[4].name = "16x8 tiny @64";
        return dags;
    }

    void benchmarkPacedInterleaved (benchmark::State& state)
    {
        const auto rounds = nodePlayerEnvInt ("VELUNOR_BENCH_ROUNDS", 8, 2);
        const auto blocksPerRound = nodePlayerEnvInt ("VELUNOR_BENCH_ROUND_BLOCKS", 400, 50);
        const auto runs = nodePlayerEnvInt ("VELUNOR_BENCH_RUNS", 3, 1);
        benchTimeNodes = nodePlayerEnvInt ("VELUNOR_BENCH_NODE_TIMES", 0, 0) == 1;
        auto dags = pacedDags();
        dags.erase (dags.begin() + juce::jmin ((int) dags.size(), nodePlayerEnvInt ("VELUNOR_BENCH_PACED_GRAPHS", (int) dags.size(), 1)), dags.end());

        // VELUNOR_BENCH_PACED_GRAPH: only the graphs whose name starts with it (say "16x8 light").
        const auto only = juce::SystemStats::getEnvironmentVariable ("VELUNOR_BENCH_PACED_GRAPH", {});

        if (only.isNotEmpty())
            dags.erase (std::remove_if (dags.begin(), dags.end(), [&only] (const Dag& d) { return ! d.name.startsWith (only); }), dags.end());

        // 0: no neighbour load; 1: only with it; 2 (default): every graph without, then with it.
        const auto neighbourMode = juce::jlimit (0, 2, nodePlayerEnvInt ("VELUNOR_BENCH_NEIGHBOUR_LOAD", 2, 0));
        const auto neighbourCores = NeighbourLoad::coresOutsideOurSet();
        std::vector<bool> conditions;

        if (neighbourMode != 1 || neighbourCores.empty())
            conditions.push_back (false);
        if (neighbourMode != 0 && ! neighbourCores.empty())
            conditions.push_back (true);

        juce::String cores;
        for (auto c : neighbourCores)
            cores << (cores.isEmpty() ? "" : ",") << c;
        std::printf ("paced runs: neighbour load %s\n", neighbourCores.empty() ? "none (no processor outside the benchmark's set)"
                                                                                 : ("on processors " + cores + " in the runs marked + neighbours").toRawUTF8());

        for (auto _ : state)
        {
            for (int run = 0; run < runs; ++run)
            {
                pacedRuns.emplace_back();
                wakeUpRuns.emplace_back();

                for (auto& d : dags)
                {
                    for (auto withNeighbours : conditions)
                    {
                        NeighbourLoad neighbours;

                        if (withNeighbours)
                        {
                            neighbours.start();
                            activeNeighbourLoad = &neighbours;
                        }

                        for (auto& r : runInterleaved (d, withNeighbours ? d.name + " + neighbours" : d.name, rounds, blocksPerRound))
                            pacedRuns.back().push_back (r);

                        activeNeighbourLoad = nullptr;
                        neighbours.stop();
                    }
                }

                std::printf ("run %d of %d done\n", run + 1, runs);
                std::fflush (stdout);
            }
        }

        state.counters["runs"] = runs;
        state.counters["rounds"] = rounds;
        state.counters["blocks_per_round"] = blocksPerRound;
    }

    /** The wake-up probe's lateness per run and graph, beside the hybrid and realtime pools'
        block times of the same rounds: how far the hybrid mode is from a pool that never
        sleeps, and how often the machine woke a sleeper later than the hybrid's least lead. */
    void printWakeUpTable()
    {
        std::printf ("\nWake-up lateness of 4 threads sleeping to a deadline once per period (the bound on a sleeping worker),"
                     " in rounds of their own between the contestants':\n\n"
                     "| run | workload | late: median us | p90 us | p99 us | max us | later than %.0f us | hybrid mean/ideal | realtime mean/ideal | hybrid - realtime | hybrid: blocks with no node on a worker |\n"
                     "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n", hybridBaseLeadUs);

        for (size_t run = 0; run < wakeUpRuns.size() && run < pacedRuns.size(); ++run)
        {
            for (auto& w : wakeUpRuns[run])
            {
                const PacedResult* hybrid = nullptr;
                const PacedResult* realtime = nullptr;

                for (auto& r : pacedRuns[run])
                {
                    if (r.workload == w.workload && r.contestant == "player hybrid 4 workers")
                        hybrid = &r;
                    else if (r.workload == w.workload && r.contestant == "player realtime 4 workers")
                        realtime = &r;
                }

                if (hybrid == nullptr || realtime == nullptr)
                    continue;

                std::printf ("| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f %% | %.2f | %.2f | %+.2f | %.1f %% |\n",
                             (int) run + 1, w.workload.toRawUTF8(), w.late.median, w.p90, w.late.p99, w.late.max,
                             100.0 * w.shareLaterThanLead, hybrid->meanRatio, realtime->meanRatio,
                             hybrid->meanRatio - realtime->meanRatio, 100.0 * hybrid->blocksWithoutWorker);
            }
        }
    }

    void printPacedTable()
    {
        std::printf ("\nPaced at one 64-sample block per 1.33 ms (48 kHz), every contestant round by round in one process;"
                     " %d filter passes per work unit (fixed); 4 workers = 5 threads; %s; %d logical processors\n",
                     passesPerUnit, RenderingThreadClass::describe().toRawUTF8(), juce::SystemStats::getNumCpus());

        for (size_t run = 0; run < pacedRuns.size(); ++run)
        {
            std::printf ("\nRun %d:\n\n| workload | contestant | mean us | p99 us | max us | mean/ideal | rounds: mean/ideal | p99/ideal p99 | x JUCE | x 0 workers | x 0 workers, median round | pool cores | blocks with no node on a worker | workers looking as the block began | workers per block | last worker's first node, us after the block began | forced switches of the workers per block | processor moves per block | rounds with a worker less |\n",
                         (int) run + 1);
            std::printf ("|---|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");

            for (auto& r : pacedRuns[run])
                std::printf ("| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f-%.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s | %s | %s | %s | %s |\n",
                             r.workload.toRawUTF8(), r.contestant.toRawUTF8(), r.stats.mean, r.stats.p99, r.stats.max,
                             r.meanRatio, r.lowestRoundRatio, r.highestRoundRatio, r.p99Ratio, r.juceRatio, r.singleRatio,
                             r.singleRoundRatio, r.poolCores, r.workers > 0 ? (juce::String (100.0 * r.blocksWithoutWorker, 1) + " %").toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.workersLooking, 2).toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.workersPerBlock, 2).toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.lastJoinUs, 1).toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.workerSwitches, 2).toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.movesPerBlock, 3).toRawUTF8() : "",
                             r.workers > 0 ? juce::String (r.roundsWithAWorkerLess).toRawUTF8() : "");
        }

        for (size_t run = 0; run < pacedRuns.size(); ++run)
        {
            if (std::none_of (pacedRuns[run].begin(), pacedRuns[run].end(), [] (const PacedResult& r) { return r.slowest.measured; }))
                continue;

            std::printf ("\nRun %d, the slowest 1 %% of each contestant's blocks against all of them (every node timed):\n\n"
                         "| workload | contestant | blocks with a thread stopped over 100 us | slowest: mean us | rendering thread's first node, us | workers per block | nodes run by the busiest thread | last worker's first node, us | longest stop of a thread, us | after the last node, us | nodes' time in all, us | in all blocks |\n"
                         "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n", (int) run + 1);

            for (auto& r : pacedRuns[run])
                if (r.slowest.measured)
                    std::printf ("| %s | %s | %.2f %% | %.1f | %.1f | %s | %.0f %% | %s | %.1f | %.1f | %.1f | %.1f |\n", r.workload.toRawUTF8(), r.contestant.toRawUTF8(),
                                 100.0 * r.slowest.stoppedOver100, r.slowest.meanUs, r.slowest.renderingFirstUs,
                                 r.workers > 0 ? juce::String (r.slowest.workersPerBlock, 2).toRawUTF8() : "",
                                 100.0 * r.slowest.busiestShare,
                                 r.workers > 0 ? juce::String (r.slowest.lastJoinUs, 1).toRawUTF8() : "",
                                 r.slowest.longestStopUs, r.slowest.afterLastNodeUs, r.slowest.nodeSumUs, r.slowest.allNodeSumUs);
        }

        // No mode may be slower than the player without workers by more than a tenth: by the
        // means of all blocks, and by the median of the rounds' ratios, which one stalled block
        // does not set.
        int slower = 0, slowerInMedianRound = 0;

        for (auto& run : pacedRuns)
        {
            for (auto& r : run)
            {
                if (r.workers > 0 && (r.singleRatio > 1.10 || r.singleRoundRatio > 1.10))
                {
                    std::printf ("slower than 0 workers by more than 1.10: %s / %s: x%.2f, median round x%.2f (p99 %.1f us, max %.1f us)\n",
                                 r.workload.toRawUTF8(), r.contestant.toRawUTF8(), r.singleRatio, r.singleRoundRatio,
                                 r.stats.p99, r.stats.max);
                    slower += r.singleRatio > 1.10 ? 1 : 0;
                    slowerInMedianRound += r.singleRoundRatio > 1.10 ? 1 : 0;
                }
            }
        }

        std::printf ("\n%d contestant runs slower than 1.10 x the player with 0 workers (%d in the median round); %d player outputs bit-exact to the ideal loop (differences printed above)\n",
                     slower, slowerInMedianRound, bitExactPlayers);

        // The same code as the yardstick, so what it shows is the spread of the yardstick itself.
        for (auto& run : pacedRuns)
            for (auto& r : run)
                if (r.contestant == "player 0 workers, again")
                    std::printf ("the player with 0 workers made again: %s: x%.2f, median round x%.2f\n",
                                 r.workload.toRawUTF8(), r.singleRatio, r.singleRoundRatio);

        if (pacedRuns.size() < 2)
            return;

        std::printf ("\nSpread over %d runs (lowest-highest of each run's figure):\n\n"
                     "| workload | contestant | mean/ideal | p99/ideal p99 | x JUCE | x 0 workers | x 0 workers, median round | pool cores | blocks with no node on a worker | workers per block | last worker's first node, us | forced switches of the workers per block | processor moves per block |\n"
                     "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n", (int) pacedRuns.size());

        for (size_t i = 0; i < pacedRuns.front().size(); ++i)
        {
            auto range = [&] (auto field, double scale)
            {
                double lo = 1.0e18, hi = -1.0e18;
                for (auto& run : pacedRuns)
                {
                    const auto v = scale * field (run[i]);
                    lo = std::min (lo, v);
                    hi = std::max (hi, v);
                }
                return juce::String (lo, 2) + "-" + juce::String (hi, 2);
            };

            const auto& r = pacedRuns.front()[i];
            std::printf ("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.workload.toRawUTF8(), r.contestant.toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.meanRatio; }, 1.0).toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.p99Ratio; }, 1.0).toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.juceRatio; }, 1.0).toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.singleRatio; }, 1.0).toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.singleRoundRatio; }, 1.0).toRawUTF8(),
                         range ([] (const PacedResult& x) { return x.poolCores; }, 1.0).toRawUTF8(),
                         r.workers > 0 ? (range ([] (const PacedResult& x) { return x.blocksWithoutWorker; }, 100.0) + " %").toRawUTF8() : "",
                         r.workers > 0 ? range ([] (const PacedResult& x) { return x.workersPerBlock; }, 1.0).toRawUTF8() : "",
                         r.workers > 0 ? range ([] (const PacedResult& x) { return x.lastJoinUs; }, 1.0).toRawUTF8() : "",
                         r.workers > 0 ? range ([] (const PacedResult& x) { return x.workerSwitches; }, 1.0).toRawUTF8() : "",
                         r.workers > 0 ? range ([] (const PacedResult& x) { return x.movesPerBlock; }, 1.0).toRawUTF8() : "");
        }
    }

    //==============================================================================
    /** A layered graph of 500 nodes and 1000 connections (ten layers of fifty; each node reads
        two of the layer before and every node of layers 2-3 one more from two layers up; the
        last layer feeds the root), made and handed over while another thread renders. Made in
        one of three orders: signal order (every source made before its readers); last layer
        first (every connection runs against the order the nodes were made in); or as the
        program's graph build does it, in the order of the router's node list, which follows
        when the user added each plug-in, not the signal (a shuffled order here), each node's
        connections added when its turn comes. */
    enum class BuildOrder { signal = 0, lastLayerFirst = 1, router = 2 };

    const char* describeBuildOrder (BuildOrder order)
    {
        switch (order)
        {
            case BuildOrder::lastLayerFirst: return "nodes made last layer first";
            case BuildOrder::router:         return "nodes and connections in router order (shuffled)";
            case BuildOrder::signal:
            default:                         return "made in signal order";
        }
    }

    std::unique_ptr<graph::Node> makeLayeredGraph (BuildOrder order, int& numConnections, std::uint32_t seed = 77)
    {
        constexpr int layers = 10, width = 50, total = layers * width;
        std::vector<int> madeOrder ((size_t) total);

        for (int k = 0; k < total; ++k)
            madeOrder[(size_t) k] = order == BuildOrder::lastLayerFirst ? total - 1 - k : k;

        if (order == BuildOrder::router)
        {
            std::mt19937 rng (seed);
            std::shuffle (madeOrder.begin(), madeOrder.end(), rng);
        }

        std::vector<std::shared_ptr<WorkNode>> nodes ((size_t) total);
        Work light;
        light.gain = 0.99f;

        for (auto k : madeOrder)
            nodes[(size_t) k] = std::make_shared<WorkNode> (light);

        auto at = [&] (int layer, int i) { return nodes[(size_t) (layer * width + (i % width))]; };
        auto root = std::make_unique<graph::ConnectedNode>();
        numConnections = 0;

        auto connectInto = [&] (int layer, int i)
        {
            if (layer == 0)
                return;

            at (layer, i)->addAudioConnection (at (layer - 1, i), { 0, 0 });
            at (layer, i)->addAudioConnection (at (layer - 1, i + 7), { 1, 1 });
            numConnections += 2;

            if (layer == 2 || layer == 3)
            {
                at (layer, i)->addAudioConnection (at (layer - 2, i + 3), { 0, 1 });
                ++numConnections;
            }
        };

        if (order == BuildOrder::router)
        {
            for (auto k : madeOrder)
                connectInto (k / width, k % width);
        }
        else
        {
            for (int layer = 1; layer < layers; ++layer)
                for (int i = 0; i < width; ++i)
                    connectInto (layer, i);
        }

        for (int i = 0; i < width; ++i)
        {
            root->addAudioConnection (at (layers - 1, i), { 0, 0 });
            ++numConnections;
        }

        return root;
    }

    void benchmarkLayeredBuild (benchmark::State& state)
    {
        const auto order = (BuildOrder) state.range (0);
        graph::LockFreeMultiThreadedNodePlayer player (graph::ThreadPool::Strategy::hybrid);
        player.prepareToPlay (sampleRate, 64);
        player.setNumThreads (2);
        int numConnections = 0;
        player.setNode (makeLayeredGraph (order, numConnections));

        std::atomic<bool> stop { false };
        std::thread renderer ([&]
        {
            const juce::ScopedNoDenormals noDenormals;
            const RenderingThreadClass threadClass;
            juce::AudioBuffer<float> out (numChannels, 64);
            graph::MidiMessageArray midi;
            juce::int64 position = 0;
            auto next = Clock::now();

            while (! stop.load())
            {
                next += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (64.0 / sampleRate));
                std::this_thread::sleep_until (next);
                graph::ProcessContext context { 64, { position, position + 64 }, graph::AudioView::of (out), midi };
                player.process (context);
                position += 64;
            }
        });

        std::vector<double> buildUs, totalUs;
        std::uint32_t seed = 77;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            auto root = makeLayeredGraph (order, numConnections, seed++);
            buildUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
            player.setNode (std::move (root));
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            totalUs.push_back (seconds * 1.0e6);
            state.SetIterationTime (seconds);
        }

        stop.store (true);
        renderer.join();

        const auto build = statsOf (buildUs);
        const auto total = statsOf (totalUs);
        state.counters["connections"] = numConnections;
        state.counters["build_mean_us"] = build.mean;
        state.counters["total_mean_us"] = total.mean;
        state.counters["total_p99_us"] = total.p99;
        state.counters["total_max_us"] = total.max;
        const auto workload = juce::String ("layered ") + juce::String (player.getNumNodes() - 1) + " nodes, "
                                + juce::String (numConnections) + " connections, " + describeBuildOrder (order) + ", paced renderer";
        rows.push_back ({ workload, "making the graph", nullptr, 0, build, 0.0, {} });
        rows.push_back ({ workload, "making + setNode", nullptr, 0, total, 0.0,
                          juce::String ("p99 under 5 ms") + (total.p99 < 5000.0 ? " (ok)" : " (MISSED)") });
    }

    /** The repetitions of one contestant on one workload, and the one in the middle. */
    struct Group
    {
        std::vector<Row> runs;
        Row middle;
        double lowestMean = 0, highestMean = 0;
    };

    std::vector<Group> groupRuns (const std::vector<Row>& table)
    {
        std::vector<Group> groups;

        for (auto& r : table)
        {
            auto found = std::find_if (groups.begin(), groups.end(), [&] (const Group& g)
                                       { return g.runs.front().workload == r.workload && g.runs.front().contestant == r.contestant; });
            if (found == groups.end())
                groups.push_back ({ { r }, r, 0, 0 });
            else
                found->runs.push_back (r);
        }

        for (auto& g : groups)
        {
            auto byMeasure = [] (const Row& a, const Row& b)
            { return a.ratio > 0 ? a.ratio < b.ratio : a.stats.mean < b.stats.mean; };
            auto sorted = g.runs;
            std::sort (sorted.begin(), sorted.end(), byMeasure);
            g.middle = sorted[sorted.size() / 2];
            g.lowestMean = g.highestMean = sorted.front().stats.mean;
            for (auto& r : sorted)
            {
                g.lowestMean = std::min (g.lowestMean, r.stats.mean);
                g.highestMean = std::max (g.highestMean, r.stats.mean);
            }
        }

        return groups;
    }

    const Group* findGroup (const std::vector<Group>& groups, const juce::String& workload, const juce::String& contestant)
    {
        for (auto& g : groups)
            if (g.middle.workload == workload && g.middle.contestant == contestant)
                return &g;
        return nullptr;
    }

    void printHeader (const char* ratioName)
    {
        std::printf ("\n| workload | contestant | mean us | median us | p99 us | max us | %s | means over runs | target |\n", ratioName);
        std::printf ("|---|---|---:|---:|---:|---:|---:|---|---|\n");
    }

    void printRow (const Group& g, double ratio, const juce::String& target)
    {
        const auto& r = g.middle;
        std::printf ("| %s | %s | %.2f | %.2f | %.2f | %.1f | %s | %.2f-%.2f (%d) | %s |\n",
                     r.workload.toRawUTF8(), r.contestant.toRawUTF8(), r.stats.mean, r.stats.median, r.stats.p99, r.stats.max,
                     ratio > 0 ? juce::String (ratio, 2).toRawUTF8() : "",
                     g.lowestMean, g.highestMean, (int) g.runs.size(), target.toRawUTF8());
    }

    juce::String overheadTarget (double ratio, double perNodeUs)
    {
        juce::String t;
        t << "+" << juce::String (100.0 * (ratio - 1.0), 1) << "% " << (ratio <= 1.05 ? "(ok)" : "(MISSED)")
          << ", " << juce::String (perNodeUs, 3) << " us/node " << (perNodeUs < 1.0 ? "(ok)" : "(MISSED)");
        return t;
    }

    void printTable()
    {
        std::printf ("\n%s, %d logical processors; each line is the middle one of its runs\n",
                     RenderingThreadClass::describe().toRawUTF8(), juce::SystemStats::getNumCpus());

        if (! interleavedRows.empty())
        {
            std::printf ("\nSingle-threaded, block by block in turn (ratios of the medians of the same run):\n");
            printHeader ("median/ideal");
            const auto groups = groupRuns (interleavedRows);

            for (auto& g : groups)
            {
                const auto& r = g.middle;
                juce::String target;

                if (r.contestant.startsWith ("player") && r.load != nullptr)
                {
                    // Against the ideal of the same run (the run in the middle by ratio).
                    const auto idealMedian = r.stats.median / r.ratio;
                    target = overheadTarget (r.ratio, (r.stats.median - idealMedian) / (double) (r.load->chains * r.load->length));
                }

                printRow (g, r.ratio, target);
            }
        }

        if (! rows.empty())
        {
            std::printf ("\nEach contestant on its own, blocks back to back (ratios of the means):\n");
            printHeader ("mean/ideal");
            const auto groups = groupRuns (rows);

            for (auto& g : groups)
            {
                const auto& r = g.middle;
                const auto* ideal = findGroup (groups, r.workload, "ideal loop");
                const auto* single = findGroup (groups, r.workload, "player");
                const auto ratio = ideal != nullptr ? r.stats.mean / ideal->middle.stats.mean : 0.0;
                auto target = r.target;

                if (r.load != nullptr && ideal != nullptr && r.contestant.startsWith ("player"))
                {
                    const auto& w = *r.load;
                    const auto idealMean = ideal->middle.stats.mean;

                    if (r.workers == 0)
                        target = overheadTarget (ratio, (r.stats.mean - idealMean) / (double) (w.chains * w.length));
                    else if (w.light && single != nullptr)
                    {
                        // Medians: a single preempted block moves the mean of so short a block.
                        const auto singleMedian = single->middle.stats.median;
                        target << "median x" << juce::String (r.stats.median / singleMedian, 2) << " of 0 workers"
                               << (r.stats.median <= 1.02 * singleMedian + 0.1 ? " (ok)" : " (MISSED)");
                    }
                    else if (w.chains == 1)
                        target = "one chain: nothing to share";
                    else
                    {
                        // No more threads can help than there are chains.
                        const auto limit = 1.2 * (idealMean / std::min (r.workers, w.chains)) + 20.0;
                        target << "p99 limit " << juce::String (limit, 1) << " us" << (r.stats.p99 <= limit ? " (ok)" : " (MISSED)");
                    }
                }

                printRow (g, ratio, target);
            }
        }
    }
}

namespace
{
    /** Registers the benchmarks before the benchmark main runs (the executable's main is shared
        with the other benchmarks and starts JUCE) and prints the summary table at exit. */
    struct NodePlayerBenchmarks
    {
        NodePlayerBenchmarks()
        {
            registerGraphBenchmarks();
            benchmark::RegisterBenchmark ("NodePlayer rebuild 500 nodes", benchmarkRebuild)
                ->Args ({ 0, 1 })->Args ({ 2, 1 })->Args ({ 0, 0 })->UseManualTime()->Iterations (60)->Unit (benchmark::kMicrosecond);

            for (auto mode : { 1, 2, 3 })
                benchmark::RegisterBenchmark ((juce::String ("NodePlayer paced 16x4 @64 / ") + modeName ((graph::ThreadPool::Strategy) mode)).toRawUTF8(),
                                              benchmarkPaced)
                    ->Args ({ mode, 3 })->UseManualTime()->Iterations (1500)->Unit (benchmark::kMicrosecond);

            benchmark::RegisterBenchmark ("NodePlayer paced 16x4 @64 / 0 workers", benchmarkPaced)
                ->Args ({ 1, 0 })->UseManualTime()->Iterations (1500)->Unit (benchmark::kMicrosecond);

            benchmark::RegisterBenchmark ("NodePlayer build layered 500 nodes 1000 connections", benchmarkLayeredBuild)
                ->Args ({ 0 })->Args ({ 1 })->Args ({ 2 })->UseManualTime()->Iterations (200)->Unit (benchmark::kMicrosecond);

            benchmark::RegisterBenchmark ("NodePlayer paced interleaved", benchmarkPacedInterleaved)
                ->Iterations (1)->Unit (benchmark::kMillisecond);
        }

        ~NodePlayerBenchmarks()
        {
            if (! rows.empty() || ! interleavedRows.empty())
                printTable();

            if (! pacedRuns.empty())
            {
                printPacedTable();
                printWakeUpTable();
            }
        }
    };

    const NodePlayerBenchmarks nodePlayerBenchmarks;
}
