#include "ui/cues/AudioCueLevelsEditor.h"

AudioCueLevelsEditor::AudioCueLevelsEditor (Cue* cueToEdit, DataModule& root, int levelsMode)
    : CueEditorContentBase (cueToEdit, root), mode (levelsMode)
{
    refresh();
}

void AudioCueLevelsEditor::refresh()
{
}
