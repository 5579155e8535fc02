#include "ui/cues/TempoCueContent.h"

TempoCueContent::TempoCueContent (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void TempoCueContent::refresh()
{
}
