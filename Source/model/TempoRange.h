#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The one range of tempos the program takes, in beats per minute, wherever a tempo comes in:
    typed in the application bar or the transport panel, received over OSC, the sync link or a
    beat clock, tapped, or set by a tempo cue. The transport refuses anything else, so a period
    derived from the tempo (the tap button's blink, 60000 / tempo ms) stays between 60 ms and a
    minute.

    Any thread.
*/
struct TempoRange final
{
    static constexpr double minBpm = 1.0;
    static constexpr double maxBpm = 999.0;

    /** True for a finite tempo within [minBpm, maxBpm]. */
    static bool contains (double bpm) noexcept
    {
        return bpm >= minBpm && bpm <= maxBpm;   // false for NaN
    }

    /** The tempo that typed text names: a plain decimal number ("98.5", " 120 ", "+60.") within
        the range; nothing for any other text ("abc", "120abc", "1e3", "nan", "inf", "", "0"). */
    static std::optional<double> parse (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto* p = trimmed.toRawUTF8();

        if (*p == '+')
            ++p;

        int digits = 0, points = 0;

        for (const auto* c = p; *c != 0; ++c)
        {
            if (*c >= '0' && *c <= '9')
                ++digits;
            else if (*c == '.' && points == 0)
                ++points;
            else
                return std::nullopt;
        }

        if (digits == 0 || digits > 32)
            return std::nullopt;

        const auto bpm = juce::String (p).getDoubleValue();
        return contains (bpm) ? std::optional<double> (bpm) : std::nullopt;
    }
};
