#include "ui/cues/ViewSetCueEditor.h"

ViewSetCueEditor::ViewSetCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void ViewSetCueEditor::refresh()
{
}
