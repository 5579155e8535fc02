#include "ui/cues/MidiRouteEditor.h"

MidiRouteEditor::MidiRouteEditor (Cue* cueToEdit, DataModule& dataModule)
    : PluginCueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void MidiRouteEditor::refresh()
{
}

void MidiRouteEditor::captureProcessorState()
{
}
