#pragma once

#include <cstddef>

// The allocation hooks behind RealtimeGuard: a thread-local switch and counter.
namespace velunor::test::allocation_hooks
{
    /** Switches counting on or off for the calling thread; returns the previous state. */
    bool setGuardActive (bool active) noexcept;

    /** Allocations and frees counted on the calling thread while a guard was active. */
    std::size_t violationsOnThisThread() noexcept;

    bool installed() noexcept;
}
