/*
 * Splits the dialog into the tabs and a 40-pixel strip below them for OK, whose click runs
 * okButtonPressed() and then ends the modal state.
 */
#include "ui/options/OptionsDialog.h"


OptionsDialog::OptionsDialog (juce::LookAndFeel& look)
{
    tabs.setTabBarDepth (59);
    addAndMakeVisible (tabs);

    okButton.setComponentID ("okButton");
    okButton.setName ("okButton");
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    setLookAndFeel (&look);

    setSize (600, 400);
}

OptionsDialog::~OptionsDialog()
{
    okButton.removeListener (this);
    // The look is only borrowed, so the component lets go of it before its own members are
    // destroyed.
    setLookAndFeel (nullptr);
}

void OptionsDialog::okButtonPressed()
{
}

void OptionsDialog::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    okButtonPressed();

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}

void OptionsDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
}

void OptionsDialog::resized()
{
    tabs.setBounds (0, 0, getWidth(), getHeight() - 40);
    okButton.setBounds (getWidth() - 157, getHeight() - 33, 150, 24);
    okButton.toFront (false);
}
