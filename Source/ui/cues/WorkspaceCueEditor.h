#pragma once

#include "ui/cues/CueEditorContentBase.h"

class WorkspaceCue;
class WorkspaceManager;

/** The "Change Workspace" page of a workspace cue: a chooser of the main window's workspaces by
    name; choosing one makes it the workspace the cue recalls (and names the cue after it). The
    chooser is rebuilt from the live workspaces on every change of the cue; a workspace that is
    gone leaves nothing selected, while the cue keeps its stored id. Without the main content
    component the chooser stays empty. Message thread only. */
class WorkspaceCueEditor final : public CueEditorContentBase,
                                 private juce::ComboBox::Listener
{
public:
    WorkspaceCueEditor (Cue* cueToEdit, DataModule& root);
    ~WorkspaceCueEditor() override;

    void refresh() override;

    void paint (juce::Graphics&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    WorkspaceCue* getWorkspaceCue() const;
    WorkspaceManager* getWorkspaces() const;

    juce::ComboBox chooser { "cmbWorkspace" };
    juce::Label caption { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceCueEditor)
};
