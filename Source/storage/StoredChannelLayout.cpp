/*
 * Bounds stored channel numbers before anything is sized by them; text is checked for length and
 * digits before conversion, so the range tests see the number as written.
 */
#include "storage/StoredChannelLayout.h"

#include <cmath>

bool StoredChannelLayout::isUsableArrangement (const juce::String& text, int maxChannels)
{
    const auto words = juce::StringArray::fromTokens (text, true);

    if (words.size() > maxChannels)
        return false;

    for (auto& word : words)
    {
        if (! juce::CharacterFunctions::isDigit (word[0]))
            continue;

        // Nine digits reach at most 999999999, which fits an int, so "2000000000" is refused here
        // before conversion could overflow.
        if (word.length() > 9 || ! word.containsOnly ("0123456789"))
            return false;

        const auto number = word.getIntValue();

        if (number < 1 || number > maxChannels)
            return false;
    }

    return true;
}

bool StoredChannelLayout::readChannelCount (const juce::var& value, int maxChannels, int& count)
{
    juce::int64 number = 0;

    if (value.isInt() || value.isInt64() || value.isBool())
    {
        number = (juce::int64) value;
    }
    else if (value.isDouble())
    {
        const auto d = (double) value;

        // Must precede the cast, which is undefined for NaN or huge values; 2.5 fails because its
        // floor is 2.
        if (! std::isfinite (d) || std::floor (d) != d || std::abs (d) > 1.0e12)
            return false;

        number = (juce::int64) d;
    }
    else if (value.isString())
    {
        const auto digits = value.toString().trim();

        if (digits.isEmpty() || digits.length() > 12 || ! digits.containsOnly ("0123456789"))
            return false;

        number = digits.getLargeIntValue();
    }
    else
    {
        return false;
    }

    if (number < 0 || number > maxChannels)
        return false;

    // Written only on success, so a refusal leaves the caller's count unchanged.
    count = (int) number;
    return true;
}
