#include "ui/cues/ControllerMapCueEditor.h"

ControllerMapCueEditor::ControllerMapCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void ControllerMapCueEditor::refresh()
{
}
