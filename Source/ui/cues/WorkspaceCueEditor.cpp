/*
 * Offers the main window's workspaces in a combo box and stores the chosen one in the cue.
 * refresh() rebuilds the items from the manager's list, with position plus 1 as the id, and
 * comboBoxChanged() turns the id back into a position. The rebuild sends no notifications, so it
 * does not come back as a user's choice and write to the cue.
 */
#include "ui/cues/WorkspaceCueEditor.h"

#include "app/UiComponent.h"
#include "app/Workspace.h"
#include "app/WorkspaceManager.h"
#include "cues/WorkspaceCue.h"
#include "model/DataModule.h"

WorkspaceCueEditor::WorkspaceCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addChooser (chooser, { 5, 28, 283, 24 }, *this);
    addCaption (caption, TRANS ("Workspace to recall:"), { 2, 5, 150, 24 });

    setSize (600, 400);
    refresh();
}

WorkspaceCueEditor::~WorkspaceCueEditor() = default;

WorkspaceCue* WorkspaceCueEditor::getWorkspaceCue() const
{
    return dynamic_cast<WorkspaceCue*> (cue.get());
}

// The manager belongs to the UI component, so it is looked up at each use and is null while there
// is no such component.
WorkspaceManager* WorkspaceCueEditor::getWorkspaces() const
{
    auto* ui = dataModule.getUiComponent();
    return ui != nullptr ? &ui->getWorkspaceManager() : nullptr;
}

void WorkspaceCueEditor::refresh()
{
    chooser.clear (juce::dontSendNotification);

    auto* workspaceCue = getWorkspaceCue();
    auto* workspaces = getWorkspaces();

    if (workspaceCue == nullptr || workspaces == nullptr)
        return;

    // -1 plus 1 gives id 0, the combo box's empty selection, when no workspace has the cue's id.
    int chosen = -1;

    for (int i = 0; i < workspaces->getNumWorkspaces(); ++i)
    {
        const auto* workspace = workspaces->getWorkspace (i);
        chooser.addItem (workspace->getName(), i + 1);

        if (workspace->getId() == workspaceCue->getWorkspaceId())
            chosen = i;
    }

    // By id: an item without a name is not added, so indices may differ from the list's.
    chooser.setSelectedId (chosen + 1, juce::dontSendNotification);
}

void WorkspaceCueEditor::comboBoxChanged (juce::ComboBox*)
{
    auto* workspaceCue = getWorkspaceCue();
    auto* workspaces = getWorkspaces();

    if (workspaceCue != nullptr && workspaces != nullptr)
        workspaceCue->setWorkspaceId (workspaces->getWorkspace (chooser.getSelectedId() - 1));
}

void WorkspaceCueEditor::paint (juce::Graphics&)
{
}
