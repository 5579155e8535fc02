#include "ui/panels/WorkspacePanel.h"

#include "app/WorkspaceManager.h"

WorkspacePanel::WorkspacePanel (DataModule*, WorkspaceManager& workspaces)
    : SidePanelList ("workspaces-list", [&workspaces]
      {
          juce::StringArray names;
          for (int i = 0; i < workspaces.getNumWorkspaces(); ++i)
              names.add (workspaces.getWorkspace (i)->getName());
          return names;
      })
{
    setRowAction ([&workspaces] (int row)
    {
        if (auto* workspace = workspaces.getWorkspace (row))
            workspaces.recallWorkspaceById (workspace->getId());
    });
}
