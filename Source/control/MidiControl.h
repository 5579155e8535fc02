#pragma once

#include "VnControl.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** One control of a MidiController: it stands for one MIDI message (a controller number, a note,
    a program change or the pitch wheel on one channel), takes its value from every incoming
    message that matches it and sends feedback shaped like it.

    It starts with the message F0 F7, which no ordinary input matches, and learns its message
    from the next suitable input while learning is on. Message thread only.
*/
class MidiControl final : public VnControl
{
public:
    explicit MidiControl (VnController* owner);

    /** The listeners, then (unless the feedback hold runs) the controller's sendFeedback. */
    void sendFeedback (float value) override;

    /** Adds "MidiData": the raw bytes of the message, as a binary property. */
    void writeState (juce::ValueTree& node) const override;

    /** Reads "MidiData" when it holds binary data (fewer than 2 bytes give F0 F7); a missing or
        non-binary property leaves the message as it is. */
    void readState (const juce::ValueTree& node) override;

    //==============================================================================
    const juce::MidiMessage& getMidiMessage() const noexcept   { return message; }

    /** Takes the message as the control's own (the input page's edit) and sends a change message. */
    void setMidiMessage (const juce::MidiMessage& newMessage);

    /** Takes the message as the control's own and ends learning. Clock, active sensing, meta
        events, timecode (quarter frames and full frames) and song position are ignored. A
        button learning a program change or a note-on gets the toggle transform; a note-on also
        sets the maximum input to velocity / 127. */
    void learnMessage (const juce::MidiMessage& incoming);

    /** The value of a matching message (see the .cpp), handed to setValue. */
    void handleMessage (const juce::MidiMessage& incoming);

    /** The feedback message for a value 0..1, shaped like the control's message. A note control
        keeps the velocity it sends in its own message. */
    juce::MidiMessage createFeedbackMessage (float value);

    /** The message of a control that has learned nothing: F0 F7. */
    static juce::MidiMessage defaultMessage();

    /** Whether learning passes the message by. */
    static bool isIgnoredWhileLearning (const juce::MidiMessage& incoming);

private:
    juce::MidiMessage message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControl)
};
