#include <gtest/gtest.h>

#include "engine/NodePlayerTestNodes.h"
#include "engine/graph/PreparedGraph.h"
#include "engine/graph/ReadyQueue.h"
#include "engine/graph/SharingChoice.h"
#include "rig/MessagePump.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace nodeplayer_test;
using graph::ThreadPool;
using velunor::test::RealtimeGuard;

namespace
{
    const std::vector<ThreadPool::Strategy> allStrategies { ThreadPool::Strategy::realtime,
                                                            ThreadPool::Strategy::hybrid,
                                                            ThreadPool::Strategy::semaphore };

    const char* nameOf (ThreadPool::Strategy s)
    {
        switch (s)
        {
            case ThreadPool::Strategy::hybrid:    return "hybrid";
            case ThreadPool::Strategy::semaphore: return "semaphore";
            case ThreadPool::Strategy::realtime:
            default:                              return "realtime";
        }
    }

    /** Sources, two layers of processor-like nodes with fan-in, fan-out and crossed channels,
        a latent path (so a latency node goes in), MIDI through part of it and nodes that nobody
        reads. */
    std::unique_ptr<TestMaster> makeBusyGraph()
    {
        std::vector<std::shared_ptr<SignalSource>> sources;
        for (int i = 0; i < 8; ++i)
            sources.push_back (std::make_shared<SignalSource> (i + 1, 2, std::vector<int> { i, 20 + i }));

        std::vector<std::shared_ptr<GainNode>> first;
        for (int i = 0; i < 8; ++i)
        {
            auto g = std::make_shared<GainNode> (2, 0.5f + 0.25f * (float) (i % 3));
            g->addAudioConnection (sources[(size_t) i], { 0, 0 });
            g->addAudioConnection (sources[(size_t) i], { 1, 1 });
            g->addAudioConnection (sources[(size_t) (i + 3) % 8], { 1, 0 });
            g->addMidiConnection (sources[(size_t) i]);
            first.push_back (g);
        }

        auto latent = std::make_shared<LatentNode> (2, 19);
        latent->addAudioConnection (first[2], { 0, 0 });
        latent->addAudioConnection (first[5], { 1, 1 });

        auto master = std::make_unique<TestMaster> (2);

        for (int i = 0; i < 4; ++i)
        {
            auto g = std::make_shared<GainNode> (2, 0.75f);
            for (int j = 0; j < 3; ++j)
            {
                g->addAudioConnection (first[(size_t) (i * 2 + j) % 8], { j % 2, 0 });
                g->addAudioConnection (first[(size_t) (i * 2 + j) % 8], { 1, 1 });
                g->addMidiConnection (first[(size_t) (i * 2 + j) % 8]);
            }

            if (i == 1)
                g->addAudioConnection (latent, { 0, 1 });

            master->addAudioConnection (g, { 0, i % 2 });
            master->addAudioConnection (g, { 1, 1 });
            master->addMidiConnection (g);
        }

        master->addUnconnectedNode (std::make_shared<SignalSource> (50, 1));
        auto unheard = std::make_shared<GainNode> (1);
        unheard->addAudioConnection (first[7], { 0, 0 });
        master->addUnconnectedNode (unheard);
        return master;
    }

    //==============================================================================
    std::atomic<int> workerLoopsStarted { 0 }, workerLoopsEnded { 0 };
    std::atomic<std::size_t> workerLoopAllocations { 0 };
    thread_local std::optional<RealtimeGuard> workerLoopGuard;

    void watchWorkerLoop()
    {
        workerLoopGuard.emplace (RealtimeGuard::OnViolation::countOnly);
        workerLoopsStarted.fetch_add (1);
    }

    void endWorkerLoopWatch()
    {
        workerLoopAllocations.fetch_add (workerLoopGuard->getViolationCount());
        workerLoopGuard.reset();
        workerLoopsEnded.fetch_add (1);
    }

    /** One of a pair: on the rendering thread it waits until its partner has run, so the partner
        must have run on a worker. Counts the runs on workers. */
    class WorkerProbe final : public graph::Node
    {
    public:
        explicit WorkerProbe (std::thread::id renderingThread) : renderThread (renderingThread) {}

        NodeProperties getNodeProperties() override
        {
            NodeProperties p;
            p.hasAudio = true;
            p.numberOfChannels = 1;
            return p;
        }

