// HMAC-SHA256 on juce::SHA256 against the test vectors of RFC 4231.
#include <gtest/gtest.h>

#include "project/HmacSha256.h"

namespace
{
    juce::MemoryBlock hmacTestBytes (int count, int value)
    {
        juce::MemoryBlock block ((size_t) count);
        block.fillWith ((juce::uint8) value);
        return block;
    }

    juce::MemoryBlock hmacTestText (const char* text)
    {
        return { text, std::strlen (text) };
    }

    juce::MemoryBlock hmacTestCountingKey()
    {
        juce::MemoryBlock key (25);

        for (int i = 0; i < 25; ++i)
            key[i] = (char) (i + 1);

        return key;
    }
}

TEST (HmacSha256, MatchesTheRfc4231TestVectors)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock key, data;
        const char* mac;   // a prefix of the hex MAC where the RFC gives a truncated one
    };

    const Case cases[] = {
        { "1: short key", hmacTestBytes (20, 0x0b), hmacTestText ("Hi There"),
          "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7" },
        { "2: key shorter than the MAC", hmacTestText ("Jefe"), hmacTestText ("what do ya want for nothing?"),
          "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" },
        { "3: combined length above the block", hmacTestBytes (20, 0xaa), hmacTestBytes (50, 0xdd),
          "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe" },
        { "4: counting key", hmacTestCountingKey(), hmacTestBytes (50, 0xcd),
          "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b" },
        { "5: truncated", hmacTestBytes (20, 0x0c), hmacTestText ("Test With Truncation"),
          "a3b6167473100ee06e0c796c2955552b" },
        { "6: key longer than the block", hmacTestBytes (131, 0xaa),
          hmacTestText ("Test Using Larger Than Block-Size Key - Hash Key First"),
          "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54" },
        { "7: key and data longer than the block", hmacTestBytes (131, 0xaa),
          hmacTestText ("This is a test using a larger than block-size key and a larger than block-size data. "
                        "The key needs to be hashed before being used by the HMAC algorithm."),
          "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2" },
    };

    for (const auto& c : cases)
    {
        const auto mac = HmacSha256::compute (c.key, c.data);
        ASSERT_EQ (mac.getSize(), HmacSha256::macBytes) << c.name;
        EXPECT_TRUE (juce::String::toHexString (mac.getData(), (int) mac.getSize(), 0).startsWith (c.mac)) << c.name;
    }
}

TEST (HmacSha256, ComparesWholeRanges)
{
    const char a[] = "0123456789abcdef", b[] = "0123456789abcdeX";
    EXPECT_TRUE (HmacSha256::equalInConstantTime (a, a, 16));
    EXPECT_FALSE (HmacSha256::equalInConstantTime (a, b, 16));
    EXPECT_TRUE (HmacSha256::equalInConstantTime (a, b, 15));
}

TEST (HmacSha256, Pbkdf2MatchesTheRfc7914TestVectors)
{
    struct Case
    {
        const char* name;
        const char* password;
        const char* salt;
        int iterations;
        size_t numBytes;
        const char* derived;
    };

    // RFC 7914 section 11; the third is the first cut inside its first block.
    const Case cases[] = {
        { "one round, two blocks", "passwd", "salt", 1, 64,
          "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783" },
        { "80000 rounds, two blocks", "Password", "NaCl", 80000, 64,
          "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d" },
        { "one round, cut to 20 bytes", "passwd", "salt", 1, 20,
          "55ac046e56e3089fec1691c22544b605f9418521" },
    };

    for (const auto& c : cases)
    {
        const auto derived = HmacSha256::pbkdf2 (hmacTestText (c.password), hmacTestText (c.salt), c.iterations, c.numBytes);
        ASSERT_EQ (derived.getSize(), c.numBytes) << c.name;
        EXPECT_EQ (juce::String::toHexString (derived.getData(), (int) derived.getSize(), 0), c.derived) << c.name;
    }
}
