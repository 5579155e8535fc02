/*
 * Decides whether one filter rule catches a MIDI message and puts the rule into words for a list.
 * The kind of message is tested first; only then does the one number that kind is judged by go to
 * valuePasses, which applies the filter mode. The five ints are stored unchecked, so unknown types
 * and modes end in the default branches and match nothing.
 */
#include "model/ProcessorMidiFilterEntry.h"

ProcessorMidiFilterEntry::ProcessorMidiFilterEntry (int type, int mode, int start, int end, int number) noexcept
    : messageType (type), filterMode (mode), rangeStart (start), rangeEnd (end), messageNumber (number)
{
}

bool ProcessorMidiFilterEntry::matches (const juce::MidiMessage& message) const noexcept
{
    switch (messageType)
    {
        // A note-on with velocity 0 is refused here and accepted by the note-off case below, so no
        // message satisfies both.
        case noteOnType:        return message.isNoteOn (false) && valuePasses (message.getNoteNumber());
        case noteOffType:       return message.isNoteOff (true) && valuePasses (message.getNoteNumber());
        case noteOnAndOffType:  return message.isNoteOnOrOff() && valuePasses (message.getNoteNumber());
        case controllerType:    return message.isController() && valuePasses (message.getControllerNumber());
        // The raw program number starts at 0, so an entry with number 1 catches raw program 0.
        case programChangeType: return message.isProgramChange() && valuePasses (message.getProgramChangeNumber() + 1);
        // Byte 1 holds the low seven bits of the wheel position: the centre, 8192, arrives as 0
        // and 64 and is compared as 0.
        case pitchWheelType:    return message.isPitchWheel() && valuePasses (message.getRawData()[1]);
        case afterTouchType:    return message.isAftertouch() && valuePasses (message.getNoteNumber());
        case activeSenseType:   return message.isActiveSense();
        default:                return false;
    }
}

bool ProcessorMidiFilterEntry::valuePasses (int value) const noexcept
{
    switch (filterMode)
    {
        case equalsNumberMode: return value == messageNumber;
        // A reversed range, such as 72 to 60, matches nothing.
        case withinRangeMode:  return rangeStart <= value && value <= rangeEnd;
        case allValuesMode:    return true;
        default:               return false;
    }
}

juce::String ProcessorMidiFilterEntry::getTypeName (int type)
{
    // Indexed by MessageType, so the order must follow the enum; the assertion below only catches
    // a differing count.
    static const char* const names[] = { "Note On", "Note Off", "Note On & Off", "Controller",
                                         "Program Change", "Pitch Wheel", "After Touch", "Active Sense" };
    static_assert (sizeof (names) / sizeof (names[0]) == numMessageTypes);

    if (! juce::isPositiveAndBelow (type, (int) numMessageTypes))
        return {};

    return juce::translate (names[type]);
}

juce::String ProcessorMidiFilterEntry::getDescription() const
{
    const auto typeName = getTypeName (messageType);

    switch (filterMode)
    {
        case equalsNumberMode:
            return typeName + juce::translate (" Number ") + juce::String (messageNumber);

        case withinRangeMode:
            return typeName + juce::translate (" Message between " + juce::String (rangeStart)
                                               + juce::translate (" and ") + juce::String (rangeEnd));

        case allValuesMode:
            return juce::translate ("All ") + typeName + juce::translate (" messages");

        default:
            return typeName;
    }
}

bool ProcessorMidiFilterEntry::operator== (const ProcessorMidiFilterEntry& other) const noexcept
{
    return messageType == other.messageType && filterMode == other.filterMode && rangeStart == other.rangeStart
        && rangeEnd == other.rangeEnd && messageNumber == other.messageNumber;
}

bool ProcessorMidiFilterEntry::operator!= (const ProcessorMidiFilterEntry& other) const noexcept
{
    return ! operator== (other);
}