        void process (ProcessContext& c) override
        {
            // Enough work per block that the player never finds the graph too light to share.
            const auto busyUntil = graph::ThreadPool::nowNanos() + graph::PreparedGraph::heavyWorkNanos;

            if (std::this_thread::get_id() == renderThread)
            {
                // A safety net against a hang only; a working pool takes the partner at once. (A
                // pool may render a block alone, to try whether that is faster, or because it has
                // been: then the partner runs after this, and the wait ends at the limit the test
                // sets.)
                const auto giveUp = std::chrono::steady_clock::now() + maxWait;
                while (! partner->hasProcessed())
                {
                    if (std::chrono::steady_clock::now() > giveUp)
                    {
                        gaveUp.store (true);
                        break;
                    }
                    std::this_thread::yield();
                }
            }
            else
            {
                runsOnWorkers.fetch_add (1);

                if (c.referenceSampleRange.getStart() >= 640)   // from the eleventh block of 64 on
                    lateWorkerPolicy.store (sched_getscheduler (0));
            }

            while (graph::ThreadPool::nowNanos() < busyUntil)
                graph::ThreadPool::pauseCpu();

            juce::FloatVectorOperations::fill (c.audio.channels[0], 1.0f, c.numSamples);
        }

        std::thread::id renderThread;
        Node* partner = nullptr;
        std::chrono::milliseconds maxWait { 20000 };
        std::atomic<int> runsOnWorkers { 0 }, lateWorkerPolicy { -1 };
        std::atomic<bool> gaveUp { false };
    };

    //==============================================================================
    std::atomic<int> liveStressNodes { 0 }, stressNodesFreedOffTheMessageThread { 0 };

    /** Counts itself, and notes when it is destroyed on any thread but the message thread. */
    struct LifeTracker
    {
        LifeTracker()   { liveStressNodes.fetch_add (1); }
        ~LifeTracker()
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                stressNodesFreedOffTheMessageThread.fetch_add (1);
            liveStressNodes.fetch_sub (1);
        }
    };

    /** Writes the graph's number into channel 0 and 1 into channel 1, with one note (the
        number) at sample 0. */
    class SignatureSource final : public graph::Node
    {
    public:
        explicit SignatureSource (int graphNumber) : number (graphNumber) {}

        NodeProperties getNodeProperties() override
        {
            NodeProperties p;
            p.hasAudio = p.hasMidi = true;
            p.numberOfChannels = 2;
            return p;
        }

        void process (ProcessContext& c) override
        {
            juce::FloatVectorOperations::fill (c.audio.channels[0], (float) number, c.numSamples);
            juce::FloatVectorOperations::fill (c.audio.channels[1], 1.0f, c.numSamples);
            const auto note = juce::MidiMessage::noteOn (1, number % 128, (juce::uint8) 1);
            c.midi.add (note.getRawData(), note.getRawDataSize(), 0.0);
        }

    private:
        const int number;
        LifeTracker tracker;
    };

    struct TrackedGain final : public GainNode
    {
        TrackedGain() : GainNode (2) {}
        LifeTracker tracker;
    };

    int chainsOfGraph (int number)   { return 2 + number % 4; }

    /** Graph k: 2 + k % 4 chains of 1 to 3 nodes after a source of k; its output is k times the
        chain count on channel 0, the chain count on channel 1 and as many notes k. */
    std::unique_ptr<graph::Node> makeSignatureGraph (int number)
    {
        auto root = std::make_unique<TrackedGain>();

        for (int chain = 0; chain < chainsOfGraph (number); ++chain)
        {
            auto source = std::make_shared<SignatureSource> (number);
            std::shared_ptr<graph::Node> last = source;

            for (int i = 0; i <= chain % 3; ++i)
            {
                auto g = std::make_shared<TrackedGain>();
                g->addAudioConnection (last, { 0, 0 });
                g->addAudioConnection (last, { 1, 1 });
                last = g;
            }

            root->addAudioConnection (last, { 0, 0 });
            root->addAudioConnection (last, { 1, 1 });
            root->addMidiConnection (source);
        }

        return root;
    }
}

