/*
 * Recalls a workspace by handing its stored id to the main content, while the base class gets the
 * property name and default name for this kind of cue.
 */
#include "cues/WorkspaceCue.h"

#include "model/MainContent.h"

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

void WorkspaceCue::setWorkspaceId (int workspaceId, const juce::String& workspaceName)
{
    // Id 0 stands for no workspace and goes along with an empty name.
    if (workspaceId != 0)
        setRecalled (workspaceId, "Recall Workspace " + workspaceName);
    else
        setRecalled (0, {});
}

void WorkspaceCue::recall (MainContent& ui, int id)
{
    ui.recallWorkspaceById (id);
}
