#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Stop Audio Cue" page of an audio stop cue, in its least form. Message thread only. */
class StopAudioCueEditor final : public CueEditorContentBase
{
public:
    StopAudioCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopAudioCueEditor)
};
