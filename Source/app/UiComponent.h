#pragma once

#include "app/widgets/ViewContext.h"
#include "model/MainContent.h"
#include "model/WorkspaceHost.h"
#include "project/ProjectFileListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AppBar;
class CommandLineArguments;
class ChainViewComp;
class ControllerTopWindow;
class CueListWindowManager;
class DataModule;
class DockManager;
class GlobalSnapshotTree;
class LiveCueList;
class MainCommands;
class MainMenuBar;
class MeterUpdater;
class PatchGridView;
class PluginContainer;
class WireView;
class PluginWindowManager;
class ProjectProgressWindow;
class SpecialLooks;
class VNPanelManager;
class ViewSetBar;
class ProcessorChain;
class ProgramActionControl;
class WorkspaceManager;

/** The main content component of the main window, the application's main command target and
    the menu-bar model of the main window.

    It owns every long-lived part of the user interface: the plug-in window manager, the
    workspace manager, the docking area with the ten side panels (VNPanelManager), the
    application bar above it, the view-set bar at the top of the main area, the four main views
    (of which the one of the current view mode is shown), the tooltip window, the progress
    window shown while a project loads, and the program-command controllable ("ProgramActions",
    through which controllers fire its commands). It attaches itself to the model root when it
    is built; it registers the program's main commands, performs those whose targets exist in
    the model and shows the others greyed out; it opens a project named on the command line.

    It makes the views' context once (ViewContext: the command manager and the settings store of
    the model's AppContext, and its plug-in window manager) and hands it to the views it builds;
    the chain view's meters take the context's meter clock, the options windows it opens a look
    of its own (SpecialLooks). Built without a model, or on one whose context lacks them, it uses
    a command manager and an unsaved settings store of its own (with this component as the first
    command target) and a meter clock of its own that does not run (the meters stand still until
    something ticks them), so every view does its work all the same.

    It holds no counted reference to the model root: the main window deletes it before releasing
    the model, and a model deleted first detaches it. Every registration it makes with the model
    and the command manager it takes back before it goes. Message thread only.
*/
class UiComponent final : public juce::Component,
                          public juce::ApplicationCommandTarget,
                          public juce::MenuBarModel,
                          public ProjectFileListener,
                          public MainContent
{
public:
    /** Creates the plug-in window manager and the program-command controllable, attaches itself
        to the model root and registers its commands with the views' command manager. */
    explicit UiComponent (DataModule* dataModule);
    ~UiComponent() override;

    PluginWindowManager& getPluginWindowManager() noexcept   { return *pluginWindowManager; }

    /** What the views take from the program: made with the component, lives as long. */
    const ViewContext& getViewContext() const noexcept       { return *viewContext; }
    WorkspaceManager& getWorkspaceManager() noexcept         { return *workspaceManager; }

    /** The floating cue-list windows; null once the model is detached. */
    CueListWindowManager* getCueListWindowManager() const noexcept   { return cueListWindowManager.get(); }

    /** The docking area of the side panels; null once the model is detached. */
    DockManager* getDockManager() const noexcept;

    /** Appends the user-interface state to a project tree: "Workspaces" (the workspaces),
        "uiComp" (the folders of the global-snapshot tree) and "WireView" (the wire view's node
        positions), in that order. */
    void saveUiState (juce::ValueTree& projectTree) const override;

    /** Restores from those children; a project without "Workspaces" keeps the workspaces. */
    void loadUiState (const juce::ValueTree& projectTree) override;

    /** The controllable of the program's commands; null only while the component is deleted. */
    ProgramActionControl* getProgramActionControl() const noexcept   { return programActionControl.get(); }
    DataModule* getDataModule() const noexcept              { return dataModule; }

    /** Called by the model root as it is deleted: the component stops listening to it and
        no longer uses it; the views, side panels and windows that read it are deleted. */
    void detachFromModel() override;

    /** A chain moved to a new position in the chain view. */
    void chainMoved (ProcessorChain* chain, int newIndex) override;

    /** The empty-project step of the project: the view state of the old project goes. */
    void clearForNewProject() override;

    /** Opens the project named on a command line (see chooseProjectToOpen). */
    void openFromCommandLine (const CommandLineArguments& commandLine);

    /** The project a command line opens: the first argument that is an absolute path of an
        existing file, whatever switches stand beside it. When arguments are absolute paths but
        none exists, none. When none is: with openProjectOnStartup, the most recent project if it
        exists. An empty file for nothing to open. */
    static juce::File chooseProjectToOpen (const CommandLineArguments& commandLine, bool openProjectOnStartup,
                                           const juce::File& mostRecentProject);

    /** Shows the progress window (300 × 120, centred, on top) with that text. */
    void showProgressMessage (const juce::String& text);
    ProjectProgressWindow& getProgressWindow() noexcept   { return *progressWindow; }

    /** A project finished loading: the content is enabled again, the progress window hidden,
        and "Missing Plugins" opens when plug-ins failed to load. */
    void projectLoaded (Project&) override;

    /** Opens the bus-layout editor of a plug-in in a call-out box at the mouse. */
    void showIOConfigurationWindow (PluginContainer& processor) override;

    /** Opens the "About" dialog. */
    void showAboutBox();

    /** Opens the "Missing Plugins" dialog. */
    void showMissingPluginsWindow();

    /** A new tooltip window (replacing any) when on; none when off. */
    void setTooltipsEnabled (bool shouldBeEnabled);
    juce::TooltipWindow* getTooltipWindow() const noexcept   { return tooltipWindow.get(); }

    VNPanelManager& getPanelManager() noexcept              { return *panelManager; }
    AppBar& getAppBar() noexcept                            { return *appBar; }
    ViewSetBar& getViewSetBar() noexcept                    { return *viewSetBar; }

    /** The view shown in a view mode (1 to 4); null for others. */
    juce::Component* getView (int mode) const noexcept;

    /** 1 chains, 2 live cue list, 3 patch grid, 4 wire view; other values are stored and
        change nothing. */
    int getViewMode() const noexcept   { return viewMode; }
    void setViewMode (int mode);

    /** Opens the "Edit Keyboard Shortcuts" dialog. */
    void showKeyboardShortcuts();
    void showRedundancyOptions();

    /** The dialogs the option commands open: each an asynchronous dialog owning its content,
        centred around this component (the OSC options on the screen, with their own title
        bar); each command opens a new one, but for the audio and MIDI options: one such window
        at a time, brought to the front when it is open (its MIDI pages are the tables the
        MIDI device lists follow). */
    void showAudioMidiOptions();
    void showPluginManager();
    void showProgramOptions();
    void showProjectOptions();
    void showPerformanceMonitor();
    void showOscControlOptions();

    /** The controllers window in hardware-setup or mapping view, brought to the front; a
        window never placed is centred around this component. */
    void showControllersSetup();
    void showControllerMapping();
    ControllerTopWindow* getControllersWindow() const noexcept   { return controllersWindow.get(); }

    /** Full screen on or off for the main window. The plug-in windows of the current view set
        and the cue-list windows are closed and reopened around the switch; leaving full screen
        docks the floating panels for the switch and then restores the panel layout. */
    void toggleFullScreen();
    bool isFullScreen() const;

    //==============================================================================
    // MainContent: what the model asks of the windows, passed to the plug-in window manager,
    // the workspace manager and the command table.
    void setContentEnabled (bool shouldBeEnabled) override;
    void selectProcessor (unsigned int processorId) override;
    void deselectProcessor (unsigned int processorId) override;
    bool isPluginWindowOpen (int processorId) const override;
    void showPluginWindow (int processorId) override;
    void hidePluginWindow (int processorId) override;
    void centrePluginWindow (int processorId) override;
    void updatePluginThumbnail (int processorId) override;
    void recallViewSet (int index) override;
    void recallViewSetById (int viewSetId) override;
    juce::ValueTree getViewSetsStructure() const override;
    void saveViewSets (juce::ValueTree& tree) const override;
    void restoreViewSets (const juce::ValueTree& tree) override;
    ViewSetBroadcaster& getViewSetEvents() override;
    void recallWorkspaceById (int workspaceId) override;
    juce::ApplicationCommandTarget& getCommandTarget() override;
    void describeCommand (juce::CommandID commandId, juce::ApplicationCommandInfo& info) const override;
    VnControllable* getProgramActions() const override;

    /** The window layout of global snapshots, each stored workspace read, captured and
        recalled through a Workspace of this component. */
    juce::ValueTree readWorkspaceTree (const juce::ValueTree& stored) override;
    juce::ValueTree captureWorkspace (const juce::ValueTree& stored) override;
    void recallWorkspace (const juce::ValueTree& stored, bool withViewSet) override;
    void recallWorkspaceViewSet (const juce::ValueTree& stored) override;

    //==============================================================================
    // The commands (MainCommands) and the menus (MainMenuBar), handed on.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemId, int topLevelMenuIndex) override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The commands and the menus act on the parts this component owns.
    friend class MainCommands;
    friend class MainMenuBar;

    /** The folder tree of the "Global Snapshots" panel, or null when it has none. */
    GlobalSnapshotTree* findGlobalSnapshotFolders() const;

    juce::DialogWindow* launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content);
    void showControllersWindow (bool mapping);

    // The views' command manager, settings store and meter clock when the model's context has
    // none, and the look of the options windows: first, so that they outlive every view.
    std::unique_ptr<juce::ApplicationCommandManager> ownCommandManager;
    std::unique_ptr<juce::PropertiesFile> ownSettings;
    std::unique_ptr<MeterUpdater> ownMeterUpdater;
    std::unique_ptr<SpecialLooks> optionsLook;
    MeterUpdater* meterUpdater = nullptr;   // never null

    std::unique_ptr<MainCommands> commands;
    std::unique_ptr<MainMenuBar> menuBar;
    std::unique_ptr<ProgramActionControl> programActionControl;
    std::unique_ptr<PluginWindowManager> pluginWindowManager;
    std::unique_ptr<ViewContext> viewContext;
    std::unique_ptr<CueListWindowManager> cueListWindowManager;
    DataModule* dataModule = nullptr;
    std::unique_ptr<VNPanelManager> panelManager;
    std::unique_ptr<AppBar> appBar;
    std::unique_ptr<ViewSetBar> viewSetBar;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<WorkspaceManager> workspaceManager;
    std::unique_ptr<ChainViewComp> chainView;
    std::unique_ptr<LiveCueList> liveCueList;
    std::unique_ptr<PatchGridView> patchGrid;
    std::unique_ptr<WireView> wireView;
    int viewMode = 1;
    std::unique_ptr<ControllerTopWindow> controllersWindow;
    std::unique_ptr<ProjectProgressWindow> progressWindow;
    juce::Component::SafePointer<juce::DialogWindow> audioMidiOptionsWindow;
    int projectLoadsSeen = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiComponent)
};
