#pragma once

#include <juce_core/juce_core.h>

class Cue;

/** Told by a cue tree (CueListUi) whenever its selection is broadcast: after a click on a row,
    after deleting cues and after every change message of the shown list. The array holds the
    top-most selected cues only (a selected group stands for everything selected inside it).
    Message thread. */
class CueSelectionListener
{
public:
    virtual ~CueSelectionListener() = default;

    virtual void cueSelectionChanged (juce::Array<Cue*> selectedCues) = 0;
};
