#include "ui/options/ShortcutEditor.h"

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"

ShortcutEditor::ShortcutEditor()
{
    jassert (appCommandManager != nullptr);

    mapEditor = std::make_unique<juce::KeyMappingEditorComponent> (*appCommandManager->getKeyMappings(), true);
    mapEditor->setName ("mapEditor");
    mapEditor->setComponentID ("mapEditor");
    addAndMakeVisible (*mapEditor);

    okButton.setButtonText ("OK");
    okButton.setComponentID ("btnOk");
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    setSize (500, 600);
}

ShortcutEditor::~ShortcutEditor()
{
    okButton.removeListener (this);
}

void ShortcutEditor::resized()
{
    mapEditor->setBounds (0, 0, getWidth(), getHeight() - 35);
    okButton.setBounds (getWidth() - 106, getHeight() - 27, 100, 24);
}

void ShortcutEditor::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    saveKeyMappings (*appCommandManager->getKeyMappings(), getAppDataFile ("KeyCommands.xml"));

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (1);
}
