/*
 * Runs one learning session at a time with a sender: startLearning joins it, and either a learned
 * message or stopLearning ends it. The weak reference turns null if the sender is deleted first.
 */
#include "control/MidiLearnerObject.h"
#include "control/MidiLearnerSender.h"

MidiLearnerObject::~MidiLearnerObject()
{
    stopLearning();
}

void MidiLearnerObject::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* sender = dynamic_cast<MidiLearnerSender*> (source);

    if (sender == nullptr || sender->getLearnedObject() != this)
        return;

    const auto learned = sender->getLearnedMessage();
    const auto tag = sender->getLearnedTag();

    // The session is fully closed before midiLearned runs, so an override can call startLearning
    // again without its new registration being undone here.
    sender->removeChangeListener (this);

    if (learningSender == sender)
        learningSender = nullptr;

    midiLearned (learned, tag);
}

void MidiLearnerObject::midiLearned (const juce::MidiMessage&, int)
{
}

bool MidiLearnerObject::acceptsMessage (const juce::MidiMessage&) const noexcept
{
    return true;
}

void MidiLearnerObject::startLearning (MidiLearnerSender& sender, int tag, juce::Button* learnButton)
{
    stopLearning();
    learningSender = &sender;
    sender.startLearning (*this, tag, learnButton);
}

void MidiLearnerObject::stopLearning()
{
    if (auto* sender = learningSender.get())
    {
        // The sender may have moved on to another object, whose learning must not be ended from
        // here.
        if (sender->getLearningObject() == this)
            sender->stopLearning();

        sender->removeChangeListener (this);
    }

    learningSender = nullptr;
}

bool MidiLearnerObject::isLearning() const noexcept
{
    auto* sender = learningSender.get();
    return sender != nullptr && sender->getLearningObject() == this;
}
