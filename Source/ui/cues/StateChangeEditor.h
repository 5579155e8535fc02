#pragma once

#include "ui/cues/PluginCueEditorContentBase.h"

/** The "Processing States" page of a plug-in state cue, in its least form. Message thread only. */
class StateChangeEditor final : public PluginCueEditorContentBase
{
public:
    StateChangeEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;
    void captureProcessorState() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateChangeEditor)
};
