#pragma once

#include "app/Workspace.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The project's workspaces in list order and the active one (the one last added or recalled),
    and the target of the workspace commands.

    It sends a change message after every change of the list, of a name and of the active
    workspace, and tells its Listeners at once what changed.

    Message thread only (or with the message thread locked).
*/
class WorkspaceManager final : public juce::ChangeBroadcaster,
                               public juce::ApplicationCommandTarget
{
public:
    /** The workspace commands: recall n is firstRecallCommand + n - 1, n = 1 to 10. */
    enum CommandIds
    {
        addNewWorkspaceCommand       = 0x100570,
        updateActiveWorkspaceCommand = 0x100571,
        firstRecallCommand           = 0x100572,
        numRecallCommands            = 10
    };

    /** The owner is the main content the workspaces capture from and recall into. */
    WorkspaceManager (DataModule* dataModule, UiComponent* owner);
    ~WorkspaceManager() override;

    //==============================================================================
    /** Told at once, on the message thread, of each change (the change message follows). */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void workspaceAdded (int /*index*/) {}
        virtual void workspaceRemoved (int /*index*/) {}
        virtual void workspaceRenamed (int /*index*/) {}

        /** The active workspace changed (null when there is none). */
        virtual void activeWorkspaceChanged (Workspace* /*active*/) {}

        /** The whole list was replaced by a project's. */
        virtual void workspacesReloaded() {}
    };

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

    //==============================================================================
    int getNumWorkspaces() const noexcept                   { return workspaces.size(); }

    /** Null out of range. */
    Workspace* getWorkspace (int index) const noexcept      { return workspaces[index]; }

    Workspace* getActiveWorkspace() const noexcept          { return activeWorkspace.get(); }

    /** -1 when there is none. */
    int getActiveWorkspaceIndex() const noexcept            { return workspaces.indexOf (activeWorkspace.get()); }

    /** Appends "Workspace " + the new count holding the current layout, and makes it active. */
    Workspace* addNewWorkspace();

    /** Captures the current layout into the workspace; no change message. */
    void updateWorkspace (int index);
    void updateActiveWorkspace();

    /** Makes the workspace active and recalls it with its view set. */
    void recallWorkspace (int index);

    /** Recalls the first workspace with that id; nothing when none has it. */
    void recallWorkspaceById (int workspaceId);

    /** An empty new name asks for one ("Rename Workspace"); Cancel keeps the current name. */
    void renameWorkspace (int index, const juce::String& newName);

    /** Removes and deletes the workspace, after asking "Delete Workspace" when asked to; Cancel
        changes nothing. */
    void removeWorkspace (int index, bool ask);

    /** Deletes every workspace (a new project starts with none of the last one's); the
        Listeners hear workspacesReloaded(). */
    void removeAllWorkspaces();

    /** Appends one "Workspace" child per workspace, in list order. */
    void saveToTree (juce::ValueTree& tree) const;

    /** A "Workspaces" tree replaces the list (children of other types are skipped) and leaves no
        workspace active; a tree of any other type changes nothing. While a project loads, the
        stored view sets follow a plug-in whose stored id was taken to its new id. */
    void loadFromTree (const juce::ValueTree& tree);

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;

    /** True for the twelve workspace commands (a recall of a workspace that does not exist
        does nothing), false for any other. */
    bool perform (const InvocationInfo& info) override;

private:
    void setActiveWorkspace (Workspace* workspace);

    juce::OwnedArray<Workspace> workspaces;
    DataModule* dataModule = nullptr;
    UiComponent* owner = nullptr;
    juce::WeakReference<Workspace> activeWorkspace;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceManager)
};
