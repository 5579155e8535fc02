// The cue tick: how late a 1000 ms pre-wait starts its action, and what one pass of the 5 ms
// tick costs on 20 lists of 200 running cues.
//
// Timing: a cue with a 1000 ms pre-wait is fired again and again on the real timer, and the time
// from its firing to its startAction on the message thread is measured. The baseline, run in the
// same benchmark and interleaved with it, is the bare mechanism: a juce::HighResolutionTimer at
// 5 ms that, once its own clock shows 1000 ms, wakes the message thread. Both miss the deadline
// by up to one period plus the message thread's delay; the ratio shows what the cue machinery
// adds.
//
// Pass: 4000 cues in their pre-wait, in their action (each pass requests a step of every cue,
// delivered between passes, as the message thread does), and idle lists whose 200 active MIDI
// triggers each pass tests against a queued message. Each figure is per pass: wall time (median,
// p99, maximum; on a busy machine the tail is the thread being preempted) and the thread's own
// CPU time (median, p99), with the ratio of the CPU p99 to the 5 ms period, and the heap
// allocations counted on the ticking thread during the passes, which must be 0.
//
// Run: velunor_bench --benchmark_filter=CueTick
#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <time.h>

//==============================================================================
// The allocation count: malloc and its relatives, as operator new and JUCE's heap blocks reach
// them, counted on a thread while it asks for it. (The test rig's real-time guard does the same
// for the tests; the benchmark executable does not link the rig.)
namespace
{
    thread_local bool countingAllocationsOnThisThread = false;
    thread_local long allocationsOnThisThread = 0;

    inline void noteBenchAllocation() noexcept
    {
        if (countingAllocationsOnThisThread)
            ++allocationsOnThisThread;
    }

