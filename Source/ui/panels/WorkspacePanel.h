#pragma once

#include "ui/panels/SidePanelList.h"

class DataModule;
class WorkspaceManager;

/** The "Workspaces" side panel in its least form: the workspaces by name; a click recalls
    one. */
class WorkspacePanel final : public SidePanelList
{
public:
    WorkspacePanel (DataModule* dataModule, WorkspaceManager& workspaces);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspacePanel)
};
