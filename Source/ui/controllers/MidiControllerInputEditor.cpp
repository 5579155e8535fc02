/*
 * Edits the input side of one control: its MIDI message, learning, relative encoder mode and
 * feedback during input. updateFromControl copies the control's values into the widgets, and the
 * callbacks write a user's change back. The message editor works on editedMessage, a copy, and not
 * on the control's own message, so messageEdited has to hand the copy back. Each callback fetches
 * the control again and changes nothing when there is none.
 */
#include "ui/controllers/MidiControllerInputEditor.h"

#include "control/MidiControl.h"

MidiControllerInputEditor::MidiControllerInputEditor()
{
    messageEditor.setName ("midiMessageEditor");
    messageEditor.setComponentID ("midiMessageEditor");
    messageEditor.setValueControlsHidden (true);
    messageEditor.addChangeListener (&messageEdits);
    addAndMakeVisible (messageEditor);
    messageEditor.setBounds (5, 51, 300, 150);

    learnButton.setComponentID ("learnButton");
    learnButton.setButtonText (juce::translate ("Learn MIDI"));
    learnButton.setTooltip (juce::translate ("Click this button, then move the MIDI controller to create the link"));
    learnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff99eb3f));
    learnButton.addListener (this);
    addAndMakeVisible (learnButton);
    learnButton.setBounds (8, 26, 104, 24);

    headingLabel.setComponentID ("headingLbl");
    headingLabel.setText (juce::translate ("Input Settings:"), juce::dontSendNotification);
    headingLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    headingLabel.setJustificationType (juce::Justification::centredLeft);
    headingLabel.setEditable (false, false, false);
    addAndMakeVisible (headingLabel);
    headingLabel.setBounds (0, 0, 150, 24);

    relativeCombo.setComponentID ("relativeCombo");
    relativeCombo.setEditableText (false);
    relativeCombo.setJustificationType (juce::Justification::centredLeft);
    relativeCombo.setTextWhenNothingSelected (juce::translate ("None"));
    relativeCombo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    relativeCombo.setTooltip (juce::translate ("Some encoders only send Up/Down messages, try different modes to match your controller"));
    // Item ids start at 1 because ComboBox reserves 0 for no selection, while the transform stores
    // the index: "Mode 2 (65/63)" has id 3 and index 2, and is stored as 2. Reordering these items
    // would change what a stored mode means.
    relativeCombo.addItem (juce::translate ("None"), 1);
    relativeCombo.addItem (juce::translate ("Mode 1 (1/127)"), 2);
    relativeCombo.addItem (juce::translate ("Mode 2 (65/63)"), 3);
    relativeCombo.addItem (juce::translate ("Mode 3 (1/65)"), 4);
    relativeCombo.addListener (this);
    addAndMakeVisible (relativeCombo);
    relativeCombo.setBounds (313, 76, 150, 24);

    relativeLabel.setText (juce::translate ("Relative Midi Encoders"), juce::dontSendNotification);
    relativeLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    relativeLabel.setJustificationType (juce::Justification::centredLeft);
    relativeLabel.setEditable (false, false, false);
    addAndMakeVisible (relativeLabel);
    relativeLabel.setBounds (309, 48, 150, 24);

    feedbackButton.setComponentID ("Don't send while receiving");
    feedbackButton.setButtonText (juce::translate ("Don't send while receiving"));
    feedbackButton.addListener (this);
    addAndMakeVisible (feedbackButton);
    feedbackButton.setBounds (309, 126, 180, 24);

    setSize (600, 210);
    updateFromControl();
}

MidiControllerInputEditor::~MidiControllerInputEditor()
{
    // The message editor was given a pointer to editedMessage, so it lets go before the members
    // are destroyed.
    messageEditor.setMessage (nullptr);
    messageEditor.removeChangeListener (&messageEdits);
    learnButton.removeListener (this);
    relativeCombo.removeListener (this);
    feedbackButton.removeListener (this);
}

MidiControl* MidiControllerInputEditor::getMidiControl() const
{
    // Null both for no control and for a control of another kind; callers that must tell these
    // apart use getControl.
    return dynamic_cast<MidiControl*> (getControl());
}

void MidiControllerInputEditor::updateFromControl()
{
    auto* boundControl = getControl();

    if (auto* midiControl = getMidiControl())
    {
        editedMessage = midiControl->getMidiMessage();
        messageEditor.setMessage (&editedMessage);
    }
    else
    {
        // A control that is not a MidiControl leaves the message editor without a message, but the
        // widgets below still show and change its settings.
        messageEditor.setMessage (nullptr);
    }

    // These are set without notification, so showing a control's values does not come back through
    // the callbacks as a user's edit.
    learnButton.setToggleState (boundControl != nullptr && boundControl->isLearning(), juce::dontSendNotification);
    relativeCombo.setSelectedItemIndex (boundControl != nullptr ? boundControl->getTransform().getRelativeInputMode() : 0, juce::dontSendNotification);
    feedbackButton.setToggleState (boundControl != nullptr && boundControl->getNoFeedbackOnInput(), juce::dontSendNotification);
    setEnabled (boundControl != nullptr);
}

void MidiControllerInputEditor::buttonClicked (juce::Button* button)
{
    auto* boundControl = getControl();

    if (boundControl == nullptr)
        return;

    // Learning is toggled on the control, whose state updateFromControl reads back for the
    // button's lit look.
    if (button == &learnButton)
        boundControl->toggleLearning();
    else if (button == &feedbackButton)
        boundControl->setNoFeedbackOnInput (feedbackButton.getToggleState());
}

void MidiControllerInputEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &relativeCombo)
        return;

    // With nothing selected the index is -1, which is stored as 0, the "None" entry.
    if (auto* boundControl = getControl())
        boundControl->getTransform().setRelativeInputMode (juce::jmax (0, relativeCombo.getSelectedItemIndex()));
}

// The pointer comparison drops a change that arrives once the editor has no message: editedMessage
// may then still hold a former control's message, which must not be written to the present one.
void MidiControllerInputEditor::messageEdited()
{
    // The message editor changed the copy: the control takes it, when it is still there.
    if (auto* midiControl = getMidiControl(); midiControl != nullptr && messageEditor.getMessage() == &editedMessage)
        midiControl->setMidiMessage (editedMessage);
}

void MidiControllerInputEditor::paint (juce::Graphics&)
{
}
