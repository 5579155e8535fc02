/*
 * Checks how MIDI Show Control messages are read from raw SysEx bytes and which of them a parser
 * accepts. Parsing and accepting are separate steps: parse reports whether the bytes are well
 * formed and fills the fields, then acceptsMessage weighs the stored message against the enabled
 * flag and the configured device id. A parser keeps its last result, so several tests reuse one to
 * show that a refused message clears what came before. The rest covers the quick test for show
 * control, the limit on text length and the names of commands and formats.
 */
#include <gtest/gtest.h>

#include "control/MidiShowControlParser.h"

#include <vector>

namespace
{
    // The vector must not be empty, because a MidiMessage needs at least a status byte. The bytes
    // are copied, so a temporary vector may be passed.
    juce::MidiMessage mscMessageOf (const std::vector<juce::uint8>& bytes)
    {
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }
}

TEST (MidiShowControlParser, ANewParserIsOffWithDeviceIdZeroAndAcceptsNothing)
{
    MidiShowControlParser parser;
    EXPECT_FALSE (parser.isEnabled());
    EXPECT_EQ (parser.getDeviceId(), 0);

    // Addressed to device 0, the id a new parser has, so the only thing that keeps it from being
    // accepted is the disabled state. Parsing itself succeeds while reception is off.
    EXPECT_TRUE (parser.parse (mscMessageOf ({ 0xf0, 0x7f, 0x00, 0x02, 0x10, 0x01, 0x31, 0xf7 })));
    EXPECT_FALSE (parser.acceptsMessage()) << "reception is off";

    parser.setEnabled (true);
    // No second parse is needed: acceptance is worked out from the current settings and the
    // message already held.
    EXPECT_TRUE (parser.acceptsMessage());

    // A device id outside 0 to 127 (a damaged project) is ignored.
    parser.setDeviceId (5);
    // 128 is the first value above the range and -1 the first below it. Starting from 5 rather
    // than the default 0 shows that the old id is kept, not reset.
    parser.setDeviceId (128);
    parser.setDeviceId (-1);
    EXPECT_EQ (parser.getDeviceId(), 5);
}

