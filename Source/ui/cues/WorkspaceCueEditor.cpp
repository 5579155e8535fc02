#include "ui/cues/WorkspaceCueEditor.h"

WorkspaceCueEditor::WorkspaceCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void WorkspaceCueEditor::refresh()
{
}
