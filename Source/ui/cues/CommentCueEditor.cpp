#include "ui/cues/CommentCueEditor.h"

CommentCueEditor::CommentCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void CommentCueEditor::refresh()
{
}
