#include "services/TypedNumber.h"

namespace
{
    /** Whether the text, after blanks and one sign, begins with a digit (or, where a fraction
        may lead, with a point and a digit). */
    bool beginsWithNumber (const juce::String& text, bool fractionMayLead)
    {
        auto p = text.trimStart().getCharPointer();

        if (*p == '+' || *p == '-')
            ++p;

        return juce::CharacterFunctions::isDigit (*p)
            || (fractionMayLead && *p == '.' && juce::CharacterFunctions::isDigit (p[1]));
    }
}

std::optional<double> readTypedNumber (const juce::String& text)
{
    if (! beginsWithNumber (text, true))
        return std::nullopt;

    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<juce::int64> readTypedWholeNumber (const juce::String& text)
{
    if (! beginsWithNumber (text, false))
        return std::nullopt;

    return text.getLargeIntValue();
}
