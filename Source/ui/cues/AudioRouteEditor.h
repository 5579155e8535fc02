#pragma once

#include "ui/cues/PluginCueEditorContentBase.h"

/** The "Change Routing" page of a routing cue, in its least form. Message thread only. */
class AudioRouteEditor final : public PluginCueEditorContentBase
{
public:
    AudioRouteEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;
    void captureProcessorState() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRouteEditor)
};