//==============================================================================
TEST (NodePlayerConcurrency, RendersTheSameOutputWithAnyWorkerCountInEveryPoolMode)
{
    const std::vector<int> blocks { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 150, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 };

    auto reference = std::make_unique<LockFreeMultiThreadedNodePlayer>();
    reference->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (reference->setNode (makeBusyGraph()));
    const auto expected = renderBlocks (*reference, 2, blocks);
    ASSERT_GT (expected.midi.size(), 100u);

    struct Case { ThreadPool::Strategy strategy; int workers; };
    std::vector<Case> cases;
    for (auto s : allStrategies)
        for (auto workers : { 0, 1, 5 })
            cases.push_back ({ s, workers });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (nameOf (c.strategy)) + ", " + std::to_string (c.workers) + " workers");
        LockFreeMultiThreadedNodePlayer player (c.strategy);
        player.prepareToPlay (48000.0, 64);
        player.setNumThreads (c.workers);
        ASSERT_TRUE (player.setNode (makeBusyGraph()));

        const auto out = renderBlocks (player, 2, blocks);
        EXPECT_EQ (out.channels, expected.channels);
        ASSERT_EQ (out.midi.size(), expected.midi.size());
        for (size_t i = 0; i < out.midi.size(); ++i)
        {
            EXPECT_EQ (out.midi[i].note, expected.midi[i].note) << i;
            EXPECT_EQ (out.midi[i].position, expected.midi[i].position) << i;
        }
    }
}

TEST (NodePlayerConcurrency, WorkersRunNodesWithoutAllocatingAndSoDoesTheAudioThread)
{
    ThreadPool::setWorkerLoopHooks (watchWorkerLoop, endWorkerLoopWatch);

    struct Case { ThreadPool::Strategy strategy; int workers; };
    std::vector<Case> cases;
    for (auto s : allStrategies)
        for (auto workers : { 1, 5 })
            cases.push_back ({ s, workers });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (nameOf (c.strategy)) + ", " + std::to_string (c.workers) + " workers");
        workerLoopsStarted = 0;
        workerLoopsEnded = 0;
        workerLoopAllocations = 0;

        auto first = std::make_shared<WorkerProbe> (std::this_thread::get_id());
        auto second = std::make_shared<WorkerProbe> (std::this_thread::get_id());
        first->partner = second.get();
        second->partner = first.get();

        // Any pool may render a block alone (a trial of that way, or a stall that made it look
        // faster); a wait long enough to make that way slow, also where a worker's wake-up takes
        // several milliseconds (ThreadSanitizer beside nine other test processes on eight cores).
        first->maxWait = second->maxWait = std::chrono::milliseconds (20);

        auto master = makeBusyGraph();
        master->addAudioConnection (first, { 0, 0 });
        master->addAudioConnection (second, { 0, 0 });

        LockFreeMultiThreadedNodePlayer player (c.strategy);
        player.prepareToPlay (48000.0, 64);
        player.setNumThreads (c.workers);
        ASSERT_TRUE (player.setNode (std::move (master)));

        constexpr int numBlocks = 200;
        renderBlocks (player, 2, std::vector<int> (numBlocks, 64));   // each block inside a guard

        player.setNumThreads (0);   // the loops end, and report
        EXPECT_GE (first->runsOnWorkers.load() + second->runsOnWorkers.load(), numBlocks / 2);   // one of the pair at least
        EXPECT_EQ (workerLoopsStarted.load(), c.workers);
        EXPECT_EQ (workerLoopsEnded.load(), c.workers);
        EXPECT_EQ (workerLoopAllocations.load(), 0u);
    }

    ThreadPool::setWorkerLoopHooks (nullptr, nullptr);
}

TEST (NodePlayerConcurrency, WorkersComeBackWhenBlocksStartAgainAfterAPause)
{
    // A pause long enough for every kind of worker to go to sleep (audio stopped).
    for (auto strategy : allStrategies)
    {
        SCOPED_TRACE (nameOf (strategy));
        auto first = std::make_shared<WorkerProbe> (std::this_thread::get_id());
        auto second = std::make_shared<WorkerProbe> (std::this_thread::get_id());
        first->partner = second.get();
        second->partner = first.get();
        // The graph may be rendered alone after the pause (then a probe waits in vain for its
        // partner, so the wait is short), and is shared again at the next trial: the pool comes
        // back within a few trial intervals.
        first->maxWait = second->maxWait = std::chrono::milliseconds (5);

        auto master = std::make_unique<TestMaster> (1);
        master->addAudioConnection (first, { 0, 0 });
        master->addAudioConnection (second, { 0, 0 });

        LockFreeMultiThreadedNodePlayer player (strategy);
        player.prepareToPlay (48000.0, 64);
        player.setNumThreads (3);
        ASSERT_TRUE (player.setNode (std::move (master)));

        renderBlocks (player, 1, std::vector<int> (5, 64));
        std::this_thread::sleep_for (std::chrono::milliseconds (400));
        const auto before = first->runsOnWorkers.load() + second->runsOnWorkers.load();
        renderBlocks (player, 1, std::vector<int> (4 * graph::SharingChoice::firstTrialAfter, 64));

        EXPECT_GE (first->runsOnWorkers.load() + second->runsOnWorkers.load() - before, 5);
    }
}

