#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace graph
{
    class PreparedGraph;

    /** The worker threads that help the audio thread render a graph, and how they wait for work.

        While a block renders, the audio thread marks the graph active; workers pop ready nodes
        from its queue and run them, exactly as the audio thread does. Between blocks (and when
        no node is ready) a worker idles by its strategy:
        - realtime: spins with a CPU pause, then keeps yielding, as long as blocks keep coming.
          Lowest wake-up latency, one busy core per worker while audio runs. Only when no block
          has started for 250 ms (audio stopped) does it sleep until the next one;
        - hybrid: while blocks come at a steady period (a device's), sleeps between blocks and
          wakes itself shortly before the next one is due (a timed wait, then a spin), so it is
          already looking when the block's first nodes are queued and nobody has to wake it;
          the lead adapts to how late the system's timer delivers. Like a realtime worker, it
          yields after spinning a while without work, so that the system preempts it then rather
          than while it holds a node. Once the block is rendered it sleeps again. A worker that
          keeps sleeping through block starts (a busy or virtual machine wakes sleeping threads
          late in stretches) stays looking between blocks for 100 ms, one worker of the pool
          at a time, where the rendering thread has four processors or more. When blocks stop
          coming at a period it spins for a short time (0.5 ms) after it last found work, then
          sleeps until new work is pushed. On Linux, a worker
          that wakes by its timer on the processor where another worker or the rendering
          thread was last moves itself, once the block is rendered, to one that none of them
          used last and stays there (a busy system leaves two sleepers on one processor, where
          they share it block after block); it leaves that processor again only when its
          wake-ups there keep coming late. By default only while another player of the process
          renders too (see setProcessorMoves);
        - semaphore: spins only for a few rounds, then sleeps until new work is pushed.
        Workers beyond what the graph playing can keep busy (a graph too narrow to share: all
        of them), and beyond the processors the rendering thread may run on less its own, sleep
        instead of spinning or waking before blocks: with one allowed processor every graph is
        rendered by the audio thread alone. A sleeping worker is woken through its own semaphore, and only when
        no awake worker is already looking for work: a thread that pushes nodes wakes one
        sleeper then; a worker that takes a node and sees more waiting wakes the next. So the
        audio thread makes at most one wake-up call per batch of pushed nodes, and the others
        are made by workers.

        Workers take on the scheduling class and priority of the thread that renders (looked up
        on the first block after a start or a change of workers, see noteBlockStart): behind a
        real-time audio thread they are real-time too, so the system does not preempt a worker
        that holds a node the audio thread waits for. Where the system refuses, they stay as
        they are.

        A worker touches a graph only while it holds it in its hazard slot, after checking that
        the graph is still the active one; the player frees a graph only when neither the audio
        thread nor any worker holds it.

        Workers are started and stopped only by setNumThreads (message thread). Their loop never
        allocates, never locks and never logs.
    */
    class ThreadPool final
    {
    public:
        enum class Strategy { realtime = 1, hybrid = 2, semaphore = 3 };

        /** "hybrid" and "semaphore" (exactly, case-sensitive) give those strategies; every other
            name gives the realtime one, so that a player always has a pool. */
        static Strategy getStrategyForModeName (const juce::String& modeName) noexcept;

        /** The most workers a pool runs; larger counts are lowered to it. */
        static constexpr int maxNumThreads = 128;

        explicit ThreadPool (Strategy);

        /** Stops the workers. */
        ~ThreadPool();

        Strategy getStrategy() const noexcept   { return strategy; }

        /** Starts or stops workers to reach the count; negative counts are ignored. Message
            thread; the audio thread may keep rendering meanwhile (a stopped worker finishes the
            node it runs first). */
        void setNumThreads (int numThreads);
        int getNumThreads() const noexcept   { return numThreads.load (std::memory_order_acquire); }

        /** True while a worker holds the graph. Message thread. */
        bool isUsedByWorkers (const PreparedGraph* graph) const noexcept;

        //==============================================================================
        /** Marks the graph whose block is rendering, or none. */
        // audio thread: no locks, no allocation
        void setActiveGraph (PreparedGraph* graph) noexcept;

        /** A node was pushed: wakes one sleeping worker, if any sleeps. */
        // audio thread: no locks, no allocation
        void notifyWorkAdded() noexcept;

        /** Wakes every sleeping worker the graph can keep busy (see setNumUsefulWorkers), so
            that it is awake for the next block, as between shared blocks: a realtime worker
            spins, a hybrid one sleeps until shortly before the block is due. A semaphore
            pool's workers are woken by the block's first nodes: nothing is done. */
        // audio thread: no locks, no allocation
        void wakeUsefulWorkers() noexcept;

        /** How many workers the graph being rendered can keep busy (its parallel branches less
            the audio thread's, at most getMaxHelpingWorkers); idle workers beyond that sleep
            instead of spinning. */
        // audio thread: no locks, no allocation
        void setNumUsefulWorkers (int count) noexcept;

        /** The most workers that can run beside the rendering thread at one moment: the
            processors it may run on (its affinity, read with its scheduling on the first block
            after a start or a change of workers) less its own; maxNumThreads while unknown. More
            workers than that only take processor time from the ones that hold nodes and from the
            rendering thread itself. */
        int getMaxHelpingWorkers() const noexcept;

        /** When hybrid workers move off a processor they share (Linux; see
            moveOffSharedProcessor): never; only while another player of this process renders
            too (the default: two players on the same processors leave workers on top of each
            other, while one player's workers are placed well enough by the system, and one
            that stays on a processor cannot escape a busy one as fast; alone, a worker that
            woke on the rendering thread's processor only keeps off that one, see
            keepOffRenderingProcessor); or always. A worker that stays on a processor while
            moves are not made is allowed every processor again at its next sleep. Any thread. */
        enum class ProcessorMoves { never = 0, besideAnotherPlayer = 1, always = 2 };
        void setProcessorMoves (ProcessorMoves m) noexcept   { processorMoves.store ((int) m, std::memory_order_relaxed); }
        ProcessorMoves getProcessorMoves() const noexcept     { return (ProcessorMoves) processorMoves.load (std::memory_order_relaxed); }

        /** Whether a hybrid worker that keeps sleeping through block starts stays looking
            between blocks for a while (the default; see the strategy's description), or keeps
            sleeping between them whatever comes: for measuring what the stretches cost and
            spare. Any thread. */
        void setStaysAwakeThroughMissedStarts (bool shouldStay) noexcept   { staysAwakeThroughMissedStarts.store (shouldStay, std::memory_order_relaxed); }

        /** Pools of this process whose blocks have begun within the last 50 ms (a player
            rendering), this one included. Any thread; a snapshot. */
        static int getNumPlayingPools() noexcept;

        /** How many times a worker has moved to another processor or left one it stayed on,
            since the pool was made. Any thread. */
        juce::int64 getNumProcessorMoves() const noexcept    { return numProcessorMoves.load (std::memory_order_relaxed); }

        /** Called by the rendering thread at the start of each block: notes the time and the
            period blocks come at (hybrid workers wake before the next one; realtime workers
            stop spinning when blocks stop coming) and, when a look is due (after setNumThreads or
            requestSchedulingCheck), reads its own scheduling class and priority (two system
            calls, no lock) for the workers to copy. */
        // audio thread: no locks, no allocation
        void noteBlockStart() noexcept;

        /** The period blocks have been starting at lately, in nanoseconds (0 before two
            blocks, or after a pause of more than 50 ms). */
        std::int64_t getBlockPeriodNanos() const noexcept   { return blockPeriodNanos.load (std::memory_order_relaxed); }

        /** Workers asleep with no time set to wake: they run again only when a pushed node wakes
            them (or the pool stops). Any thread; a snapshot that may be stale at once. */
        int getNumWorkersSleepingUntilWoken() const noexcept   { return numSleepingUntilWoken.load (std::memory_order_relaxed); }

        /** Awake workers counted as looking for work: a pusher wakes a sleeper only when there
            are none. A worker yielding its processor is not counted while it does. Any thread;
            a snapshot that may be stale at once. */
        int getNumWorkersLookingForWork() const noexcept   { return numSearching.load (std::memory_order_relaxed); }

        /** Hybrid workers looking between blocks because they kept sleeping through block
            starts (at most one). Any thread; a snapshot that may be stale at once. */
        int getNumWorkersAwakeThroughMissedStarts() const noexcept   { return numAwakeThroughMisses.load (std::memory_order_relaxed); }

        /** Makes the next block look up the rendering thread's scheduling again (a device may
            have started a new audio thread). Any thread. */
        void requestSchedulingCheck() noexcept   { schedulingCheckDue.store (true); }

        //==============================================================================
        /** Test hook: functions every worker calls on its own thread when its loop starts and
            when it ends (after thread start-up, before thread shutdown), so a test can watch the
            whole loop for allocations. Null for none. */
        using WorkerLoopHook = void (*)();
        static void setWorkerLoopHooks (WorkerLoopHook onLoopStart, WorkerLoopHook onLoopEnd) noexcept;

        /** Test hook: a function an idle worker calls on its own thread just before it yields
            its processor (after it stopped counting as looking for work). Null for none. */
        static void setWorkerYieldHook (WorkerLoopHook onYield) noexcept;

        /** The steady clock in nanoseconds. */
        // audio thread: no locks, no allocation
        static std::int64_t nowNanos() noexcept;

        /** One short CPU pause for spin loops. */
        // audio thread: no locks, no allocation
        static void pauseCpu() noexcept;

    private:
        struct Worker;

        void startWorker (Worker&);
        void stopWorker (Worker&);
        void runWorker (Worker&);
        bool runAvailableWork (Worker&, bool& searching) noexcept;
        void yieldProcessor (bool& searching) noexcept;
        bool hasWorkWaiting (Worker&) noexcept;
        void sleepUntilWoken (Worker&, bool& searching, bool lookForWork = true) noexcept;
        bool announceSleep (Worker&, bool& searching, bool lookForWork) noexcept;
        void sleepUntilDue (Worker&, bool& searching, std::int64_t wakeAtNanos) noexcept;
        bool waitBeforeNextBlock (Worker&, bool& searching, std::int64_t idleSince) noexcept;
        void sleepUntilLateBlockOrWoken (Worker&, bool& searching, std::int64_t now, std::int64_t lastBlockStart, std::int64_t period) noexcept;
        void followRenderingThread() noexcept;
        bool wake (Worker&) noexcept;
        void copyRenderingThreadScheduling() noexcept;
        void noteWakeUpProcessor (Worker&, std::int64_t lateNanos) noexcept;
        void noteSleepEnded (Worker&, std::int64_t blockStartBefore) noexcept;
        void endAwakeStretch (Worker&) noexcept;
        void settleProcessor (Worker&) noexcept;
        void moveOffSharedProcessor (Worker&) noexcept;
        void leaveProcessor (Worker&) noexcept;
        void keepOffRenderingProcessor (Worker&) noexcept;

        const Strategy strategy;
        std::unique_ptr<Worker[]> workers;
        std::atomic<int> numThreads { 0 };
        alignas (64) std::atomic<PreparedGraph*> activeGraph { nullptr };
        alignas (64) std::atomic<int> numSleeping { 0 };
        std::atomic<int> numSearching { 0 };   // awake workers looking for work, and woken ones on their way
        std::atomic<int> numSleepingUntilWoken { 0 };
        std::atomic<int> numUsefulWorkers { maxNumThreads };
        std::atomic<std::int64_t> lastBlockStartNanos { 0 }, blockPeriodNanos { 0 }, blockEarlyNanos { 0 };
        alignas (64) std::atomic<bool> schedulingCheckDue { true };
        std::atomic<int> renderingPolicy { 0 }, renderingPriority { 0 };
        std::atomic<int> renderingProcessor { -1 };   // where the last block began (Linux), -1 unknown
        std::atomic<int> numAllowedProcessors { 0 };  // the rendering thread's, 0 unknown
        std::atomic<int> processorMoves { (int) ProcessorMoves::besideAnotherPlayer };
        std::atomic<bool> staysAwakeThroughMissedStarts { true };
        std::atomic<int> numAwakeThroughMisses { 0 };   // hybrid workers looking between blocks after missed starts
        int playingSlot = -1;   // this pool's entry in the process's list of when blocks began, -1 none
        std::atomic<juce::int64> numProcessorMoves { 0 };
        std::atomic<juce::uint32> schedulingGeneration { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadPool)
    };
}
