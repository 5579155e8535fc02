#include "cues/CueTime.h"

#include <cmath>

namespace
{
    juce::String twoDigits (int value)
    {
        return (value < 10 ? "0" : "") + juce::String (value);
    }
}

juce::String cueTimeToString (juce::int64 milliseconds, bool withHours)
{
    const auto s = (double) ((float) milliseconds / 1000.0f);
    const auto h = (int) std::floor (s / 3600.0);
    const auto m = (int) std::floor ((s - h * 3600.0) / 60.0);
    const auto whole = (int) std::floor (s);
    const auto c = (int) std::floor ((s - whole) * 100.0);
    const auto sec = whole % 60;

    const auto text = twoDigits (m) + ":" + twoDigits (sec) + ":" + twoDigits (c);
    return withHours ? twoDigits (h) + ":" + text : text;
}
