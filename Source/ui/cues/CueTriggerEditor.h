#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Triggers" page of a group, in its least form (the MIDI, timecode and OSC trigger editors
    come later). Message thread only. */
class CueTriggerEditor final : public CueEditorContentBase
{
public:
    CueTriggerEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTriggerEditor)
};
