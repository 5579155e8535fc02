#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Controller Map" page of a controller map cue, in its least form. Message thread only. */
class ControllerMapCueEditor final : public CueEditorContentBase
{
public:
    ControllerMapCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapCueEditor)
};
