#include "ui/cues/GainCueEditor.h"

GainCueEditor::GainCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : PluginCueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void GainCueEditor::refresh()
{
}

void GainCueEditor::captureProcessorState()
{
}
