#pragma once

#include <juce_core/juce_core.h>

/** HMAC-SHA256 (RFC 2104) on juce::SHA256, and a comparison of MACs in constant time.

    Any thread; depends on juce_core and juce_cryptography.
*/
class HmacSha256 final
{
public:
    static constexpr size_t macBytes = 32;

    /** The 32-byte MAC of the data under the key. */
    static juce::MemoryBlock compute (const void* key, size_t keyBytes, const void* data, size_t dataBytes);

    static juce::MemoryBlock compute (const juce::MemoryBlock& key, const juce::MemoryBlock& data);

    /** True when the two byte ranges are equal, in a time that does not depend on where they
        differ. */
    static bool equalInConstantTime (const void* a, const void* b, size_t numBytes) noexcept;

private:
    HmacSha256() = delete;
};
