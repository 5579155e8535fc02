#include "ui/cues/StopAudioCueEditor.h"

StopAudioCueEditor::StopAudioCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void StopAudioCueEditor::refresh()
{
}
