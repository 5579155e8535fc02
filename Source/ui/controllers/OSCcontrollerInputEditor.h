#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllerInputEditor.h"

class OSCcontrol;

/** The input page of an OSC control (companion controls too): its OSC address, written on every
    keystroke (the control cleans it: a leading "/", no wildcards, "/Velunor" for an empty one),
    "Learn" (the next message without wildcards from the controller's host becomes the address)
    and "Learn Name" (the setting "renameOSCLearn": learning also names the control after the
    address's last part). Disabled unless bound to an OSC control. 600 x 400. Message thread only.
*/
class OSCcontrollerInputEditor final : public ControllerInputEditor,
                                       private juce::TextEditor::Listener,
                                       private juce::Button::Listener
{
public:
    OSCcontrollerInputEditor();
    ~OSCcontrollerInputEditor() override;

    void updateFromControl() override;

    juce::TextEditor& getAddressEditor() noexcept   { return addressEditor; }
    juce::Button& getLearnButton() noexcept         { return learnButton; }
    juce::Button& getRenameButton() noexcept        { return renameButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    OSCcontrol* getOscControl() const;
    juce::PropertiesFile* getSettings() const;

    juce::TextEditor addressEditor { "editAddress" };
    juce::TextButton learnButton { "learnButton" };
    juce::Label addressLabel { "addressLabel", "OSC Address:" };
    juce::ToggleButton renameButton { "renameButton" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCcontrollerInputEditor)
};
