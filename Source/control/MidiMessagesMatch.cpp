/*
 * Decides whether two MIDI messages are the same trigger from their raw bytes. Small predicates
 * classify a message by its status byte; the match function first rules out differing channels and
 * SysEx, then applies the rules of the chosen mode, and lets what is left fall through to a
 * comparison of the first two bytes.
 */
#include "MidiMessagesMatch.h"

namespace
{
    /** The byte at index, or 0 past the end of the message. */
    int byteAt (const juce::MidiMessage& message, int index) noexcept
    {
        // Lets the predicates take messages of any length: an empty one reads as status 0, which
        // is none of the kinds tested here, and then fails the length check of the general rule.
        return index < message.getRawDataSize() ? (int) message.getRawData()[index] : 0;
    }

    int statusOf (const juce::MidiMessage& message) noexcept   { return byteAt (message, 0); }
    int kindOf (const juce::MidiMessage& message) noexcept     { return statusOf (message) & 0xf0; }

    int channelOf (const juce::MidiMessage& message) noexcept
    {
        const auto status = statusOf (message);
        // 0x93 gives channel 4; 0xF8 gives 0.
        return status >= 0xf0 ? 0 : (status & 0x0f) + 1;
    }

    bool isSysEx (const juce::MidiMessage& message) noexcept      { return statusOf (message) == 0xf0; }
    bool isController (const juce::MidiMessage& message) noexcept { return kindOf (message) == 0xb0; }
    bool isProgram (const juce::MidiMessage& message) noexcept    { return kindOf (message) == 0xc0; }
    bool isPitchWheel (const juce::MidiMessage& message) noexcept { return kindOf (message) == 0xe0; }
    bool isNote (const juce::MidiMessage& message) noexcept       { return kindOf (message) == 0x80 || kindOf (message) == 0x90; }

    bool isNoteOn (const juce::MidiMessage& message) noexcept
    {
        return kindOf (message) == 0x90 && byteAt (message, 2) > 0;
    }

    bool isNoteOff (const juce::MidiMessage& message) noexcept
    {
        return kindOf (message) == 0x80 || (kindOf (message) == 0x90 && byteAt (message, 2) == 0);
    }

    bool sameData1 (const juce::MidiMessage& first, const juce::MidiMessage& second) noexcept
    {
        return byteAt (first, 1) == byteAt (second, 1);
    }

    bool hasTwoOrThreeBytes (const juce::MidiMessage& message) noexcept
    {
        const auto size = message.getRawDataSize();
        return size == 2 || size == 3;
    }
}

bool midiMessagesMatch (const juce::MidiMessage& first,
                        const juce::MidiMessage& second,
                        bool anyValue,
                        bool matchControllerValue) noexcept
{
    if (channelOf (first) != channelOf (second))
        return false;

    // A SysEx as short as F0 F7 or F0 xx F7 would pass the general rule below; SysEx
    // messages are never triggers of their own.
    if (isSysEx (first) || isSysEx (second))
        return false;

    if (! anyValue)
    {
        // Without matchControllerValue two controllers reach the general rule, which ignores the
        // value: B0 07 40 then matches B0 07 10.
        if (isController (first) && isController (second) && matchControllerValue)
            return sameData1 (first, second) && byteAt (first, 2) == byteAt (second, 2);

        // Returns here either way, because 90 3C 64 and 90 3C 00 share their first two bytes and
        // the general rule would match a note on with a note off.
        if (isNoteOn (first))
            return isNoteOn (second) && sameData1 (first, second);

        if (isNoteOff (first))
            return isNoteOff (second) && sameData1 (first, second);
    }
    else
    {
        if (isProgram (first) && isProgram (second))
            return true;

        if (isNote (first) && isNote (second) && sameData1 (first, second))
            return true;

        if (isPitchWheel (first) && isPitchWheel (second))
            return true;
    }

    // One-byte messages such as F8 end up false, even against themselves.
    return hasTwoOrThreeBytes (first)
        && hasTwoOrThreeBytes (second)
        && statusOf (first) == statusOf (second)
        && sameData1 (first, second);
}
