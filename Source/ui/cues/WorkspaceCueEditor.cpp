#include "ui/cues/WorkspaceCueEditor.h"

#include "app/UiComponent.h"
#include "app/Workspace.h"
#include "app/WorkspaceManager.h"
#include "cues/WorkspaceCue.h"
#include "model/DataModule.h"

WorkspaceCueEditor::WorkspaceCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    chooser.setName ("cmbWorkspace");
    chooser.setEditableText (false);
    chooser.setJustificationType (juce::Justification::centredLeft);
    chooser.setTextWhenNothingSelected ({});
    chooser.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    chooser.setBounds (5, 28, 283, 24);
    chooser.addListener (this);
    addAndMakeVisible (chooser);

    caption.setName ("new label");
    caption.setText (TRANS ("Workspace to recall:"), juce::dontSendNotification);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false);
    caption.setBounds (2, 5, 150, 24);
    addAndMakeVisible (caption);

    setSize (600, 400);
    refresh();
}

WorkspaceCueEditor::~WorkspaceCueEditor() = default;

WorkspaceCue* WorkspaceCueEditor::getWorkspaceCue() const
{
    return dynamic_cast<WorkspaceCue*> (cue.get());
}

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
