#include "ui/cues/CueEditorArea.h"

#include "cues/Cue.h"

CueEditorArea::CueEditorArea (DataModule* root)
    : dataModule (root)
{
}

CueEditorArea::~CueEditorArea() = default;

void CueEditorArea::cueSelectionChanged (juce::Array<Cue*> selectedCues)
{
    editedCue = selectedCues.getFirst();
    repaint();
}

Cue* CueEditorArea::getEditedCue() const
{
    return editedCue.get();
}

void CueEditorArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}
