#include "ui/cues/CueControlCueEditor.h"

CueControlCueEditor::CueControlCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void CueControlCueEditor::refresh()
{
}
