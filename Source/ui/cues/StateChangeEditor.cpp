#include "ui/cues/StateChangeEditor.h"

StateChangeEditor::StateChangeEditor (Cue* cueToEdit, DataModule& dataModule)
    : PluginCueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void StateChangeEditor::refresh()
{
}

void StateChangeEditor::captureProcessorState()
{
}
