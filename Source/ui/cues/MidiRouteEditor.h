#pragma once

#include "ui/cues/PluginCueEditorContentBase.h"

/** The "Midi Routing" page of a MIDI patch cue, in its least form. Message thread only. */
class MidiRouteEditor final : public PluginCueEditorContentBase
{
public:
    MidiRouteEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;
    void captureProcessorState() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteEditor)
};
