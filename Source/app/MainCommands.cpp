/*
 * Answers the command manager on behalf of the main content: it lists the commands, reports their
 * state and carries them out. Commands come from three sources, the main table, the plug-in window
 * manager and the workspace manager. A state query passes through all three in that order, while
 * perform decides by id and stops at the first that handles it. The state lives in the content and
 * its model, so ticks are read afresh on each query.
 */
#include "app/MainCommands.h"

#include "app/ApplicationWindow.h"
#include "app/CommandTable.h"
#include "app/DockablePanelComponent.h"
#include "app/ProjectTemplateDialogs.h"
#include "app/UiComponent.h"
#include "app/VNPanelManager.h"
#include "app/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/ProjectManager.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/WireView.h"

namespace MainCommandHelpers
{
    bool isMainCommand (juce::CommandID id)
    {
        return getMainCommandIds().contains (id);
    }

    /** The side panel a panel command shows and hides; 0 for other commands. */
    int getPanelIdForCommand (juce::CommandID id)
    {
        using namespace CommandIDs;
        // 0 doubles as "no panel", so a real panel id must not be 0. A new panel command needs its
        // case here only: both its tick and its toggling go through this mapping.
        switch (id)
        {
            case pluginAudioRoutingPanel: return VNPanelManager::audioPanelId;
            case pluginMidiPanel:         return VNPanelManager::midiPanelId;
            case pluginSnapshotPanel:     return VNPanelManager::pluginSnapshotsPanelId;
            case pluginPresetPanel:       return VNPanelManager::pluginPresetsPanelId;
            case navigatorPanel:          return VNPanelManager::navigatorPanelId;
            case cueListPanel:            return VNPanelManager::cueListsPanelId;
            case globalSnapshotsPanel:    return VNPanelManager::globalSnapshotsPanelId;
            case transportPanel:          return VNPanelManager::transportPanelId;
            case workspacePanel:          return VNPanelManager::workspacesPanelId;
            case audioPerformancePanel:   return VNPanelManager::audioPerformancePanelId;
            default:                      return 0;
        }
    }

    /** The workspace manager answers its own commands once it is a command target. */
    juce::ApplicationCommandTarget* asCommandTarget (WorkspaceManager& workspaces)
    {
        return dynamic_cast<juce::ApplicationCommandTarget*> (&workspaces);
    }

    int getFirstSelectedProcessorId (PluginWindowManager& windows)
    {
        return (int) windows.getSelectedProcessorId();
    }
}

// Only the reference is stored and nothing is read from the content yet, so it may still be under
// construction; it has to outlive this object.
MainCommands::MainCommands (UiComponent& content) noexcept
    : ui (content)
{
}

juce::ApplicationCommandTarget* MainCommands::getNextCommandTarget()
{
    auto* next = ui.getViewContext().commands.findDefaultComponentTarget();

    // The default target is often this component or its window, which lead back here: the
    // chain then goes on to the application (JUCE's quit command), not round in a circle.
    if (auto* component = dynamic_cast<juce::Component*> (next))
        if (component == &ui || component->isParentOf (&ui))
            return juce::JUCEApplication::getInstance();

    // Reached with null, with a target that is no component, or with a component that is neither
    // the content nor one of its parents; it is passed on unchanged.
    return next;
}

void MainCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (getMainCommandIds());
    // Both managers are used without a null test, here, in getCommandInfo and in perform, so the
    // content must have created them before commands are registered or invoked.
    ui.pluginWindowManager->getAllCommands (commands);

    if (auto* workspaces = MainCommandHelpers::asCommandTarget (*ui.workspaceManager))
        workspaces->getAllCommands (commands);
}

void MainCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    // The basic entry has to come first. Ticks and the active state are bits in info.flags, and
    // filling the info with setInfo afterwards would overwrite them.
    fillCommandInfo (commandId, info);

    using namespace CommandIDs;
    // Null without a model, which leaves the transport and clock commands unticked.
    auto* audio = ui.dataModule != nullptr ? ui.dataModule->getAudioCore() : nullptr;

    if (const auto panelId = MainCommandHelpers::getPanelIdForCommand (commandId); panelId != 0)
    {
        // A panel that does not exist counts as hidden, so its command shows no tick.
        auto* panel = ui.panelManager != nullptr ? ui.panelManager->getPanelById (panelId) : nullptr;
        info.setTicked (panel != nullptr && panel->isVisible());
    }

    switch (commandId)
    {
        case fullScreen:         info.setTicked (ui.isFullScreen()); break;
        case startStopTransport: info.setTicked (audio != nullptr && audio->isTransportPlaying()); break;
        case midiClockSync:      info.setTicked (audio != nullptr && audio->isMidiClockSyncActive()); break;
        // The view numbers 1 to 4 must match those that perform passes to setViewMode. With
        // viewMode 3, for example, only viewPatchGrid is ticked among the four.
        case viewChains:         info.setTicked (ui.viewMode == 1); break;
        case viewLiveCueList:    info.setTicked (ui.viewMode == 2); break;
        case viewPatchGrid:      info.setTicked (ui.viewMode == 3); break;
        case viewWires:          info.setTicked (ui.viewMode == 4); break;
        case quickAssign:        info.setTicked (ui.dataModule != nullptr && ui.dataModule->getControllerManager()->isQuickAssignActive()); break;
        // Greyed out, not unticked: the command can be chosen only while the project has plug-ins
        // missing, and not at all without a model.
        case missingPlugins:     info.setActive (ui.dataModule != nullptr && ui.dataModule->getProjectManager()->getProject().hasMissingPlugins()); break;
        default: break;
    }

    // Both managers are asked about main commands too, after the state above is set, so they must
    // leave info alone for ids that are not theirs.
    ui.pluginWindowManager->getCommandInfo (commandId, info);

    if (auto* workspaces = MainCommandHelpers::asCommandTarget (*ui.workspaceManager))
        workspaces->getCommandInfo (commandId, info);
}

