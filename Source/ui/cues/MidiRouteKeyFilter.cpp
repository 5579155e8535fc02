#include "ui/cues/MidiRouteKeyFilter.h"

MidiRouteKeyFilter::MidiRouteKeyFilter (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void MidiRouteKeyFilter::refresh()
{
}
