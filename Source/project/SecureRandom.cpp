/*
 * Fills a buffer from the operating system's random source, picked at compile time, and reports
 * failure instead of passing off a partly filled buffer as complete.
 */
#include "project/SecureRandom.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <bcrypt.h>
 #pragma comment (lib, "bcrypt")
#endif

bool SecureRandom::fill (void* destination, size_t numBytes)
{
    if (numBytes == 0)
        return true;

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    juce::FileInputStream source (juce::File ("/dev/urandom"));
    // A short read counts as failure.
    return source.openedOk() && source.read (destination, (int) numBytes) == (int) numBytes;
   #elif JUCE_WINDOWS
    return BCryptGenRandom (nullptr, static_cast<PUCHAR> (destination), (ULONG) numBytes,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
   #else
    juce::ignoreUnused (destination);
    return false;
   #endif
}
