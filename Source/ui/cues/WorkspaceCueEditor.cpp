#include "ui/cues/WorkspaceCueEditor.h"

WorkspaceCueEditor::WorkspaceCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void WorkspaceCueEditor::refresh()
{
}
