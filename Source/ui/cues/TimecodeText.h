#pragma once

#include "control/LtcTimecode.h"

/** The text of a timecode as the views show it: hours, minutes, seconds and frames, each with a
    leading "0" when below 10, joined by ":" (01:02:03:04). Values of 100 and more take three
    digits; the frame rate is not shown. */
juce::String timecodeToString (const LtcTimecode& timecode);

/** A typed timecode, frame rate 30. Text with anything but digits, ":" and spaces gives
    00:00:00:00. With ":" the tokens are read from the end: frames, seconds, minutes, hours
    (empty tokens count 0, tokens before the fourth from the end are ignored). Without ":", a
    value of 1 to 30 is frames; a larger one is read as HHMMSSFF (8 characters) or HMMSSFF
    (7 characters), any other length gives zero. No field is limited to its usual range. */
LtcTimecode parseTimecodeString (const juce::String& text);
