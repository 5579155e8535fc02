#include "ui/cues/CueEditorContentBase.h"

#include "cues/Cue.h"

CueEditorContentBase::CueEditorContentBase (Cue* cueToEdit, DataModule& root)
    : cue (cueToEdit), dataModule (root)
{
    if (cueToEdit != nullptr)
        cueChanges.emplace (*cueToEdit, static_cast<juce::ChangeListener&> (*this),
                            &Cue::addChangeListener, &Cue::removeChangeListener);
}

CueEditorContentBase::~CueEditorContentBase() = default;

void CueEditorContentBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void CueEditorContentBase::textEditorFocusLost (juce::TextEditor& editor)
{
    textEditorReturnKeyPressed (editor);
}

void CueEditorContentBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::lightblue);
    g.setFont (14.0f);
    g.drawText ("CueEditorContentBase", getLocalBounds(), juce::Justification::centred, true);
}
