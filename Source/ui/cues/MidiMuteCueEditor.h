#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Midi Mute" page of a MIDI mute cue, in its least form. Message thread only. */
class MidiMuteCueEditor final : public CueEditorContentBase
{
public:
    MidiMuteCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMuteCueEditor)
};
