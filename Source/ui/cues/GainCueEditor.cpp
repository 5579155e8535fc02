#include "ui/cues/GainCueEditor.h"

GainCueEditor::GainCueEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void GainCueEditor::refresh()
{
}

void GainCueEditor::captureProcessorState()
{
}
