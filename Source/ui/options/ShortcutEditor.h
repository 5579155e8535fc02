#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The content of the "Edit Keyboard Shortcuts" dialog: every command of the command manager
    with its keys, editable, with a reset-to-defaults button, and an OK button.

    Every edit changes the live key mappings at once; OK writes the differences from the
    default keys to "KeyCommands.xml" in the application-data folder (replacing it), from which
    the main window restores them at the next start, and closes the dialog. When the file cannot
    be written, the user is told why and the dialog stays open with the keys as edited, so that
    OK can be tried again. Closing the dialog any other way (Escape, its close button) writes
    nothing: the edited keys hold until the program ends.

    Message thread only; the command manager outlives the dialog.
*/
class ShortcutEditor final : public juce::Component,
                             private juce::Button::Listener
{
public:
    explicit ShortcutEditor (juce::ApplicationCommandManager& commandManager);
    ~ShortcutEditor() override;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::ApplicationCommandManager& commands;
    std::unique_ptr<juce::KeyMappingEditorComponent> mapEditor;
    juce::TextButton okButton { "btnOk" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutEditor)
};
