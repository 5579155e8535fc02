#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Stop Audio Cue" page of an audio stop cue: the audio cue or group to stop, chosen among
    the audio cues and groups of the stop cue's list by name, in list order. The chooser is
    rebuilt on every change message of the cue; a target that is no longer in the list leaves
    nothing selected and stays stored until another is chosen. Message thread only. */
class StopAudioCueEditor final : public CueEditorContentBase,
                                 private juce::ComboBox::Listener
{
public:
    StopAudioCueEditor (Cue* cueToEdit, DataModule& root);
    ~StopAudioCueEditor() override;

    void refresh() override;

    juce::ComboBox& getTargetChooser() noexcept   { return targetCombo; }

    void paint (juce::Graphics&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ValueTree candidates { juce::Identifier ("cues") };
    juce::Label caption { "new label" };
    juce::ComboBox targetCombo { "targetCombo" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopAudioCueEditor)
};
