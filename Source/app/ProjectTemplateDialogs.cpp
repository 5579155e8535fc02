/*
 * Opens the two template dialogs without blocking and carries their results to the ProjectManager.
 * Both go through launchTemplateDialog, and both callbacks post the work to the message queue with
 * a weak reference, so it runs after the click has returned and is dropped if the manager is gone
 * by then.
 */
#include "app/ProjectTemplateDialogs.h"

#include "app/NewTemplateComponent.h"
#include "app/TemplateBrowser.h"
#include "app/UiComponent.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"

namespace
{
    juce::DialogWindow* launchTemplateDialog (ProjectManager& projectManager, const juce::String& title, juce::Component* content)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = title;
        // The dialog takes ownership of the content and deletes it, so callers pass a new
        // component and keep no claim to it.
        options.content.setOwned (content);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;

        if (auto* model = projectManager.getDataModule())
            options.componentToCentreAround = model->getUiComponent();

        return options.launchAsync();
    }
}

juce::DialogWindow* showNewProjectDialog (ProjectManager& projectManager)
{
    if (! getTemplatesFolder().isDirectory())
    {
        projectManager.newProject();
        return nullptr;
    }

    juce::WeakReference<ProjectManager> manager (&projectManager);

    // The project is started once the dialog has closed: its questions and the load do not run
    // inside the dialog's button click.
    return launchTemplateDialog (projectManager, "New Project", new TemplateBrowser ([manager] (juce::File chosen)
    {
        juce::MessageManager::callAsync ([manager, chosen]
        {
            // An empty file arrives here when no template was chosen.
            if (auto* m = manager.get())
                m->newProjectFromTemplate (chosen);
        });
    }));
}

juce::DialogWindow* showNewTemplateDialog (ProjectManager& projectManager)
{
    juce::WeakReference<ProjectManager> manager (&projectManager);

    return launchTemplateDialog (projectManager, "New Template", new NewTemplateComponent ([manager] (juce::String name, juce::String description)
    {
        // Name and description are copied into the posted call, which may run after the form is
        // gone.
        juce::MessageManager::callAsync ([manager, name, description]
        {
            if (auto* m = manager.get())
                m->saveAsTemplate (name, description);
        });
    }));
}
