#include "ui/cues/AudioCueLevelsEditor.h"

AudioCueLevelsEditor::AudioCueLevelsEditor (Cue* cueToEdit, DataModule& dataModule, int levelsMode)
    : CueEditorContentBase (cueToEdit, dataModule), mode (levelsMode)
{
    refresh();
}

void AudioCueLevelsEditor::refresh()
{
}
