/*
 * Puts a MIDI message into one line of text by testing its kind in a fixed order and returning at
 * the first match; it keeps no state.
 */
#include "ui/cues/MidiMessageDescription.h"

juce::String getMidiMessageDescription (const juce::MidiMessage& message)
{
    const auto noteText = [&message]
    {
        return juce::String (message.getNoteNumber()) + " ("
             + juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, false, 3) + ")";
    };

    if (message.getRawDataSize() == 0)
        return "No Message Set";

    if (message.isProgramChange())
        return "Program Change " + juce::String (message.getProgramChangeNumber());

    if (message.isController())
        return "Controller " + juce::String (message.getControllerNumber()) + " - " + juce::String (message.getControllerValue());

    // Passing true makes a note-on with velocity 0 count as a note-off, so the bytes 90 3C 00 read
    // "Note Off 60 (C)".
    if (message.isNoteOff (true))
        return "Note Off " + noteText();

    if (message.isNoteOn (false))
        return "Note On " + noteText();

    if (message.isSysEx())
        return message.getSysExDataSize() > 3 ? "Sysex" : "No Message Set";

    return "Unknown Midi Message";
}
