/*
 * Builds the main content of the program's window, with its panels, four main views and bars, and
 * owns the windows for plugins, cue lists and controllers. The model reaches these parts through
 * this class, and many methods only pass a call to the manager in charge. The constructor goes by
 * dependence: command manager, settings and plugin windows first, then the view context that joins
 * them, then the panels and views that take it. It also works without a model; detachFromModel
 * brings it to that state by removing listeners and deleting the views, so later calls must expect
 * null members.
 */
#include "app/UiComponent.h"

#include "app/AboutBox.h"
#include "app/ApplicationWindow.h"
#include "app/CommandLineArguments.h"
#include "app/CommandTable.h"
#include "app/ImmediateRepaint.h"
#include "app/MainWindow.h"
#include "app/ProjectProgressWindow.h"
#include "app/VNPanelManager.h"
#include "app/DockablePanelComponent.h"
#include "services/SettingsKeys.h"
#include "app/MainCommands.h"
#include "app/MainMenuBar.h"
#include "app/Workspace.h"
#include "app/WorkspaceManager.h"
#include "app/widgets/DialogLaunch.h"
#include "app/widgets/SpecialLooks.h"
#include "control/ControllerManager.h"
#include "control/ProgramActionControl.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/ProjectManager.h"
#include "project/RedundancyKey.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "ui/controllers/ControllersView.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/GlobalOscControlOptions.h"
#include "ui/options/PerformanceMonitor.h"
#include "ui/options/ProgramOptionsWindow.h"
#include "ui/options/ProjectOptionsWindow.h"
#include "ui/options/RedundancyOptionsWindow.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/options/ShortcutEditor.h"
#include "ui/panels/AppBar.h"
#include "ui/panels/GlobalSnapshotTree.h"
#include "ui/panels/GlobalSnapshotsPanel.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/panels/ViewSetBar.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "ui/plugins/IOConfigurationWindow.h"
#include "ui/plugins/MissingPluginsView.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/routing/ChainSettingsComp.h"
#include "ui/routing/ChainViewComp.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/WireView.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
    /** A settings store kept in memory only: never written to a file. */
    std::unique_ptr<juce::PropertiesFile> makeUnsavedSettings()
    {
        juce::PropertiesFile::Options options;
        // A negative delay turns off the timed save that would otherwise follow a change.
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
}

namespace UiStateKeys
{
    // Type names of the child trees in a project: saveUiState writes them and loadUiState looks
    // them up, so after a change of name the state in projects already saved would not be found.
    static const juce::Identifier workspaces ("Workspaces");
    static const juce::Identifier globalSnapshotFolders ("uiComp");
    static const juce::Identifier wireView ("WireView");
}

