#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/cues/CueSelectionListener.h"

class DataModule;

/** The lower pane of a cue-list component, in its least form: it follows the tree's selection
    and remembers the first selected cue (weakly); the editor of that cue comes with the cue
    editors. It paints its background 0xff3b3b3b. Message thread only. */
class CueEditorArea final : public juce::Component,
                            public CueSelectionListener
{
public:
    explicit CueEditorArea (DataModule* dataModule);
    ~CueEditorArea() override;

    void cueSelectionChanged (juce::Array<Cue*> selectedCues) override;

    /** The cue the editor would show: the first selected one, null when none (or gone). */
    Cue* getEditedCue() const;

    DataModule* getDataModule() const noexcept   { return dataModule; }

    void paint (juce::Graphics&) override;

private:
    DataModule* dataModule = nullptr;
    juce::WeakReference<Cue> editedCue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorArea)
};
