#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "cues/CueTrigger.h"

/** The MIDI trigger of a cue: a stored MIDI message that fires the cue when its list's trigger
    device sends the same message (midiMessagesMatch, with controller values compared).

    Stored as "triggerMessage", the raw bytes of the message.
*/
class CueMidiTrigger final : public CueTrigger
{
public:
    CueMidiTrigger (int cueId, Cue* cue);
    ~CueMidiTrigger() override;

    /** The message, read by the cue tick while the trigger is registered; the default-constructed
        message until one is set. */
    const juce::MidiMessage& getMessage() const noexcept   { return message; }

    /** Message thread. Takes the lock of the cue's list, so that the tick never reads a message
        half written. */
    void setMessage (const juce::MidiMessage& newMessage);

    void save (juce::ValueTree& tree) const override;

    /** A "triggerMessage" block shorter than 2 bytes, or one that does not start with a status
        byte, gives the default-constructed message; without the property the message stays. */
    void load (const juce::ValueTree& tree) override;

private:
    juce::MidiMessage message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueMidiTrigger)
};
