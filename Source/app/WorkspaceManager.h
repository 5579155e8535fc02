#pragma once

#include "app/Workspace.h"

#include <juce_events/juce_events.h>

/** The workspaces of the main window: stored layouts that the user and workspace cues recall.
    Message thread only. */
class WorkspaceManager final : public juce::ChangeBroadcaster
{
public:
    explicit WorkspaceManager (PluginWindowManager& windows);
    ~WorkspaceManager() override;

    /** Appends a workspace holding the current layout and returns it. */
    Workspace* addWorkspace (const juce::String& name);

    void removeWorkspace (int index);

    int getNumWorkspaces() const noexcept               { return workspaces.size(); }

    /** Null out of range. */
    Workspace* getWorkspace (int index) const noexcept  { return workspaces[index]; }

    /** Recalls the first workspace with that id, with its view set, and broadcasts a change;
        nothing when none has it. */
    void recallWorkspaceById (int workspaceId);

    /** The index of the workspace recalled last, or -1. */
    int getCurrentWorkspaceIndex() const noexcept       { return currentWorkspace; }

private:
    PluginWindowManager& windows;
    juce::OwnedArray<Workspace> workspaces;
    int currentWorkspace = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceManager)
};