// The root may be null. The initialiser list makes the command and menu objects first, because
// later steps in the body already call them through this component.
UiComponent::UiComponent (DataModule* root)
    : optionsLook (std::make_unique<SpecialLooks>()),
      commands (std::make_unique<MainCommands> (*this)),
      menuBar (std::make_unique<MainMenuBar> (*this)),
      dataModule (root),
      progressWindow (std::make_unique<ProjectProgressWindow>())
{
    setComponentID ("main-content");
    progressWindow->setComponentID ("project-progress-window");

    // These two pointers name whichever object is in use: the one from the model's context, or one
    // made and owned here when the context has none.
    auto* commandManager = root != nullptr ? root->getContext().commandManager : nullptr;
    auto* settings = root != nullptr ? root->getContext().settings : nullptr;

    if (commandManager == nullptr)
    {
        ownCommandManager = std::make_unique<juce::ApplicationCommandManager>();
        commandManager = ownCommandManager.get();
    }

    if (settings == nullptr)
    {
        ownSettings = makeUnsavedSettings();
        settings = ownSettings.get();
    }

    // The model's meter clock is the views' meter updater (the program has one).
    meterUpdater = root != nullptr ? dynamic_cast<MeterUpdater*> (root->getContext().meterUpdater) : nullptr;

    if (meterUpdater == nullptr)
    {
        ownMeterUpdater = std::make_unique<MeterUpdater> (12);
        meterUpdater = ownMeterUpdater.get();
    }

    setApplicationCommandManagerToWatch (commandManager);

    // The model learns of this component before the managers below exist, so attachUi must not
    // call methods here that use them.
    if (dataModule != nullptr)
        dataModule->attachUi (this);

    // Made early because the panel manager and the live cue list are given a pointer to it.
    cueListWindowManager = std::make_unique<CueListWindowManager> (root != nullptr ? root->getCueListManager() : nullptr, root,
                                                                   *commandManager, *this);

    pluginWindowManager = std::make_unique<PluginWindowManager> (root, *settings);
    // There is a view set from the start: it is added, then recalled by its index 0, so that a
    // current set exists to receive an id below.
    pluginWindowManager->addViewSet (false);
    pluginWindowManager->recallViewSet (0);
    // The context refers to these three objects and does not own them, so they must live as long
    // as the views that use it.
    viewContext = std::make_unique<ViewContext> (ViewContext { *commandManager, *settings, *pluginWindowManager });

    // Index and id are different numbers: this set has index 0 and id 1. recallViewSet takes the
    // index, recallViewSetById the id.
    if (auto* first = pluginWindowManager->getCurrentViewSet())
        first->setId (1);

    // The project manager listens to the view sets here and to the selection further down;
    // detachFromModel has to remove both.
    if (dataModule != nullptr)
        pluginWindowManager->addChangeListener (dataModule->getProjectManager());

    workspaceManager = std::make_unique<WorkspaceManager> (root, this);

    // Takes the view context, the workspace manager and the cue-list windows, so those come before
    // it.
    panelManager = std::make_unique<VNPanelManager> (*viewContext, root, *workspaceManager, cueListWindowManager.get());
    panelManager->setHostComponent (this);
    addAndMakeVisible (*panelManager);

    appBar = std::make_unique<AppBar> (*viewContext, root);
    addAndMakeVisible (*appBar);

    if (dataModule != nullptr)
        pluginWindowManager->getSelectionSet().addChangeListener (dataModule->getProjectManager());

    viewSetBar = std::make_unique<ViewSetBar> (*pluginWindowManager, viewContext->commands);
    viewSetBar->setSize (500, 40);
    // The bar is only lent: this component owns it, and detachFromModel withdraws it with a null
    // pointer.
    panelManager->setTopBar (viewSetBar.get());

    // Registration calls getAllCommands and getCommandInfo on this component, which pass the
    // question to the commands object.
    viewContext->commands.registerAllCommandsForTarget (this);

    // A command manager of its own has this component as its first target, as the program's
    // has the main window: the buttons that run its commands are enabled as in the program.
    if (ownCommandManager != nullptr)
        ownCommandManager->setFirstCommandTarget (this);

    auto* processors = root != nullptr ? root->getProcessorManager() : nullptr;
    auto* cueLists = root != nullptr ? root->getCueListManager() : nullptr;
    // Without a chain manager there is no chain view: getView gives null for mode 1, and the code
    // that uses the view tests for that.
    if (processors != nullptr && processors->getChainManager() != nullptr)
    {
        chainView = std::make_unique<ChainViewComp> (*root, *processors->getChainManager(), *pluginWindowManager, viewContext->commands,
                                                    *meterUpdater);
        // Installed on the model's chain manager, not on a member, so it has to be taken off again
        // in detachFromModel.
        ChainSettingsComp::installOn (*processors->getChainManager(), *root);
    }
    liveCueList = std::make_unique<LiveCueList> (cueListWindowManager.get(), cueLists, root, viewContext->commands);
    patchGrid = std::make_unique<PatchGridView> (root);

    // Chain orders the chain view wrote anew (a damaged project's) sort the patch grid too.
    if (chainView != nullptr)
        chainView->getContainer().onChainOrdersWritten = [this]
        {
            if (patchGrid != nullptr)
                patchGrid->rebuildLabels();
        };
    // Without an audio core mode 4 has no view, and saving and loading node positions pass over
    // it.
    if (root != nullptr && root->getAudioCore() != nullptr)
        wireView = std::make_unique<WireView> (*root, *pluginWindowManager, viewContext->commands, viewContext->settings);

    programActionControl = std::make_unique<ProgramActionControl> (this, root != nullptr ? root->getControllerManager() : nullptr);

    controllersWindow = std::make_unique<ControllerTopWindow> (root != nullptr ? root->getControllerManager() : nullptr, root,
                                                               viewContext->commands);

    // Without a display the component keeps its empty size and has no tooltip window. With a
    // usable area of 1920 x 1040 it becomes 1536 x 832.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        setTooltipsEnabled (viewContext->settings.getBoolValue (SettingsKeys::enableToolTips, true));
        setSize (juce::roundToInt (display->userArea.getWidth() * 0.8),
                 juce::roundToInt (display->userArea.getHeight() * 0.8));
    }

    // Shows the chain view. It needs the panel manager and the views, so it comes after both.
    setViewMode (1);

    if (dataModule != nullptr)
    {
        // The plugin menu is reached through getInstance and not owned here, so its action holds a
        // pointer that turns null when this component is deleted.
        juce::Component::SafePointer<UiComponent> safeThis (this);
        PluginMenuComponent::getInstance (dataModule->getPluginTypeManager(), viewContext->settings)
            .setPluginManagerAction ([safeThis] { if (safeThis != nullptr) safeThis->showPluginManager(); });

        auto* projects = dataModule->getProjectManager();
        // A plain this is enough here, because detachFromModel clears the callback before the
        // component is gone.
        projects->setStatusMessageCallback ([this] (const juce::String& text) { showProgressMessage (text); });
        projects->addProjectFileListener (this);
    }
}

