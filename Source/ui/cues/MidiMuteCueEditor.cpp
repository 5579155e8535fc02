#include "ui/cues/MidiMuteCueEditor.h"

MidiMuteCueEditor::MidiMuteCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    refresh();
}

void MidiMuteCueEditor::refresh()
{
}
