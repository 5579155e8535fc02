#include "ui/cues/AudioRouteEditor.h"

AudioRouteEditor::AudioRouteEditor (Cue* cueToEdit, DataModule& dataModule)
    : PluginCueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void AudioRouteEditor::refresh()
{
}

void AudioRouteEditor::captureProcessorState()
{
}
