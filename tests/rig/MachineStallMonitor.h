#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace velunor::test
{
    /** Watches the machine itself for stalls: one real-time thread per processor, pinned to it
        and above every audio thread in priority, sleeps 1 ms at a time and notes each wake-up
        that came later than the threshold. Such a thread is late only when its processor did
        not run at all (a virtual machine whose processor the host took away, for instance),
        never because of what a program on it does.

        The end-to-end tests hold an xrun against the program only when no processor stalled
        around it: virtual machines like the CI runners stall for 5 to 30 ms now and then (up to
        100 ms under load), idle or not.

        Where the threads can't get real-time scheduling they see every ordinary delay as well;
        isRealtime tells.
    */
    class MachineStallMonitor
    {
    public:
        explicit MachineStallMonitor (double thresholdMs);
        ~MachineStallMonitor();

        /** A stretch of time in which a processor did not run (juce::Time::getMillisecondCounterHiRes). */
        struct Stall
        {
            double fromMs = 0.0, toMs = 0.0;
            int processor = 0;
        };

        /** Every stall so far, in no particular order. */
        std::vector<Stall> getStalls() const;

        /** The longest stall that overlaps [fromMs, toMs] (0 when none). */
        double longestStallWithin (double fromMs, double toMs) const;

        /** How long one processor stood still within [fromMs, toMs]: the most of any. */
        double stalledTimeWithin (double fromMs, double toMs) const;

        bool isRealtime() const noexcept   { return realtime.load(); }

        /** "n stalls, longest x ms". */
        juce::String describe() const;

    private:
        struct Canary;
        std::vector<std::unique_ptr<Canary>> canaries;
        std::atomic<bool> realtime { true };
        std::atomic<bool> stopping { false };
        const double threshold;
    };
}
