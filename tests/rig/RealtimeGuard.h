#pragma once

#include <cstddef>

namespace velunor::test
{
    /** While one is alive, every heap allocation or free made on the thread that created it is
        counted; the destructor fails the running test when there was any. Use it around every
        audio-thread path:

            {
                RealtimeGuard guard;
                processor.processBlock (buffer, midi);
            }

        The hooks are global (malloc, calloc, realloc, free and the aligned forms, which operator
        new and delete use) but count only on threads where a guard is active, so other threads
        allocate freely. Under the sanitizers the sanitizer's own allocation hooks are used.
    */
    class RealtimeGuard
    {
    public:
        enum class OnViolation { failTest, countOnly };

        explicit RealtimeGuard (OnViolation = OnViolation::failTest) noexcept;
        ~RealtimeGuard();

        /** Allocations plus frees seen so far in this scope. */
        std::size_t getViolationCount() const noexcept;

        /** True when allocation hooks are active in this build (always, on glibc or a sanitizer). */
        static bool hooksInstalled() noexcept;

        RealtimeGuard (const RealtimeGuard&) = delete;
        RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    private:
        OnViolation onViolation;
        std::size_t startCount;
        bool wasActive;
    };
}
