#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** True when second counts as the same MIDI trigger as first. Reads only its arguments, so it
    may be called from any thread.

    Messages on different channels never match (system messages, status 0xF0 and above, are on
    channel 0), and neither do system-exclusive messages, whatever their length.

    With anyValue false:
      - two controller messages with matchControllerValue true match when controller number and
        value are both equal;
      - a note on (velocity above 0) matches a note on of the same note number, a note off
        (0x8n, or 0x9n with velocity 0) a note off of the same note number, whatever the velocity;
      - anything else follows the general rule below.

    With anyValue true:
      - two program changes match whatever their programs;
      - two note messages of the same note number match, note on and note off alike;
      - two pitch-wheel messages match whatever their values;
      - anything else follows the general rule below.

    General rule: both messages are 2 or 3 bytes long and their first two bytes (status and
    first data byte) are equal.
*/
bool midiMessagesMatch (const juce::MidiMessage& first,
                        const juce::MidiMessage& second,
                        bool anyValue,
                        bool matchControllerValue) noexcept;
