#include "ui/cues/CommentCueEditor.h"

CommentCueEditor::CommentCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void CommentCueEditor::refresh()
{
}
