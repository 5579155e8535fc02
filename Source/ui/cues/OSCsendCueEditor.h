#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "OSC" page of an OSC send cue, in its least form. Message thread only. */
class OSCsendCueEditor final : public CueEditorContentBase
{
public:
    OSCsendCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCsendCueEditor)
};
