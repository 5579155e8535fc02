#include "ui/cues/MidiSendCueEditor.h"

MidiSendCueEditor::MidiSendCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void MidiSendCueEditor::refresh()
{
}
