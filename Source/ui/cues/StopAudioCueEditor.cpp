#include "ui/cues/StopAudioCueEditor.h"

StopAudioCueEditor::StopAudioCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void StopAudioCueEditor::refresh()
{
}
