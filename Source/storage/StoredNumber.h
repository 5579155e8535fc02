#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Whole numbers read from stored trees: ids, counters and sizes.

    A juce::var converts a double to an integer with a plain cast, which is undefined for a value
    no integer can hold (1e30, infinity, NaN), and a stored tree may hold any of them. Everything
    here reads such a value as absent instead.

    Any thread; depends on juce_core alone.
*/
class StoredNumber final
{
public:
    /** The value as a 64-bit integer: an int, an int64 or a bool as it is; a finite double
        within the int64 range truncated towards zero; decimal text (an optional minus sign and
        at most 18 digits) by its value. Nothing for anything else. */
    static std::optional<juce::int64> readInteger (const juce::var& value);

    /** A stored 32-bit id: a whole number from minimum to maximum, else the fallback (no id). */
    static juce::int64 readId (const juce::var& value, juce::int64 minimum, juce::int64 maximum, juce::int64 fallback);

    /** A stored 32-bit id as the program writes it (an int, or the unsigned 32-bit value in a
        64-bit property): a whole number from -2^31 to 2^32 - 1, as the int of its low 32 bits;
        the fallback (no id) for anything else. */
    static int readId32 (const juce::var& value, int fallback);

    /** The low 32 bits of a stored whole number, as an int (ids whose stored form has always
        been read that way); the fallback for a value that is no whole number an int64 holds. */
    static int readLow32 (const juce::var& value, int fallback);

    /** A number clamped to [minimum, maximum] (a finite double of any size too, truncated
        towards zero); the fallback when the value is no number (text that is no number, NaN,
        infinity, anything else). */
    static int readClamped (const juce::var& value, int minimum, int maximum, int fallback);

private:
    StoredNumber() = delete;
};
