/*
 * Converts cue times between milliseconds and text, in whole numbers except for typed text without
 * a colon. Showing cuts to hundredths, so a non-negative time read back from its display string
 * can be up to 9 ms lower.
 */
#include "cues/CueTime.h"

#include "services/TypedNumber.h"

#include <cmath>

namespace
{
    juce::String twoDigits (juce::int64 value)
    {
        return (value < 10 ? "0" : "") + juce::String (value);
    }
}

juce::String cueTimeToString (juce::int64 milliseconds, bool withHours)
{
    // Whole numbers throughout: 62030 ms is 01:02:03, not a hundredth less.
    const auto ms = juce::jmax ((juce::int64) 0, milliseconds);
    // 3725450 ms gives h 1, m 62 % 60 = 2, sec 3725 % 60 = 5 and c 45, so "01:02:05:45". Hours
    // have no upper limit and may take more than two digits.
    const auto h = ms / 3600000;
    const auto m = (ms / 60000) % 60;
    const auto sec = (ms / 1000) % 60;
    const auto c = (ms % 1000) / 10;

    const auto text = twoDigits (m) + ":" + twoDigits (sec) + ":" + twoDigits (c);
    return withHours ? twoDigits (h) + ":" + text : text;
}

juce::String cueTimeToDisplayString (juce::int64 milliseconds)
{
    return cueTimeToString (milliseconds, milliseconds >= 3600000);
}

juce::int64 stringToCueTime (const juce::String& text)
{
    return readCueTime (text).value_or (0);
}

std::optional<juce::int64> readCueTime (const juce::String& text)
{
    if (text.lastIndexOfChar (':') < 0)
    {
        const auto seconds = readTypedNumber (text);

        if (! seconds.has_value())
            return std::nullopt;

        return (juce::int64) std::llround (*seconds * 1000.0);
    }

    auto rest = text;
    juce::int64 fields[4] {};
    bool anyNumber = false;

    // Cuts fields off the right end: "1:02:05:45" fills 45, 5, 2 and 1, which the return below
    // turns into 372545 hundredths, 3725450 ms. Once no colon is left, rest is emptied and the
    // remaining fields become 0; a fifth field is not read.
    for (auto& field : fields)
    {
        const auto colon = rest.lastIndexOfChar (':');
        const auto read = readTypedWholeNumber (rest.substring (colon + 1));
        anyNumber = anyNumber || read.has_value();
        field = read.value_or (0);
        rest = colon >= 0 ? rest.substring (0, colon) : juce::String();
    }

    if (! anyNumber)
        return std::nullopt;

    const auto hundredths = fields[0], seconds = fields[1], minutes = fields[2], hours = fields[3];
    return (((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths) * 10;
}
