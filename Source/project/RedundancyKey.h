#pragma once

#include <juce_core/juce_core.h>

/** The pre-shared key of a redundant pair: the text of the file "RedundancyKey" in the
    application-data folder, the same on both machines.

    The file is readable and writable by its owner only (made so again whenever it is read); the
    key is never logged, shown or sent: discovery datagrams and the sync link carry MACs made
    with it, never the key. Without a usable key redundancy does not pair, and problem says why.

    Message thread (any thread for the pure functions).
*/
class RedundancyKey final
{
public:
    /** The least number of characters a key must have (a generated key has 64). */
    static constexpr int minCharacters = 16;
    static constexpr juce::int64 maxFileBytes = 4096;

    /** "RedundancyKey" in the application-data folder. */
    static juce::File getDefaultFile();

    /** The key's bytes (the file's text, trimmed, as UTF-8), or an empty block and the reason
        in problem. */
    static juce::MemoryBlock load (const juce::File& file, juce::String& problem);

    /** Writes a new random key (32 bytes from the system's secure source, as hex) to the file,
        owner-only, replacing what was there; the file is then copied to the other machine.
        False, and the reason in problem, when that failed. */
    static bool createNew (const juce::File& file, juce::String& problem);

private:
    RedundancyKey() = delete;
};
