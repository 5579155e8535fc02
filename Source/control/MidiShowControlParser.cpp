/*
 * Feeds JUCE MIDI messages to the plain byte parser and decides from the result and two atomic
 * settings whether the program answers. The last result is kept in one member, so parse has to run
 * before acceptsMessage or the text getters, and each parse replaces what they return. The name
 * lookups are static and independent of that state.
 */
#include "control/MidiShowControlParser.h"

bool MidiShowControlParser::isShowControlMessage (const juce::MidiMessage& message) noexcept
{
    return message.isSysEx()
        && MidiShowControlMessage::isShowControl (message.getRawData(), (size_t) message.getRawDataSize());
}

bool MidiShowControlParser::parse (const juce::MidiMessage& message) noexcept
{
    return parse (message.getRawData(), message.getRawDataSize());
}

bool MidiShowControlParser::parse (const juce::uint8* data, int numBytes) noexcept
{
    // A negative count becomes 0, which the header test refuses; cast directly, -1 would turn into
    // a huge size and permit reads past the buffer.
    return last.parse (data, (size_t) juce::jmax (0, numBytes));
}

bool MidiShowControlParser::acceptsMessage() const noexcept
{
    return enabled.load() && last.isAddressedTo (deviceId.load());
}

juce::String MidiShowControlParser::toString (const MidiShowControlMessage::Text& text)
{
    return juce::String (text.get(), (size_t) text.length);
}

juce::String MidiShowControlParser::getCommandName (int command)
{
    static const char* const names[] { "Reserved", "Go", "Stop", "Resume", "Timed Go", "Load", "Set",
                                       "Fire", "All Off", "Restore", "Reset", "Go Off" };

    if (command >= 0 && command < (int) juce::numElementsInArray (names))
        return names[command];

    return "Unknown Command";
}

juce::String MidiShowControlParser::getCommandFormatName (int commandFormat)
{
    switch (commandFormat)
    {
        case 0x00:  return "Reserved";
        case 0x01:  return "Lighting";
        case 0x10:  return "Sound";
        case 0x20:  return "Machinery";
        case 0x30:  return "Video";
        case 0x50:  return "Process Control";
        case 0x60:  return "Pyro";
        case 0x7f:  return "All Types";
        default:    return "Unknown";
    }
}