// Closes the windows first, then cuts the links to the model, and last takes this component out of
// the command manager. It also runs after an earlier detachFromModel; the members that one cleared
// are then null and their steps are skipped.
UiComponent::~UiComponent()
{
    if (dataModule != nullptr)
        PluginMenuComponent::getInstance (dataModule->getPluginTypeManager(), viewContext->settings).teardown();

    pluginWindowManager->closeAllWindows();

    if (cueListWindowManager != nullptr)
        cueListWindowManager->closeAllWindows();

    controllersWindow.reset();

    // Reset first, so that the controller model no longer finds it while it is deleted.
    programActionControl.reset();
    detachFromModel();

    // A command manager that outlives this component must not keep a pointer to it. A different
    // target set in the meantime is left in place.
    if (viewContext->commands.getFirstCommandTarget (0) == this)
        viewContext->commands.setFirstCommandTarget (nullptr);

    // The menu bar stops watching before a command manager of this component's own goes.
    setApplicationCommandManagerToWatch (nullptr);
}

// Removes what the constructor registered with the model, then deletes the views that read it. A
// second call finds dataModule null and returns, so this may be called ahead of the destructor,
// which calls it again.
void UiComponent::detachFromModel()
{
    if (dataModule == nullptr)
        return;

    if (auto* processors = dataModule->getProcessorManager(); processors != nullptr && processors->getChainManager() != nullptr)
        ChainSettingsComp::removeFrom (*processors->getChainManager());

    dataModule->getProjectManager()->removeProjectFileListener (this);
    dataModule->getProjectManager()->setStatusMessageCallback ({});
    pluginWindowManager->removeChangeListener (dataModule->getProjectManager());
    pluginWindowManager->getSelectionSet().removeChangeListener (dataModule->getProjectManager());
    pluginWindowManager->detachFromModel();
    appBar->detachFromModel();
    // Cleared only after the removals above, which need it. From here on the methods that test
    // this pointer leave the model alone.
    dataModule = nullptr;

    // The views, the side panels and the windows that read the model go with it.
    panelManager->setMainComponent (nullptr);
    panelManager->setTopBar (nullptr);
    // The views are deleted only now that the panel manager has let go of the main one; they
    // belong to this component, not to it.
    chainView.reset();
    liveCueList.reset();
    patchGrid.reset();
    wireView.reset();
    controllersWindow.reset();
    cueListWindowManager.reset();
    panelManager->detachFromModel();
    removeChildComponent (panelManager.get());
    // getDockManager returns null from here on, and resized, setViewMode and the folder search
    // skip the panels. The app bar, the plugin windows and the workspace manager stay.
    panelManager.reset();
}

DockManager* UiComponent::getDockManager() const noexcept
{
    return panelManager.get();
}

