#include "ui/cues/OSCsendCueEditor.h"

OSCsendCueEditor::OSCsendCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void OSCsendCueEditor::refresh()
{
}
