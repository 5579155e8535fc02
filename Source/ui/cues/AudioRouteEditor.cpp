#include "ui/cues/AudioRouteEditor.h"

AudioRouteEditor::AudioRouteEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void AudioRouteEditor::refresh()
{
}

void AudioRouteEditor::captureProcessorState()
{
}
