#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A cue time as the cue views show it: "hh:mm:ss:cc" with hours, "mm:ss:cc" without (the
    minutes then leave out whole hours), each field at least two digits, cc in whole hundredths
    (cut, not rounded). A negative time reads as 0. */
juce::String cueTimeToString (juce::int64 milliseconds, bool withHours);

/** The text every time field and cue row shows: with hours from one hour on (so that no whole
    hour is left out), "mm:ss:cc" below. */
juce::String cueTimeToDisplayString (juce::int64 milliseconds);

/** A typed cue time in milliseconds. Text without ":" is seconds (2.5 gives 2500, no number 0);
    otherwise up to four ":"-separated whole fields from the right are hundredths, seconds,
    minutes and hours (missing fields 0, no range check: "00:90:00" is 90 seconds). Never fails. */
juce::int64 stringToCueTime (const juce::String& text);

/** A typed cue time as stringToCueTime reads it, or nothing when the text holds no number where
    that reads one (no ":": the text begins with no number; with ":": none of the four fields
    does), such as "abc", "" or ":". A field leaves its stored time alone for such text. */
std::optional<juce::int64> readCueTime (const juce::String& text);
