/*
 * Makes the random hex strings of the test port's handshake, computes the keyed proof a client
 * must send back and compares two proofs, always working on the hex text and not on the bytes it
 * spells.
 */
#include "app/TestHarnessAuth.h"

#include "app/ApplicationGlobals.h"
#include "project/HmacSha256.h"
#include "project/SecureRandom.h"

namespace TestHarnessAuth
{
    juce::String createRandomHex (int numBytes)
    {
        juce::MemoryBlock block ((size_t) numBytes, true);

        // A guessable token would open the test port to anyone: without a secure source there is none.
        if (! SecureRandom::fill (block.getData(), block.getSize()))
            return {};

        // Group size 0 leaves out spaces between the bytes, so 32 bytes give 64 characters.
        return juce::String::toHexString (block.getData(), (int) block.getSize(), 0).toLowerCase();
    }

    juce::String computeProof (const juce::String& token, const juce::String& challenge)
    {
        const auto mac = HmacSha256::compute (token.toRawUTF8(), token.getNumBytesAsUTF8(),
                                              challenge.toRawUTF8(), challenge.getNumBytesAsUTF8());
        return juce::String::toHexString (mac.getData(), (int) mac.getSize(), 0).toLowerCase();
    }

    bool proofsMatch (const juce::String& expected, const juce::String& received)
    {
        const auto a = expected.toStdString();
        const auto b = received.toStdString();
        // Unequal lengths are marked at once, yet the loop still runs over the whole expected
        // text.
        unsigned difference = a.size() == b.size() ? 0u : 1u;

        for (size_t i = 0; i < a.size(); ++i)
            difference |= (unsigned) (unsigned char) a[i] ^ (unsigned) (unsigned char) (i < b.size() ? b[i] : 0);

        // Two empty strings do not match, so an empty expected proof fits nothing.
        return difference == 0 && ! a.empty();
    }

    juce::File getTokenFile()
    {
        return getAppDataFile ("TestPortToken");
    }
}
