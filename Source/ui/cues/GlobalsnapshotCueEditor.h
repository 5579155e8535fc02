#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Global Snapshot" page of a global snapshot cue, in its least form. Message thread only. */
class GlobalsnapshotCueEditor final : public CueEditorContentBase
{
public:
    GlobalsnapshotCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalsnapshotCueEditor)
};
