/*
 * Lets the user edit or learn the address of an OSC control and choose whether learning renames
 * it. Typed text goes straight to the control, and updateFromControl brings the control's state
 * back into the widgets. Those refreshes are made without notifications, so showing a value does
 * not write it again. The rename choice is kept in the application settings, which are reached
 * through the bound control.
 */
#include "ui/controllers/OSCcontrollerInputEditor.h"

#include "services/AppContext.h"
#include "control/OSCcontrol.h"
#include "control/VnController.h"
#include "model/DataModule.h"

namespace
{
    // Used for both reading and writing the setting, so the two cannot drift apart.
    const char* const renameOscLearnKey = "renameOSCLearn";
}

OSCcontrollerInputEditor::OSCcontrollerInputEditor()
{
    addressEditor.setComponentID ("editAddress");
    addressEditor.setMultiLine (false);
    addressEditor.setReadOnly (false);
    addressEditor.setTooltip (juce::translate ("This should be the address of the control, like \"/Mixer/Fader1\" or such"));
    addressEditor.addListener (this);
    addAndMakeVisible (addressEditor);

    learnButton.setComponentID ("learnButton");
    learnButton.setButtonText (juce::translate ("Learn"));
    learnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff99eb3f));
    learnButton.addListener (this);
    addAndMakeVisible (learnButton);
    learnButton.setBounds (10, 75, 87, 24);

    addressLabel.setComponentID ("addressLabel");
    addressLabel.setText (juce::translate ("OSC Address:"), juce::dontSendNotification);
    addressLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    addressLabel.setJustificationType (juce::Justification::centredLeft);
    addressLabel.setEditable (false, false, false);
    addAndMakeVisible (addressLabel);
    addressLabel.setBounds (6, 11, 302, 24);

    renameButton.setComponentID ("renameButton");
    renameButton.setButtonText (juce::translate ("Learn Name"));
    renameButton.setTooltip (juce::translate ("Rename the control to match the OSC Address"));
    renameButton.addListener (this);
    addAndMakeVisible (renameButton);
    renameButton.setBounds (105, 75, 150, 24);

    setSize (600, 400);
    // Puts the widgets and the enabled state in line with the control, or the lack of one, before
    // the page is used.
    updateFromControl();
}

OSCcontrollerInputEditor::~OSCcontrollerInputEditor()
{
    addressEditor.removeListener (this);
    learnButton.removeListener (this);
    renameButton.removeListener (this);
}

// Null means either that no control is bound or that the bound one is not an OSC control; callers
// treat both alike.
OSCcontrol* OSCcontrollerInputEditor::getOscControl() const
{
    return dynamic_cast<OSCcontrol*> (getControl());
}

// Follows the chain from control to controller to model to context. Null at any step ends in null,
// so callers must test the result.
juce::PropertiesFile* OSCcontrollerInputEditor::getSettings() const
{
    auto* boundControl = getControl();
    auto* controller = boundControl != nullptr ? boundControl->getController() : nullptr;
    auto* model = controller != nullptr ? controller->getDataModule() : nullptr;
    return model != nullptr ? model->getContext().settings : nullptr;
}

void OSCcontrollerInputEditor::updateFromControl()
{
    auto* boundControl = getOscControl();

    // Text being typed is not replaced: every keystroke was written already.
    if (boundControl == nullptr || ! addressEditor.hasKeyboardFocus (true))
        addressEditor.setText (boundControl != nullptr ? boundControl->getAddressPattern() : juce::String(), juce::dontSendNotification);

    learnButton.setToggleState (boundControl != nullptr && boundControl->isLearning(), juce::dontSendNotification);

    auto* settings = getSettings();
    // The rename option counts as on until the user has turned it off: it is shown ticked both
    // when the key has not been stored and when no settings can be reached.
    renameButton.setToggleState (settings == nullptr || settings->getBoolValue (renameOscLearnKey, true), juce::dontSendNotification);

    setEnabled (boundControl != nullptr);
}

void OSCcontrollerInputEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &addressEditor)
        return;

    // The editor keeps the text as typed even if the control changes it, because rewriting it here
    // would disturb the caret. The cleaned form appears when focus leaves.
    if (auto* boundControl = getOscControl())
        boundControl->setAddress (addressEditor.getText());
}

void OSCcontrollerInputEditor::textEditorFocusLost (juce::TextEditor& editor)
{
    // Shows the address as the control cleaned it.
    if (&editor == &addressEditor)
        if (auto* boundControl = getOscControl())
            addressEditor.setText (boundControl->getAddressPattern(), juce::dontSendNotification);
}

void OSCcontrollerInputEditor::buttonClicked (juce::Button* button)
{
    if (button == &learnButton)
    {
        // The click does not toggle the button itself. Its lit state is set in updateFromControl
        // from isLearning(), so it follows the control.
        if (auto* boundControl = getControl())
            boundControl->toggleLearning();
    }
    else if (button == &renameButton)
    {
        // A toggle button changes state before its listeners are called, so this stores the new
        // value.
        if (auto* settings = getSettings())
            settings->setValue (renameOscLearnKey, renameButton.getToggleState());
    }
}

void OSCcontrollerInputEditor::paint (juce::Graphics&)
{
}

void OSCcontrollerInputEditor::resized()
{
    // Only the address field follows the width, 580 pixels at 600; the other widgets keep the
    // bounds set in the constructor.
    addressEditor.setBounds (10, 43, getWidth() - 20, 24);
}
