/*
 * Computes HMAC-SHA256, derives keys from passwords with PBKDF2 on top of it, and compares codes
 * without revealing where they differ. The compute overload on raw pointers does the hashing for
 * the other one and for pbkdf2.
 */
#include "project/HmacSha256.h"

#include <juce_cryptography/juce_cryptography.h>

juce::MemoryBlock HmacSha256::compute (const void* key, size_t keyBytes, const void* data, size_t dataBytes)
{
    constexpr size_t blockSize = 64;
    juce::uint8 paddedKey[blockSize] = {};

    // A key longer than one 64-byte block is replaced by its 32-byte hash; a shorter one is filled
    // up with zeros.
    if (keyBytes > blockSize)
        juce::SHA256 (key, keyBytes).getRawData().copyTo (paddedKey, 0, 32);
    else if (keyBytes > 0)
        std::memcpy (paddedKey, key, keyBytes);

    juce::MemoryBlock inner (blockSize + dataBytes), outer (blockSize + 32);

    for (size_t i = 0; i < blockSize; ++i)
    {
        static_cast<juce::uint8*> (inner.getData())[i] = (juce::uint8) (paddedKey[i] ^ 0x36);
        static_cast<juce::uint8*> (outer.getData())[i] = (juce::uint8) (paddedKey[i] ^ 0x5c);
    }

    // Skipped for empty data, where the pointer may be null; the hash then covers the padded key
    // alone.
    if (dataBytes > 0)
        inner.copyFrom (data, (int) blockSize, dataBytes);

    const auto innerHash = juce::SHA256 (inner).getRawData();
    outer.copyFrom (innerHash.getData(), (int) blockSize, 32);
    return juce::SHA256 (outer).getRawData();
}

juce::MemoryBlock HmacSha256::compute (const juce::MemoryBlock& key, const juce::MemoryBlock& data)
{
    return compute (key.getData(), key.getSize(), data.getData(), data.getSize());
}

juce::MemoryBlock HmacSha256::pbkdf2 (const juce::MemoryBlock& password, const juce::MemoryBlock& salt,
                                      int iterations, size_t numBytes)
{
    jassert (iterations >= 1);
    juce::MemoryBlock result;

    // Each round yields 32 bytes: a request for 40 takes two, the second cut to 8 bytes. A request
    // for 0 returns an empty block.
    for (juce::uint32 blockIndex = 1; result.getSize() < numBytes; ++blockIndex)
    {
        // U1 = HMAC (P, S || INT (i)), Uj = HMAC (P, Uj-1), T = U1 ^ U2 ^ ... ^ Uc
        juce::MemoryBlock first (salt);
        const juce::uint8 index[] = { (juce::uint8) (blockIndex >> 24), (juce::uint8) (blockIndex >> 16),
                                      (juce::uint8) (blockIndex >> 8), (juce::uint8) blockIndex };
        first.append (index, sizeof (index));

        auto u = compute (password, first);
        juce::uint8 t[macBytes];
        std::memcpy (t, u.getData(), macBytes);

        // Starts at 1 because the first HMAC is already in t; with one iteration the loop does not
        // run.
        for (int j = 1; j < iterations; ++j)
        {
            u = compute (password.getData(), password.getSize(), u.getData(), macBytes);
            auto* bytes = static_cast<const juce::uint8*> (u.getData());

            for (size_t k = 0; k < macBytes; ++k)
                t[k] ^= bytes[k];
        }

        result.append (t, juce::jmin (macBytes, numBytes - result.getSize()));
    }

    return result;
}

bool HmacSha256::equalInConstantTime (const void* a, const void* b, size_t numBytes) noexcept
{
    auto* x = static_cast<const volatile juce::uint8*> (a);
    auto* y = static_cast<const volatile juce::uint8*> (b);
    unsigned difference = 0;

    // Differences are collected over all bytes with no early exit, so the time taken does not show
    // how many leading bytes match. Both buffers must hold numBytes.
    for (size_t i = 0; i < numBytes; ++i)
        difference |= (unsigned) (x[i] ^ y[i]);

    return difference == 0;
}
