#include "app/WorkspaceManager.h"

#include "ui/plugins/PluginWindowManager.h"

WorkspaceManager::WorkspaceManager (PluginWindowManager& windowManager)
    : windows (windowManager)
{
}

WorkspaceManager::~WorkspaceManager() = default;

Workspace* WorkspaceManager::addWorkspace (const juce::String& name)
{
    auto* workspace = workspaces.add (new Workspace (name));
    workspace->update (windows);
    sendChangeMessage();
    return workspace;
}

void WorkspaceManager::removeWorkspace (int index)
{
    if (! juce::isPositiveAndBelow (index, workspaces.size()))
        return;

    workspaces.remove (index);

    if (currentWorkspace == index)
        currentWorkspace = -1;
    else if (currentWorkspace > index)
        --currentWorkspace;

    sendChangeMessage();
}

void WorkspaceManager::recallWorkspaceById (int workspaceId)
{
    for (int i = 0; i < workspaces.size(); ++i)
    {
        if (auto* workspace = workspaces.getUnchecked (i); workspace->getId() == workspaceId)
        {
            workspace->recall (windows, true);
            currentWorkspace = i;
            sendChangeMessage();
            return;
        }
    }
}
