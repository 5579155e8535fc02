// The texts of timecodes: typed text read as a timecode, and a timecode shown, as one table.
#include <gtest/gtest.h>

#include "ui/cues/TimecodeText.h"

TEST (TimecodeText, TypedTextIsReadAsATimecodeAndShownNormalised)
{
    struct Case { const char* typed; const char* shown; };
    const Case cases[] {
        { "10:20",       "00:00:10:20" },   // tokens from the end: frames, then seconds
        { "1:2:3:4:5",   "02:03:04:05" },   // tokens before the fourth from the end are ignored
        { "::7",         "00:00:00:07" },   // empty tokens count 0
        { " 1 : 2 ",     "00:00:01:02" },
        { "25",          "00:00:00:25" },   // 1 to 30: frames
        { "30",          "00:00:00:30" },
        { "01020304",    "01:02:03:04" },   // 8 characters: HHMMSSFF
        { "1020304",     "01:02:03:04" },   // 7 characters: HMMSSFF
        { "45",          "00:00:00:00" },   // 31 and more, another length
        { "123456",      "00:00:00:00" },
        { "0",           "00:00:00:00" },
        { "",            "00:00:00:00" },
        { "12.30",       "00:00:00:00" },   // any other character
        { "-5",          "00:00:00:00" },
        { "1:2:x",       "00:00:00:00" },
        { "99999999",    "99:99:99:99" },   // no field is limited to its range
        { "100:0:0:0",   "100:00:00:00" },  // 100 and more take three digits
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        const auto timecode = parseTimecodeString (c.typed);
        EXPECT_EQ (timecodeToString (timecode), c.shown);
        EXPECT_EQ (timecode.frameRate, 30);
    }
}
