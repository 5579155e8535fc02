#include "ui/cues/CueControlCueEditor.h"

CueControlCueEditor::CueControlCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void CueControlCueEditor::refresh()
{
}