// Appends three child trees to the project, one each for the workspaces, the snapshot folders and
// the wire view. Each is appended even when its view does not exist, and is then empty.
void UiComponent::saveUiState (juce::ValueTree& projectTree) const
{
    juce::ValueTree workspaces (UiStateKeys::workspaces);
    workspaceManager->saveToTree (workspaces);
    // No undo manager is passed, so saving does not become a step the user can undo.
    projectTree.appendChild (workspaces, nullptr);

    // Written also when the global-snapshot panel has no folder tree to store.
    juce::ValueTree folders (UiStateKeys::globalSnapshotFolders);

    if (auto* tree = findGlobalSnapshotFolders())
        tree->storeFolders (folders);

    projectTree.appendChild (folders, nullptr);

    juce::ValueTree wires (UiStateKeys::wireView);

    if (wireView != nullptr)
        wireView->getGraphView().saveNodePositions (wires);

    projectTree.appendChild (wires, nullptr);
}

// A project that lacks one of the parts gives an invalid tree for it, which is passed on all the
// same; each reader has to cope with that.
void UiComponent::loadUiState (const juce::ValueTree& projectTree)
{
    workspaceManager->loadFromTree (projectTree.getChildWithName (UiStateKeys::workspaces));

    if (auto* tree = findGlobalSnapshotFolders())
        tree->restoreFolderLayout (projectTree.getChildWithName (UiStateKeys::globalSnapshotFolders));

    if (wireView != nullptr)
        wireView->getGraphView().restoreNodePositions (projectTree.getChildWithName (UiStateKeys::wireView));
}

// Looked up at each call instead of being kept, because the panel belongs to the panel manager.
// The result is null when there is no such panel or its content is of another type.
GlobalSnapshotTree* UiComponent::findGlobalSnapshotFolders() const
{
    if (panelManager == nullptr)
        return nullptr;

    if (auto* panel = panelManager->getPanelById (VNPanelManager::globalSnapshotsPanelId))
        if (auto* snapshots = dynamic_cast<GlobalSnapshotsPanel*> (panel->getContentComponent()))
            return &snapshots->getSnapshotTree();

    return nullptr;
}

// Keeps both views in step with the model's chain order: the chain view moves the one chain, while
// the patch grid builds its labels anew.
void UiComponent::chainMoved (ProcessorChain* chain, int newIndex)
{
    if (chainView != nullptr)
        chainView->moveChain (chain, newIndex);

    if (patchGrid != nullptr)
        patchGrid->rebuildLabels();
}

void UiComponent::clearForNewProject()
{
    // The next project starts with one empty view set of its own and no workspaces: nothing of
    // the old project's sets and layouts may be saved into it (nor stay when the next project's
    // file holds none, or its user-interface step is skipped).
    pluginWindowManager->clearViewSets (true);
    workspaceManager->removeAllWorkspaces();
    progressWindow->setVisible (false);
    appBar->updateStatus();
}

void UiComponent::openFromCommandLine (const CommandLineArguments& commandLine)
{
    if (dataModule == nullptr)
        return;

    auto* projects = dataModule->getProjectManager();
    // Counts as off when the setting was never stored. The recent project is asked for only when
    // it is on.
    const auto openOnStartup = viewContext->settings.getBoolValue (SettingsKeys::openProjectOnStartup, false);
    const auto file = chooseProjectToOpen (commandLine, openOnStartup, openOnStartup ? projects->getRecentProjectFile (0) : juce::File());

    if (file != juce::File())
        projects->openProjectFile (file, true);
}

// Decides from its arguments alone, in this order: an existing file from the command line, the
// most recent project if allowed, otherwise an empty file, which the caller takes as nothing to
// open.
juce::File UiComponent::chooseProjectToOpen (const CommandLineArguments& commandLine, bool openProjectOnStartup,
                                             const juce::File& mostRecentProject)
{
    if (const auto file = commandLine.getFirstExistingFile(); file != juce::File())
        return file;

    // A path that was named but does not exist blocks the recent project: with a mistyped name on
    // the command line nothing opens, instead of a project the user did not ask for.
    if (! commandLine.namesAPath() && openProjectOnStartup && mostRecentProject != juce::File() && mostRecentProject.existsAsFile())
        return mostRecentProject;

    return {};
}