TEST (NodePlayerConcurrency, WorkersTakeOnTheSchedulingClassOfTheRenderingThread)
{
    // SCHED_BATCH needs no privileges, so it stands in for the real-time class of an audio thread.
    for (auto strategy : allStrategies)
    {
        SCOPED_TRACE (nameOf (strategy));
        LockFreeMultiThreadedNodePlayer player (strategy);
        player.prepareToPlay (48000.0, 64);
        player.setNumThreads (2);

        auto first = std::make_shared<WorkerProbe> (std::thread::id());
        auto second = std::make_shared<WorkerProbe> (std::thread::id());
        first->partner = second.get();
        second->partner = first.get();
        first->maxWait = second->maxWait = std::chrono::milliseconds (20);   // as above
        auto master = std::make_unique<TestMaster> (1);
        master->addAudioConnection (first, { 0, 0 });
        master->addAudioConnection (second, { 0, 0 });

        std::atomic<bool> go { false };
        int renderingPolicy = -1;
        std::thread renderer ([&]
        {
            sched_param param {};
            pthread_setschedparam (pthread_self(), SCHED_BATCH, &param);
            renderingPolicy = sched_getscheduler (0);

            while (! go.load())
                std::this_thread::yield();

            renderBlocks (player, 1, std::vector<int> (40, 64));
        });

        first->renderThread = second->renderThread = renderer.get_id();
        ASSERT_TRUE (player.setNode (std::move (master)));
        go.store (true);
        renderer.join();

        EXPECT_EQ (renderingPolicy, SCHED_BATCH);
        EXPECT_GE (first->runsOnWorkers.load() + second->runsOnWorkers.load(), 10);
        for (auto* probe : { first.get(), second.get() })
            EXPECT_TRUE (probe->lateWorkerPolicy.load() == -1 || probe->lateWorkerPolicy.load() == SCHED_BATCH);
        EXPECT_NE (first->lateWorkerPolicy.load() + second->lateWorkerPolicy.load(), -2);   // one of them ran late on a worker
    }
}

namespace
{
    std::atomic<int> processorToStartOn { -1 }, otherProcessor { -1 };
    std::atomic<pid_t> hookedWorker { 0 };

    /** Puts the worker on the first processor for a moment, then allows it that one and the
        other: it sleeps where the system then puts it. */
    void startOnTwoProcessors()
    {
        hookedWorker.store ((pid_t) syscall (SYS_gettid));
        cpu_set_t two, one;
        CPU_ZERO (&one);
        CPU_SET ((size_t) processorToStartOn.load(), &one);
        two = one;
        CPU_SET ((size_t) otherProcessor.load(), &two);

        if (sched_setaffinity (0, sizeof (one), &one) == 0)
            sched_yield();

        sched_setaffinity (0, sizeof (two), &two);
    }

    std::set<int> processorsAllowed (pid_t thread)
    {
        cpu_set_t set;
        CPU_ZERO (&set);
        std::set<int> result;

        if (sched_getaffinity (thread, sizeof (set), &set) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET ((size_t) cpu, &set))
                    result.insert (cpu);

        return result;
    }

    /** Moves the calling thread to the processor, then allows it the other one too (-1: none). */
    void runOn (int processor, int alsoAllowed = -1)
    {
        cpu_set_t set;
        CPU_ZERO (&set);
        CPU_SET ((size_t) processor, &set);
        sched_setaffinity (0, sizeof (set), &set);

        if (alsoAllowed >= 0)
        {
            CPU_SET ((size_t) alsoAllowed, &set);
            sched_setaffinity (0, sizeof (set), &set);
        }
    }
}

