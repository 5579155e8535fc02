#pragma once

#include <juce_core/juce_core.h>

/** How long a MIDI message must be by its status byte.

    juce::MidiMessage reads its data bytes without looking at how many it was given: a note-on of
    two bytes has a velocity that was never written. Code that turns raw bytes from a buffer, a
    file or a plug-in into a juce::MidiMessage checks them here first.

    Any thread; no allocation.
*/
struct ShortMidiMessage final
{
    /** The bytes a message with this status byte takes: 3 for notes, aftertouch, controllers and
        pitch wheel, 2 for program change and channel pressure, 1 to 3 for system common and
        real-time messages; 0 for the start of a system-exclusive message (any length) and for
        a data byte, which is no status. */
    static constexpr int lengthForStatus (juce::uint8 status) noexcept
    {
        if (status < 0x80 || status == 0xf0)
            return 0;

        if (status < 0xf0)
            return (status & 0xe0) == 0xc0 ? 2 : 3;

        if (status == 0xf1 || status == 0xf3)
            return 2;

        return status == 0xf2 ? 3 : 1;
    }

    /** True when the bytes are fewer than their status byte needs (or there are none). */
    static bool isTruncated (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes < 1 || data == nullptr || numBytes < lengthForStatus (data[0]);
    }
};
