/*
 * Binds one control to its name field, input page and transformation editor, and deletes it on
 * request. setControl is the entry point: it moves the change listener, hands the control to the
 * other editors, fills the field through refresh and stacks the parts through resized. Keystrokes
 * are written to the control straight away, and its change messages come back through refresh,
 * where nameWritten decides whether the field may be overwritten. Deletion asks a modal question
 * first, so the pointers it needs are fetched again afterwards.
 */
#include "ui/controllers/ControlEditor.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "control/VnController.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllerInputEditor.h"

ControlEditor::ControlEditor (ControllerEditor& owner)
    : controllerEditor (owner)
{
    nameEditor.setComponentID ("editName");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    addAndMakeVisible (nameEditor);
    nameEditor.setBounds (103, 25, 150, 28);

    nameLabel.setComponentID ("lblName");
    nameLabel.setText (juce::translate ("Control Name:"), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setEditable (false, false, false);
    addAndMakeVisible (nameLabel);
    nameLabel.setBounds (2, 25, 104, 28);

    deleteButton.setComponentID ("deleteControlButton");
    deleteButton.setTooltip (juce::translate ("Delete Control"));

    if (auto image = juce::Drawable::createFromImageData (BinaryData::DeleteIcon_svg, (size_t) BinaryData::DeleteIcon_svgSize))
        deleteButton.setImages (image.get(), nullptr, nullptr);

    addAndMakeVisible (deleteButton);
    deleteButton.setBounds (260, 25, 28, 28);

    settingsLabel.setText (juce::translate ("Control Settings:"), juce::dontSendNotification);
    settingsLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    settingsLabel.setJustificationType (juce::Justification::centredLeft);
    settingsLabel.setEditable (false, false, false);
    addAndMakeVisible (settingsLabel);
    settingsLabel.setBounds (0, -1, 150, 24);

    deleteButton.addListener (this);
    nameEditor.addListener (this);

    transformationEditor.setComponentID ("transformationEditor");
    addAndMakeVisible (transformationEditor);

    // setSize leads to resized, which measures from the bottom of nameLabel, so that label must
    // have its bounds by now: 25 + 28 + 5 puts the next part at y = 58. The refresh after it finds
    // no control and leaves the editor empty and disabled.
    setSize (600, 400);
    refresh();
}

ControlEditor::~ControlEditor()
{
    nameEditor.removeListener (this);
    deleteButton.removeListener (this);
}

//==============================================================================
void ControlEditor::setControl (VnControl* newControl)
{
    // Setting the same control again keeps the remembered name, so the refresh below does not
    // disturb a name that is being typed.
    if (newControl != control.get())
        nameWritten.reset();

    controlEvents.reset();
    control = newControl;

    if (newControl != nullptr)
    {
        controlEvents.emplace (*newControl, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

        auto* controller = newControl->getController();
        // Set before the transformation editor gets the control below, so that its input thumbs
        // are placed in the right scale at once. A control without a controller gets the 0 to 1
        // scale.
        transformationEditor.setMidiMode (controller != nullptr && controller->getShortType() == "MIDI");
    }

    if (inputEditor != nullptr)
        inputEditor->setControl (newControl);

    transformationEditor.setControl (newControl);
    refresh();
    resized();
}

void ControlEditor::setInputEditor (ControllerInputEditor* newInputEditor)
{
    // The pointer is only stored, and both setControl and resized use it, so it must be replaced
    // or set to null before the page is deleted.
    inputEditor = newInputEditor;
    resized();
    refresh();
}

void ControlEditor::refresh()
{
    auto* shown = control.get();

    // The change message of an earlier keystroke must not put an older name back.
    if (shown == nullptr || nameWritten != shown->getName())
    {
        // An empty nameWritten equals no name, so the field is filled. After typing "Vol" it holds
        // "Vol": a message that finds the control still called "Vol" leaves text and caret alone,
        // while a rename to "Pan" from elsewhere replaces the text.
        nameWritten.reset();
        nameEditor.setText (shown != nullptr ? shown->getName() : juce::String(), juce::dontSendNotification);
    }

    setEnabled (shown != nullptr);
}

//==============================================================================
void ControlEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not tell what changed, so name and transform are both shown again. The
    // transform passed on belongs to the bound control, which lets setTransform keep its binding.
    refresh();

    if (auto* shown = control.get())
        transformationEditor.setTransform (&shown->getTransform());
}

void ControlEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &nameEditor)
        return;

    if (auto* shown = control.get())
    {
        // Stored before setName, so a refresh that the new name sets off already recognises it as
        // written here.
        nameWritten = nameEditor.getText();
        shown->setName (*nameWritten);
        controllerEditor.repaintList();
    }
}

void ControlEditor::buttonClicked (juce::Button* button)
{
    if (button != &deleteButton)
        return;

    auto* shown = control.get();

    if (shown == nullptr || controllerEditor.getController() == nullptr)
        return;

    // The plain pointer serves only until the question opens, as the control can be deleted while
    // it waits for an answer.
    const juce::WeakReference<VnControl> asked (shown);

    if (! ModalPrompts::showOkCancel ({ this, asked }, juce::translate ("Remove Control"),
                                      juce::translate ("Do you want to remove the control ") + shown->getName() + "?"))
        return;

    // The controller may have gone while the question was open.
    auto* controller = controllerEditor.getController();

    if (controller == nullptr)
        return;

    controller->removeControl (asked.get());
    // Clears the name field, the input page and the transformation editor now, without waiting for
    // another change message.
    setControl (nullptr);
}

//==============================================================================
void ControlEditor::resized()
{
    const auto w = getWidth();
    auto y = nameLabel.getBottom() + 5;

    if (inputEditor != nullptr)
    {
        // Both parts keep their own height and take only the width from here. A page 60 high
        // covers y = 58 to 118, and the transformation editor starts at 118.
        inputEditor->setBounds (0, y, w, inputEditor->getHeight());
        y = inputEditor->getBottom();
    }

    transformationEditor.setBounds (0, y, w, transformationEditor.getHeight());
}
