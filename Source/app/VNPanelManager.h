#pragma once

#include "app/DockManager.h"
#include "app/widgets/ShortcutKeyListener.h"
#include "app/widgets/ViewContext.h"

class CueListWindowManager;
class DataModule;
class PluginWindowManager;
class WorkspaceManager;

/** The main window's docking area: the ten side panels with their ids, names, icons and
    contents, in their columns and roll-up states, around the main view. The panels' ids are
    stored in layouts and addressed by the panel commands. Message thread only. */
class VNPanelManager final : public DockManager
{
public:
    enum PanelIds
    {
        audioPanelId = 100,
        midiPanelId = 110,
        pluginSnapshotsPanelId = 120,
        pluginPresetsPanelId = 140,
        navigatorPanelId = 600,
        cueListsPanelId = 610,
        globalSnapshotsPanelId = 620,
        transportPanelId = 640,
        workspacesPanelId = 650,
        audioPerformancePanelId = 660
    };

    /** The panels take what each uses from the views' context. */
    VNPanelManager (const ViewContext& context, DataModule* dataModule, WorkspaceManager& workspaces,
                    CueListWindowManager* cueListWindows);
    ~VNPanelManager() override;

    /** The panels stop reading the model (it is going). */
    void detachFromModel();

private:
    PluginWindowManager& windows;
    DataModule* dataModule = nullptr;

    std::unique_ptr<ShortcutKeyListener> shortcuts;   // every panel's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNPanelManager)
};
