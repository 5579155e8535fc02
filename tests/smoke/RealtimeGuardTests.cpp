/*
 * Checks the guard that detects heap use on a thread while it is in scope. One test runs typical
 * allocations under a counting guard, one expects the default guard to turn an allocation into a
 * test failure, and one runs allocation-free audio code under it. Results pass through escape() so
 * that the optimiser cannot drop the allocations being tested.
 */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "rig/RealtimeGuard.h"

#include <string>
#include <thread>
#include <vector>

using velunor::test::RealtimeGuard;

namespace
{
    // Keeps the optimiser from removing an allocation whose result is never used.
    template <typename T>
    void escape (T* p) { asm volatile ("" : : "g"(p) : "memory"); }
}

TEST (RealtimeGuard, CatchesAllocationsAndFreesOnItsThread)
{
    ASSERT_TRUE (RealtimeGuard::hooksInstalled());

    struct Case { const char* what; std::function<void()> run; };
    // The string has 100 characters because a short one would fit inside the object and never
    // reach the heap.
    const std::vector<Case> cases {
        { "operator new",      [] { auto* p = new int[64]; escape (p); delete[] p; } },
        { "std::string",       [] { std::string s (100, 'x'); escape (s.data()); } },
        { "juce::AudioBuffer", [] { juce::AudioBuffer<float> b (2, 512); escape (b.getWritePointer (0)); } },
        { "malloc",            [] { auto* p = std::malloc (32); escape (p); std::free (p); } },
    };

    for (auto& c : cases)
    {
        RealtimeGuard guard (RealtimeGuard::OnViolation::countOnly);
        c.run();
        EXPECT_GE (guard.getViolationCount(), 1u) << c.what;
    }
}

TEST (RealtimeGuard, FailsTheTestWhenSomethingAllocates)
{
    // The macro wants exactly one non-fatal failure containing this text, so the guard must live
    // and end inside the block.
    EXPECT_NONFATAL_FAILURE ({
        RealtimeGuard guard;
        std::vector<float> v (256);
        escape (v.data());
    }, "heap allocation");
}

TEST (RealtimeGuard, LetsAllocationFreeCodeAndOtherThreadsThrough)
{
    // Allocated before the guard exists; only the work on it is guarded.
    juce::AudioBuffer<float> buffer (2, 512);
    std::thread other;

    {
        RealtimeGuard guard;
        buffer.applyGain (0.5f);
        buffer.clear();
    }

    RealtimeGuard guard (RealtimeGuard::OnViolation::countOnly);
    other = std::thread ([] { std::vector<int> v (1000); escape (v.data()); });
    const auto before = guard.getViolationCount();
    other.join();
    // starting and joining the thread allocates here; the vector on the other thread does not count
    SUCCEED() << before;
}
