/*
 * Detects stalls by timing short sleeps: the constructor starts one thread per processor, and each
 * thread writes late wake-ups into its own Canary. The queries read those buffers while the
 * threads still run, relying on a fixed-size array and an atomic count instead of a lock. The
 * destructor raises the shared stop flag and joins the threads before the buffers go.
 */
#include "rig/MachineStallMonitor.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <thread>

namespace velunor::test
{
    struct MachineStallMonitor::Canary
    {
        // The vector is sized once and never grows, so readers can index it while the thread
        // writes. Once it is full, later stalls are dropped.
        static constexpr int capacity = 4096;

        std::vector<Stall> stalls = std::vector<Stall> ((size_t) capacity);
        std::atomic<int> numStalls { 0 };
        std::thread thread;
    };

    MachineStallMonitor::MachineStallMonitor (double thresholdMs) : threshold (thresholdMs)
    {
        const auto numProcessors = juce::jmax (1, (int) std::thread::hardware_concurrency());

        for (int p = 0; p < numProcessors; ++p)
        {
            auto canary = std::make_unique<Canary>();
            // The Canary stays at this address when the vector of unique_ptrs grows, so the thread
            // can keep the pointer.
            auto* c = canary.get();

            c->thread = std::thread ([this, c, p]
            {
                cpu_set_t set;
                CPU_ZERO (&set);
                CPU_SET ((size_t) p, &set);
                pthread_setaffinity_np (pthread_self(), sizeof (set), &set);

                // Above jackd (10) and the JACK clients' process threads.
                sched_param param {};
                param.sched_priority = 40;

                // On failure the thread keeps measuring under ordinary scheduling, and one such
                // thread clears the flag for the whole monitor.
                if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) != 0)
                    realtime = false;

                while (! stopping.load())
                {
                    const auto before = juce::Time::getMillisecondCounterHiRes();
                    const timespec oneMs { 0, 1000000 };
                    clock_nanosleep (CLOCK_MONOTONIC, 0, &oneMs, nullptr);
                    const auto after = juce::Time::getMillisecondCounterHiRes();

                    // The intended 1 ms is taken off first: with a threshold of 5, a sleep from
                    // 100 to 106.5 is 5.5 late and is stored as 101 to 106.5.
                    if (after - before - 1.0 >= threshold)
                    {
                        const auto index = c->numStalls.load();

                        if (index < Canary::capacity)
                        {
                            c->stalls[(size_t) index] = { before + 1.0, after, p };
                            // Raising the count after the entry is written means a reader never
                            // sees an unfinished one.
                            c->numStalls.store (index + 1);
                        }
                    }
                }
            });

            canaries.push_back (std::move (canary));
        }
    }

    MachineStallMonitor::~MachineStallMonitor()
    {
        stopping = true;

        for (auto& c : canaries)
            c->thread.join();
    }

    std::vector<MachineStallMonitor::Stall> MachineStallMonitor::getStalls() const
    {
        std::vector<Stall> all;

        for (auto& c : canaries)
            for (int i = 0; i < c->numStalls.load(); ++i)
                all.push_back (c->stalls[(size_t) i]);

        return all;
    }

    double MachineStallMonitor::longestStallWithin (double fromMs, double toMs) const
    {
        double longest = 0.0;

        // An overlapping stall counts at full length: 100 to 130 gives 30 for the window 110 to
        // 120, where stalledTimeWithin gives 10.
        for (const auto& s : getStalls())
            if (s.fromMs <= toMs && s.toMs >= fromMs)
                longest = juce::jmax (longest, s.toMs - s.fromMs);

        return longest;
    }

    double MachineStallMonitor::stalledTimeWithin (double fromMs, double toMs) const
    {
        double most = 0.0;

        for (auto& c : canaries)
        {
            double total = 0.0;

            for (int i = 0; i < c->numStalls.load(); ++i)
            {
                const auto& s = c->stalls[(size_t) i];
                total += juce::jmax (0.0, juce::jmin (s.toMs, toMs) - juce::jmax (s.fromMs, fromMs));
            }

            // Stalls add up per processor, so simultaneous ones on two processors don't count
            // twice.
            most = juce::jmax (most, total);
        }

        return most;
    }

    juce::String MachineStallMonitor::describe() const
    {
        const auto stalls = getStalls();
        double longest = 0.0;

        for (const auto& s : stalls)
            longest = juce::jmax (longest, s.toMs - s.fromMs);

        return juce::String ((int) stalls.size()) + " machine stalls of " + juce::String (threshold, 1)
             + " ms or more, the longest " + juce::String (longest, 1) + " ms"
             + (isRealtime() ? "" : " (watched without real-time scheduling)");
    }
}
