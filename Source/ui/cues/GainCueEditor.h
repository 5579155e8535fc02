#pragma once

#include "ui/cues/PluginCueEditorContentBase.h"

/** The "Change Gain" page of a gain cue, in its least form. Message thread only. */
class GainCueEditor final : public PluginCueEditorContentBase
{
public:
    GainCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;
    void captureProcessorState() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainCueEditor)
};
