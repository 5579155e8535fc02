#include "ui/cues/MidiRouteEditor.h"

MidiRouteEditor::MidiRouteEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void MidiRouteEditor::refresh()
{
}

void MidiRouteEditor::captureProcessorState()
{
}
