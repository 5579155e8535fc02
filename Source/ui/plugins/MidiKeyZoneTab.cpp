/*
 * Shows a block's key zone as note names and lets the user set either limit by playing a note. A
 * learn starts in startLearning(), which hands the clicked button and, if there is a learn source,
 * its sender to the zone, then starts a timer. The timer polls the zone until it stops learning,
 * then restores the buttons and shows the new range. Each way of ending a learn passes through
 * showLearnEnded(), which also takes the learner off the input devices if this tab put it there.
 */
#include "ui/plugins/MidiKeyZoneTab.h"

#include "control/MidiHandler.h"
#include "control/MidiLearnerSender.h"
#include "model/DataModule.h"
#include "model/ProcessorMidiProperties.h"

MidiKeyZoneTab::MidiKeyZoneTab()
    : MidiSettingsTab ("keyZoneButton", "Key Zone", juce::translate ("Turn Key Zones On/Off"),
                       "keyZoneLabel", juce::translate ("Key Zone"), juce::translate ("Define a range of notes that go to this plugin"))
{
    setUpLabel (zoneLabel, "labelActiveZone", "G-1 to G9", 17.0f);
    zoneLabel.setBounds (0, 29, 95, 24);
    addAndMakeVisible (zoneLabel);

    addTextButton (*this, lowerButton, "keyZoneStartButton", "Set Lower", "Set the lower not of the zone using MIDI Learn", *this);
    addTextButton (*this, upperButton, "keyZoneEndButton", "Set Upper", "Set the upper note of the zone using MIDI Learn", *this);
    addTextButton (*this, clearButton, "keyZoneClearButton", "Clear", "Reset the key zone", *this);

    lowerButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    upperButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    for (auto* button : { &lowerButton, &upperButton })
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff9aff44));

    lowerButton.setBounds (5, 56, 65, 22);
    upperButton.setBounds (72, 56, 65, 22);
    resized();
}

// The zone was given a pointer to one of this tab's buttons, so a running learn has to stop before
// the buttons are destroyed.
MidiKeyZoneTab::~MidiKeyZoneTab()
{
    stopLearning();
}

// Either a zero id or a null model clears the source, and learning falls back to the block's own
// MIDI.
void MidiKeyZoneTab::setLearnContext (unsigned int id, DataModule* model)
{
    setLearnSource (id != 0 && model != nullptr ? model->getMidiHandler() : nullptr);
}

void MidiKeyZoneTab::setLearnSource (MidiHandler* handler)
{
    // Must come before the assignment: ending the learn removes the learner from the inputs of
    // learnSource, which has to be the handler it was added to.
    if (handler != learnSource)
        stopLearning();

    learnSource = handler;
}

void MidiKeyZoneTab::refresh()
{
    auto* block = getMidiProperties();

    if (block == nullptr)
    {
        showEnabled (false);
        // No zone is left to stop, but the timer, the toggles and the learner on the input devices
        // still need cleaning up.
        showLearnEnded();
        zoneLabel.setText ("--", juce::dontSendNotification);
        return;
    }

    const auto& zone = block->getKeyZone();
    showEnabled (zone.isEnabled());
    showZone (zone);

    // A refresh during a learn leaves the button lit and the timer running.
    if (! zone.isLearning())
        showLearnEnded();
}

void MidiKeyZoneTab::resized()
{
    clearButton.setBounds (getWidth() - 64, 56, 60, 22);
}

void MidiKeyZoneTab::buttonClicked (juce::Button* button)
{
    auto* block = getMidiProperties();

    if (block == nullptr)
        return;

    auto& zone = block->getKeyZone();

    if (button == &powerButton)
    {
        zone.setEnabled (! zone.isEnabled(), 1);
        powerButton.setToggleState (zone.isEnabled(), juce::dontSendNotification);
    }
    else if (button == &clearButton)
    {
        zone.resetRange (1);
    }
    else if (button == &lowerButton || button == &upperButton)
    {
        auto& learnButton = button == &lowerButton ? lowerButton : upperButton;

        // The toggle state marks a learn in progress on this button, so a second click cancels it.
        if (learnButton.getToggleState())
            stopLearning();
        else
            startLearning (button == &lowerButton ? ProcessorMidiKeyZone::learnLowerNote : ProcessorMidiKeyZone::learnUpperNote,
                           learnButton);
    }
}

void MidiKeyZoneTab::startLearning (int tag, juce::TextButton& button)
{
    auto* block = getMidiProperties();

    if (block == nullptr)
        return;

    // Moving the learn to the other button: the first one gets its text back.
    stopLearning();

    auto& zone = block->getKeyZone();

    if (learnSource != nullptr)
    {
        learnSource->addLearnerToAllInputs();
        // Records that the learner was added to the inputs, so that showLearnEnded() removes it
        // once and leaves the handler alone after a learn on the block's own MIDI.
        learningFromSource = true;
        zone.startLearning (tag, &button, &learnSource->getMidiLearnerSender());
    }
    else
    {
        zone.startLearning (tag, &button);
    }

    button.setToggleState (true, juce::dontSendNotification);
    // Polls every 20 ms, so the new limit appears almost as soon as the note is played.
    startTimer (20);
}

void MidiKeyZoneTab::stopLearning()
{
    // The zone leaves the sender it learns from (the block's, or the MIDI handler's).
    if (auto* block = getMidiProperties())
        block->getKeyZone().stopLearning();

    showLearnEnded();
}

// Can be called when no learn is running: the flag is then false and the remaining steps change
// nothing.
void MidiKeyZoneTab::showLearnEnded()
{
    stopTimer();

    if (learningFromSource && learnSource != nullptr)
        learnSource->removeLearnerFromAllInputs();

    learningFromSource = false;
    lowerButton.setToggleState (false, juce::dontSendNotification);
    upperButton.setToggleState (false, juce::dontSendNotification);
}

// stopLearning() finds the zone through getMidiProperties(), so this has to run while that still
// returns the old block.
void MidiKeyZoneTab::blockChanging()
{
    stopLearning();
}

void MidiKeyZoneTab::timerCallback()
{
    // The sender ends the learn on its own once a note came: show the new zone, untoggle.
    auto* block = getMidiProperties();

    // A block that vanished during the learn falls through to the cleanup instead of leaving the
    // timer running.
    if (block != nullptr && block->getKeyZone().isLearning())
        return;

    showLearnEnded();

    if (block != nullptr)
        showZone (block->getKeyZone());
}

void MidiKeyZoneTab::showZone (const ProcessorMidiKeyZone& zone)
{
    // The limits are filled in by reference. With octave 4 for middle C, 0 to 127 reads "C-1 - G9"
    // and note 60 is "C4".
    int lower = 0, upper = 127;
    zone.getRange (lower, upper);
    zoneLabel.setText (juce::MidiMessage::getMidiNoteName (lower, true, true, 4) + " - "
                       + juce::MidiMessage::getMidiNoteName (upper, true, true, 4),
                       juce::dontSendNotification);
}
