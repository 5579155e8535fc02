#pragma once

#include <juce_core/juce_core.h>

/** Reads the whole of a file into memory, refusing anything that is not a regular file.

    A FIFO would block the reading thread until some other process writes to it, and a device
    (or a link to one) reports a size of 0 and then delivers data without end. The reader
    therefore asks the file system what the path is (following links) and opens only a regular
    file, and it never reads more than the size limit plus one byte, whatever size the file
    reports: a file that still has data past the limit is refused as too large.

    Any thread; depends on juce_core alone.
*/
class RegularFileReader final
{
public:
    enum class Status
    {
        ok,
        missing,          ///< nothing at the path (or a link to nothing)
        notRegular,       ///< a folder, FIFO, device or socket
        tooLarge,         ///< more than the limit
        unreadable        ///< could not be opened or read
    };

    struct Result
    {
        Status status = Status::ok;
        juce::String message;   ///< for the user; empty when ok

        bool wasOk() const noexcept   { return status == Status::ok; }
    };

    /** Replaces destination with the file's bytes when the file is a regular file of at most
        maxBytes bytes; otherwise destination is left empty and the result says why. */
    static Result read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination);

    /** Replaces destination with the first bytes of a regular file, at most maxBytes of them;
        a longer file is not refused, its rest is not read. */
    static Result readStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination);

    /** True when the path names a regular file, directly or through links. */
    static bool isRegularFile (const juce::File& file);

private:
    static Result readBytes (const juce::File& file, juce::int64 maxBytes, bool refuseLonger, juce::MemoryBlock& destination);

    RegularFileReader() = delete;
};