// The window becomes a child of this component at the first message, not in the constructor; with
// later messages it is already a child and is shown and centred again.
void UiComponent::showProgressMessage (const juce::String& text)
{
    addAndMakeVisible (*progressWindow);
    progressWindow->setAlwaysOnTop (true);
    progressWindow->setVisible (true);
    progressWindow->centreWithSize (300, 120);
    progressWindow->setText (text);
    // False brings it to the front without taking the keyboard focus.
    progressWindow->toFront (false);

    // A load runs on the message thread from step to step: the window is drawn on the screen
    // now, without handing the message loop any other event, so its text and bar move during
    // the load.
    progressWindow->repaint();
    ImmediateRepaint::paintWindowOf (*this);
}

void UiComponent::projectLoaded (Project&)
{
    if (patchGrid != nullptr)
    {
        patchGrid->updateChannelNames();
        patchGrid->rebuildLabels();
    }

    // Ends the disabled state that setContentEnabled may have set, so the content takes input
    // again once a project is loaded.
    setEnabled (true);
    progressWindow->setVisible (false);
    appBar->updateStatus();

    // Comes last, when the progress window, which stays on top of others, is already hidden and
    // cannot cover the dialog.
    if (dataModule != nullptr && dataModule->getProjectManager()->getProject().hasMissingPlugins())
        showMissingPluginsWindow();
}

void UiComponent::showMissingPluginsWindow()
{
    if (dataModule != nullptr)
        launchDialog ("Missing Plugins", std::make_unique<MissingPluginsView> (*dataModule, viewContext->settings));
}

void UiComponent::showIOConfigurationWindow (PluginContainer& processor)
{
    // The call-out points at a 20 x 20 area at the mouse. With no parent component that area is
    // read as screen coordinates, which is what the mouse position is given in.
    const auto mouse = juce::Desktop::getMousePosition();
    juce::CallOutBox::launchAsynchronously (std::make_unique<IOConfigurationWindow> (processor),
                                            { mouse.x, mouse.y, 20, 20 }, nullptr);
}

// Tips appear only while a tooltip window exists, so switching them off means deleting it. The old
// one goes first, and a repeated call with true does not leave two.
void UiComponent::setTooltipsEnabled (bool shouldBeEnabled)
{
    tooltipWindow.reset();

    if (shouldBeEnabled)
    {
        // Without a parent the window sits on the desktop and serves the whole program; a tip
        // appears after 700 ms.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
        tooltipWindow->setAlwaysOnTop (true);
    }
}

// Null means either an unknown mode or a view that was not made or is already deleted, so callers
// have to test the result.
juce::Component* UiComponent::getView (int mode) const noexcept
{
    switch (mode)
    {
        case 1:  return chainView.get();
        case 2:  return liveCueList.get();
        case 3:  return patchGrid.get();
        case 4:  return wireView.get();
        default: return nullptr;
    }
}

// The mode is stored even when it has no view; the panel manager is then not called and its main
// component is not changed here.
void UiComponent::setViewMode (int mode)
{
    viewMode = mode;

    if (auto* view = getView (mode); view != nullptr && panelManager != nullptr)
        panelManager->setMainComponent (view);

    // The view-mode buttons follow the ticked command.
    viewContext->commands.commandStatusChanged();
}

// Takes over the content. When no dialog can be shown the content is deleted on return and the
// result is null.
juce::DialogWindow* UiComponent::launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    // A dialog needs a display to be centred on (a model run without one shows none).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return nullptr;

    return launchDialogWindow (title, std::move (content), this, DialogTitleBar::native, DialogSizing::resizable);
}

void UiComponent::showKeyboardShortcuts()
{
    launchDialog ("Edit Keyboard Shortcuts", std::make_unique<ShortcutEditor> (viewContext->commands));
}

void UiComponent::showRedundancyOptions()
{
    if (auto* redundancy = dataModule->getRedundancyModule())
        launchDialog ("Redundancy Options", std::make_unique<RedundancyOptionsWindow> (*redundancy, RedundancyKey::getDefaultFile()));
}

