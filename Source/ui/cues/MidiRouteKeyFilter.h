#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Key Zones & Filter" page of a MIDI patch cue, in its least form. Message thread only. */
class MidiRouteKeyFilter final : public CueEditorContentBase
{
public:
    MidiRouteKeyFilter (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteKeyFilter)
};
