#include "ui/cues/PluginSnapshotCueContent.h"

PluginSnapshotCueContent::PluginSnapshotCueContent (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void PluginSnapshotCueContent::refresh()
{
}
