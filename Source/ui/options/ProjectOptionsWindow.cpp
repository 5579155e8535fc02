/*
 * Creates the pages for the open project and hands them to the tabs, which own them and delete
 * them with the window.
 */
#include "ui/options/ProjectOptionsWindow.h"

#include "model/DataModule.h"
#include "project/ProjectManager.h"
#include "ui/options/GenericProjectOptions.h"
#include "ui/options/GlobalOscControlOptions.h"
#include "ui/options/ProjectMidiOptions.h"

ProjectOptionsWindow::ProjectOptionsWindow (ProjectManager& projects, DataModule& dataModule, juce::LookAndFeel& look)
    : OptionsDialog (look),
      projectManager (projects)
{
    const juce::Colour tabColour (0xff3b3b3b);
    tabs.setTabBarDepth (180);

    tabs.addTab (TRANS ("General"), tabColour, new GenericProjectOptions (projectManager.getProject(), dataModule), true);
    tabs.addTab (TRANS ("Midi"), tabColour, new ProjectMidiOptions (projectManager, dataModule), true);

    // The page that can be left out comes last, so its absence does not shift the positions that
    // TabIndex gives to the other two. Without a controller oscControlOptions stays null.
    if (auto* controller = dataModule.getGlobalOscController())
    {
        oscControlOptions = new GlobalOscControlOptions (*controller, false);
        tabs.addTab (TRANS ("Osc Control"), tabColour, oscControlOptions, true);
    }

    tabs.setCurrentTabIndex (generalTab, true);
    setSize (600, 500);
}

ProjectOptionsWindow::~ProjectOptionsWindow() = default;
