#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Send Midi Message" page of a MIDI send cue, in its least form. Message thread only. */
class MidiSendCueEditor final : public CueEditorContentBase
{
public:
    MidiSendCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSendCueEditor)
};
