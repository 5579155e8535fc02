/*
 * Checks a byte buffer as one complete show-control message and extracts its device id, format,
 * command and, for a GO, up to three texts. Parsing clears the fields, tests the framing and the
 * data bytes, reads the texts and sets wellFormed last, so after a failed parse isAddressedTo
 * refuses the message.
 */
#include "control/MidiShowControlMessage.h"

#include <cstring>

namespace
{
    constexpr std::size_t mscHeaderBytes = 6;       // F0 7F <device> 02 <format> <command>
    constexpr std::size_t mscShortestMessage = 7;   // the header and F7

    /** Copies the bytes of data[start, end) up to the first 00 into the text; false when they do
        not fit. The length read (without the 00) is left in consumed. */
    bool readMscText (const std::uint8_t* data, std::size_t start, std::size_t end,
                      MidiShowControlMessage::Text& text, std::size_t& consumed) noexcept
    {
        std::size_t i = start;

        while (i < end && data[i] != 0)
            ++i;

        consumed = i - start;

        // 127 characters still fit, because the array has one more place for the closing 00.
        if (consumed > (std::size_t) MidiShowControlMessage::maxTextLength)
            return false;

        if (consumed > 0)
            std::memcpy (text.chars.data(), data + start, consumed);

        text.chars[consumed] = 0;
        text.length = (int) consumed;
        return true;
    }
}

bool MidiShowControlMessage::Text::equals (const char* other) const noexcept
{
    return other != nullptr && std::strcmp (chars.data(), other) == 0;
}

bool MidiShowControlMessage::isShowControl (const std::uint8_t* data, std::size_t size) noexcept
{
    return data != nullptr && size >= mscHeaderBytes
        && data[0] == 0xf0 && data[1] == 0x7f && data[3] == 0x02;
}

void MidiShowControlMessage::clear() noexcept
{
    deviceId = command = commandFormat = 0;

    for (auto* text : { &cueNumber, &cueList, &cuePath })
    {
        text->chars[0] = 0;
        text->length = 0;
    }

    wellFormed = false;
}

bool MidiShowControlMessage::parse (const std::uint8_t* data, std::size_t size) noexcept
{
    clear();

    if (! isShowControl (data, size) || size < mscShortestMessage || data[size - 1] != 0xf7)
        return false;

    // Skips F0 and F7 themselves, which both have the top bit set.
    for (std::size_t i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return false;

    // readGoTexts writes straight into the members, so a cue number may already be stored when a
    // later text turns out too long; hence the second clear.
    if (data[5] == goCommand && ! readGoTexts (data, size))
    {
        clear();
        return false;
    }

    deviceId = data[2];
    commandFormat = data[4];
    command = data[5];
    wellFormed = true;
    return true;
}

bool MidiShowControlMessage::readGoTexts (const std::uint8_t* data, std::size_t size) noexcept
{
    // The data run from the byte after the command to the byte before F7.
    const auto dataEnd = size - 1;
    auto position = mscHeaderBytes;
    std::size_t length = 0;

    if (! readMscText (data, position, dataEnd, cueNumber, length))
        return false;

    // Steps over the text and its 00. For F0 7F 01 02 01 01 31 00 32 F7, dataEnd is 9: the cue
    // number "1" moves position from 6 to 8, the list "2" moves it to 10, and the path stays
    // empty. A last text without its 00 puts position past dataEnd, so the tests use >= and not
    // ==.
    position += length + 1;

    if (position >= dataEnd)
        return true;

    if (! readMscText (data, position, dataEnd, cueList, length))
        return false;

    position += length + 1;

    return position >= dataEnd || readMscText (data, position, dataEnd, cuePath, length);
}

bool MidiShowControlMessage::isAddressedTo (int configuredDeviceId) const noexcept
{
    return wellFormed
        && (deviceId == configuredDeviceId || deviceId == allCallId || configuredDeviceId == allCallId);
}
