#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** One MIDI Show Control message read from its bytes:

        F0 7F <device id> 02 <command format> <command> <data> F7

    For a GO (command 1) the data are the cue number, the cue list and the cue path, each ended
    by a 00 byte and each optional from the end; every other command keeps the three texts empty.

    A message is well formed when it has the header above, ends with F7, has no byte with the top
    bit set between F0 and F7 (a status byte would have ended the system-exclusive message) and
    each of its texts fits a field of maxTextLength characters (a message within the standard's
    128 bytes always does). Anything else is malformed: every field is cleared and the message
    addresses no one. Nothing is ever read outside the bytes given.

    Plain C++ without JUCE, so that the fuzz target (fuzz/) compiles it alone; the program uses it
    through MidiShowControlParser. Parsing allocates nothing.
*/
class MidiShowControlMessage final
{
public:
    static constexpr int allCallId = 0x7f;
    static constexpr int goCommand = 1;
    static constexpr int maxTextLength = 127;

    /** A text of the message: ASCII, NUL-terminated, at most maxTextLength characters. */
    struct Text
    {
        std::array<char, maxTextLength + 1> chars {};
        int length = 0;

        bool isEmpty() const noexcept            { return length == 0; }
        const char* get() const noexcept         { return chars.data(); }
        bool equals (const char* other) const noexcept;
    };

    MidiShowControlMessage() = default;

    /** The cue list's test for a show-control message: at least 6 bytes, beginning F0 7F, with
        02 as the fourth byte. */
    static bool isShowControl (const std::uint8_t* data, std::size_t size) noexcept;

    /** Reads the message; false, with every field cleared, when it is malformed. */
    bool parse (const std::uint8_t* data, std::size_t size) noexcept;

    /** Whether the last parse read a well-formed message. */
    bool isWellFormed() const noexcept              { return wellFormed; }

    /** True for a well-formed message whose device id is the given one or the all-call 7F, and
        for any well-formed message when the given id is 127. */
    bool isAddressedTo (int configuredDeviceId) const noexcept;

    int getDeviceId() const noexcept                { return deviceId; }
    int getCommandFormat() const noexcept           { return commandFormat; }
    int getCommand() const noexcept                 { return command; }

    /** The texts of a GO; empty after any other command. */
    const Text& getCueNumber() const noexcept       { return cueNumber; }
    const Text& getCueList() const noexcept         { return cueList; }
    const Text& getCuePath() const noexcept         { return cuePath; }

private:
    void clear() noexcept;
    bool readGoTexts (const std::uint8_t* data, std::size_t size) noexcept;

    int deviceId = 0;
    int command = 0;
    int commandFormat = 0;
    Text cueNumber, cueList, cuePath;
    bool wellFormed = false;
};
