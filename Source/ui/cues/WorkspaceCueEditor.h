#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Change Workspace" page of a workspace cue, in its least form. Message thread only. */
class WorkspaceCueEditor final : public CueEditorContentBase
{
public:
    WorkspaceCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceCueEditor)
};
