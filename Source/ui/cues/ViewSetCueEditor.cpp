#include "ui/cues/ViewSetCueEditor.h"

ViewSetCueEditor::ViewSetCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void ViewSetCueEditor::refresh()
{
}
