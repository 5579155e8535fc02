#include "ui/cues/AudioCueSourceEditor.h"

AudioCueSourceEditor::AudioCueSourceEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void AudioCueSourceEditor::refresh()
{
}
