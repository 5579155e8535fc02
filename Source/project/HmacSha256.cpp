#include "project/HmacSha256.h"

#include <juce_cryptography/juce_cryptography.h>

juce::MemoryBlock HmacSha256::compute (const void* key, size_t keyBytes, const void* data, size_t dataBytes)
{
    constexpr size_t blockSize = 64;
    juce::uint8 paddedKey[blockSize] = {};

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

bool HmacSha256::equalInConstantTime (const void* a, const void* b, size_t numBytes) noexcept
{
    auto* x = static_cast<const volatile juce::uint8*> (a);
    auto* y = static_cast<const volatile juce::uint8*> (b);
    unsigned difference = 0;

    for (size_t i = 0; i < numBytes; ++i)
        difference |= (unsigned) (x[i] ^ y[i]);

    return difference == 0;
}
