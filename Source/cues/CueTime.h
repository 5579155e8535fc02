#pragma once

#include <juce_core/juce_core.h>

/** A cue time as the cue views show it: "hh:mm:ss:cc" with hours, "mm:ss:cc" without (the
    minutes then leave out whole hours), each field at least two digits, cc in hundredths. The
    seconds are computed in single precision. */
juce::String cueTimeToString (juce::int64 milliseconds, bool withHours);
