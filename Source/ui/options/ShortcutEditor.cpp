/*
 * Wraps JUCE's key mapping editor around the command manager's own mapping set and adds an OK
 * button. Edits land directly in that set, so OK has nothing to copy back: it saves the set and
 * then ends the surrounding dialog.
 */
#include "ui/options/ShortcutEditor.h"

#include "app/CommandTable.h"
#include "services/ModalPrompts.h"
#include "services/SettingsStore.h"

ShortcutEditor::ShortcutEditor (juce::ApplicationCommandManager& commandManager)
    : commands (commandManager)
{
    mapEditor = std::make_unique<juce::KeyMappingEditorComponent> (*commands.getKeyMappings(), true);
    mapEditor->setName ("mapEditor");
    mapEditor->setComponentID ("mapEditor");
    addAndMakeVisible (*mapEditor);

    okButton.setButtonText ("OK");
    okButton.setComponentID ("btnOk");
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    // Comes last because setSize() calls resized(), which dereferences mapEditor.
    setSize (500, 600);
}

ShortcutEditor::~ShortcutEditor()
{
    okButton.removeListener (this);
}

void ShortcutEditor::resized()
{
    // The button starts 8 pixels under the editor (35 - 27) and ends 3 above the lower edge (27 -
    // 24).
    mapEditor->setBounds (0, 0, getWidth(), getHeight() - 35);
    okButton.setBounds (getWidth() - 106, getHeight() - 27, 100, 24);
}

void ShortcutEditor::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    const auto file = getAppDataFile ("KeyCommands.xml");
    const auto saved = saveKeyMappings (*commands.getKeyMappings(), file);

    if (saved.failed())
    {
        juce::Logger::writeToLog ("Key mappings not saved: " + saved.getErrorMessage());
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Keyboard Shortcuts"),
                                        TRANS ("The keyboard shortcuts were not saved.") + "\n\n" + saved.getErrorMessage() + "\n\n"
                                            + TRANS ("The window stays open with your keys, which hold until the program ends."));
        return;
    }

    // Reached only after a successful save; outside a DialogWindow the file is written and nothing
    // closes.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (1);
}
