#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/cues/TimecodeEditor.h"

class Cue;

/** The small time editor a cue row opens in a call-out box from its pre-wait, post-wait or
    fade-time button. Every keystroke in the field writes the time into the cue (which broadcasts,
    so the row follows); Return closes the box. The cue is held weakly: once it is gone the
    editor writes nothing. Message thread only. */
class DropDownTimeEditor final : public juce::Component,
                                 private juce::TextEditor::Listener
{
public:
    enum Mode
    {
        preWait = 0,
        postWait = 1,
        fadeTime = 2
    };

    DropDownTimeEditor (Cue* cue, int mode);
    ~DropDownTimeEditor() override;

    TimecodeEditor& getTimeField() noexcept     { return editor1; }
    juce::Label& getTimeLabel() noexcept        { return editor1Label; }

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    juce::WeakReference<Cue> cue;
    const int mode;
    TimecodeEditor editor1 { "editor1" }, editor2 { "editor2" };
    juce::Label editor1Label { "editor1Label", "Pre Wait Time" }, editor2Label { "editor2Label", "Post Wait Time" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownTimeEditor)
};
