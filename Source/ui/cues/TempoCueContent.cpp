#include "ui/cues/TempoCueContent.h"

TempoCueContent::TempoCueContent (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void TempoCueContent::refresh()
{
}
