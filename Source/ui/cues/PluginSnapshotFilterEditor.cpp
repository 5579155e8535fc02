#include "ui/cues/PluginSnapshotFilterEditor.h"

PluginSnapshotFilterEditor::PluginSnapshotFilterEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void PluginSnapshotFilterEditor::refresh()
{
}