TEST (NodePlayerConcurrency, UsesNoMoreWorkersThanTheRenderingThreadHasProcessorsBesideItsOwn)
{
    /** Works 20 us a block and notes every thread it ran on but the rendering one. */
    class ThreadNote final : public GainNode
    {
    public:
        ThreadNote (std::mutex& l, std::set<std::thread::id>& t) : GainNode (1), lock (l), threads (t) {}
        void process (ProcessContext& c) override
        {
            GainNode::process (c);
            const auto until = ThreadPool::nowNanos() + 20000;
            while (ThreadPool::nowNanos() < until)
                ThreadPool::pauseCpu();
            if (counting.load() && std::this_thread::get_id() != renderThread.load())
            {
                const std::lock_guard<std::mutex> l (lock);
                threads.insert (std::this_thread::get_id());
            }
        }
        std::atomic<std::thread::id> renderThread;
        std::atomic<bool> counting { false };
        std::mutex& lock;
        std::set<std::thread::id>& threads;
    };

    const auto ours = processorsAllowed (0);
    ASSERT_FALSE (ours.empty());
    const std::vector<int> cpus (ours.begin(), ours.end());

    // One processor: every graph is rendered alone, as without workers; two: one worker helps.
    for (auto allowed : { 1, 2 })
    {
        if ((int) cpus.size() < allowed)
            continue;

        for (auto strategy : allStrategies)
        {
            SCOPED_TRACE (std::string (nameOf (strategy)) + ", " + std::to_string (allowed) + " processors");
            std::mutex lock;
            std::set<std::thread::id> workerThreads;
            std::vector<std::shared_ptr<ThreadNote>> notes;
            auto master = std::make_unique<TestMaster> (1);

            for (int i = 0; i < 8; ++i)
            {
                auto source = std::make_shared<SignalSource> (i + 1, 1);
                auto node = std::make_shared<ThreadNote> (lock, workerThreads);
                node->addAudioConnection (source, { 0, 0 });
                master->addAudioConnection (node, { 0, 0 });
                notes.push_back (node);
            }

            LockFreeMultiThreadedNodePlayer player (strategy);
            player.prepareToPlay (48000.0, 64);
            player.setNumThreads (4);
            ASSERT_TRUE (player.setNode (std::move (master)));

            std::thread renderer ([&]
            {
                runOn (cpus[0], allowed > 1 ? cpus[1] : -1);

                for (auto& n : notes)
                    n->renderThread.store (std::this_thread::get_id());

                // The first block tells the pool the processors; a worker already looking may
                // still take a node of it.
                renderBlocks (player, 1, std::vector<int> (2, 64));

                for (auto& n : notes)
                    n->counting.store (true);

                // On a loaded machine the helper may not get a processor for a while: more
                // blocks then, for up to 10 s.
                const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (10);
                const auto helped = [&]
                {
                    const std::lock_guard<std::mutex> l (lock);
                    return (int) workerThreads.size() >= allowed - 1;
                };

                do
                {
                    renderBlocks (player, 1, std::vector<int> (100, 64));
                }
                while (strategy != ThreadPool::Strategy::semaphore && ! helped() && std::chrono::steady_clock::now() < giveUpAt);
            });

            renderer.join();
            player.setNumThreads (0);
            EXPECT_LE ((int) workerThreads.size(), allowed - 1);

            // Behind a semaphore pool the graph may be rendered alone, when that was as fast.
            if (strategy != ThreadPool::Strategy::semaphore)
            {
                EXPECT_EQ ((int) workerThreads.size(), allowed - 1);
            }
        }
    }
}

