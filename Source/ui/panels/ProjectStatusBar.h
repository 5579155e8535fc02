#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "project/ProjectFileListener.h"
#include "ui/panels/AppBarSection.h"

/** The current project's name in the application bar ("No Project" when none), renewed when a
    project is loaded, closed or saved. Message thread only. */
class ProjectManager;

class ProjectStatusBar final : public juce::Component,
                               private ProjectFileListener
{
public:
    explicit ProjectStatusBar (ProjectManager& projects);
    ~ProjectStatusBar() override;

    juce::Label& getNameLabel() noexcept   { return nameLabel; }

    void resized() override;

private:
    void projectLoaded (Project&) override  { updateName(); }
    void projectClosed() override           { updateName(); }
    void projectSaved() override            { updateName(); }
    void updateName();

    ProjectManager& projects;
    AppBarSection section { "Current Project", {} };
    juce::Label nameLabel { "project-name-label" };
    ScopedListener<ProjectManager, ProjectFileListener> projectFileEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectStatusBar)
};
