#pragma once

#include <juce_core/juce_core.h>

/** The pre-shared key of a redundant pair: the text of the file "RedundancyKey" in the
    application-data folder, the same on both machines.

    The file is readable and writable by its owner only (made so again whenever it is read); the
    key is never logged, shown or sent: discovery datagrams and the sync link carry MACs made
    with it, never the key. Without a usable key redundancy does not pair, and problem says why.

    The MACs are keyed with getMacKey of the text. A generated key (64 lower-case hex digits, 256
    random bits) is used as it is. Any other text was typed by someone and may be guessable, so
    it is stretched with PBKDF2-HMAC-SHA256 (kdfIterations rounds, the fixed salt kdfSalt):
    every guess against a captured datagram then costs as much as the derivation. Both machines
    derive the same bytes from the same text, so nothing is exchanged for it.

    Message thread (any thread for the pure functions).
*/
class RedundancyKey final
{
public:
    /** The least number of characters a key must have (a generated key has 64). */
    static constexpr int minCharacters = 16;
    static constexpr juce::int64 maxFileBytes = 4096;

    /** The number of rounds of the derivation of a typed key (a few tens of milliseconds). */
    static constexpr int kdfIterations = 20000;

    /** The salt of the derivation of a typed key. */
    static const char* const kdfSalt;

    /** "RedundancyKey" in the application-data folder. */
    static juce::File getDefaultFile();

    /** The key's bytes (the file's text, trimmed, as UTF-8), or an empty block and the reason
        in problem. */
    static juce::MemoryBlock load (const juce::File& file, juce::String& problem);

    /** The key that keys the MACs, from the bytes load gave: a generated key as it is, a typed
        one derived (this takes a few tens of milliseconds; call it once, when the key is set).
        Empty for an empty key. */
    static juce::MemoryBlock getMacKey (const juce::MemoryBlock& keyText);

    /** load, then getMacKey. */
    static juce::MemoryBlock loadMacKey (const juce::File& file, juce::String& problem);

    /** True for the form createNew writes: exactly 64 lower-case hex digits. */
    static bool isGenerated (const juce::MemoryBlock& keyText);

    /** What save did with a typed key. */
    enum class SaveResult
    {
        saved,
        tooShort,     // fewer than minCharacters once trimmed: nothing was written
        notWritten    // the file could not be written
    };

    /** Writes a typed key (trimmed) to the file, owner-only, replacing what was there; a key
        shorter than minCharacters is not written. */
    static SaveResult save (const juce::File& file, const juce::String& typedKey);

    /** Writes a new random key (32 bytes from the system's secure source, as hex) to the file,
        owner-only, replacing what was there; the file is then copied to the other machine.
        False, and the reason in problem, when that failed. */
    static bool createNew (const juce::File& file, juce::String& problem);

private:
    RedundancyKey() = delete;
};
