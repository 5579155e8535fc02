#include "ui/cues/CueTriggerEditor.h"

CueTriggerEditor::CueTriggerEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void CueTriggerEditor::refresh()
{
}
