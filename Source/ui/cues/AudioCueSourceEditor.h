#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Source" page of an audio playback cue, in its least form. Message thread only. */
class AudioCueSourceEditor final : public CueEditorContentBase
{
public:
    AudioCueSourceEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueSourceEditor)
};
