#include "ui/cues/AudioCueSourceEditor.h"

AudioCueSourceEditor::AudioCueSourceEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void AudioCueSourceEditor::refresh()
{
}
