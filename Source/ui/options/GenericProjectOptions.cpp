/*
 * Shows the project's name and lets the user pick one of two solo modes with a pair of radio
 * buttons. The project's flag sets the buttons silently, and a user's click goes the other way
 * through SoloMode::change, which is given the data model rather than the project. The name is
 * read once, in the constructor.
 */
#include "ui/options/GenericProjectOptions.h"

#include "model/SoloMode.h"
#include "project/Project.h"

GenericProjectOptions::GenericProjectOptions (Project& projectToShow, DataModule& model)
    : project (projectToShow),
      dataModule (model)
{
    soloModeLabel.setName ("lblSoloMode");
    soloModeLabel.setText (TRANS ("Solo Mode:"), juce::dontSendNotification);
    soloModeLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    soloModeLabel.setJustificationType (juce::Justification::centredLeft);
    soloModeLabel.setBounds (13, 19, 150, 24);
    addAndMakeVisible (soloModeLabel);

    pflButton.setButtonText (TRANS ("Listen via PFL Bus"));
    pflButton.setName ("soloModePFLButton");
    pflButton.setComponentID ("soloModePFLButton");
    pflButton.setTooltip (TRANS ("Listen to the source though the PFL bus, leaving the main signal un-touched"));
    pflButton.setBounds (14, 43, 150, 24);

    sipButton.setButtonText (TRANS ("Solo In Place"));
    sipButton.setName ("soloModeSIPButton");
    sipButton.setComponentID ("soloModeSIPButton");
    sipButton.setTooltip (TRANS ("Solo In Place. Put the source in solo and mute others"));
    sipButton.setBounds (182, 43, 150, 24);

    for (auto* b : { &pflButton, &sipButton })
    {
        // The shared group number makes the two buttons exclusive among the children of this page.
        // Any other radio pair added here needs a different number.
        b->setRadioGroupId (1);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    nameLabel.setName ("lblProjectName");
    nameLabel.setComponentID ("lblProjectName");
    nameLabel.setText (TRANS ("Project:") + " " + project.getName(), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameLabel);

    setSize (600, 400);
    updateFromProject();
}

GenericProjectOptions::~GenericProjectOptions()
{
    pflButton.removeListener (this);
    sipButton.removeListener (this);
}

// Sets both buttons from the one flag, so exactly one is on. With notification, merely showing the
// mode would run buttonClicked and start a mode change.
void GenericProjectOptions::updateFromProject()
{
    const bool soloInPlace = project.getUseSIPmode();
    sipButton.setToggleState (soloInPlace, juce::dontSendNotification);
    pflButton.setToggleState (! soloInPlace, juce::dontSendNotification);
}

// For a switch from PFL to solo in place, the message from the PFL button finds it off and is
// ignored, while the one from the SIP button passes true.
void GenericProjectOptions::buttonClicked (juce::Button* button)
{
    // Switching one radio on switches the other off with a click message of its own: only the
    // one that is on decides.
    if (button->getToggleState())
        SoloMode::change (dataModule, button == &sipButton);
}

void GenericProjectOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GenericProjectOptions::resized()
{
    // Only the name follows the page width, with 13 pixels left free on each side; the other
    // controls have fixed places.
    nameLabel.setBounds (13, 80, getWidth() - 26, 24);
}
