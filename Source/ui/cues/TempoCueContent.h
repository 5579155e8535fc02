#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Tempo Settings" page of a tempo cue, in its least form. Message thread only. */
class TempoCueContent final : public CueEditorContentBase
{
public:
    TempoCueContent (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoCueContent)
};