void UiComponent::showAudioMidiOptions()
{
    if (dataModule == nullptr)
        return;

    // One at a time: its MIDI page binds the MIDI device lists to its tables, which a second
    // window would take over and leave to the first one's stale rows.
    if (auto* open = audioMidiOptionsWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    // The member does not keep the dialog alive: once the dialog is deleted it reads as null, and
    // the next call opens a new one.
    audioMidiOptionsWindow = launchDialog ("Audio & Midi Options",
                                           std::make_unique<AudioMidiOptionsWindow> (*dataModule->getAudioCore(), dataModule->getMidiHandler(),
                                                                                    *dataModule, *optionsLook));
}

void UiComponent::showPluginManager()
{
    if (dataModule == nullptr)
        return;

    // The plugin manager can be opened from the plugin menu itself, through the action set in the
    // constructor, so a menu that is showing is closed first.
    PluginMenuComponent::getInstance (dataModule->getPluginTypeManager(), viewContext->settings).closeIfShowing();
    launchDialog ("Plugin Manager", std::make_unique<PluginManagerComp> (*dataModule->getPluginTypeManager()));
}

void UiComponent::showProgramOptions()
{
    if (dataModule == nullptr)
        return;

    // The function is kept by the dialog's content, which may still exist when this component is
    // gone. It reads the setting when it is called, not when the dialog opens.
    juce::Component::SafePointer<UiComponent> safeThis (this);
    launchDialog ("Program Options", std::make_unique<ProgramOptionsWindow> ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->setTooltipsEnabled (safeThis->viewContext->settings.getBoolValue (SettingsKeys::enableToolTips, true));
    }, *dataModule, *optionsLook));
}

void UiComponent::showProjectOptions()
{
    if (dataModule != nullptr)
        launchDialog ("Project Options", std::make_unique<ProjectOptionsWindow> (*dataModule->getProjectManager(), *dataModule, *optionsLook));
}

void UiComponent::showPerformanceMonitor()
{
    if (dataModule != nullptr)
        launchDialog ("Performance Monitor", std::make_unique<PerformanceMonitor> (*dataModule, false));
}

void UiComponent::showOscControlOptions()
{
    if (dataModule == nullptr || dataModule->getGlobalOscController() == nullptr)
        return;

    // This dialog has no title and a drawn title bar, so it does not go through launchDialog and
    // has to test for a display itself.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    launchDialogWindow ({}, std::make_unique<GlobalOscControlOptions> (*dataModule->getGlobalOscController(), true), nullptr,
                        DialogTitleBar::drawn, DialogSizing::resizable);
}

// There is one controllers window, made in the constructor and shown again at each call. Both
// entry points below come here and differ only in the mapping mode, so calling the other one
// switches a window that is already open.
void UiComponent::showControllersWindow (bool mapping)
{
    if (controllersWindow == nullptr)
        return;

    if (controllersWindow->controllersView != nullptr)
        controllersWindow->controllersView->setMappingMode (mapping);

    controllersWindow->keepAbove (getTopLevelComponent());
    controllersWindow->setVisible (true);

    // An x of 0 is taken to mean that the window was never placed: it is centred then, and
    // otherwise opens where it was left.
    if (controllersWindow->getX() == 0)
        controllersWindow->centreAroundComponent (this, controllersWindow->getWidth(), controllersWindow->getHeight());

    controllersWindow->toFront (true);
}

void UiComponent::showControllersSetup()     { showControllersWindow (false); }
void UiComponent::showControllerMapping()    { showControllersWindow (true); }

// Full screen is JUCE's kiosk mode, and it counts only when the kiosk component is the very window
// that holds this component.
bool UiComponent::isFullScreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == getTopLevelComponent()
           && getTopLevelComponent() != nullptr;
}

