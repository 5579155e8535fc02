/*
 * Turns a loosely typed juce::var into a whole number, or finds that there is none, in which case
 * the caller's fallback is used. readInteger reduces integers, doubles and text to one optional
 * int64; the other functions then apply a range, keep the low 32 bits or clamp. Only readClamped
 * handles doubles before that step.
 */
#include "storage/StoredNumber.h"

#include <cmath>
#include <limits>

std::optional<juce::int64> StoredNumber::readInteger (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    if (value.isDouble())
    {
        const auto d = (double) value;

        // 2^63 is exactly representable; anything from there on (or NaN) fails the test.
        if (std::isfinite (d) && d > -9223372036854775808.0 && d < 9223372036854775808.0)
            return (juce::int64) d;

        return std::nullopt;
    }

    if (value.isString())
    {
        const auto text = value.toString().trim();
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        // Eighteen digits stay below 10^18 and so fit an int64. A lone minus sign, "+5", "1.5" and
        // "--5" are all refused here.
        if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
            return std::nullopt;

        return text.getLargeIntValue();
    }

    return std::nullopt;
}

juce::int64 StoredNumber::readId (const juce::var& value, juce::int64 minimum, juce::int64 maximum, juce::int64 fallback)
{
    const auto number = readInteger (value);
    return number.has_value() && *number >= minimum && *number <= maximum ? *number : fallback;
}

int StoredNumber::readId32 (const juce::var& value, int fallback)
{
    const auto number = readInteger (value);

    if (! number.has_value() || *number < (juce::int64) std::numeric_limits<juce::int32>::min()
                             || *number > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return fallback;

    // The unsigned step folds both stored forms into one int: 4294967295 and -1 both give -1.
    return (int) (juce::uint32) (juce::uint64) *number;
}

int StoredNumber::readLow32 (const juce::var& value, int fallback)
{
    const auto number = readInteger (value);
    return number.has_value() ? (int) (juce::uint32) (juce::uint64) *number : fallback;
}

int StoredNumber::readClamped (const juce::var& value, int minimum, int maximum, int fallback)
{
    // A finite double beyond every integer is still a number: clamped like the others.
    if (value.isDouble())
    {
        const auto d = (double) value;
        // Clamped while still a double, so the cast to int stays in range: 1e30 with a maximum of
        // 100 gives 100.
        return std::isfinite (d) ? (int) juce::jlimit ((double) minimum, (double) maximum, d) : fallback;
    }

    const auto number = readInteger (value);

    if (! number.has_value())
        return fallback;

    return (int) juce::jlimit ((juce::int64) minimum, (juce::int64) maximum, *number);
}
