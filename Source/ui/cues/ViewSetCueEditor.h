#pragma once

#include "ui/cues/CueEditorContentBase.h"

class ViewSetCue;

/** The "Recall View Set" page of a view set cue: a chooser of the plug-in window manager's view
    sets by name; choosing one makes it the view set the cue recalls (and names the cue after
    it). The chooser is rebuilt from the live view sets on every change of the cue; a view set
    that is gone leaves nothing selected, while the cue keeps its stored id. Without the main
    content component the chooser stays empty. Message thread only. */
class ViewSetCueEditor final : public CueEditorContentBase,
                               private juce::ComboBox::Listener
{
public:
    ViewSetCueEditor (Cue* cueToEdit, DataModule& root);
    ~ViewSetCueEditor() override;

    void refresh() override;

    void paint (juce::Graphics&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    ViewSetCue* getViewSetCue() const;

    juce::ComboBox chooser { "cmbWorkspace" };
    juce::Label caption { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetCueEditor)
};
