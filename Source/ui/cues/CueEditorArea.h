#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/cues/CueSelectionListener.h"

#include <memory>

class CueEditorBase;
class DataModule;

/** The lower pane of a cue-list component: it follows the tree's selection and holds the editor
    of the first selected cue (none while nothing is selected). Every selection message makes a
    new editor, which shows the tab the previous one showed when it has that many tabs, else
    the first. A field being edited when the editor goes commits first. It paints its
    background 0xff3b3b3b. Message thread only. */
class CueEditorArea final : public juce::Component,
                            public CueSelectionListener
{
public:
    explicit CueEditorArea (DataModule* dataModule);
    ~CueEditorArea() override;

    void cueSelectionChanged (juce::Array<Cue*> selectedCues) override;

    /** The cue the editor shows: the first selected one, null when none (or gone). */
    Cue* getEditedCue() const;

    /** The editor, or null while nothing is selected. */
    CueEditorBase* getEditor() const noexcept     { return editor.get(); }

    DataModule* getDataModule() const noexcept   { return dataModule; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void removeEditor();

    DataModule* dataModule = nullptr;
    juce::WeakReference<Cue> editedCue;
    std::unique_ptr<CueEditorBase> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorArea)
};
