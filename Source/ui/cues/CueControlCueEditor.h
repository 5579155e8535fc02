#pragma once

#include "ui/cues/CueEditorContentBase.h"

class CueControlCue;

/** The "Control Cues" page of a cue-list control cue: the command (fire a cue, fire the next
    cue, set the next cue, arm the list), the target list and, for the two commands that need
    one, the target cue among the list's direct children. The group that holds the control cue is
    offered disabled, so a control cue never acts on its own group. The choosers are rebuilt from
    the cue lists on every change of the cue. Message thread only.
*/
class CueControlCueEditor final : public CueEditorContentBase,
                                  private juce::ComboBox::Listener
{
public:
    CueControlCueEditor (Cue* cueToEdit, DataModule& root);
    ~CueControlCueEditor() override;

    void refresh() override;

    /** Rebuild the list chooser and the cue chooser from the cue lists. */
    void fillListChooser();
    void fillCueChooser();

    void paint (juce::Graphics&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    CueControlCue* getControlCue() const;

    juce::ComboBox commandChooser { "cmbCommand" };
    juce::Label commandCaption { "new label" };
    juce::ComboBox listChooser { "cmbList" };
    juce::Label listCaption { "new label" };
    juce::ComboBox cueChooser { "cmbCue" };
    juce::Label cueCaption { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControlCueEditor)
};
