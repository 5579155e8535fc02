#include "ui/cues/PluginSnapshotFilterEditor.h"

PluginSnapshotFilterEditor::PluginSnapshotFilterEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void PluginSnapshotFilterEditor::refresh()
{
}
