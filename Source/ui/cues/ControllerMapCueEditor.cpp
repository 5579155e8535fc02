#include "ui/cues/ControllerMapCueEditor.h"

ControllerMapCueEditor::ControllerMapCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void ControllerMapCueEditor::refresh()
{
}