    /** Counts the calling thread's allocations and frees while it lives. */
    struct AllocationCount
    {
        AllocationCount()  : start (allocationsOnThisThread)   { countingAllocationsOnThisThread = true; }
        ~AllocationCount()                                      { countingAllocationsOnThisThread = false; }
        long get() const noexcept                               { return allocationsOnThisThread - start; }
        long start;
    };
}

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void  __libc_free (void*);

    void* malloc (std::size_t size)                         { noteBenchAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size)          { noteBenchAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size)               { noteBenchAllocation(); return __libc_realloc (p, size); }
    void  free (void* p)                                    { if (p != nullptr) noteBenchAllocation(); __libc_free (p); }
    void* memalign (std::size_t alignment, std::size_t size)        { noteBenchAllocation(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size)   { noteBenchAllocation(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteBenchAllocation();

        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* p = __libc_memalign (alignment, size);

        if (p == nullptr && size != 0)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

//==============================================================================
namespace
{
    struct CueTickStats
    {
        double median = 0.0, p99 = 0.0, max = 0.0;
    };

    CueTickStats cueTickStatsOf (std::vector<double> values)
    {
        if (values.empty())
            return {};

        std::sort (values.begin(), values.end());
        const auto at = [&] (double q) { return values[(size_t) std::min ((double) values.size() - 1, q * (double) (values.size() - 1))]; };
        return { at (0.5), at (0.99), values.back() };
    }

    /** The calling thread's CPU time in microseconds. */
    double threadCpuMicroseconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
    }

    /** A cue that notes when its action starts. */
    struct TimedCue final : public Cue
    {
        void startAction (DataModule*) override   { actionStartedAt = juce::Time::getMillisecondCounterHiRes(); }
        std::atomic<double> actionStartedAt { 0.0 };
    };

    /** The bare mechanism: a 5 ms timer that wakes the message thread once its clock has passed
        the deadline. */
    struct BareTimerBaseline final : private juce::HighResolutionTimer,
                                     private juce::AsyncUpdater
    {
        void arm (double deadline)
        {
            wokenAt = 0.0;
            due = deadline;
            startTimer (5);
        }

        void hiResTimerCallback() override
        {
            if (juce::Time::getMillisecondCounterHiRes() >= due.load())
            {
                stopTimer();
                triggerAsyncUpdate();
            }
        }

        void handleAsyncUpdate() override   { wokenAt = juce::Time::getMillisecondCounterHiRes(); }

        ~BareTimerBaseline() override       { stopTimer(); cancelPendingUpdate(); }

        std::atomic<double> due { 0.0 };
        double wokenAt = 0.0;
    };

    void waitOnMessageThread (const std::function<bool()>& done)
    {
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 5000.0;

        while (! done() && juce::Time::getMillisecondCounterHiRes() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    void BM_CueTickPreWaitToActionStart (benchmark::State& state)
    {
        constexpr double preWait = 1000.0;
        CueListManager manager (nullptr);
        auto& list = *manager.addCueList();
        auto* cue = new TimedCue();
        cue->setPreWait ((juce::int64) preWait);
        list.insertCue (cue, -1, false);
        BareTimerBaseline baseline;

        std::vector<double> cueLateMs, baselineLateMs;

        for (auto _ : state)
        {
            const auto firedAt = juce::Time::getMillisecondCounterHiRes();
            cue->actionStartedAt = 0.0;
            list.fireCue (cue, false);
            baseline.arm (firedAt + preWait);
            waitOnMessageThread ([&] { return cue->actionStartedAt.load() > 0.0 && baseline.wokenAt > 0.0; });

            const auto late = cue->actionStartedAt.load() - firedAt - preWait;
            cueLateMs.push_back (late);
            baselineLateMs.push_back (baseline.wokenAt - firedAt - preWait);
            state.SetIterationTime ((preWait + late) / 1000.0);
        }

        const auto c = cueTickStatsOf (cueLateMs);
        const auto b = cueTickStatsOf (baselineLateMs);
        state.counters["late_median_ms"] = c.median;
        state.counters["late_p99_ms"] = c.p99;
        state.counters["late_max_ms"] = c.max;
        state.counters["bare_median_ms"] = b.median;
        state.counters["bare_p99_ms"] = b.p99;
        state.counters["median_x_bare"] = b.median > 0.0 ? c.median / b.median : 0.0;
        std::printf ("cue tick: 1000 ms pre-wait -> action start: late by median %.2f ms, p99 %.2f ms, max %.2f ms;"
                     " bare timer %.2f / %.2f / %.2f ms (%zu runs)\n",
                     c.median, c.p99, c.max, b.median, b.p99, b.max, cueLateMs.size());
    }

    //==============================================================================
    enum class PassLoad { preWait, action, midiTriggers };

    constexpr int benchLists = 20;
    constexpr int benchCuesPerList = 200;
    constexpr double tickPeriodMs = CueListManager::tickMilliseconds;

    /** Builds 20 lists of 200 cues in the given state; the manager's timer is stopped so that the
        benchmark runs the passes itself. */
    void buildPassLoad (CueListManager& manager, PassLoad load)
    {
        manager.stopTimer();

        for (int l = 0; l < benchLists; ++l)
        {
            auto& list = *manager.addCueList();

            for (int i = 0; i < benchCuesPerList; ++i)
            {
                auto* cue = new Cue();
                cue->setCueNumber (juce::String (i + 1));

                if (load == PassLoad::preWait)
                    cue->setPreWait (1000000000);

                if (load == PassLoad::midiTriggers)
                {
                    cue->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, i % 128, 1.0f));
                    cue->setTriggerActive (CueTrigger::midiKind, true);
                }

                list.insertCue (cue, -1, false);

                if (load != PassLoad::midiTriggers)
                    list.fireCue (cue, false);
            }
        }
    }

    /** A cue whose action never ends: every pass requests a step. */
    struct EndlessActionCue final : public Cue
    {
        bool tickAction (CueListManager*, DataModule*) override   { return false; }
    };

    void BM_CueTickPass (benchmark::State& state)
    {
        const auto load = (PassLoad) state.range (0);
        CueListManager manager (nullptr);

        if (load == PassLoad::action)
        {
            manager.stopTimer();

            for (int l = 0; l < benchLists; ++l)
            {
                auto& list = *manager.addCueList();

                for (int i = 0; i < benchCuesPerList; ++i)
                {
                    auto* cue = new EndlessActionCue();
                    list.insertCue (cue, -1, false);
                    list.fireCue (cue, false);
                }
            }
        }
        else
        {
            buildPassLoad (manager, load);
        }

        // A note on channel 16, which no trigger uses: every pass tests it against all 200.
        const auto unmatched = juce::MidiMessage::noteOn (16, 1, 1.0f);
        double now = 0.0;

        auto prepare = [&]
        {
            if (load == PassLoad::midiTriggers)
                for (int l = 0; l < benchLists; ++l)
                    manager.getCueList (l)->queueTriggerMessage (unmatched);
        };

        for (int i = 0; i < 20; ++i)   // warm-up
        {
            prepare();
            manager.runTickPass (now += tickPeriodMs);
            manager.deliverQueuedWork();
        }

        std::vector<double> us, cpuUs;
        long allocations = 0;

        for (auto _ : state)
        {
            prepare();

            double seconds = 0.0, cpu = 0.0;
            {
                const AllocationCount count;
                const auto cpuStart = threadCpuMicroseconds();
                const auto start = std::chrono::steady_clock::now();
                manager.runTickPass (now += tickPeriodMs);
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                cpu = threadCpuMicroseconds() - cpuStart;
                allocations += count.get();
            }

            state.SetIterationTime (seconds);
            us.push_back (seconds * 1.0e6);
            cpuUs.push_back (cpu);
            manager.deliverQueuedWork();
        }

        const auto s = cueTickStatsOf (us);
        const auto c = cueTickStatsOf (cpuUs);
        const auto periodUs = tickPeriodMs * 1000.0;
        state.counters["median_us"] = s.median;
        state.counters["p99_us"] = s.p99;
        state.counters["max_us"] = s.max;
        state.counters["cpu_median_us"] = c.median;
        state.counters["cpu_p99_us"] = c.p99;
        state.counters["cpu_p99_x_period"] = c.p99 / periodUs;
        state.counters["allocations"] = (double) allocations;

        static const char* names[] { "pre-wait", "action", "MIDI triggers" };
        std::printf ("cue tick pass, %d lists x %d cues, %s: wall median %.1f us, p99 %.1f us, max %.1f us;"
                     " CPU median %.1f us, p99 %.1f us (%.4f of the 5 ms period); %ld allocations in %zu passes\n",
                     benchLists, benchCuesPerList, names[state.range (0)], s.median, s.p99, s.max,
                     c.median, c.p99, c.p99 / periodUs, allocations, us.size());

        if (allocations != 0)
            state.SkipWithError ("the tick pass allocated");

        manager.clear();
    }
}

BENCHMARK (BM_CueTickPreWaitToActionStart)->Name ("CueTick pre-wait 1000 ms to action start")
    ->UseManualTime()->Iterations (30)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_CueTickPass)->Name ("CueTick pass 20 lists x 200 cues")
    ->ArgName ("load")->Arg ((int) PassLoad::preWait)->Arg ((int) PassLoad::action)->Arg ((int) PassLoad::midiTriggers)
    ->UseManualTime()->Iterations (2000)->Unit (benchmark::kMicrosecond);
