#include "ui/cues/GlobalsnapshotCueEditor.h"

GlobalsnapshotCueEditor::GlobalsnapshotCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void GlobalsnapshotCueEditor::refresh()
{
}
