#include "ui/cues/MidiMuteCueEditor.h"

MidiMuteCueEditor::MidiMuteCueEditor (Cue* cueToEdit, DataModule& dataModule)
    : CueEditorContentBase (cueToEdit, dataModule)
{
    refresh();
}

void MidiMuteCueEditor::refresh()
{
}
