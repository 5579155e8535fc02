#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Recall View Set" page of a view-set cue, in its least form. Message thread only. */
class ViewSetCueEditor final : public CueEditorContentBase
{
public:
    ViewSetCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetCueEditor)
};
