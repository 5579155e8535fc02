#include "cues/WorkspaceCue.h"

#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"

WorkspaceCue::WorkspaceCue()
    : LayoutRecallCue (CueTypeIds::workspace, CueIds::workspaceId, "Recall Workspace")
{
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
        setRecalled (workspace->getId(), "Recall Workspace " + workspace->getName());
    else
        setRecalled (0, {});
}

void WorkspaceCue::recall (UiComponent& ui, int id)
{
    ui.getWorkspaceManager().recallWorkspaceById (id);
}