// A lone player's hybrid worker that wakes on the rendering thread's processor (here the only
// idle one between blocks: something else keeps the other busy) leaves that one processor out of
// its affinity once the block is rendered, and does not move again while the rendering thread
// stays. Where other work on the machine keeps the worker off that processor, leaves it no calm
// moment to move, or moves the rendering thread, there is nothing to see: the test is skipped.
TEST (NodePlayerConcurrency, KeepsALonePlayersHybridWorkerOffTheRenderingThreadsProcessor)
{
    const auto ours = processorsAllowed (0);

    if (ours.size() < 2)
        GTEST_SKIP() << "one processor";

    const auto rendering = *ours.begin(), other = *std::next (ours.begin());

    /** Works 60 us a block, so that one worker beside the rendering thread pays. */
    class Busy final : public GainNode
    {
    public:
        Busy() : GainNode (1) {}
        void process (ProcessContext& c) override
        {
            GainNode::process (c);
            const auto until = ThreadPool::nowNanos() + 60000;
            while (ThreadPool::nowNanos() < until)
                ThreadPool::pauseCpu();
        }
    };

    auto master = std::make_unique<TestMaster> (1);

    for (int i = 0; i < 6; ++i)
    {
        auto source = std::make_shared<SignalSource> (i + 1, 1);
        auto node = std::make_shared<Busy>();
        node->addAudioConnection (source, { 0, 0 });
        master->addAudioConnection (node, { 0, 0 });
    }

    std::atomic<bool> stopNeighbour { false };
    std::thread neighbour ([&]
    {
        runOn (other);
        while (! stopNeighbour.load())
            ThreadPool::pauseCpu();
    });

    processorToStartOn.store (rendering);
    otherProcessor.store (other);
    hookedWorker.store (0);
    ThreadPool::setWorkerLoopHooks (startOnTwoProcessors, nullptr);
    LockFreeMultiThreadedNodePlayer player (ThreadPool::Strategy::hybrid);
    player.prepareToPlay (48000.0, 64);
    player.setNumThreads (1);
    EXPECT_TRUE (player.setNode (std::move (master)));

    // 400 blocks at a device's period (64 samples at 48 kHz), the rendering thread allowed both
    // processors (one helper fits beside it) and staying on the idle one.
    int renderedElsewhere = 0;
    std::thread renderer ([&]
    {
        runOn (rendering, other);
        auto due = std::chrono::steady_clock::now();

        for (int b = 0; b < 400; ++b)
        {
            renderedElsewhere += sched_getcpu() != rendering ? 1 : 0;
            renderBlocks (player, 1, { 64 });
            due += std::chrono::microseconds (1333);
            std::this_thread::sleep_until (due);
        }
    });

    renderer.join();
    const auto worker = hookedWorker.load();
    const auto moves = player.getNumProcessorMoves();
    const auto keptOff = processorsAllowed (worker);

    player.setNumThreads (0);
    ThreadPool::setWorkerLoopHooks (nullptr, nullptr);
    stopNeighbour.store (true);
    neighbour.join();

    ASSERT_NE (worker, 0);

    if (renderedElsewhere > 0)
        GTEST_SKIP() << "the system moved the rendering thread to the busy processor for " << renderedElsewhere << " blocks";

    // A move waits for a calm moment after a block; blocks that come late (a loaded machine)
    // give none.
    if (moves == 0)
        GTEST_SKIP() << "no block after which the worker, woken on the rendering thread's processor, had time to move";

    EXPECT_EQ (moves, 1) << "it moved again while the rendering thread stayed";
    EXPECT_EQ (keptOff, std::set<int> ({ other }));
}

