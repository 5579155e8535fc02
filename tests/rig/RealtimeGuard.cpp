/*
 * Measures heap activity in a scope as the difference between a running per-thread total and its
 * value at construction, so nothing is ever reset and guards can nest.
 */
#include "rig/RealtimeGuard.h"
#include "rig/AllocationHooks.h"

#include <gtest/gtest.h>

namespace velunor::test
{
    RealtimeGuard::RealtimeGuard (OnViolation mode) noexcept
        : onViolation (mode),
          startCount (allocation_hooks::violationsOnThisThread()),
          wasActive (allocation_hooks::setGuardActive (true))
    {
    }

    RealtimeGuard::~RealtimeGuard()
    {
        const auto seen = getViolationCount();
        // Restored before ADD_FAILURE, whose message allocates; an enclosing guard gets its own
        // state back.
        allocation_hooks::setGuardActive (wasActive);

        if (onViolation == OnViolation::failTest && seen > 0)
            ADD_FAILURE() << "real-time guard: " << seen << " heap allocation(s) or free(s) on a real-time path";
    }

    std::size_t RealtimeGuard::getViolationCount() const noexcept
    {
        return allocation_hooks::violationsOnThisThread() - startCount;
    }

    bool RealtimeGuard::hooksInstalled() noexcept
    {
        return allocation_hooks::installed();
    }
}
