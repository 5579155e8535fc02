#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProjectManager;

/** "New Project": with a templates folder, an asynchronous dialog with the template browser
    whose choice starts a new untitled project from the template (or an empty one); without
    one, an empty project at once. Returns the dialog, nullptr when none was shown. */
juce::DialogWindow* showNewProjectDialog (ProjectManager& projectManager);

/** "Save As Template": an asynchronous dialog asking for a template name and description; Save
    writes the project into the templates folder as that template. Returns the dialog. */
juce::DialogWindow* showNewTemplateDialog (ProjectManager& projectManager);
