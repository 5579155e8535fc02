#pragma once

#include "cues/LayoutRecallCue.h"

class Workspace;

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
    void setWorkspaceId (Workspace* workspace);
    int getWorkspaceId() const noexcept         { return getRecalledId(); }

    std::unique_ptr<Cue> clone() const override;

private:
    void recall (UiComponent& ui, int id) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceCue)
};
