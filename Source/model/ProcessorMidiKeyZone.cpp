/*
 * Holds the switch and the two end notes of a key zone, and lets a played note set either end.
 * Both setters work out a valid pair and pass it to storeRange, which packs it into one atomic and
 * then tells the owner. Learned notes come in through midiLearned and take the same path, so they
 * obey the same limits.
 */
#include "model/ProcessorMidiKeyZone.h"
#include "control/MidiLearnerSender.h"
#include "model/ProcessorMidiProperties.h"

ProcessorMidiKeyZone::ProcessorMidiKeyZone (ProcessorMidiProperties* ownerToUse)
    : owner (ownerToUse)
{
}

ProcessorMidiKeyZone::~ProcessorMidiKeyZone()
{
    // Before this object's acceptsMessage goes away.
    stopLearning();
}

bool ProcessorMidiKeyZone::isEnabled() const noexcept
{
    return enabled.load();
}

int ProcessorMidiKeyZone::getLowerNote() const noexcept
{
    return range.load() & 0xff;
}

int ProcessorMidiKeyZone::getUpperNote() const noexcept
{
    return (range.load() >> 8) & 0xff;
}

void ProcessorMidiKeyZone::getRange (int& lowerNote, int& upperNote) const noexcept
{
    // One load serves both notes; calling the two getters in turn could straddle a store and mix
    // two ranges.
    const auto packed = range.load();
    lowerNote = packed & 0xff;
    upperNote = (packed >> 8) & 0xff;
}

void ProcessorMidiKeyZone::setEnabled (bool shouldBeEnabled, int notification)
{
    enabled.store (shouldBeEnabled);

    if (owner != nullptr)
        owner->notifyChange (notification);
}

void ProcessorMidiKeyZone::setLowerNote (int note, int notification)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    // With a range of 40 to 60, a lower note of 72 gives 72 to 72.
    storeRange (note, juce::jmax (note, getUpperNote()), notification);
}

void ProcessorMidiKeyZone::setUpperNote (int note, int notification)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    storeRange (juce::jmin (note, getLowerNote()), note, notification);
}

void ProcessorMidiKeyZone::resetRange (int notification)
{
    storeRange (0, 127, notification);
}

void ProcessorMidiKeyZone::copyFrom (const ProcessorMidiKeyZone& other, int notification)
{
    enabled.store (other.isEnabled());
    // Copied in packed form without a check, since the other zone's setters already left an
    // ordered pair.
    range.store (other.range.load());

    if (owner != nullptr)
        owner->notifyChange (notification);
}

void ProcessorMidiKeyZone::startLearning (int tag, juce::Button* learnButton, MidiLearnerSender* sender)
{
    // With neither a sender nor an owner, the call does nothing.
    if (sender == nullptr && owner != nullptr)
        sender = &owner->getLearnSender();

    if (sender != nullptr)
        MidiLearnerObject::startLearning (*sender, tag, learnButton);
}

bool ProcessorMidiKeyZone::acceptsMessage (const juce::MidiMessage& message) const noexcept
{
    return message.isNoteOnOrOff();
}

void ProcessorMidiKeyZone::midiLearned (const juce::MidiMessage& message, int tag)
{
    if (! message.isNoteOnOrOff())
        return;

    if (tag == learnLowerNote)
        setLowerNote (message.getNoteNumber(), 1);
    else if (tag == learnUpperNote)
        setUpperNote (message.getNoteNumber(), 1);
}

void ProcessorMidiKeyZone::storeRange (int lowerNote, int upperNote, int notification)
{
    // Notes 60 and 72 are stored as 60 + 72 * 256 = 18492.
    range.store (packRange (lowerNote, upperNote));

    if (owner != nullptr)
        owner->notifyChange (notification);
}
