#include "ui/cues/PluginSnapshotCueContent.h"

PluginSnapshotCueContent::PluginSnapshotCueContent (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void PluginSnapshotCueContent::refresh()
{
}
