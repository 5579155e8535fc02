#pragma once

#include <juce_core/juce_core.h>

/** HMAC-SHA256 (RFC 2104) on juce::SHA256, PBKDF2 over it (RFC 8018), and a comparison of
    MACs in constant time.

    Any thread; depends on juce_core and juce_cryptography.
*/
class HmacSha256 final
{
public:
    static constexpr size_t macBytes = 32;

    /** The 32-byte MAC of the data under the key. */
    static juce::MemoryBlock compute (const void* key, size_t keyBytes, const void* data, size_t dataBytes);

    static juce::MemoryBlock compute (const juce::MemoryBlock& key, const juce::MemoryBlock& data);

    /** PBKDF2-HMAC-SHA256 (RFC 8018 section 5.2): numBytes bytes stretched from the password
        and the salt with the given number of iterations (at least 1). Costs iterations HMACs
        for every 32 bytes of output. */
    static juce::MemoryBlock pbkdf2 (const juce::MemoryBlock& password, const juce::MemoryBlock& salt,
                                     int iterations, size_t numBytes);

    /** True when the two byte ranges are equal, in a time that does not depend on where they
        differ. */
    static bool equalInConstantTime (const void* a, const void* b, size_t numBytes) noexcept;

private:
    HmacSha256() = delete;
};
