#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataModule;
class PluginWindowManager;
class ProcessorChain;
class ProgramActionControl;
class WorkspaceManager;

/** The main content component of the main window, the application's main command target and
    the menu-bar model of the main window.

    It owns the plug-in window manager and the program-command controllable ("ProgramActions",
    through which controllers fire its commands), and attaches itself to the model root when it
    is built;
    it registers the program's 56 main commands, performs those whose targets exist in the
    model and shows the others greyed out; it opens a project named on the command line. Until
    the application bar and the views arrive it shows a status strip with the project's name
    and the audio device ("project-name-label", "audio-status-label").

    It holds no counted reference to the model root: the main window deletes it before releasing
    the model, and a model deleted first detaches it. Message thread only.
*/
class UiComponent final : public juce::Component,
                          public juce::ApplicationCommandTarget,
                          public juce::MenuBarModel,
                          private juce::ChangeListener
{
public:
    /** Creates the plug-in window manager and the program-command controllable, attaches itself
        to the model root and registers its commands with appCommandManager (when there is one). */
    explicit UiComponent (DataModule* dataModule);
    ~UiComponent() override;

    PluginWindowManager& getPluginWindowManager() noexcept   { return *pluginWindowManager; }
    WorkspaceManager& getWorkspaceManager() noexcept         { return *workspaceManager; }

    /** The controllable of the program's commands; null only while the component is deleted. */
    ProgramActionControl* getProgramActionControl() const noexcept   { return programActionControl.get(); }
    DataModule* getDataModule() const noexcept              { return dataModule; }

    /** Called by the model root as it is deleted: the component stops listening to it and
        no longer uses it. */
    void detachFromModel();

    /** A chain moved to a new position in the chain view. */
    void chainMoved (ProcessorChain* chain, int newIndex);

    /** The empty-project step of the project: the view state of the old project goes. */
    void clearForNewProject();

    /** Opens the project named on a command line: the text without double quotes, when it is
        an absolute path of an existing file; otherwise, with "OpenProjectOnStartup", the most
        recent project. */
    void openFromCommandLine (const juce::String& commandLine);

    /** 1 chains, 2 live cue list, 3 patch grid, 4 wire view; other values are stored and
        change nothing. */
    int getViewMode() const noexcept   { return viewMode; }
    void setViewMode (int mode);

    /** Opens the "Edit Keyboard Shortcuts" dialog. */
    void showKeyboardShortcuts();
    void showRedundancyOptions();

    /** Full screen on or off for the main window. */
    void toggleFullScreen();
    bool isFullScreen() const;

    //==============================================================================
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
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateStatus();
    void launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

    DataModule* dataModule = nullptr;
    std::unique_ptr<PluginWindowManager> pluginWindowManager;
    std::unique_ptr<WorkspaceManager> workspaceManager;
    std::unique_ptr<ProgramActionControl> programActionControl;
    int viewMode = 1;

    juce::Label projectNameLabel { "project-name-label" };
    juce::Label audioStatusLabel { "audio-status-label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiComponent)
};
