#include "ui/cues/MidiRouteKeyFilter.h"

MidiRouteKeyFilter::MidiRouteKeyFilter (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void MidiRouteKeyFilter::refresh()
{
}