// Puts the other windows away, switches the main window, then brings them back. The steps after
// the switch mirror those before it, so a step added on one side needs its counterpart on the
// other.
void UiComponent::toggleFullScreen()
{
    auto* window = dynamic_cast<MainWindow*> (getTopLevelComponent());

    if (window == nullptr)
        return;

    pluginWindowManager->hideAllWindows();

    // This tree and the one for the panels live only during this call; they carry the layout
    // across the switch and are not stored in the project.
    juce::ValueTree cueListWindows ("clists");

    if (cueListWindowManager != nullptr)
    {
        cueListWindowManager->saveToValueTree (cueListWindows);
        cueListWindowManager->closeAllWindows();
    }

    // Read before the switch and kept, because afterwards isFullScreen would give the new state.
    const bool wasFullScreen = isFullScreen();
    juce::ValueTree panels ("panels");

    // Only on the way out of full screen: the layout is noted, floating panels are docked for the
    // switch, and restoreLayout puts them back below.
    if (wasFullScreen && panelManager != nullptr)
    {
        panelManager->saveLayout (panels);
        panelManager->dockFloatingPanels();
    }

    // The old state is the right value here: a window that was full screen becomes a normal one
    // and may be dragged, and one that goes full screen may not.
    window->setDraggable (wasFullScreen);

    // An application window does the switch itself. Any other main window goes through the
    // desktop, where a null component ends kiosk mode.
    if (auto* applicationWindow = dynamic_cast<ApplicationWindow*> (window))
        applicationWindow->setKioskMode (! wasFullScreen);
    else
        juce::Desktop::getInstance().setKioskModeComponent (wasFullScreen ? nullptr : window, true);

    if (wasFullScreen && panelManager != nullptr)
        panelManager->restoreLayout (panels);

    pluginWindowManager->showAllWindows();

    if (cueListWindowManager != nullptr)
        cueListWindowManager->restoreFromValueTree (cueListWindows);
}

//==============================================================================
juce::ApplicationCommandTarget* UiComponent::getNextCommandTarget()
{
    // JUCE asks this component, as the registered command target, but the command methods here
    // only forward; the list, the state and the effect of each command are found in the commands
    // object.
    return commands->getNextCommandTarget();
}

void UiComponent::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    commands->getAllCommands (ids);
}

void UiComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    commands->getCommandInfo (commandId, info);
}

bool UiComponent::perform (const InvocationInfo& info)
{
    return commands->perform (info);
}

juce::StringArray UiComponent::getMenuBarNames()
{
    // The menu methods forward in the same way, to the menu bar object.
    return menuBar->getMenuBarNames();
}

juce::PopupMenu UiComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    return menuBar->getMenuForIndex (topLevelMenuIndex, menuName);
}

void UiComponent::menuItemSelected (int menuItemId, int topLevelMenuIndex)
{
    menuBar->menuItemSelected (menuItemId, topLevelMenuIndex);
}

void UiComponent::showAboutBox()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    launchDialogWindow ("About", std::make_unique<AboutBox>(), nullptr, DialogTitleBar::native, DialogSizing::resizable);
}

//==============================================================================
void UiComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

// The app bar needs no test, since it is made before the constructor first sets a size and stays
// after detachFromModel. The panels take the height that is left under it.
void UiComponent::resized()
{
    appBar->setBounds (0, 0, getWidth(), AppBar::barHeight);

    if (panelManager != nullptr)
        panelManager->setBounds (0, AppBar::barHeight, getWidth(), getHeight() - AppBar::barHeight);

    // A visible progress window keeps its 300 x 120 size and moves to the new centre; a hidden one
    // is centred when the next message shows it.
    if (progressWindow->isVisible())
        progressWindow->centreWithSize (300, 120);
}


//==============================================================================
namespace
{
    const juce::Identifier uiWorkspaceTreeType ("Workspace");

    // Has a workspace write itself into a new tree, which gives the methods below one common form
    // to return.
    juce::ValueTree uiStoredFormOf (const Workspace& workspace)
    {
        juce::ValueTree tree (uiWorkspaceTreeType);
        workspace.saveToTree (tree);
        return tree;
    }
}

// Reads the stored tree into a temporary workspace and writes it out again, so the caller gets the
// form that the Workspace class writes and not the stored tree itself.
juce::ValueTree UiComponent::readWorkspaceTree (const juce::ValueTree& stored)
{
    Workspace workspace (this);
    workspace.restoreFromTree (stored);
    return uiStoredFormOf (workspace);
}

