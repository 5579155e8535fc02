// Global allocation hooks for the real-time guard.
//
// Plain builds replace malloc and friends in the test executable and forward to glibc's own
// entry points; every allocation in the process (operator new, JUCE's HeapBlock, plug-ins loaded
// with dlopen) goes through them. Sanitizer builds must leave malloc to the sanitizer runtime and
// register through its hook interface instead.
#include "rig/AllocationHooks.h"

#include <cstdlib>
#include <cerrno>

namespace
{
    // With initial-exec the variable sits at a fixed offset from the thread pointer. Other models
    // may call into the loader on access, which can allocate and so re-enter malloc from inside
    // noteAllocation.
    __attribute__ ((tls_model ("initial-exec"))) thread_local bool guardActive = false;
    // Nothing here resets the count, so a caller has to compare readings taken before and after.
    __attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t violations = 0;

    // Only counts: printing or throwing here could allocate and come back into the hooks.
    inline void noteAllocation() noexcept
    {
        if (guardActive)
            ++violations;
    }
}

namespace velunor::test::allocation_hooks
{
    // Restoring the returned state lets guards nest: an inner one that got true puts true back,
    // and the outer one keeps counting.
    bool setGuardActive (bool active) noexcept
    {
        const auto previous = guardActive;
        guardActive = active;
        return previous;
    }

    std::size_t violationsOnThisThread() noexcept { return violations; }
}

#if VELUNOR_TEST_SANITIZER_ADDRESS || VELUNOR_TEST_SANITIZER_THREAD

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                           void (*) (const volatile void*));
namespace
{
    void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
    // Freeing null does nothing, so it is not counted; free in the plain build keeps the same
    // rule.
    void onFree (const volatile void* p)              { if (p != nullptr) noteAllocation(); }

    // Runs during static initialisation; a result of 0 means the hooks were not installed, which
    // installed() then reports.
    const bool hooksRegistered = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
}

namespace velunor::test::allocation_hooks
{
    bool installed() noexcept { return hooksRegistered; }
}

#else

extern "C"
{
    // Forwarding to malloc itself would recurse endlessly, so the replacements call these glibc
    // names.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void  __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    // Counts once per call, even if the block is moved or stays in place.
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            noteAllocation();
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // Requires a power of two that is a multiple of the pointer size. With 8-byte pointers, 16
        // passes, 4 fails the first test, and 24 fails the second because 24 & 23 is 16.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        // Errors are returned, and *result stays untouched. A null block for size 0 counts as
        // success.
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }
}

namespace velunor::test::allocation_hooks
{
    bool installed() noexcept { return true; }
}

#endif
