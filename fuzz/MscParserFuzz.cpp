// The MIDI Show Control parser against any bytes. Each input is parsed twice: as it is (the whole
// message, header included) and wrapped as the data of a GO (F0 7F <first byte> 02 10 01 <rest> F7),
// so that most runs reach the text reader. Besides the sanitizers' findings, every result is
// checked: a malformed message leaves every field cleared and addresses no one; a well-formed one
// has its header bytes as fields, and its texts are what a plain reading of the data, written
// straight from the message format, finds there.
#include "control/MidiShowControlMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "MSC fuzz: %s\n", what);
            std::abort();
        }
    }

    std::string textOf (const MidiShowControlMessage::Text& text)
    {
        require (text.length >= 0 && text.length <= MidiShowControlMessage::maxTextLength, "text length in range");
        require (text.chars[(size_t) text.length] == 0, "text terminated");
        require (std::strlen (text.get()) == (size_t) text.length, "no 00 inside a text");
        return std::string (text.get(), (size_t) text.length);
    }

    /** The texts of a GO, read the plain way: the data split at their first two 00 bytes. */
    std::vector<std::string> plainGoTexts (const std::uint8_t* data, std::size_t size)
    {
        const std::string body (reinterpret_cast<const char*> (data) + 6, size - 7);
        std::vector<std::string> texts { "", "", "" };
        std::size_t start = 0;

        for (int part = 0; part < 3 && start < body.size(); ++part)
        {
            const auto end = body.find ('\0', start);
            texts[(size_t) part] = body.substr (start, end == std::string::npos ? std::string::npos : end - start);

            if (end == std::string::npos)
                break;

            start = end + 1;
        }

        return texts;
    }

    void checkParse (const std::uint8_t* data, std::size_t size)
    {
        MidiShowControlMessage message;

        // A GO parsed before must leave nothing behind.
        const std::uint8_t earlier[] { 0xf0, 0x7f, 0x7f, 0x02, 0x10, 0x01, '8', 0x00, '8', 0x00, '8', 0xf7 };
        require (message.parse (earlier, sizeof (earlier)), "the earlier GO is well formed");

        const auto wellFormed = message.parse (data, size);
        require (wellFormed == message.isWellFormed(), "parse answers isWellFormed");

        const auto cue = textOf (message.getCueNumber());
        const auto list = textOf (message.getCueList());
        const auto path = textOf (message.getCuePath());

        if (! wellFormed)
        {
            require (message.getDeviceId() == 0 && message.getCommand() == 0 && message.getCommandFormat() == 0,
                     "a malformed message clears its bytes");
            require (cue.empty() && list.empty() && path.empty(), "a malformed message clears its texts");
            require (! message.isAddressedTo (0) && ! message.isAddressedTo (127), "a malformed message addresses no one");
            return;
        }

        require (size >= 7 && data[0] == 0xf0 && data[1] == 0x7f && data[3] == 0x02 && data[size - 1] == 0xf7,
                 "a well-formed message has the MSC frame");

        for (std::size_t i = 1; i + 1 < size; ++i)
            require (data[i] < 0x80, "a well-formed message has 7-bit data");

        require (message.getDeviceId() == data[2] && message.getCommandFormat() == data[4] && message.getCommand() == data[5],
                 "the header bytes are the fields");
        require (message.isAddressedTo (message.getDeviceId()) && message.isAddressedTo (127), "addressed to its own id and to 127");
        require (message.isAddressedTo (message.getDeviceId() == 5 ? 6 : 5) == (message.getDeviceId() == 0x7f),
                 "another id only through the all-call");

        if (message.getCommand() != MidiShowControlMessage::goCommand)
        {
            require (cue.empty() && list.empty() && path.empty(), "only a GO has texts");
            return;
        }

        const auto plain = plainGoTexts (data, size);
        require (cue == plain[0] && list == plain[1] && path == plain[2], "the texts are the data's parts");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    checkParse (data, size);

    if (size > 0)
    {
        std::vector<std::uint8_t> go { 0xf0, 0x7f, (std::uint8_t) (data[0] & 0x7f), 0x02, 0x10, 0x01 };
        go.insert (go.end(), data + 1, data + size);
        go.push_back (0xf7);
        checkParse (go.data(), go.size());
    }

    return 0;
}
