#include "cues/WorkspaceCue.h"

#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"
#include "model/DataModule.h"

WorkspaceCue::WorkspaceCue()
    : CueAction (CueTypeIds::workspace)
{
    updateDefaultName();
}

WorkspaceCue::~WorkspaceCue() = default;

std::unique_ptr<Cue> WorkspaceCue::clone() const
{
    auto copy = std::make_unique<WorkspaceCue>();
    copyTo (*copy);
    return copy;
}

void WorkspaceCue::setWorkspaceId (Workspace* workspace)
{
    if (workspace != nullptr)
    {
        workspaceId = workspace->getId();
        setDefaultName ("Recall Workspace " + workspace->getName());
    }
    else
    {
        workspaceId = 0;
    }

    sendChangeMessage();
}

void WorkspaceCue::updateDefaultName()
{
    setDefaultName ("Recall Workspace");
}

bool WorkspaceCue::tickAction (CueListManager*, DataModule* dataModule)
{
    const juce::MessageManagerLock lock;

    if (auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr)
        ui->getWorkspaceManager().recallWorkspaceById (workspaceId);

    return true;
}

void WorkspaceCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::workspaceId, CueIds::storeId (workspaceId), nullptr);
}

void WorkspaceCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    workspaceId = CueIds::readId (tree, CueIds::workspaceId);
}
