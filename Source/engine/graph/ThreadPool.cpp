#include "ThreadPool.h"
#include "PreparedGraph.h"
#include "ProcessContext.h"
#include "Semaphore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <utility>
#include <thread>

#if JUCE_LINUX || JUCE_BSD
 #include <sched.h>
#endif

#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace graph
{
    struct ThreadPool::Worker
    {
        enum State { running = 0, sleeping = 1 };

        alignas (64) std::atomic<int> state { running };
        std::atomic<PreparedGraph*> hazard { nullptr };
        std::atomic<bool> shouldExit { false };
        Semaphore semaphore;
        std::thread thread;
        juce::MidiBuffer midi;        // the worker's own (see ProcessContext), reserved when it starts
        int index = 0;
        std::int64_t lateNanos = 0;   // how late timed wake-ups came lately; the worker's own
        std::atomic<int> processor { -1 };   // where it last woke for a block (Linux), -1 unknown
        std::atomic<bool> staying { false }; // kept on that processor by its affinity (Linux)
        bool moveDue = false;                // the worker's own: move once the block is rendered
        bool wokeBesideRenderer = false;     // the worker's own: woke on the rendering thread's processor
        int lateWakeUpsInARow = 0;           // the worker's own, while it stays on one processor
        int keptOff = -1;                    // the worker's own: the processor its affinity leaves out, -1 none
        juce::uint32 missedStarts = 0;       // the worker's own: a bit per sleep between blocks (newest lowest), set if a block began
        std::int64_t awakeUntilNanos = 0;    // the worker's own: looking between blocks until then, 0 none
       #if JUCE_LINUX
        cpu_set_t allowed;                   // its processors before it first stayed on one or kept off one

        /** Notes the worker's whole set of processors in `allowed` before its affinity is
            narrowed; once narrowed (staying on one, keeping off one) `allowed` holds it already.
            The worker's own thread. */
        bool noteAllowedProcessors() noexcept
        {
            if (staying.load (std::memory_order_relaxed) || keptOff >= 0)
                return true;

            CPU_ZERO (&allowed);
            return sched_getaffinity (0, sizeof (allowed), &allowed) == 0;
        }
       #endif
    };

    //==============================================================================
    static std::atomic<ThreadPool::WorkerLoopHook> workerLoopStartHook { nullptr };
    static std::atomic<ThreadPool::WorkerLoopHook> workerLoopEndHook { nullptr };
    static std::atomic<ThreadPool::WorkerLoopHook> workerYieldHook { nullptr };

    // When each pool of the process last began a block (0: none), so that a pool knows whether
    // another player renders beside it. A pool takes a slot when it is made and gives it back
    // when it goes; pools beyond the slots are not counted.
    static constexpr int maxCountedPools = 32;
    static std::atomic<bool> playingSlotTaken[maxCountedPools] {};
    static std::atomic<std::int64_t> playingSlotBlockStart[maxCountedPools] {};

    // Idle rounds (one pause each, about 10-40 ns on current x86 parts; one look at the graph in
    // between) before a worker changes how it waits.
    static constexpr juce::uint32 realtimeSpinRounds = 4096;
    static constexpr juce::uint32 semaphoreSpinRounds = 64;
    static constexpr std::int64_t hybridSpinNanos = 500000;
    static constexpr std::int64_t realtimeIdleNanosBeforeSleeping = 250000000;

    // Hybrid workers between paced blocks: they wake this long before a block is due, plus
    // how late the timer has been delivering lately (at most half a period ahead); they keep
    // looking for this long after a block began (its first nodes are being queued), and give
    // up on a block this much after it was due (the audio thread then wakes one as it pushes).
    // Periods above the longest are not a device's: no pacing then.
    static constexpr std::int64_t hybridWakeLeadNanos = 60000;
    static constexpr std::int64_t hybridBlockSettleNanos = 40000;
    static constexpr std::int64_t hybridMinLateGraceNanos = 200000;
    static constexpr std::int64_t hybridMinSleepNanos = 20000;
    static constexpr std::int64_t longestPacedPeriodNanos = 50000000;

    // A worker that stays on one processor leaves it after this many timed wake-ups in a row
    // that came later than the least lead: something else runs there now.
    static constexpr int lateWakeUpsBeforeLeaving = 4;

    // A hybrid worker that slept through a block's start in this many of its last 16 sleeps
    // between blocks (it woke after the block began, or its nodes woke it) keeps looking between
    // blocks for a while: the system is waking sleeping threads late (a busy or virtual machine
    // does so in stretches), and only a worker that does not sleep is there when a block begins.
    // One worker of a pool at a time, so that a stretch costs the pool at most a core more, and
    // only where the rendering thread has four processors or more: on two or three, a worker
    // looking between blocks takes half or a third of the machine from everything else on it
    // (the other audio clients, the program's own threads).
    static constexpr int missedStartsBeforeStayingAwake = 4;
    static constexpr std::int64_t hybridAwakeStretchNanos = 100000000;
    static constexpr int maxWorkersAwakeThroughMisses = 1;
    static constexpr int minProcessorsForStayingAwake = 4;

    std::int64_t ThreadPool::nowNanos() noexcept
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void ThreadPool::setWorkerLoopHooks (WorkerLoopHook onLoopStart, WorkerLoopHook onLoopEnd) noexcept
    {
        workerLoopStartHook.store (onLoopStart);
        workerLoopEndHook.store (onLoopEnd);
    }

    void ThreadPool::setWorkerYieldHook (WorkerLoopHook onYield) noexcept
    {
        workerYieldHook.store (onYield);
    }

    void ThreadPool::yieldProcessor (bool& searching) noexcept
    {
        // The system may run something else here for a whole time slice (other processes on a
        // busy machine do), so this worker may not be there when the next nodes are pushed. If
        // it still counted as looking for work, the pusher would wake nobody, and a block could
        // render without any worker while sleepers wait for their timer. Counted again when it
        // looks once more and finds nothing.
        if (searching)
        {
            searching = false;
            numSearching.fetch_sub (1);
        }

        if (auto hook = workerYieldHook.load (std::memory_order_relaxed))
            hook();

        std::this_thread::yield();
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
        for (int i = 0; i < maxNumThreads; ++i)
            workers[(size_t) i].index = i;

        for (int i = 0; i < maxCountedPools && playingSlot < 0; ++i)
        {
            if (! playingSlotTaken[i].exchange (true))
            {
                playingSlotBlockStart[i].store (0);
                playingSlot = i;
            }
        }
    }

    ThreadPool::~ThreadPool()
    {
        setNumThreads (0);

        if (playingSlot >= 0)
        {
            playingSlotBlockStart[playingSlot].store (0);
            playingSlotTaken[playingSlot].store (false);
        }
    }

    int ThreadPool::getNumPlayingPools() noexcept
    {
        const auto now = nowNanos();
        int count = 0;

        for (int i = 0; i < maxCountedPools; ++i)
        {
            const auto began = playingSlotBlockStart[i].load (std::memory_order_relaxed);

            if (began != 0 && now - began <= longestPacedPeriodNanos)
                ++count;
        }

        return count;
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

            for (int i = current; --i >= newNumThreads;)
                stopWorker (workers[(size_t) i]);
        }
        else if (newNumThreads > current)
        {
            for (int i = current; i < newNumThreads; ++i)
                startWorker (workers[(size_t) i]);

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

        w.shouldExit.store (false);
        w.state.store (Worker::running);
        w.hazard.store (nullptr);
        w.lateNanos = 0;
        w.processor.store (-1);
        w.staying.store (false);
        w.moveDue = false;
        w.wokeBesideRenderer = false;
        w.lateWakeUpsInARow = 0;
        w.keptOff = -1;
        w.missedStarts = 0;
        w.awakeUntilNanos = 0;
        w.midi.ensureSize ((size_t) ProcessContext::threadMidiBufferBytes);
        w.thread = std::thread ([this, &w] { runWorker (w); });
    }

    bool ThreadPool::wake (Worker& w) noexcept
    {
        auto expected = (int) Worker::sleeping;

        if (! w.state.compare_exchange_strong (expected, Worker::running))
            return false;

        // The woken worker counts as looking for work from now on, so that nobody else wakes a
        // second one for the same work.
        numSearching.fetch_add (1);
        numSleeping.fetch_sub (1);
        w.semaphore.post();
        return true;
    }

    void ThreadPool::stopWorker (Worker& w)
    {
        w.shouldExit.store (true);

        if (! wake (w))
            w.semaphore.post();   // not asleep (yet): a post it takes on its way out, or drained at the next start

        if (w.thread.joinable())
            w.thread.join();

        w.thread = {};
    }

    bool ThreadPool::isUsedByWorkers (const PreparedGraph* graph) const noexcept
    {
        if (graph == nullptr)
            return false;

        for (int i = 0; i < maxNumThreads; ++i)
            if (workers[(size_t) i].hazard.load() == graph)
                return true;

        return false;
    }

    //==============================================================================
    void ThreadPool::setActiveGraph (PreparedGraph* graph) noexcept
    {
        activeGraph.store (graph);
    }

    int ThreadPool::getMaxHelpingWorkers() const noexcept
    {
        const auto allowed = numAllowedProcessors.load (std::memory_order_relaxed);
        return allowed > 0 ? allowed - 1 : maxNumThreads;
    }

    void ThreadPool::setNumUsefulWorkers (int count) noexcept
    {
        count = juce::jmin (count, getMaxHelpingWorkers());

        if (numUsefulWorkers.load (std::memory_order_relaxed) != count)
            numUsefulWorkers.store (count, std::memory_order_relaxed);
    }

    void ThreadPool::noteBlockStart() noexcept
    {
        const auto now = nowNanos();
        const auto previous = lastBlockStartNanos.load (std::memory_order_relaxed);
        const auto interval = now - previous;
        const auto period = blockPeriodNanos.load (std::memory_order_relaxed);

        if (previous == 0 || interval <= 0 || interval > longestPacedPeriodNanos)
        {
            blockPeriodNanos.store (0, std::memory_order_relaxed);
            blockEarlyNanos.store (0, std::memory_order_relaxed);
        }
        else
        {
            // How much earlier than the period foretold the block came (the previous one came
            // late): the worst lately, slowly forgotten; hybrid workers wake that much sooner.
            const auto early = period == 0 ? 0 : juce::jlimit ((std::int64_t) 0, period / 2, period - interval);
            const auto earlyBefore = blockEarlyNanos.load (std::memory_order_relaxed);
            blockEarlyNanos.store (juce::jmax (early, earlyBefore - earlyBefore / 64), std::memory_order_relaxed);
            blockPeriodNanos.store (period == 0 ? interval : period + (interval - period) / 8, std::memory_order_relaxed);
        }

        lastBlockStartNanos.store (now, std::memory_order_relaxed);

        if (playingSlot >= 0)
            playingSlotBlockStart[playingSlot].store (now, std::memory_order_relaxed);

       #if JUCE_LINUX
        // Only hybrid workers, which sleep between blocks, move off a processor (see moveOffSharedProcessor).
        if (strategy == Strategy::hybrid)
            renderingProcessor.store (sched_getcpu(), std::memory_order_relaxed);
       #endif

        followRenderingThread();
    }

    void ThreadPool::followRenderingThread() noexcept
    {
        if (! schedulingCheckDue.load (std::memory_order_relaxed) || ! schedulingCheckDue.exchange (false))
            return;

       #if JUCE_LINUX || JUCE_BSD
        sched_param param {};
        const auto policy = sched_getscheduler (0);

        if (policy >= 0 && sched_getparam (0, &param) == 0)
        {
            renderingPolicy.store (policy, std::memory_order_relaxed);
            renderingPriority.store (param.sched_priority, std::memory_order_relaxed);
            schedulingGeneration.fetch_add (1, std::memory_order_release);
        }
       #endif

       #if JUCE_LINUX
        // One more system call: the processors this thread may run on bound how many workers
        // can help it at once.
        cpu_set_t allowed;
        CPU_ZERO (&allowed);

        if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
            numAllowedProcessors.store (juce::jmax (1, CPU_COUNT (&allowed)), std::memory_order_relaxed);
       #endif
    }

    void ThreadPool::copyRenderingThreadScheduling() noexcept
    {
       #if JUCE_LINUX || JUCE_BSD
        // The system call on the calling thread (0), not pthread_setschedparam, which takes a
        // lock of the C library.
        sched_param param {};
        param.sched_priority = renderingPriority.load (std::memory_order_relaxed);
        sched_setscheduler (0, renderingPolicy.load (std::memory_order_relaxed), &param);
       #endif
    }

    void ThreadPool::notifyWorkAdded() noexcept
    {
        // Read-modify-writes, not loads: they are ordered with the counters' changes by the
        // workers, so either this pusher sees a worker still looking (or asleep), or that
        // worker, changing the counter later, sees the pushed node when it looks once more
        // before sleeping.
        if (numSearching.fetch_add (0) > 0 || numSleeping.fetch_add (0) <= 0)
            return;

        const auto n = juce::jmin (numThreads.load (std::memory_order_acquire),
                                   numUsefulWorkers.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
            if (wake (workers[(size_t) i]))
                return;
    }

    void ThreadPool::wakeUsefulWorkers() noexcept
    {
        if (strategy == Strategy::semaphore)
            return;

        const auto n = juce::jmin (numThreads.load (std::memory_order_acquire),
                                   numUsefulWorkers.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
            wake (workers[(size_t) i]);
    }

    //==============================================================================
    void ThreadPool::runWorker (Worker& w)
    {
        // The audio callback renders with denormals off; the workers render the same nodes.
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();

       #if JUCE_LINUX
        // A timed wait before a block ends when asked, not up to 50 us later (the default slack
        // of a thread that is not real-time).
        prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
       #endif

        if (auto hook = workerLoopStartHook.load())
            hook();

        auto schedulingSeen = schedulingGeneration.load (std::memory_order_acquire) - 1;
        juce::uint32 idleRounds = 0;   // wraps after days of spinning, harmlessly
        std::int64_t idleSince = 0;
        bool searching = false;

        while (! w.shouldExit.load (std::memory_order_acquire))
        {
            const auto generation = schedulingGeneration.load (std::memory_order_acquire);

            if (generation != schedulingSeen)
            {
                schedulingSeen = generation;

                if (generation != 0)
                    copyRenderingThreadScheduling();
            }

            // The graph playing cannot keep this worker busy (it has fewer parallel branches
            // than there are workers, or the rendering thread fewer processors): sleep instead
            // of spinning beside the ones it needs, and leave its nodes to them. Checked before
            // taking work, so that a worker that was late to notice takes no node either.
            if (w.index >= numUsefulWorkers.load (std::memory_order_relaxed))
            {
                endAwakeStretch (w);
                sleepUntilWoken (w, searching, false);
                idleRounds = 0;
                continue;
            }

            if (runAvailableWork (w, searching))
            {
                idleRounds = 0;
                continue;
            }

            if (! searching)
            {
                searching = true;
                numSearching.fetch_add (1);
            }

            if (idleRounds++ == 0)
                idleSince = nowNanos();

            switch (strategy)
            {
                case Strategy::realtime:
                    if (idleRounds < realtimeSpinRounds)
                    {
                        pauseCpu();
                        break;
                    }

                    yieldProcessor (searching);

                    // Blocks have stopped coming (audio stopped): sleep until the next one.
                    if ((idleRounds & 63) == 0
                         && nowNanos() - lastBlockStartNanos.load (std::memory_order_relaxed) > realtimeIdleNanosBeforeSleeping)
                    {
                        sleepUntilWoken (w, searching);
                        idleRounds = 0;
                    }
                    break;

                case Strategy::hybrid:
                    if ((idleRounds & 31) == 0 && waitBeforeNextBlock (w, searching, idleSince))
                        idleRounds = 0;
                    else if (idleRounds < realtimeSpinRounds)
                        pauseCpu();
                    else
                        yieldProcessor (searching);   // as realtime: let the system run others here now, not while this holds a node
                    break;

                case Strategy::semaphore:
                default:
                    if (idleRounds < semaphoreSpinRounds)
                    {
                        pauseCpu();
                    }
                    else
                    {
                        sleepUntilWoken (w, searching);
                        idleRounds = 0;
                    }
                    break;
            }
        }

        if (searching)
            numSearching.fetch_sub (1);

        endAwakeStretch (w);
        w.hazard.store (nullptr);

        if (auto hook = workerLoopEndHook.load())
            hook();
    }

    bool ThreadPool::runAvailableWork (Worker& w, bool& searching) noexcept
    {
        auto* graph = activeGraph.load();

        if (graph == nullptr)
            return false;

        // Hazard first, then check the graph is still the active one: from then on the player
        // cannot free it until the hazard is cleared.
        w.hazard.store (graph);
        bool ranAny = false;

        if (activeGraph.load() == graph)
        {
            int index = 0;

            while (graph->popReadyNode (index))
            {
                if (searching)
                {
                    searching = false;
                    numSearching.fetch_sub (1);
                }

                // More waiting: make sure somebody comes for it.
                if (graph->hasReadyNodes())
                    notifyWorkAdded();

                graph->runFrom (index, *this, w.midi);
                ranAny = true;
            }
        }

        w.hazard.store (nullptr);
        return ranAny;
    }

    bool ThreadPool::hasWorkWaiting (Worker& w) noexcept
    {
        auto* graph = activeGraph.load();

        if (graph == nullptr)
            return false;

        w.hazard.store (graph);
        const auto waiting = activeGraph.load() == graph && graph->hasReadyNodes();
        w.hazard.store (nullptr);
        return waiting;
    }

    bool ThreadPool::waitBeforeNextBlock (Worker& w, bool& searching, std::int64_t idleSince) noexcept
    {
        const auto now = nowNanos();
        const auto last = lastBlockStartNanos.load (std::memory_order_relaxed);
        const auto period = blockPeriodNanos.load (std::memory_order_relaxed);

        // A block is rendering, or has just begun and is queueing its first nodes: stay.
        if (activeGraph.load (std::memory_order_relaxed) != nullptr || now - last < hybridBlockSettleNanos)
            return false;

        if (period <= 0 || now - last > 2 * period + hybridMinLateGraceNanos)
        {
            // Blocks do not come at a period: spin a little after the last work, then sleep.
            if (now - idleSince < hybridSpinNanos)
                return false;

            endAwakeStretch (w);
            sleepUntilLateBlockOrWoken (w, searching, now, last, period);
            return true;
        }

        // Through a stretch of sleeps that missed block starts: keep looking between blocks.
        if (w.awakeUntilNanos != 0)
        {
            if (now < w.awakeUntilNanos && staysAwakeThroughMissedStarts.load (std::memory_order_relaxed))
                return false;

            endAwakeStretch (w);
        }

        const auto due = last + period;
        const auto lead = juce::jlimit (hybridWakeLeadNanos, juce::jmax (hybridWakeLeadNanos, period / 2),
                                        hybridWakeLeadNanos + w.lateNanos + blockEarlyNanos.load (std::memory_order_relaxed));
        const auto wakeAt = due - lead;

        if (wakeAt - now > hybridMinSleepNanos)
        {
            // The block is rendered: the time for a move, if one is due (no block waits for it).
            settleProcessor (w);
            sleepUntilDue (w, searching, wakeAt);
            return true;
        }

        // Due any moment (or late by less than the grace): keep looking.
        if (now <= due + juce::jmax (hybridMinLateGraceNanos, period / 4))
            return false;

        sleepUntilLateBlockOrWoken (w, searching, now, last, period);
        return true;
    }

    void ThreadPool::sleepUntilLateBlockOrWoken (Worker& w, bool& searching, std::int64_t now,
                                                 std::int64_t lastBlockStart, std::int64_t period) noexcept
    {
        // A late block is no stopped device: look again a period from now. Nobody else would
        // wake this worker while another one is looking for work, which is nearly always once
        // blocks come again, so it would stay asleep through every block after. Only once blocks
        // have stopped for longer than any device period does it sleep until woken.
        if (period > 0 && now - lastBlockStart <= longestPacedPeriodNanos)
            sleepUntilDue (w, searching, now + period);
        else
            sleepUntilWoken (w, searching);
    }

    bool ThreadPool::announceSleep (Worker& w, bool& searching, bool lookForWork) noexcept
    {
        if (searching)
        {
            searching = false;
            numSearching.fetch_sub (1);
        }

        w.state.store (Worker::sleeping);
        numSleeping.fetch_add (1);   // pairs with the read-modify-writes in notifyWorkAdded

        // A worker the graph cannot use leaves waiting nodes to the others; but it may have
        // counted as looking for work when they were pushed, so that the pusher woke nobody:
        // then it wakes one of the others now.
        if (! lookForWork && hasWorkWaiting (w))
            notifyWorkAdded();

        if (w.shouldExit.load() || (lookForWork && hasWorkWaiting (w)))
        {
            auto expected = (int) Worker::sleeping;

            if (w.state.compare_exchange_strong (expected, Worker::running))
            {
                numSleeping.fetch_sub (1);
                numSearching.fetch_add (1);
                searching = true;
                return false;
            }

            // A waker switched this worker to running already and posted: take that post.
        }

        return true;
    }

    void ThreadPool::sleepUntilWoken (Worker& w, bool& searching, bool lookForWork) noexcept
    {
        if (! announceSleep (w, searching, lookForWork))
            return;

        numSleepingUntilWoken.fetch_add (1, std::memory_order_relaxed);
        w.semaphore.wait();
        numSleepingUntilWoken.fetch_sub (1, std::memory_order_relaxed);
        searching = true;   // counted by the waker
    }

    void ThreadPool::noteSleepEnded (Worker& w, std::int64_t blockStartBefore) noexcept
    {
        const auto missed = lastBlockStartNanos.load (std::memory_order_relaxed) != blockStartBefore;
        w.missedStarts = (w.missedStarts << 1) | (missed ? 1u : 0u);

        if (w.awakeUntilNanos != 0 || ! staysAwakeThroughMissedStarts.load (std::memory_order_relaxed)
             || numAllowedProcessors.load (std::memory_order_relaxed) < minProcessorsForStayingAwake
             || juce::countNumberOfBits (w.missedStarts & 0xffffu) < missedStartsBeforeStayingAwake)
            return;

        w.missedStarts = 0;

        for (auto awake = numAwakeThroughMisses.load(); awake < maxWorkersAwakeThroughMisses;)
        {
            if (numAwakeThroughMisses.compare_exchange_weak (awake, awake + 1))
            {
                w.awakeUntilNanos = nowNanos() + hybridAwakeStretchNanos;
                break;
            }
        }
    }

    void ThreadPool::endAwakeStretch (Worker& w) noexcept
    {
        if (w.awakeUntilNanos == 0)
            return;

        w.awakeUntilNanos = 0;
        numAwakeThroughMisses.fetch_sub (1);
    }

    void ThreadPool::sleepUntilDue (Worker& w, bool& searching, std::int64_t wakeAtNanos) noexcept
    {
        const auto blockStartBefore = lastBlockStartNanos.load (std::memory_order_relaxed);

        if (! announceSleep (w, searching, true))
            return;

        if (w.semaphore.waitUntil (wakeAtNanos))
        {
            noteSleepEnded (w, blockStartBefore);
            searching = true;   // woken, and counted, by a waker
            return;
        }

        noteSleepEnded (w, blockStartBefore);

        const auto late = juce::jmax ((std::int64_t) 0, nowNanos() - wakeAtNanos);
        w.lateNanos = juce::jmax (late, w.lateNanos - w.lateNanos / 64);   // the worst lately, slowly forgotten
        noteWakeUpProcessor (w, late);

        // Back to looking, unless a waker has just switched this worker to running: then its
        // post is on the way and must be taken.
        auto expected = (int) Worker::sleeping;

        if (w.state.compare_exchange_strong (expected, Worker::running))
        {
            numSleeping.fetch_sub (1);
            numSearching.fetch_add (1);
        }
        else
        {
            w.semaphore.wait();
        }

        searching = true;
    }

    void ThreadPool::noteWakeUpProcessor (Worker& w, std::int64_t late) noexcept
    {
       #if JUCE_LINUX
        // Only a note (sched_getcpu reads it without a system call): a block is due any moment,
        // and a move would hold this worker off it (a move takes 0.1 ms and more on a busy
        // machine). The move, if one is due, is made once the block is rendered.
        const auto here = sched_getcpu();

        if (here < 0 || here >= CPU_SETSIZE)
            return;

        w.processor.store (here, std::memory_order_relaxed);
        const auto staying = w.staying.load (std::memory_order_relaxed);

        // Staying, it leaves only on a measured conflict: its wake-ups there keep coming late
        // (the processor is busy with something else), or the rendering thread runs there.
        if (staying)
        {
            w.lateWakeUpsInARow = late > hybridWakeLeadNanos ? w.lateWakeUpsInARow + 1 : 0;

            if (w.lateWakeUpsInARow >= lateWakeUpsBeforeLeaving)
                w.moveDue = true;
        }

        if (renderingProcessor.load (std::memory_order_relaxed) == here)
        {
            w.moveDue = true;
            w.wokeBesideRenderer = true;
        }

        // Another of the graph's workers woke here: one that stays keeps the processor, the
        // other moves (of two staying, the later one).
        const auto n = juce::jmin (numThreads.load (std::memory_order_acquire), numUsefulWorkers.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
        {
            auto& other = workers[(size_t) i];

            if (i == w.index || other.processor.load (std::memory_order_relaxed) != here)
                continue;

            const auto otherStays = other.staying.load (std::memory_order_relaxed);

            if (! staying || (otherStays && i < w.index))
                w.moveDue = true;
        }
       #else
        juce::ignoreUnused (w, late);
       #endif
    }

    void ThreadPool::settleProcessor (Worker& w) noexcept
    {
        const auto moves = getProcessorMoves();
        const auto wokeBesideRenderer = std::exchange (w.wokeBesideRenderer, false);

        if (moves == ProcessorMoves::never)
        {
            leaveProcessor (w);
            w.moveDue = false;
            return;
        }

        if (moves == ProcessorMoves::besideAnotherPlayer && getNumPlayingPools() < 2)
        {
            // Alone in the process, a worker keeps only off the rendering thread's processor.
            if (w.staying.load (std::memory_order_relaxed))
                leaveProcessor (w);

            if (wokeBesideRenderer)
                keepOffRenderingProcessor (w);

            w.moveDue = false;
            return;
        }

        if (! w.moveDue)
            return;

        w.moveDue = false;
        w.lateWakeUpsInARow = 0;
        moveOffSharedProcessor (w);
    }

    void ThreadPool::leaveProcessor (Worker& w) noexcept
    {
       #if JUCE_LINUX
        if ((w.staying.load (std::memory_order_relaxed) || w.keptOff >= 0)
              && sched_setaffinity (0, sizeof (w.allowed), &w.allowed) == 0)
        {
            w.staying.store (false, std::memory_order_relaxed);
            w.keptOff = -1;
            numProcessorMoves.fetch_add (1, std::memory_order_relaxed);
        }
       #else
        juce::ignoreUnused (w);
       #endif
    }

    void ThreadPool::keepOffRenderingProcessor (Worker& w) noexcept
    {
       #if JUCE_LINUX
        // A lone player's worker that wakes by its timer where the rendering thread runs takes
        // that processor from it, or waits for it, just as a block is due: most of all where
        // the process has two processors, where the system often puts the worker to sleep
        // beside the rendering thread. Its affinity then leaves out that one processor and
        // nothing else, so that it can still escape any other busy one (one that stayed on a
        // single processor could not, which costs a lone player's tail on a loaded machine).
        // It changes again only when the rendering thread has moved.
        const auto rendering = renderingProcessor.load (std::memory_order_relaxed);

        if (rendering < 0 || rendering >= CPU_SETSIZE || rendering == w.keptOff)
            return;

        if (! w.noteAllowedProcessors())
            return;

        auto others = w.allowed;
        CPU_CLR ((size_t) rendering, &others);

        if (CPU_COUNT (&others) == 0 || sched_setaffinity (0, sizeof (others), &others) != 0)
            return;

        w.keptOff = rendering;
        numProcessorMoves.fetch_add (1, std::memory_order_relaxed);
       #else
        juce::ignoreUnused (w);
       #endif
    }

    void ThreadPool::moveOffSharedProcessor (Worker& w) noexcept
    {
       #if JUCE_LINUX
        // A worker wakes by its timer on the processor it slept on, and the system moves it
        // only if it looks for an idle processor then, which it stops doing once the machine
        // is busy. Two workers that came to sleep on one processor then keep waking there
        // together, and share it block after block (yielding it to each other) while another
        // stands idle: the pool helps with a worker less. So a worker that woke where another
        // one of the graph's workers or the rendering thread was moves itself, after the
        // block, to a processor of its allowed set that none of them used last, and stays
        // there (its affinity that one processor): a worker that only moved would be put back
        // among the others by the system, and move again, block after block. It leaves only
        // when staying costs it (noteWakeUpProcessor); with no free processor it is allowed
        // its whole set again.
        if (! w.noteAllowedProcessors())
            return;

        cpu_set_t taken;
        CPU_ZERO (&taken);
        const auto here = w.processor.load (std::memory_order_relaxed);

        if (here >= 0 && here < CPU_SETSIZE)
            CPU_SET ((size_t) here, &taken);

        const auto n = juce::jmin (numThreads.load (std::memory_order_acquire), numUsefulWorkers.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
        {
            const auto other = workers[(size_t) i].processor.load (std::memory_order_relaxed);

            if (i != w.index && other >= 0 && other < CPU_SETSIZE)
                CPU_SET ((size_t) other, &taken);
        }

        const auto rendering = renderingProcessor.load (std::memory_order_relaxed);

        if (rendering >= 0 && rendering < CPU_SETSIZE)
            CPU_SET ((size_t) rendering, &taken);

        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        {
            if (! CPU_ISSET ((size_t) cpu, &w.allowed) || CPU_ISSET ((size_t) cpu, &taken))
                continue;

            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET ((size_t) cpu, &one);

            if (sched_setaffinity (0, sizeof (one), &one) == 0)
            {
                w.keptOff = -1;
                w.staying.store (true, std::memory_order_relaxed);
                w.processor.store (cpu, std::memory_order_relaxed);
                numProcessorMoves.fetch_add (1, std::memory_order_relaxed);
            }

            return;
        }

        leaveProcessor (w);
       #else
        juce::ignoreUnused (w);
       #endif
    }
}