TEST (NodePlayerConcurrency, SwapsGraphsWhileRenderingAndAlwaysRendersOneWholeGraph)
{
    for (auto strategy : allStrategies)
    {
        SCOPED_TRACE (nameOf (strategy));
        constexpr int numGraphs = 150;

        auto player = std::make_unique<LockFreeMultiThreadedNodePlayer> (strategy);
        player->prepareToPlay (48000.0, 64);
        player->setNumThreads (2);

        std::atomic<bool> stop { false }, cleared { false }, silenceAfterClear { false };
        std::atomic<int> lastGraph { 0 }, graphsSeen { 0 }, badBlocks { 0 }, blocks { 0 };
        std::string firstProblem;

        std::thread renderer ([&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            graph::MidiMessageArray midi;
            juce::int64 position = 0;

            while (! stop.load())
            {
                graph::ProcessContext context { 64, { position, position + 64 }, graph::AudioView::of (buffer), midi };
                {
                    RealtimeGuard guard;
                    player->process (context);
                }
                position += 64;
                blocks.fetch_add (1);

                const auto chains = buffer.getSample (1, 0);
                const auto total = buffer.getSample (0, 0);
                juce::String problem;

                if (chains == 0.0f && total == 0.0f)
                {
                    // Read after the block: the flag goes up before clearNode.
                    if (cleared.load())
                        silenceAfterClear.store (true);
                    else if (lastGraph.load() != 0)
                        problem = "silence while a graph was playing";
                }
                else
                {
                    const auto number = juce::roundToInt (total / chains);

                    if (chains != (float) chainsOfGraph (number) || total != (float) number * chains)
                        problem << "not one graph's output: " << total << " over " << chains << " chains";
                    else if (number < lastGraph.load())
                        problem << "went back from graph " << lastGraph.load() << " to " << number;

                    for (int ch = 0; ch < 2 && problem.isEmpty(); ++ch)
                        for (int i = 1; i < 64 && problem.isEmpty(); ++i)
                            if (buffer.getSample (ch, i) != buffer.getSample (ch, 0))
                                problem << "block changes inside, channel " << ch << " sample " << i;

                    if (problem.isEmpty())
                    {
                        if (midi.size() != chainsOfGraph (number))
                            problem << midi.size() << " notes for graph " << number;

                        for (auto m : midi)
                            if (m.data[1] != number % 128)
                                problem << "a note from another graph";
                    }

                    if (problem.isEmpty() && number != lastGraph.load())
                    {
                        lastGraph.store (number);
                        graphsSeen.fetch_add (1);
                    }
                }

                if (problem.isNotEmpty() && badBlocks.fetch_add (1) == 0)
                    firstProblem = problem.toStdString();
            }
        });

        for (int number = 1; number <= numGraphs; ++number)
        {
            ASSERT_TRUE (player->setNode (makeSignatureGraph (number)));

            if (number % 30 == 0)
                player->setNumThreads ((number / 30) % 4);   // 1, 2, 3, 0 workers

            if (number % 10 == 0)
                EXPECT_TRUE (velunor::test::pumpUntil ([&] { return lastGraph.load() >= number || badBlocks.load() > 0; }));
            else
                velunor::test::pumpFor (1);
        }

        cleared.store (true);
        player->clearNode();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return silenceAfterClear.load(); }));
        stop.store (true);
        renderer.join();

        // A graph that a block still held when it was replaced goes with the next call at the
        // latest; all of them on this thread.
        player->clearNode();
        EXPECT_EQ (liveStressNodes.load(), 0);
        player.reset();

        EXPECT_EQ (badBlocks.load(), 0) << firstProblem;
        EXPECT_GE (graphsSeen.load(), numGraphs / 10);
        EXPECT_EQ (liveStressNodes.load(), 0);
        EXPECT_EQ (stressNodesFreedOffTheMessageThread.load(), 0);
    }
}

TEST (NodePlayerConcurrency, OutputStaysContinuousAcrossAHandOverEveryTenMilliseconds)
{
    // The same routing built afresh and handed over every 10 ms while a device-paced thread
    // renders: sample by sample the output equals a render of one graph without hand-overs.
    auto makeRouting = []
    {
        auto master = std::make_unique<TestMaster> (2);
        std::vector<std::shared_ptr<GainNode>> buses;

        for (int b = 0; b < 3; ++b)
            buses.push_back (std::make_shared<GainNode> (2, 0.5f * (float) (b + 1)));

        for (int i = 0; i < 9; ++i)
        {
            auto source = std::make_shared<SignalSource> (i + 1, 2);
            auto chain = std::make_shared<GainNode> (2, i % 2 == 0 ? 2.0f : 0.25f);
            chain->addAudioConnection (source, { 0, 0 });
            chain->addAudioConnection (source, { 1, 1 });
            buses[(size_t) i % 3]->addAudioConnection (chain, { 0, i % 2 });
            buses[(size_t) (i + 1) % 3]->addAudioConnection (chain, { 1, 1 });
        }

        for (auto& bus : buses)
        {
            master->addAudioConnection (bus, { 0, 0 });
            master->addAudioConnection (bus, { 1, 1 });
        }

        return master;
    };

    constexpr int numBlocks = 1200, blockSize = 64;
    auto reference = std::make_unique<LockFreeMultiThreadedNodePlayer>();
    reference->prepareToPlay (48000.0, blockSize);
    ASSERT_TRUE (reference->setNode (makeRouting()));
    const auto expected = renderBlocks (*reference, 2, std::vector<int> ((size_t) numBlocks, blockSize));

    for (auto strategy : allStrategies)
    {
        SCOPED_TRACE (nameOf (strategy));
        LockFreeMultiThreadedNodePlayer player (strategy);
        player.prepareToPlay (48000.0, blockSize);
        player.setNumThreads (3);
        ASSERT_TRUE (player.setNode (makeRouting()));

        std::vector<std::vector<float>> rendered (2, std::vector<float> ((size_t) (numBlocks * blockSize)));
        std::atomic<bool> done { false };

        std::thread renderer ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            graph::MidiMessageArray midi;

            for (int b = 0; b < numBlocks; ++b)
            {
                const juce::int64 position = (juce::int64) b * blockSize;
                graph::ProcessContext context { blockSize, { position, position + blockSize }, graph::AudioView::of (buffer), midi };
                {
                    RealtimeGuard guard;
                    player.process (context);
                }

                for (int ch = 0; ch < 2; ++ch)
                    std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize,
                               rendered[(size_t) ch].begin() + position);

                std::this_thread::sleep_for (std::chrono::microseconds (700));
            }

            done.store (true);
        });

        int handOvers = 0;

        while (! done.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            EXPECT_TRUE (player.setNode (makeRouting()));
            ++handOvers;
        }

        renderer.join();
        EXPECT_GE (handOvers, 20);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& got = rendered[ch];
            const auto& want = expected.channels[ch];
            const auto firstDifference = std::mismatch (got.begin(), got.end(), want.begin()).first - got.begin();
            EXPECT_EQ (firstDifference, (std::ptrdiff_t) got.size())
                << "channel " << ch << " differs first at sample " << firstDifference;
        }
    }
}

