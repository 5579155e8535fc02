#pragma once

#include "ui/cues/CueEditorContentBase.h"

class CommentCue;

/** The "Comment" page of a comment cue: one line of text that becomes the comment (and with it
    the cue's default name) on every keystroke. A refresh never overwrites the field while it has
    the keyboard focus, so the refreshes that typing causes leave the text being typed alone.
    Message thread only. */
class CommentCueEditor final : public CueEditorContentBase
{
public:
    CommentCueEditor (Cue* cueToEdit, DataModule& root);
    ~CommentCueEditor() override;

    void refresh() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;

private:
    CommentCue* getCommentCue() const;
    void commit();

    juce::TextEditor commentField;
    juce::Label caption { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommentCueEditor)
};
