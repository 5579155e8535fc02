#include "ui/cues/OSCsendCueEditor.h"

OSCsendCueEditor::OSCsendCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void OSCsendCueEditor::refresh()
{
}
