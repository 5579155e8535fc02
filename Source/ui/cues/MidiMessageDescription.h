#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one-line text of a MIDI message as the views show it: "Program Change 5",
    "Controller 7 - 100", "Note On 60 (C)", "Note Off 63 (D#)", "Sysex", "No Message Set" (an
    empty message or a system-exclusive one with 3 data bytes or fewer) or "Unknown Midi Message".
    The channel is not shown. */
juce::String getMidiMessageDescription (const juce::MidiMessage& message);
