#pragma once

#include "cues/LayoutRecallCue.h"

/** Recalls a stored layout of the main window by its id (type id 28, stored as "workspaceId").
    Without the main content component, or when no workspace has the id, it does nothing.
    Message thread only. */
class WorkspaceCue final : public LayoutRecallCue
{
public:
    WorkspaceCue();
    ~WorkspaceCue() override;

    /** The workspace's id, and "Recall Workspace " + its name as the default name; null sets the
        id to 0 and keeps the name. */
    void setWorkspaceId (int workspaceId, const juce::String& workspaceName);

    /** The same from a workspace of the main window (anything with getId and getName); null sets
        the id to 0 and keeps the name. */
    template <typename WorkspaceType>
    void setWorkspaceId (const WorkspaceType* workspace)
    {
        if (workspace != nullptr)
            setWorkspaceId (workspace->getId(), workspace->getName());
        else
            setWorkspaceId (0, {});
    }

    void setWorkspaceId (std::nullptr_t)        { setWorkspaceId (0, {}); }
    int getWorkspaceId() const noexcept         { return getRecalledId(); }

    std::unique_ptr<Cue> clone() const override;

private:
    void recall (MainContent& ui, int id) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceCue)
};
