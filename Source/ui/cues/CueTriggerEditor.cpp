#include "ui/cues/CueTriggerEditor.h"

CueTriggerEditor::CueTriggerEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void CueTriggerEditor::refresh()
{
}
