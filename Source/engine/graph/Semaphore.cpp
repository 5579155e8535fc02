/*
 * Keeps a count of posts, so one made before anybody waits is not lost: the next wait takes it
 * without sleeping. The platform picks one of two implementations, a POSIX semaphore or a count
 * guarded by a mutex. In both, a successful wait takes exactly one, and a timed-out or refused one
 * leaves the count alone.
 */
#include "Semaphore.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace graph
{
   #if JUCE_LINUX || JUCE_BSD
    Semaphore::Semaphore (int initialCount)
    {
        // A negative count becomes 0 before the cast, which would turn -1 into a huge unsigned
        // value.
        sem_init (&semaphore, 0, (unsigned int) juce::jmax (0, initialCount));
    }

    Semaphore::~Semaphore()
    {
        sem_destroy (&semaphore);
    }

    void Semaphore::post() noexcept
    {
        sem_post (&semaphore);
    }

    void Semaphore::wait() noexcept
    {
        // A signal handler can interrupt the sleep without a post having been taken, so wait
        // again.
        while (sem_wait (&semaphore) != 0 && errno == EINTR)
        {
        }
    }

    bool Semaphore::waitUntil (std::int64_t steadyDeadlineNanos) noexcept
    {
       #if JUCE_LINUX
        // std::chrono::steady_clock is CLOCK_MONOTONIC here.
        const auto deadlineNanos = steadyDeadlineNanos;
       #else
        // sem_timedwait reads the wall clock, so the deadline is shifted by the clocks'
        // difference: steady 5 s, with the clocks at 1000 s and 3 s, becomes 1002 s.
        const auto deadlineNanos = steadyDeadlineNanos
                                     + std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::system_clock::now().time_since_epoch()).count()
                                     - std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
       #endif

        timespec deadline {};
        deadline.tv_sec = (time_t) (deadlineNanos / 1000000000);
        deadline.tv_nsec = (long) (deadlineNanos % 1000000000);

        for (;;)
        {
           #if JUCE_LINUX
            const auto result = sem_clockwait (&semaphore, CLOCK_MONOTONIC, &deadline);
           #else
            const auto result = sem_timedwait (&semaphore, &deadline);
           #endif

            if (result == 0)
                return true;

            // The deadline is absolute, so retrying after a signal does not lengthen the wait.
            if (errno != EINTR)
                return false;
        }
    }

    bool Semaphore::tryWait() noexcept
    {
        return sem_trywait (&semaphore) == 0;
    }
   #else
    Semaphore::Semaphore (int initialCount) : count (juce::jmax (0, initialCount)) {}
    Semaphore::~Semaphore() = default;

    void Semaphore::post() noexcept
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }
        condition.notify_one();
    }

    void Semaphore::wait() noexcept
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The predicate covers spurious wake-ups and earlier posts.
        condition.wait (lock, [this] { return count > 0; });
        --count;
    }

    bool Semaphore::waitUntil (std::int64_t steadyDeadlineNanos) noexcept
    {
        const std::chrono::steady_clock::time_point deadline { std::chrono::nanoseconds (steadyDeadlineNanos) };
        std::unique_lock<std::mutex> lock (mutex);

        // The count is checked once more at the deadline, so a post that just made it still
        // returns true.
        if (! condition.wait_until (lock, deadline, [this] { return count > 0; }))
            return false;

        --count;
        return true;
    }

    bool Semaphore::tryWait() noexcept
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (count == 0)
            return false;
        --count;
        return true;
    }
   #endif
}
