#include "ui/cues/CueListStatusBar.h"

#include "ui/cues/CueListUi.h"

CueListStatusBar::CueListStatusBar (CueListUi& cueTree, CueListManager*, DataModule*)
    : tree (cueTree)
{
    goButton.setComponentID ("goButton");
    goButton.setButtonText (juce::translate ("Go Next"));
    goButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff6cd048));
    goButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff050505));
    goButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0c0c0c));
    goButton.onClick = [this] { tree.go(); };
    addAndMakeVisible (goButton);

    setSize (600, 32);
    changeListenerCallback (nullptr);
}

CueListStatusBar::~CueListStatusBar() = default;

void CueListStatusBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    goButton.setEnabled (tree.getCueList() != nullptr);
}

void CueListStatusBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff505050));
}

void CueListStatusBar::resized()
{
    goButton.setBounds (2, 0, 166, getHeight());
}
