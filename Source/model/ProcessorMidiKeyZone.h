#pragma once

#include "control/MidiLearnerObject.h"

#include <atomic>

class MidiLearnerSender;
class ProcessorMidiProperties;

/** The note range of a processor's MIDI properties: while enabled, the MIDI pass drops note-ons
    and note-offs outside lower to upper note (inclusive), except the release of a note that is
    still held.

    The setters keep lower note <= upper note. Both notes live in one atomic, so the audio pass
    always reads a pair that a setter left, never one note of the old pair and one of the new.

    The zone can learn its notes from MIDI: tag 1 learns the lower note, tag 2 the upper note;
    only note-ons and note-offs are accepted.
*/
class ProcessorMidiKeyZone final : public MidiLearnerObject
{
public:
    enum LearnTag
    {
        learnLowerNote = 1,
        learnUpperNote = 2
    };

    /** The owner broadcasts the change messages and provides the default learn sender. */
    explicit ProcessorMidiKeyZone (ProcessorMidiProperties* owner = nullptr);
    ~ProcessorMidiKeyZone() override;

    bool isEnabled() const noexcept;    // audio thread: no locks, no allocation
    int getLowerNote() const noexcept;  // audio thread: no locks, no allocation
    int getUpperNote() const noexcept;  // audio thread: no locks, no allocation

    /** Both notes as one consistent pair. */
    // audio thread: no locks, no allocation
    void getRange (int& lowerNote, int& upperNote) const noexcept;

    void setEnabled (bool shouldBeEnabled, int notification);

    /** Stores the note (0 to 127, others are ignored) and raises the upper note to it when the
        upper note is lower. */
    void setLowerNote (int note, int notification);

    /** Stores the note (0 to 127, others are ignored) and lowers the lower note to it when the
        lower note is higher. */
    void setUpperNote (int note, int notification);

    /** Lower note 0, upper note 127. */
    void resetRange (int notification);

    /** Copies enabled, lower and upper note. */
    void copyFrom (const ProcessorMidiKeyZone& other, int notification);

    /** Starts learning the lower (tag 1) or upper (tag 2) note from the given sender, or from the
        owner's learn sender when none is given. Message thread. */
    void startLearning (int tag, juce::Button* learnButton, MidiLearnerSender* sender = nullptr);
    using MidiLearnerObject::startLearning;

    /** Only note-ons and note-offs. */
    bool acceptsMessage (const juce::MidiMessage& message) const noexcept override;   // audio thread: no locks, no allocation

    /** Tag 1 sets the lower note, tag 2 the upper note, with an asynchronous broadcast. */
    void midiLearned (const juce::MidiMessage& message, int tag) override;

private:
    static int packRange (int lowerNote, int upperNote) noexcept { return lowerNote | (upperNote << 8); }
    void storeRange (int lowerNote, int upperNote, int notification);

    ProcessorMidiProperties* const owner;
    std::atomic<bool> enabled { false };
    std::atomic<int> range { packRange (0, 127) };   // lower note in bits 0-7, upper note in bits 8-15

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorMidiKeyZone)
};
