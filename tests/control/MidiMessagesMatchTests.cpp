/*
 * Pins down when two MIDI messages count as the same trigger. A table holds pairs of messages, the
 * flag combinations to try and the expected answer, and one loop passes the pairs to
 * midiMessagesMatch under the combinations listed for them. Messages are built from raw bytes, so
 * a row shows exactly what is compared, down to a note on of velocity 0 or a channel in the status
 * byte. The flag groups at the top decide how strictly values are compared, and a row names the
 * group its answer holds for.
 */
#include <gtest/gtest.h>

#include "control/MidiMessagesMatch.h"

#include <initializer_list>
#include <vector>

namespace
{
    // Takes ints so that the table can list hex and decimal bytes without a cast on each one.
    // Values must lie within 0 to 255, since the cast to uint8 would silently wrap anything
    // larger. The list must hold one complete message, for example two bytes for a program change
    // and three for a note.
    juce::MidiMessage bytes (std::initializer_list<int> data)
    {
        std::vector<juce::uint8> raw;

        for (auto b : data)
            raw.push_back ((juce::uint8) b);

        // The message copies the bytes, so it stays valid after the local vector is gone.
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    // The last two arguments of midiMessagesMatch, kept as a pair so that a row can be run under
    // several combinations.
    struct Flags
    {
        bool anyValue;
        // Makes a difference only while anyValue is false: controller 7 with 64 against 65 is
        // refused under { false, true } and matches under { false, false }. With anyValue set the
        // pair matches either way.
        bool matchControllerValue;
    };

    // The flag combinations the program calls the matcher with, plus the fourth for completeness.
    constexpr Flags triggerFiring     { false, true };    // cue and snapshot triggers on an incoming message
    constexpr Flags duplicateCheck    { false, false };   // a new cue trigger against the existing ones
    constexpr Flags controllerLookup  { true,  false };   // a MIDI controller's controls for a message
    constexpr Flags anyValueAndValue  { true,  true };

    // Two bools give four combinations, and all four are here. Rows using this group state a
    // result that no flag can change, such as a different note number or channel.
    const std::vector<Flags> everyFlag { triggerFiring, duplicateCheck, controllerLookup, anyValueAndValue };
    // The two combinations with anyValue false; they differ only in how controller values are
    // treated.
    const std::vector<Flags> exactValue { triggerFiring, duplicateCheck };
    const std::vector<Flags> anyValue { controllerLookup, anyValueAndValue };
}

TEST (MidiMessagesMatch, FollowsTheTriggerRules)
{
    // One row of the table. The expected result applies to all the flags the row lists, so a pair
    // whose answer depends on the flags needs several rows, as controller 7 with 64 against 65
    // has.
    struct Case
    {
        const char* what;
        juce::MidiMessage first, second;
        // Combinations left out here are not checked by the row. The first row, for instance, says
        // nothing about velocities 100 and 1 under anyValue.
        std::vector<Flags> flags;
        bool expected;
    };

    // With exact values, a note on of velocity 0 counts as a note off: 90 3C 00 matches 80 3C 40
    // but not 90 3C 64. Any value drops the on/off distinction, yet the note number must still
    // agree. For pitch wheel under exact values the first data byte decides: 10, 20 matches 10, 90
    // but not 11, 20. Channels sit in the low four bits of the status byte, so 0x90 is channel 1
    // and 0xbf is channel 16. Song select compares its number even under any value, while SysEx,
    // clock, start and stop match nothing, not even an identical message.
    const Case cases[] = {
        // notes, exact value
        { "note on matches note on of other velocity",        bytes ({ 0x90, 60, 100 }), bytes ({ 0x90, 60, 1 }),   exactValue, true },
        { "note on does not match note on of velocity 0",     bytes ({ 0x90, 60, 100 }), bytes ({ 0x90, 60, 0 }),   exactValue, false },
        { "note on does not match note off",                  bytes ({ 0x90, 60, 100 }), bytes ({ 0x80, 60, 64 }),  exactValue, false },
        { "note off matches note on of velocity 0",           bytes ({ 0x80, 60, 64 }),  bytes ({ 0x90, 60, 0 }),   exactValue, true },
        { "note on of velocity 0 matches note off",           bytes ({ 0x90, 60, 0 }),   bytes ({ 0x80, 60, 0 }),   exactValue, true },
        { "note off does not match note on",                  bytes ({ 0x80, 60, 64 }),  bytes ({ 0x90, 60, 100 }), exactValue, false },
        { "note on of another note",                          bytes ({ 0x90, 60, 100 }), bytes ({ 0x90, 61, 100 }), everyFlag,  false },
        { "note off of another note",                         bytes ({ 0x80, 60, 64 }),  bytes ({ 0x80, 61, 64 }),  everyFlag,  false },

        // notes, any value
        { "any value: note off matches note on",              bytes ({ 0x80, 60, 64 }),  bytes ({ 0x90, 60, 100 }), anyValue,   true },
        { "any value: note on matches note on of velocity 0", bytes ({ 0x90, 60, 100 }), bytes ({ 0x90, 60, 0 }),   anyValue,   true },

        // controllers
        { "controller value differs, value matched",          bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb0, 7, 65 }),   { triggerFiring },  false },
        { "controller value equal, value matched",            bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb0, 7, 64 }),   everyFlag,          true },
        { "controller value differs, value not matched",      bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb0, 7, 65 }),   { duplicateCheck }, true },
        { "controller value ignored with any value",          bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb0, 7, 65 }),   anyValue,           true },
        { "another controller number",                        bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb0, 8, 64 }),   everyFlag,          false },
        { "controller against note of same first bytes",      bytes ({ 0xb0, 60, 64 }),  bytes ({ 0x90, 60, 64 }),  everyFlag,          false },

        // program changes
        { "program 5 against 6, exact value",                 bytes ({ 0xc0, 5 }),       bytes ({ 0xc0, 6 }),       exactValue, false },
        { "program 5 against 6, any value",                   bytes ({ 0xc0, 5 }),       bytes ({ 0xc0, 6 }),       anyValue,   true },
        { "program 5 against 5",                              bytes ({ 0xc0, 5 }),       bytes ({ 0xc0, 5 }),       everyFlag,  true },
        { "program change against controller",                bytes ({ 0xc0, 5 }),       bytes ({ 0xb0, 5, 0 }),    everyFlag,  false },

        // pitch wheel
        { "pitch wheel, low bytes equal, high bytes differ",  bytes ({ 0xe0, 10, 20 }),  bytes ({ 0xe0, 10, 90 }),  exactValue, true },
        { "pitch wheel, low bytes differ, high bytes equal",  bytes ({ 0xe0, 10, 20 }),  bytes ({ 0xe0, 11, 20 }),  exactValue, false },
        { "pitch wheel, any value",                           bytes ({ 0xe0, 0, 0 }),    bytes ({ 0xe0, 127, 127 }), anyValue,  true },

        // channels: channel 1 against channel 2 never matches
        { "note on, channels 1 and 2",                        bytes ({ 0x90, 60, 100 }), bytes ({ 0x91, 60, 100 }), everyFlag, false },
        { "note off, channels 1 and 2",                       bytes ({ 0x80, 60, 64 }),  bytes ({ 0x91, 60, 100 }), everyFlag, false },
        { "controller, channels 1 and 2",                     bytes ({ 0xb0, 7, 64 }),   bytes ({ 0xb1, 7, 64 }),   everyFlag, false },
        { "program change, channels 1 and 2",                 bytes ({ 0xc0, 5 }),       bytes ({ 0xc1, 5 }),       everyFlag, false },
        { "pitch wheel, channels 1 and 2",                    bytes ({ 0xe0, 10, 20 }),  bytes ({ 0xe1, 10, 20 }),  everyFlag, false },
        { "channel 16 against channel 16",                    bytes ({ 0xbf, 7, 64 }),   bytes ({ 0xbf, 7, 64 }),   everyFlag, true },

        // system messages
        { "song select, same song",                           bytes ({ 0xf3, 5 }),       bytes ({ 0xf3, 5 }),       everyFlag, true },
        { "song select, another song",                        bytes ({ 0xf3, 5 }),       bytes ({ 0xf3, 6 }),       everyFlag, false },
        { "song select against program change on channel 1",  bytes ({ 0xf3, 5 }),       bytes ({ 0xc0, 5 }),       everyFlag, false },
        { "identical long SysEx",                             bytes ({ 0xf0, 0x7f, 0x7f, 0x02, 0x01, 0x01, 0xf7 }),
                                                              bytes ({ 0xf0, 0x7f, 0x7f, 0x02, 0x01, 0x01, 0xf7 }), everyFlag, false },
        { "identical three-byte SysEx",                       bytes ({ 0xf0, 0x01, 0xf7 }), bytes ({ 0xf0, 0x01, 0xf7 }), everyFlag, false },
        { "identical two-byte SysEx",                         juce::MidiMessage(),       juce::MidiMessage(),       everyFlag, false },
        { "clock against clock",                              bytes ({ 0xf8 }),          bytes ({ 0xf8 }),          everyFlag, false },
        { "start against start",                              bytes ({ 0xfa }),          bytes ({ 0xfa }),          everyFlag, false },
        { "stop against stop",                                bytes ({ 0xfc }),          bytes ({ 0xfc }),          everyFlag, false },
    };

    for (const auto& c : cases)
    {
        for (const auto& f : c.flags)
        {
            // EXPECT rather than ASSERT lets the remaining rows run after a failure. The row text
            // and both flags are added because the line number alone would not tell which row and
            // combination failed.
            EXPECT_EQ (midiMessagesMatch (c.first, c.second, f.anyValue, f.matchControllerValue), c.expected)
                << c.what << " (anyValue " << f.anyValue << ", matchControllerValue " << f.matchControllerValue << ")";
        }
    }
}
