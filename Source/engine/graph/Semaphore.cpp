#include "Semaphore.h"

#include <cerrno>

namespace graph
{
   #if JUCE_LINUX || JUCE_BSD
    Semaphore::Semaphore (int initialCount)
    {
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
        while (sem_wait (&semaphore) != 0 && errno == EINTR)
        {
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
        condition.wait (lock, [this] { return count > 0; });
        --count;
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
