#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

#if JUCE_LINUX || JUCE_BSD
 #include <semaphore.h>
#else
 #include <condition_variable>
 #include <mutex>
#endif

namespace graph
{
    /** A counting semaphore for waking sleeping workers. On Linux it is the kernel-backed POSIX
        one: post never blocks and never allocates, wait sleeps in the kernel. Elsewhere it falls
        back to a mutex and a condition variable.
    */
    class Semaphore final
    {
    public:
        explicit Semaphore (int initialCount = 0);
        ~Semaphore();

        // audio thread: no locks, no allocation
        void post() noexcept;

        /** Sleeps until the count is above zero, then takes one. Workers only. */
        void wait() noexcept;

        /** Sleeps until the count is above zero, then takes one (true), or until the steady
            clock (std::chrono::steady_clock, in nanoseconds) reaches the deadline (false).
            Workers only. */
        bool waitUntil (std::int64_t steadyDeadlineNanos) noexcept;

        /** Takes one when the count is above zero; never sleeps. */
        // audio thread: no locks, no allocation
        bool tryWait() noexcept;

    private:
       #if JUCE_LINUX || JUCE_BSD
        sem_t semaphore;
       #else
        std::mutex mutex;
        std::condition_variable condition;
        int count = 0;
       #endif

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Semaphore)
    };
}