juce::ValueTree UiComponent::captureWorkspace (const juce::ValueTree& stored)
{
    // A new workspace's empty parts under the stored id and name: a stored tree that lacks a
    // part (never captured, or damaged) is captured whole all the same.
    auto source = uiStoredFormOf (Workspace (this));

    // Copies properties only, not child trees: the id and name carry over, while the parts stay
    // those of the new workspace until update fills them.
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto key = stored.getPropertyName (i);
        source.setProperty (key, stored[key], nullptr);
    }

    Workspace workspace (this);
    workspace.restoreFromTree (source);
    // Runs after restoreFromTree, so that the captured state goes into a workspace that already
    // has its id and name.
    workspace.update();
    return uiStoredFormOf (workspace);
}

// Works on a temporary workspace that is gone when the call returns; the flag is handed on to say
// whether the view set is recalled too.
void UiComponent::recallWorkspace (const juce::ValueTree& stored, bool withViewSet)
{
    Workspace workspace (this);
    workspace.restoreFromTree (stored);
    workspace.recall (withViewSet);
}

void UiComponent::recallWorkspaceViewSet (const juce::ValueTree& stored)
{
    Workspace workspace (this);
    workspace.restoreFromTree (stored);
    workspace.recallViewSet();
}

//==============================================================================
void UiComponent::setContentEnabled (bool shouldBeEnabled)
{
    // JUCE treats the children of a disabled component as disabled too, so this one call covers
    // the whole content. projectLoaded enables it again.
    setEnabled (shouldBeEnabled);
}

// This method and those down to getViewSetEvents go to pluginWindowManager without a null test,
// because detachFromModel keeps that manager, unlike the panel manager.
void UiComponent::selectProcessor (unsigned int processorId)
{
    pluginWindowManager->selectProcessor (processorId);
}

void UiComponent::deselectProcessor (unsigned int processorId)
{
    pluginWindowManager->getSelectionSet().deselect (processorId);
}

bool UiComponent::isPluginWindowOpen (int processorId) const
{
    return pluginWindowManager->isWindowOpen (processorId);
}

void UiComponent::showPluginWindow (int processorId)
{
    pluginWindowManager->showWindow (processorId, false);
}

void UiComponent::hidePluginWindow (int processorId)
{
    pluginWindowManager->hideWindow (processorId);
}

void UiComponent::centrePluginWindow (int processorId)
{
    pluginWindowManager->centreWindow (processorId);
}

void UiComponent::updatePluginThumbnail (int processorId)
{
    pluginWindowManager->updateThumbnail (processorId);
}

void UiComponent::recallViewSet (int index)
{
    pluginWindowManager->recallViewSet (index);
}

void UiComponent::recallViewSetById (int viewSetId)
{
    pluginWindowManager->recallViewSetById (viewSetId);
}

juce::ValueTree UiComponent::getViewSetsStructure() const
{
    return pluginWindowManager->getViewSetsStructure();
}

void UiComponent::saveViewSets (juce::ValueTree& tree) const
{
    pluginWindowManager->saveToValueTree (tree);
}

void UiComponent::restoreViewSets (const juce::ValueTree& tree)
{
    pluginWindowManager->restoreFromValueTree (tree);
}

// The plugin window manager is itself the broadcaster, so the reference is valid only as long as
// this component keeps it.
ViewSetBroadcaster& UiComponent::getViewSetEvents()
{
    return *pluginWindowManager;
}

// Takes an id and leaves the search to the workspace manager, whereas recallWorkspace works on a
// stored tree that the caller already has.
void UiComponent::recallWorkspaceById (int workspaceId)
{
    workspaceManager->recallWorkspaceById (workspaceId);
}

juce::ApplicationCommandTarget& UiComponent::getCommandTarget()
{
    return *this;
}

// Goes to fillCommandInfo directly, because getCommandInfo is not const and cannot be called from
// here.
void UiComponent::describeCommand (juce::CommandID commandId, juce::ApplicationCommandInfo& info) const
{
    fillCommandInfo (commandId, info);
}

// The object stays owned by this component, whose destructor resets it early, so the pointer must
// not be kept beyond that.
VnControllable* UiComponent::getProgramActions() const
{
    return programActionControl.get();
}
