#include "ui/panels/ViewSetBar.h"

#include "ui/plugins/PluginWindowManager.h"

ViewSetBar::ViewSetBar (PluginWindowManager& manager)
    : windows (manager)
{
    setComponentID ("view-set-bar");
    windows.addChangeListener (this);
    rebuild();
}

ViewSetBar::~ViewSetBar()
{
    windows.removeChangeListener (this);
}

void ViewSetBar::rebuild()
{
    buttons.clear();

    for (int i = 0; i < windows.getNumViewSets(); ++i)
    {
        auto* viewSet = windows.getViewSet (i);
        auto* button = buttons.add (new juce::TextButton (viewSet->getName()));
        button->setComponentID ("view-set-button-" + juce::String (i));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff379bc0));
        button->setToggleState (i == windows.getCurrentViewSetIndex(), juce::dontSendNotification);
        button->onClick = [this, i] { windows.recallViewSet (i); };
        addAndMakeVisible (button);
    }

    resized();
}

void ViewSetBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

void ViewSetBar::resized()
{
    auto area = getLocalBounds().reduced (4, 6);

    for (auto* button : buttons)
    {
        button->setBounds (area.removeFromLeft (90));
        area.removeFromLeft (4);
    }
}
