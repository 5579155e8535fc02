/*
 * Keeps the name label in the application bar in step with the current project: the project file
 * callbacks and the constructor run the same update, so the text is right from the start.
 */
#include "ui/panels/ProjectStatusBar.h"

#include "project/Project.h"
#include "project/ProjectManager.h"

ProjectStatusBar::ProjectStatusBar (ProjectManager& projectManager)
    : projects (projectManager),
      projectFileEvents (projectManager, *this, &ProjectManager::addProjectFileListener,
                         &ProjectManager::removeProjectFileListener)
{
    setComponentID ("project-status-bar");
    nameLabel.setComponentID ("project-name-label");
    nameLabel.setFont (juce::Font (15.0f));

    addAndMakeVisible (section);
    addAndMakeVisible (nameLabel);

    updateName();
}

ProjectStatusBar::~ProjectStatusBar() = default;

void ProjectStatusBar::updateName()
{
    nameLabel.setText (projects.getProject().getName(), juce::dontSendNotification);
}

void ProjectStatusBar::resized()
{
    section.setBounds (getLocalBounds());
    const auto c = section.getContentBounds();
    // The label starts 4 pixels in and ends 8 before the content's right edge: a right edge of 200
    // gives width 188. The clamps stop a narrow bar giving a negative width.
    nameLabel.setBounds (4, c.getY(), juce::jmax (0, juce::jmax (0, c.getRight() - 4) - 8), c.getHeight());
}
