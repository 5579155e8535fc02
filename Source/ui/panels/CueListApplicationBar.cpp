#include "ui/panels/CueListApplicationBar.h"

#include "app/ApplicationGlobals.h"
#include "project/ApiController.h"

CueListApplicationBar::CueListApplicationBar()
{
    setComponentID ("cue-list-bar");

    const juce::Colour backgrounds[] { juce::Colour (0xff379bc0), juce::Colour (0xff99eb3f) };
    juce::Label* labels[] { &activeCueLabel, &nextCueLabel };

    for (int i = 0; i < 2; ++i)
    {
        labels[i]->setComponentID (labels[i]->getName());
        labels[i]->setJustificationType (juce::Justification::centred);
        labels[i]->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        labels[i]->setColour (juce::Label::backgroundColourId, backgrounds[i].darker (0.4f).withMultipliedSaturation (0.5f));
        addAndMakeVisible (labels[i]);
    }

    if (appApiController != nullptr)
        appApiController->addCueListListener (this);

    cueListChanged (CueListListener::nextCueChanged, 0);
}

CueListApplicationBar::~CueListApplicationBar()
{
    if (appApiController != nullptr)
        appApiController->removeCueListListener (this);
}

void CueListApplicationBar::cueListChanged (int changeCode, int)
{
    if (changeCode != CueListListener::cueFired && changeCode != CueListListener::nextCueChanged)
        return;

    if (appApiController == nullptr)
        return;

    activeCueLabel.setText (appApiController->getActiveCueName(), juce::dontSendNotification);
    nextCueLabel.setText (appApiController->getNextCueName(), juce::dontSendNotification);
}

void CueListApplicationBar::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (activeCueLabel).withFlex (0.65f));
    box.items.add (juce::FlexItem (nextCueLabel).withFlex (0.35f));
    box.performLayout (getLocalBounds());
}
