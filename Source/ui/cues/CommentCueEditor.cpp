/*
 * Keeps one text field and a comment cue's text in step: typing and losing the focus both write
 * through commit(), and refresh() brings the cue's text back. Each looks the cue up anew and does
 * nothing if it is gone or of another kind.
 */
#include "ui/cues/CommentCueEditor.h"

#include "cues/CommentCue.h"

CommentCueEditor::CommentCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    commentField.setName ("commentEditor");
    commentField.setMultiLine (false);
    commentField.setReturnKeyStartsNewLine (false);
    commentField.setReadOnly (false);
    commentField.setScrollbarsShown (true);
    commentField.setCaretVisible (true);
    commentField.setPopupMenuEnabled (true);
    commentField.setBounds (5, 24, 267, 24);
    commentField.addListener (this);
    addAndMakeVisible (commentField);

    addCaption (caption, TRANS ("Comment:"), { 2, 0, 150, 24 });

    setSize (600, 400);
    refresh();
}

CommentCueEditor::~CommentCueEditor()
{
    // A field with the focus gives it away as it goes; nothing is taken then.
    commentField.removeListener (this);
}

CommentCue* CommentCueEditor::getCommentCue() const
{
    return dynamic_cast<CommentCue*> (cue.get());
}

void CommentCueEditor::refresh()
{
    // The check includes child components of the field. Setting the text without notification
    // keeps a refresh from coming back through textEditorTextChanged() as an edit.
    if (auto* commentCue = getCommentCue())
        if (! commentField.hasKeyboardFocus (true))
            commentField.setText (commentCue->getComment(), juce::dontSendNotification);
}

void CommentCueEditor::commit()
{
    if (auto* commentCue = getCommentCue())
        commentCue->setComment (commentField.getText(), true);
}

void CommentCueEditor::textEditorTextChanged (juce::TextEditor&)
{
    commit();
}

void CommentCueEditor::textEditorFocusLost (juce::TextEditor&)
{
    commit();
}

void CommentCueEditor::paint (juce::Graphics&)
{
}
