#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Control Cues" page of a cue-list control cue, in its least form. Message thread only. */
class CueControlCueEditor final : public CueEditorContentBase
{
public:
    CueControlCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControlCueEditor)
};
