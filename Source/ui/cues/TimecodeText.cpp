/*
 * Converts LTC timecodes to colon-separated text and back. Parsing also takes plain digits, read
 * as a frame count or as packed fields depending on value and length. Text that fits no form
 * yields a timecode with only its frame rate set.
 */
#include "ui/cues/TimecodeText.h"

juce::String timecodeToString (const LtcTimecode& timecode)
{
    const auto twoDigits = [] (int value)
    {
        return value <= 9 ? "0" + juce::String (value) : juce::String (value);
    };

    return twoDigits (timecode.hours) + ":" + twoDigits (timecode.minutes) + ":"
         + twoDigits (timecode.seconds) + ":" + twoDigits (timecode.frames);
}

LtcTimecode parseTimecodeString (const juce::String& text)
{
    LtcTimecode timecode;
    timecode.frameRate = LtcTimecode::recordFrameRate;

    if (! text.containsOnly ("0123456789: "))
        return timecode;

    if (text.containsChar (':'))
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ":", {});

        // Fields fill from the right, so "1:02:03" means 1 minute, 2 seconds and 3 frames; tokens
        // beyond the last four are ignored.
        int* const fields[] { &timecode.frames, &timecode.seconds, &timecode.minutes, &timecode.hours };

        for (int i = 0; i < 4 && i < tokens.size(); ++i)
            *fields[i] = tokens[tokens.size() - 1 - i].trim().getIntValue();

        return timecode;
    }

    const auto digits = text.trim();
    const auto value = digits.getLargeIntValue();

    if (value <= 0)
        return timecode;

    // A small number is a frame count: "25" gives 25 frames.
    if (value <= 30)
    {
        timecode.frames = (int) value;
        return timecode;
    }

    const auto pairAt = [&digits] (int start, int length) { return digits.substring (start, start + length).getIntValue(); };

    // "01020304" reads as 01:02:03:04; with seven digits the hour has one, so "1020304" gives the
    // same.
    if (digits.length() == 8)
    {
        timecode.hours = pairAt (0, 2);
        timecode.minutes = pairAt (2, 2);
        timecode.seconds = pairAt (4, 2);
        timecode.frames = pairAt (6, 2);
    }
    else if (digits.length() == 7)
    {
        timecode.hours = pairAt (0, 1);
        timecode.minutes = pairAt (1, 2);
        timecode.seconds = pairAt (3, 2);
        timecode.frames = pairAt (5, 2);
    }

    return timecode;
}