bool MainCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // Ids outside the main table go to the plug-in windows first and then to the workspaces. False
    // means that nobody here took the command, and the command manager can try the next target.
    if (! MainCommandHelpers::isMainCommand (info.commandID))
    {
        if (ui.pluginWindowManager->perform (info))
            return true;

        auto* workspaces = MainCommandHelpers::asCommandTarget (*ui.workspaceManager);
        return workspaces != nullptr && workspaces->perform (info);
    }

    using namespace CommandIDs;

    // Handled ahead of the model check so that the program can be left without a model. It takes
    // the same path as the window's close button, so whatever that does on closing happens here
    // too.
    if (info.commandID == exitApplication)
    {
        if (auto* window = ui.findParentComponentOfClass<ApplicationWindow>())
            window->closeButtonPressed();
        return true;
    }

    // Also ahead of the model check, since panels need only the panel manager. The command still
    // counts as handled when that manager is absent.
    if (const auto panelId = MainCommandHelpers::getPanelIdForCommand (info.commandID); panelId != 0)
    {
        if (ui.panelManager != nullptr)
            ui.panelManager->togglePanel (ui.panelManager->getPanelById (panelId));
        return true;
    }

    // Without a model (it is going) the remaining commands have nothing to act on.
    if (ui.dataModule == nullptr)
        return true;

    // These parts are dereferenced for each remaining command, even one that only opens a window,
    // so a model must hold all five of them.
    auto& audio = *ui.dataModule->getAudioCore();
    auto& processors = *ui.dataModule->getProcessorManager();
    auto& projects = *ui.dataModule->getProjectManager();
    auto& snapshots = *ui.dataModule->getGlobalSnapshotList();
    auto& cues = *ui.dataModule->getCueListManager();

    switch (info.commandID)
    {
        case newProject:             showNewProjectDialog (projects); break;
        case openProject:            projects.showOpenProjectDialog(); break;
        case saveProject:            projects.saveProject(); break;
        case saveProjectAs:          projects.saveProjectAs(); break;
        // Closing starts a new project directly, whereas the newProject command goes through its
        // dialog.
        case closeProject:           projects.newProject(); break;
        case renameProject:          projects.renameProject(); break;
        case saveAsTemplate:         showNewTemplateDialog (projects); break;
        case midiPanic:              processors.releaseAllHeldNotes(); break;
        case fullScreen:             ui.toggleFullScreen(); break;
        case pluginManager:          ui.showPluginManager(); break;
        case controllersSetup:       ui.showControllersSetup(); break;
        case mapControllers:         ui.showControllerMapping(); break;
        case oscControlOptions:      ui.showOscControlOptions(); break;
        case audioMidiOptions:       ui.showAudioMidiOptions(); break;
        case programOptions:         ui.showProgramOptions(); break;
        case projectOptions:         ui.showProjectOptions(); break;
        case redundancyOptions:      ui.showRedundancyOptions(); break;
        case keyboardShortcuts:      ui.showKeyboardShortcuts(); break;
        case performanceMonitor:     ui.showPerformanceMonitor(); break;
        // Duplicate and remove act on the processor selected in the plug-in window manager, looked
        // up at the moment of the call.
        case duplicatePlugin:        processors.duplicatePlugin (MainCommandHelpers::getFirstSelectedProcessorId (*ui.pluginWindowManager), 0); break;
        case removePlugin:           processors.removeProcessorWithConfirmation (MainCommandHelpers::getFirstSelectedProcessorId (*ui.pluginWindowManager)); break;
        case missingPlugins:         ui.showMissingPluginsWindow(); break;
        // The toggles set the opposite of the same state that getCommandInfo reads for the tick,
        // so the tick follows from the model and is not stored separately.
        case startStopTransport:     audio.setTransportPlaying (! audio.isTransportPlaying()); break;
        case returnToZero:           audio.returnToZero(); break;
        case tempoTap:               audio.tapTempo(); break;
        case midiClockSync:          audio.setMidiClockSyncActive (! audio.isMidiClockSyncActive()); break;
        case viewChains:             ui.setViewMode (1); break;
        case viewLiveCueList:        ui.setViewMode (2); break;
        case viewPatchGrid:          ui.setViewMode (3); break;
        case viewWires:              ui.setViewMode (4); break;
        case addNewChain:            processors.getChainManager()->userAddNewChain(); break;
        case addGlobalSnapshot:      snapshots.createSnapshot ({}); break;
        case updateGlobalSnapshot:   snapshots.updateActiveSnapshot(); break;
        case recallNextSnapshot:     snapshots.recallNext(); break;
        case recallPreviousSnapshot: snapshots.recallPrevious(); break;
        // The cue commands work on the selected list, apart from stopAllCues, which calls stopAll
        // on the cue list manager itself.
        case fireNextCue:            cues.goSelectedList(); break;
        case stopAllCues:            cues.stopAll(); break;
        case stepUp:                 cues.selectPreviousCueInSelectedList(); break;
        case stepDown:               cues.selectNextCueInSelectedList(); break;
        case firePreviousCue:        cues.goBackSelectedList(); break;
        case goToTop:                cues.resetSelectedList(); break;
        case quickAssign:            ui.dataModule->getControllerManager()->toggleQuickAssign(); break;
        // The wire view may not exist; zooming then does nothing.
        case zoomInWireView:         if (ui.wireView != nullptr) ui.wireView->zoomIn(); break;
        case zoomOutWireView:        if (ui.wireView != nullptr) ui.wireView->zoomOut(); break;
        case resetLevelMeters:       processors.resetAllMeters(); break;
        default:                     break;
    }

    // True even if nothing was done, as with a main command that has no case above: it ends the
    // search, so no other target is offered the id.
    return true;
}
