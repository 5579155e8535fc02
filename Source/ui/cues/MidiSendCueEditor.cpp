#include "ui/cues/MidiSendCueEditor.h"

MidiSendCueEditor::MidiSendCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void MidiSendCueEditor::refresh()
{
}
