#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Levels" page of an audio playback cue (mode 0) or an audio fade cue (mode 1), in its
    least form. Message thread only. */
class AudioCueLevelsEditor final : public CueEditorContentBase
{
public:
    AudioCueLevelsEditor (Cue* cueToEdit, DataModule& root, int levelsMode);

    void refresh() override;

    /** 0 for the playback cue's levels, 1 for the fade cue's. */
    int getMode() const noexcept    { return mode; }

private:
    const int mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelsEditor)
};
