#pragma once

#include <juce_core/juce_core.h>

/** The proof of the test port's client.

    The program makes a random token at start and writes it to an owner-only file in the
    application-data folder ("TestPortToken"); it never sends it. A client that connects proves
    it can read that file: it answers the program's random challenge with
    HMAC-SHA256 (key = the token's text, message = the challenge's text) in lower-case hex.
*/
namespace TestHarnessAuth
{
    /** numBytes random bytes from the system's secure source, as lower-case hex; empty when the
        system has no secure source (callers then keep the test port closed).
    */
    juce::String createRandomHex (int numBytes);

    /** HMAC-SHA256 of the message with the key, lower-case hex (64 characters). */
    juce::String computeProof (const juce::String& token, const juce::String& challenge);

    /** Compares two proofs in a time that does not depend on where they differ. */
    bool proofsMatch (const juce::String& expected, const juce::String& received);

    /** "TestPortToken" in the application-data folder. */
    juce::File getTokenFile();
}
