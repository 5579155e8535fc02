#include "ui/cues/StateChangeEditor.h"

StateChangeEditor::StateChangeEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void StateChangeEditor::refresh()
{
}

void StateChangeEditor::captureProcessorState()
{
}
