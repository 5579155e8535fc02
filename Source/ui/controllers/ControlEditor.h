#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "control/VnControl.h"
#include "services/ScopedListener.h"
#include "ui/controllers/ControlTransformationEditor.h"

#include <optional>

class ControllerEditor;
class ControllerInputEditor;

/** The editor of one control of the shown controller, right of the control list in set-up
    mode: its name (written on every keystroke), a delete button that asks first, the input page
    of the controller's kind and the transformation editor, stacked below one another.

    The control is held by weak reference: once it is gone (deleted here, by its controller or by
    a load) the editor shows nothing at its next refresh and writes nothing. The whole editor is
    enabled only while it shows a control. Message thread only.
*/
class ControlEditor final : public juce::Component,
                            private juce::ChangeListener,
                            private juce::TextEditor::Listener,
                            private juce::Button::Listener
{
public:
    explicit ControlEditor (ControllerEditor& owner);
    ~ControlEditor() override;

    /** Shows the control (null: none), binds the input page and the transformation editor to it
        and lays out again. A control of a MIDI controller (Mackie Control included) puts the
        transformation editor into MIDI mode. */
    void setControl (VnControl* control);
    VnControl* getControl() const noexcept   { return control.get(); }

    /** The input page now placed here (a child added by the controller editor), or null. It is
        bound to the control by the next setControl. */
    void setInputEditor (ControllerInputEditor* inputEditor);
    ControllerInputEditor* getInputEditor() const noexcept   { return inputEditor; }

    /** Shows the control's name (empty without one), without notification, and enables the
        editor only while it shows a control. A name this editor wrote itself is not shown again:
        the field may already hold later keystrokes. */
    void refresh();

    juce::TextEditor& getNameEditor() noexcept                         { return nameEditor; }
    juce::Button& getDeleteButton() noexcept                           { return deleteButton; }
    ControlTransformationEditor& getTransformationEditor() noexcept    { return transformationEditor; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    ControllerEditor& controllerEditor;
    juce::WeakReference<VnControl> control;
    ControllerInputEditor* inputEditor = nullptr;
    std::optional<juce::String> nameWritten;

    ControlTransformationEditor transformationEditor;
    juce::TextEditor nameEditor { "editName" };
    juce::Label nameLabel { "lblName", "Control Name:" };
    IconButton deleteButton { "deleteControlButton", "Delete Control" };
    juce::Label settingsLabel { "new label", "Control Settings:" };

    std::optional<ScopedListener<VnControl, juce::ChangeListener, juce::WeakReference<VnControl>>> controlEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditor)
};
