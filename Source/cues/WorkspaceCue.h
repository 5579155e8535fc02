#pragma once

#include "cues/CueAction.h"

class Workspace;

/** Recalls a stored layout of the main window by its id (type id 28). Without the main content
    component, or when no workspace has the id, it does nothing. Message thread only. */
class WorkspaceCue final : public CueAction
{
public:
    WorkspaceCue();
    ~WorkspaceCue() override;

    /** The workspace's id, and "Recall Workspace " + its name as the default name; null sets the
        id to 0 and keeps the name. */
    void setWorkspaceId (Workspace* workspace);
    int getWorkspaceId() const noexcept         { return workspaceId; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;
    void updateDefaultName() override;

private:
    int workspaceId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceCue)
};