TEST (MidiShowControlParser, MessagesAreReadAndAcceptedByTheirDeviceId)
{
    // One message, the id the parser is set to, and everything it should report afterwards. For a
    // malformed message the numbers are expected to be 0 and the texts empty.
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> bytes;
        // The parser's own id, as opposed to deviceId, which is read from the message. They may
        // differ and still be accepted: 127 on either side stands for all devices.
        int configuredId;
        // A message can be well formed without being accepted, as when it carries id 1 and the
        // parser is set to 2. Its fields are still filled in then.
        bool wellFormed, accepted;
        int deviceId, format, command;
        const char* cueNumber;
        const char* cueList;
        const char* cuePath;
    };

    // The bytes are F0 7F, device id, 02, command format, command, data, F7. For GO the data is
    // split at 00 into cue, list and path: '1' '2' '.' '3' 00 '4' '.' '1' 00 '2' '0' gives "12.3",
    // "4.1" and "20". An empty part keeps its place, so 00 '3' means no cue and list 3. STOP and
    // RESUME are well formed with data, but their texts stay empty. Bytes between the opening F0
    // and the closing F7 must be below 0x80, which is why an inner F7 or a command of 0x81 is
    // refused.
    const Case cases[] = {
        // GO, STOP and RESUME with cue and list numbers.
        { "GO cue 1 list 2", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0x00, '2', 0xf7 }, 1, true, true, 1, 0x10, 1, "1", "2", "" },
        { "GO cue 1 list 2 path 3", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0x00, '2', 0x00, '3', 0xf7 }, 1, true, true, 1, 0x10, 1, "1", "2", "3" },
        { "GO with a closing 00 after the cue", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '7', 0x00, 0xf7 }, 1, true, true, 1, 0x10, 1, "7", "", "" },
        { "GO without data", { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, 0xf7 }, 1, true, true, 1, 0x01, 1, "", "", "" },
        { "GO cue 5.5", { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, '5', '.', '5', 0xf7 }, 1, true, true, 1, 0x01, 1, "5.5", "", "" },
        { "GO cue 12.3 list 4.1 path 20", { 0xf0, 0x7f, 0x05, 0x02, 0x7f, 0x01, '1', '2', '.', '3', 0x00, '4', '.', '1', 0x00, '2', '0', 0xf7 },
          5, true, true, 5, 0x7f, 1, "12.3", "4.1", "20" },
        { "GO with an empty cue and list 3", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, 0x00, '3', 0xf7 }, 1, true, true, 1, 0x10, 1, "", "3", "" },
        { "STOP keeps no texts", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x02, '1', 0x00, '2', 0xf7 }, 1, true, true, 1, 0x10, 2, "", "", "" },
        { "RESUME keeps no texts", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x03, '4', 0xf7 }, 1, true, true, 1, 0x10, 3, "", "", "" },
        { "any command format", { 0xf0, 0x7f, 0x01, 0x02, 0x60, 0x01, '9', 0xf7 }, 1, true, true, 1, 0x60, 1, "9", "", "" },

        // Device ids.
        { "another device id", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0x00, '2', 0xf7 }, 2, true, false, 1, 0x10, 1, "1", "2", "" },
        { "configured 127 answers every id", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0x00, '2', 0xf7 }, 127, true, true, 1, 0x10, 1, "1", "2", "" },
        { "the all-call reaches any id", { 0xf0, 0x7f, 0x7f, 0x02, 0x10, 0x01, '1', 0xf7 }, 33, true, true, 0x7f, 0x10, 1, "1", "", "" },
        { "id 0", { 0xf0, 0x7f, 0x00, 0x02, 0x10, 0x01, '1', 0xf7 }, 0, true, true, 0, 0x10, 1, "1", "", "" },

        // Malformed: refused, every field cleared.
        { "no closing F7", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0x00, '2' }, 1, false, false, 0, 0, 0, "", "", "" },
        { "header only", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "cut short", { 0xf0, 0x7f, 0x01, 0x02, 0xf7 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "not MSC: sub-id 01", { 0xf0, 0x7f, 0x01, 0x01, 0x10, 0x01, '1', 0xf7 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "not universal real-time", { 0xf0, 0x7e, 0x01, 0x02, 0x10, 0x01, '1', 0xf7 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "a status byte inside", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '1', 0xf7, '2', 0xf7 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "a command byte with the top bit", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x81, '1', 0xf7 }, 1, false, false, 0, 0, 0, "", "", "" },
        { "a note, not SysEx", { 0x90, 0x3c, 0x40 }, 1, false, false, 0, 0, 0, "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh parser for each row keeps settings from leaking into the next one.
        MidiShowControlParser parser;
        parser.setEnabled (true);
        parser.setDeviceId (c.configuredId);

        // A GO before leaves nothing behind.
        parser.parse (mscMessageOf ({ 0xf0, 0x7f, 0x7f, 0x02, 0x10, 0x01, '8', 0x00, '8', 0x00, '8', 0xf7 }));

        // Uses the overload for a pointer and a length, so that unterminated and truncated rows
        // reach the parser just as they are listed.
        EXPECT_EQ (parser.parse (c.bytes.data(), (int) c.bytes.size()), c.wellFormed);
        EXPECT_EQ (parser.acceptsMessage(), c.accepted);
        EXPECT_EQ (parser.getMessageDeviceId(), c.deviceId);
        EXPECT_EQ (parser.getCommandFormat(), c.format);
        EXPECT_EQ (parser.getCommand(), c.command);
        EXPECT_EQ (parser.getCueNumber(), c.cueNumber);
        EXPECT_EQ (parser.getCueList(), c.cueList);
        EXPECT_EQ (parser.getCuePath(), c.cuePath);

        // Checked for accepted rows as well: switching reception off takes effect on the message
        // already parsed.
        parser.setEnabled (false);
        EXPECT_FALSE (parser.acceptsMessage()) << "nothing is accepted with reception off";
    }
}

// The static check needs no parser and looks at no device id. It wants at least six bytes,
// counting F0 and F7, and the sub-id 02: F0 7F 01 02 10 F7 passes although it has no command byte,
// while five bytes do not.
TEST (MidiShowControlParser, TheCueListsTestForShowControl)
{
    struct Case { const char* name; std::vector<juce::uint8> bytes; bool isMsc; };
    const Case cases[] = {
        { "GO", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, 0xf7 }, true },
        { "six bytes", { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0xf7 }, true },
        { "five bytes", { 0xf0, 0x7f, 0x01, 0x02, 0xf7 }, false },
        { "MIDI machine control (sub-id 06)", { 0xf0, 0x7f, 0x01, 0x06, 0x02, 0xf7 }, false },
        { "a controller", { 0xb0, 0x07, 0x7f }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MidiShowControlParser::isShowControlMessage (mscMessageOf (c.bytes)), c.isMsc) << c.name;
}

TEST (MidiShowControlParser, TextsLongerThanAFieldMakeTheMessageMalformed)
{
    MidiShowControlParser parser;
    parser.setEnabled (true);

    // The longest text that fits, then one character more. This order matters, as the second
    // message must also clear the cue and list stored by the first.
    for (const int cueLength : { MidiShowControlMessage::maxTextLength, MidiShowControlMessage::maxTextLength + 1 })
    {
        // Id 0x00 matches the default id of the parser, so acceptance here depends only on whether
        // the text fits.
        std::vector<juce::uint8> bytes { 0xf0, 0x7f, 0x00, 0x02, 0x10, 0x01 };
        bytes.insert (bytes.end(), (size_t) cueLength, '1');
        bytes.insert (bytes.end(), { 0x00, '2', 0xf7 });

        const auto fits = cueLength <= MidiShowControlMessage::maxTextLength;
        EXPECT_EQ (parser.parse (bytes.data(), (int) bytes.size()), fits) << cueLength;
        EXPECT_EQ (parser.acceptsMessage(), fits);
        EXPECT_EQ (parser.getCueNumber().length(), fits ? cueLength : 0);
        // The list "2" would fit by itself. It is expected to be empty because one overlong text
        // makes the whole message malformed, not just its own field.
        EXPECT_EQ (parser.getCueList(), fits ? "2" : "");
    }

    // A null pointer is refused whatever the length says, be it positive or negative.
    EXPECT_FALSE (parser.parse (nullptr, 12));
    EXPECT_FALSE (parser.parse (nullptr, -1));
}

// Commands have names from 0 to 11, and 12, -1 and 255 probe both sides of that range. Formats are
// matched by exact value, not by range: 0x01 is "Lighting" but 0x02 is "Unknown", and so is 0x40
// between two named formats.
TEST (MidiShowControlParser, CommandAndFormatNames)
{
    const std::pair<int, const char*> commands[] {
        { 0, "Reserved" }, { 1, "Go" }, { 2, "Stop" }, { 3, "Resume" }, { 4, "Timed Go" }, { 5, "Load" },
        { 6, "Set" }, { 7, "Fire" }, { 8, "All Off" }, { 9, "Restore" }, { 10, "Reset" }, { 11, "Go Off" },
        { 12, "Unknown Command" }, { -1, "Unknown Command" }, { 255, "Unknown Command" },
    };

    for (const auto& [command, name] : commands)
        EXPECT_EQ (MidiShowControlParser::getCommandName (command), name) << command;

    const std::pair<int, const char*> formats[] {
        { 0x00, "Reserved" }, { 0x01, "Lighting" }, { 0x10, "Sound" }, { 0x20, "Machinery" }, { 0x30, "Video" },
        { 0x50, "Process Control" }, { 0x60, "Pyro" }, { 0x7f, "All Types" }, { 0x02, "Unknown" }, { 0x40, "Unknown" },
    };

    for (const auto& [format, name] : formats)
        EXPECT_EQ (MidiShowControlParser::getCommandFormatName (format), name) << format;
}
