/*
 * Runs worker threads that help render the active graph and decides how they wait between pieces
 * of work. Each worker loops in runWorker: it adopts the rendering thread's scheduling when that
 * changes, tries to run ready nodes, and otherwise spins, yields or sleeps as the strategy says.
 * Before touching a graph it publishes the pointer in its hazard slot, which isUsedByWorkers
 * reads. Sleeping is a handshake: whoever switches a worker's state from sleeping to running also
 * lowers numSleeping, so each sleep is counted off once.
 */
#include "engine/ThreadPool.h"
#include "engine/PreparedGraph.h"
#include "engine/Semaphore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <thread>

#if JUCE_LINUX || JUCE_BSD
 #include <pthread.h>
 #include <sched.h>
#endif

#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace graph
{
    struct ThreadPool::Worker
    {
        enum State { running = 0, sleeping = 1 };

        // The alignment also rounds the struct's size up to a multiple of 64 bytes, so
        // neighbouring slots in the array share no 64-byte line and one worker's writes do not
        // slow another's.
        alignas (64) std::atomic<int> state { running };
        std::atomic<PreparedGraph*> hazard { nullptr };
        std::atomic<bool> shouldExit { false };
        Semaphore semaphore;
        std::thread thread;
    };

    //==============================================================================
    static std::atomic<ThreadPool::WorkerLoopHook> workerLoopStartHook { nullptr };
    static std::atomic<ThreadPool::WorkerLoopHook> workerLoopEndHook { nullptr };

    // Idle rounds (one pause each, about 10-40 ns on current x86 parts; one look at the graph in
    // between) before a worker changes how it waits.
    static constexpr int realtimeSpinRounds = 4096;
    static constexpr int semaphoreSpinRounds = 64;
    static constexpr double hybridSpinSeconds = 0.0005;
    static constexpr double realtimeIdleSecondsBeforeSleeping = 0.25;

    void ThreadPool::setWorkerLoopHooks (WorkerLoopHook onLoopStart, WorkerLoopHook onLoopEnd) noexcept
    {
        workerLoopStartHook.store (onLoopStart);
        workerLoopEndHook.store (onLoopEnd);
    }

    void ThreadPool::pauseCpu() noexcept
    {
       #if JUCE_INTEL
        _mm_pause();
       #elif JUCE_ARM && (defined (__aarch64__) || defined (__arm__))
        __asm__ __volatile__ ("yield");
       #else
        std::atomic_signal_fence (std::memory_order_seq_cst);
       #endif
    }

    ThreadPool::Strategy ThreadPool::getStrategyForModeName (const juce::String& modeName) noexcept
    {
        if (modeName == "hybrid")
            return Strategy::hybrid;

        if (modeName == "semaphore")
            return Strategy::semaphore;

        return Strategy::realtime;
    }

    //==============================================================================
    ThreadPool::ThreadPool (Strategy s)
        : strategy (s),
          workers (std::make_unique<Worker[]> ((size_t) maxNumThreads))
    {
    }

    ThreadPool::~ThreadPool()
    {
        setNumThreads (0);
    }

    void ThreadPool::setNumThreads (int newNumThreads)
    {
        if (newNumThreads < 0)
            return;

        newNumThreads = juce::jmin (newNumThreads, maxNumThreads);
        const auto current = numThreads.load (std::memory_order_acquire);

        if (newNumThreads < current)
        {
            // Wakers stop looking at the workers first, then each one is stopped.
            numThreads.store (newNumThreads, std::memory_order_release);

            // From 4 threads to 2 this stops slot 3, then slot 2; each call returns after its
            // thread has been joined.
            for (int i = current; --i >= newNumThreads;)
                stopWorker (workers[(size_t) i]);
        }
        else if (newNumThreads > current)
        {
            for (int i = current; i < newNumThreads; ++i)
                startWorker (workers[(size_t) i]);

            // Published after the starts, so a waker that reads the new count scans only slots
            // that have been set up.
            numThreads.store (newNumThreads, std::memory_order_release);
            requestSchedulingCheck();
        }
    }

    void ThreadPool::startWorker (Worker& w)
    {
        jassert (! w.thread.joinable());

        // A wake-up posted for the slot's previous worker must not count for the new one.
        while (w.semaphore.tryWait())
        {
        }

        // Set before the thread exists, so its first look at shouldExit cannot find the true left
        // by stopWorker.
        w.shouldExit.store (false);
        w.state.store (Worker::running);
        w.hazard.store (nullptr);
        w.thread = std::thread ([this, &w] { runWorker (w); });
    }

    void ThreadPool::stopWorker (Worker& w)
    {
        // The flag goes first, so a worker woken by the post below, or checking just before it
        // sleeps, sees it and leaves its loop.
        w.shouldExit.store (true);

        auto expected = (int) Worker::sleeping;
        if (w.state.compare_exchange_strong (expected, Worker::running))
            numSleeping.fetch_sub (1);

        // Posted whether or not the worker slept, since it may be on its way to the wait; a post
        // nobody takes is drained by startWorker.
        w.semaphore.post();

        if (w.thread.joinable())
            w.thread.join();

        w.thread = {};
    }

    bool ThreadPool::isUsedByWorkers (const PreparedGraph* graph) const noexcept
    {
        if (graph == nullptr)
            return false;

        // Covers all slots rather than numThreads, because setNumThreads lowers the count while
        // the workers it stops may still be rendering.
        for (int i = 0; i < maxNumThreads; ++i)
            if (workers[(size_t) i].hazard.load() == graph)
                return true;

        return false;
    }

    //==============================================================================
    void ThreadPool::setActiveGraph (PreparedGraph* graph) noexcept
    {
        // Only a real graph counts as a block; realtime workers watch this counter to tell whether
        // audio is still running.
        if (graph != nullptr)
            blocksStarted.fetch_add (1, std::memory_order_relaxed);

        activeGraph.store (graph);
    }

    void ThreadPool::followRenderingThread() noexcept
    {
        // The plain load keeps the usual call free of an atomic write; the exchange lets a single
        // caller take each request.
        if (! schedulingCheckDue.load (std::memory_order_relaxed) || ! schedulingCheckDue.exchange (false))
            return;

       #if JUCE_LINUX || JUCE_BSD
        sched_param param {};
        const auto policy = sched_getscheduler (0);

        if (policy >= 0 && sched_getparam (0, &param) == 0)
        {
            renderingPolicy.store (policy, std::memory_order_relaxed);
            renderingPriority.store (param.sched_priority, std::memory_order_relaxed);
            // Raised last with release order, so a worker that acquires the new generation also
            // sees the policy and priority stored above.
            schedulingGeneration.fetch_add (1, std::memory_order_release);
        }
       #endif
    }

    void ThreadPool::copyRenderingThreadScheduling() noexcept
    {
       #if JUCE_LINUX || JUCE_BSD
        sched_param param {};
        param.sched_priority = renderingPriority.load (std::memory_order_relaxed);
        pthread_setschedparam (pthread_self(), renderingPolicy.load (std::memory_order_relaxed), &param);
       #endif
    }

    void ThreadPool::notifyWorkAdded() noexcept
    {
        // Pairs with the fence in sleepUntilWoken: either the pusher sees the sleeper counted,
        // or the sleeper sees the pushed node and stays awake.
        std::atomic_thread_fence (std::memory_order_seq_cst);

        if (numSleeping.load() <= 0)
            return;

        const auto n = numThreads.load (std::memory_order_acquire);

        for (int i = 0; i < n; ++i)
        {
            auto& w = workers[(size_t) i];
            auto expected = (int) Worker::sleeping;

            // Only one thread can win this exchange per sleep, so two pushers wake two different
            // sleepers; one push wakes at most one worker.
            if (w.state.compare_exchange_strong (expected, Worker::running))
            {
                numSleeping.fetch_sub (1);
                w.semaphore.post();
                return;
            }
        }
    }

    //==============================================================================
    void ThreadPool::runWorker (Worker& w)
    {
        // The audio callback renders with denormals off; the workers render the same nodes.
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();

        if (auto hook = workerLoopStartHook.load())
            hook();

        const auto ticksPerSecond = (double) juce::Time::getHighResolutionTicksPerSecond();
        const auto hybridSpinTicks = (juce::int64) (ticksPerSecond * hybridSpinSeconds);
        const auto realtimeIdleTicks = (juce::int64) (ticksPerSecond * realtimeIdleSecondsBeforeSleeping);
        // One less than the current value makes the first pass see a change, so a new worker
        // copies scheduling recorded before it started.
        auto schedulingSeen = schedulingGeneration.load (std::memory_order_acquire) - 1;
        auto blocksSeen = blocksStarted.load (std::memory_order_relaxed);
        juce::int64 lastBlockSeenAt = juce::Time::getHighResolutionTicks();
        int idleRounds = 0;
        juce::int64 idleSince = 0;

        while (! w.shouldExit.load (std::memory_order_acquire))
        {
            const auto generation = schedulingGeneration.load (std::memory_order_acquire);

            if (generation != schedulingSeen)
            {
                schedulingSeen = generation;

                if (generation != 0)
                    copyRenderingThreadScheduling();
            }

            if (runAvailableWork (w))
            {
                idleRounds = 0;
                continue;
            }

            switch (strategy)
            {
                case Strategy::realtime:
                    // Counts up to 4096 pauses, then stays there and yields each round until work
                    // arrives or the worker sleeps.
                    if (idleRounds < realtimeSpinRounds)
                    {
                        ++idleRounds;
                        pauseCpu();
                        break;
                    }

                    std::this_thread::yield();

                    // Blocks have stopped coming (audio stopped): sleep until the next one.
                    if (const auto blocks = blocksStarted.load (std::memory_order_relaxed); blocks != blocksSeen)
                    {
                        blocksSeen = blocks;
                        lastBlockSeenAt = juce::Time::getHighResolutionTicks();
                    }
                    else if (juce::Time::getHighResolutionTicks() - lastBlockSeenAt > realtimeIdleTicks)
                    {
                        sleepUntilWoken (w);
                        idleRounds = 0;
                        // Restarts the idle time, which would otherwise still include the sleep
                        // and could send the worker back to sleep after one spin phase.
                        lastBlockSeenAt = juce::Time::getHighResolutionTicks();
                    }
                    break;

                case Strategy::hybrid:
                    if (idleRounds++ == 0)
                        idleSince = juce::Time::getHighResolutionTicks();

                    // The clock is compared only every 32nd round: rounds 1 to 31 just pause,
                    // round 32 checks the time since round 1 against 0.5 ms.
                    if ((idleRounds & 31) != 0 || juce::Time::getHighResolutionTicks() - idleSince < hybridSpinTicks)
                    {
                        pauseCpu();
                    }
                    else
                    {
                        sleepUntilWoken (w);
                        idleRounds = 0;
                    }
                    break;

                case Strategy::semaphore:
                default:
                    if (idleRounds++ < semaphoreSpinRounds)
                    {
                        pauseCpu();
                    }
                    else
                    {
                        sleepUntilWoken (w);
                        idleRounds = 0;
                    }
                    break;
            }
        }

        w.hazard.store (nullptr);

        if (auto hook = workerLoopEndHook.load())
            hook();
    }

    bool ThreadPool::runAvailableWork (Worker& w) noexcept
    {
        auto* graph = activeGraph.load();

        if (graph == nullptr)
            return false;

        // Hazard first, then check the graph is still the active one: from then on the player
        // cannot free it until the hazard is cleared.
        w.hazard.store (graph);
        // A graph swapped out before the hazard was visible fails this comparison and is not
        // touched.
        const auto ran = activeGraph.load() == graph && graph->runReadyNodes (*this);
        w.hazard.store (nullptr);
        return ran;
    }

    bool ThreadPool::hasWorkWaiting (Worker& w) noexcept
    {
        auto* graph = activeGraph.load();

        if (graph == nullptr)
            return false;

        // Needs the same hazard as running work, since hasReadyNodes reads the graph too.
        w.hazard.store (graph);
        const auto waiting = activeGraph.load() == graph && graph->hasReadyNodes();
        w.hazard.store (nullptr);
        return waiting;
    }

    void ThreadPool::sleepUntilWoken (Worker& w) noexcept
    {
        w.state.store (Worker::sleeping);
        numSleeping.fetch_add (1);
        std::atomic_thread_fence (std::memory_order_seq_cst);

        // Looks once more after announcing the sleep: a node pushed before the announcement may
        // have found no sleeper to wake, and would otherwise wait for a later push.
        if (w.shouldExit.load() || hasWorkWaiting (w))
        {
            auto expected = (int) Worker::sleeping;

            // Winning means no waker has claimed this sleep, so no post is owed for it and waiting
            // could block for good.
            if (w.state.compare_exchange_strong (expected, Worker::running))
            {
                numSleeping.fetch_sub (1);
                return;
            }

            // A waker switched this worker to running already and posted: take that post.
        }

        // The waker has already set the state and lowered the count, so nothing is left to do
        // afterwards. When the exchange above failed, taking the post here keeps it from ending
        // the next sleep at once.
        w.semaphore.wait();
    }
}