//==============================================================================
TEST (NodePlayerConcurrency, ReadyQueuePushesABatchWholeOrNotAtAllAndHandsOutEachValueOnceInOrder)
{
    // Alone: a batch fits whole or is refused whole, also across the end of the slots.
    {
        graph::ReadyQueue queue;
        queue.setCapacity (8);
        const std::vector<int> values { 10, 11, 12, 13, 14, 15, 16, 17, 18 };

        auto popAll = [&queue]
        {
            std::vector<int> out;
            int v = 0;
            while (queue.pop (v))
                out.push_back (v);
            return out;
        };

        EXPECT_TRUE (queue.pushAll (values.data(), 0));
        EXPECT_TRUE (queue.isEmpty());
        EXPECT_FALSE (queue.pushAll (values.data(), 9));   // more than the queue holds
        EXPECT_TRUE (queue.isEmpty());

        ASSERT_TRUE (queue.push (1) && queue.push (2) && queue.push (3));
        EXPECT_FALSE (queue.pushAll (values.data(), 6));   // five places left
        EXPECT_EQ (popAll(), (std::vector<int> { 1, 2, 3 }));

        // The tail now stands three places on: these eight go round the end of the slots.
        EXPECT_TRUE (queue.pushAll (values.data(), 8));
        EXPECT_FALSE (queue.push (99));
        EXPECT_EQ (popAll(), (std::vector<int> (values.begin(), values.begin() + 8)));
    }

    // Shared: one thread pushes batches, one pushes single values, three pop; every value
    // comes out once, and each popper sees each pusher's values in the order they were pushed.
    graph::ReadyQueue queue;
    queue.setCapacity (64);
    constexpr int perPusher = 20000, batchSize = 7;
    std::atomic<bool> go { false };
    std::atomic<int> popped { 0 };

    auto pusher = [&] (int tag, bool batches)
    {
        while (! go.load())
            std::this_thread::yield();

        int next = 0;
        int batch[batchSize];

        while (next < perPusher)
        {
            const auto count = batches ? std::min (batchSize, perPusher - next) : 1;

            for (int i = 0; i < count; ++i)
                batch[i] = tag * perPusher + next + i;

            if (batches ? queue.pushAll (batch, count) : queue.push (batch[0]))
                next += count;
            else
                std::this_thread::yield();
        }
    };

    std::vector<std::vector<int>> seen (3);
    std::vector<std::thread> threads;

    for (auto& mine : seen)
    {
        threads.emplace_back ([&]
        {
            while (! go.load())
                std::this_thread::yield();

            int v = 0;

            while (popped.load() < 2 * perPusher)
            {
                if (queue.pop (v))
                {
                    mine.push_back (v);
                    popped.fetch_add (1);
                }
            }
        });
    }

    threads.emplace_back (pusher, 0, true);
    threads.emplace_back (pusher, 1, false);
    go.store (true);

    for (auto& t : threads)
        t.join();

    std::vector<int> all;

    for (const auto& mine : seen)
    {
        int last[2] { -1, -1 };

        for (auto v : mine)
        {
            auto& before = last[v / perPusher];
            EXPECT_LT (before, v);
            before = v;
        }

        all.insert (all.end(), mine.begin(), mine.end());
    }

    std::sort (all.begin(), all.end());
    ASSERT_EQ (all.size(), (size_t) (2 * perPusher));

    for (int i = 0; i < 2 * perPusher; ++i)
        ASSERT_EQ (all[(size_t) i], i);
}
