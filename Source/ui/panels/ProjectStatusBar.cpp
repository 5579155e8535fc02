#include "ui/panels/ProjectStatusBar.h"

#include "app/ApplicationGlobals.h"
#include "project/ApiController.h"

ProjectStatusBar::ProjectStatusBar()
{
    setComponentID ("project-status-bar");
    nameLabel.setComponentID ("project-name-label");
    nameLabel.setFont (juce::Font (15.0f));

    addAndMakeVisible (section);
    addAndMakeVisible (nameLabel);

    if (appApiController != nullptr)
        appApiController->addProjectFileListener (this);

    updateName();
}

ProjectStatusBar::~ProjectStatusBar()
{
    if (appApiController != nullptr)
        appApiController->removeProjectFileListener (this);
}

void ProjectStatusBar::updateName()
{
    if (appApiController != nullptr)
        nameLabel.setText (appApiController->getProjectName(), juce::dontSendNotification);
}

void ProjectStatusBar::resized()
{
    section.setBounds (getLocalBounds());
    const auto c = section.getContentBounds();
    nameLabel.setBounds (4, c.getY(), juce::jmax (0, juce::jmax (0, c.getRight() - 4) - 8), c.getHeight());
}
