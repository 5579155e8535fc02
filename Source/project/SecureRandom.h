#pragma once

#include <juce_core/juce_core.h>

/** Bytes from the operating system's secure random source (/dev/urandom, BCryptGenRandom).

    Any thread; depends on juce_core.
*/
class SecureRandom final
{
public:
    /** Fills the range; false when the system has no secure source or it failed. */
    static bool fill (void* destination, size_t numBytes);

private:
    SecureRandom() = delete;
};
