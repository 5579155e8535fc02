#include "ui/cues/GlobalsnapshotCueEditor.h"

GlobalsnapshotCueEditor::GlobalsnapshotCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void GlobalsnapshotCueEditor::refresh()
{
}
