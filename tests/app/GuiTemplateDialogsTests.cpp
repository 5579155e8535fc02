// The project template dialogs on the virtual display, used through their components: the
// browser over the templates folder and the "New Template" dialog, each saved as a picture
// (test-shots/GuiTemplateDialogs-*.png); a template saved from the one starts an untitled
// project from the other.
#include <gtest/gtest.h>

#include "app/NewTemplateComponent.h"
#include "app/ProjectTemplateDialogs.h"
#include "app/TemplateBrowser.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "storage/StoredFileWriter.h"

#include <sys/stat.h>

using namespace velunor::test;

namespace
{
    template <typename Content>
    Content* templateDialogContent (juce::DialogWindow* dialog)
    {
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
    }

    bool templateDialogIsOpen (juce::Component::SafePointer<juce::DialogWindow>& dialog)
    {
        return dialog != nullptr && dialog->isShowing();
    }

    juce::StringArray templateRowNames (const TemplateBrowser& browser)
    {
        juce::StringArray names;
        for (const auto& row : browser.getTemplates())
            names.add (row["Name"].toString());
        return names;
    }

    juce::File templateFileWith (const juce::File& file, const juce::String& description)
    {
        juce::ValueTree root ("VelunorProjectFile");
        root.setProperty ("isTemplate", true, nullptr);
        if (description.isNotEmpty())
            root.setProperty ("description", description, nullptr);
        EXPECT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
        return file;
    }

    /** Selects the browser's row of that name and clicks "New Project". */
    void templateChooseRow (TemplateBrowser& browser, const juce::String& name)
    {
        const auto row = templateRowNames (browser).indexOf (name);
        ASSERT_GE (row, 0) << name;
        browser.templateList->selectRow (row);
        browser.newButton.triggerClick();
    }
}

TEST (GuiTemplateDialogs, TheBrowserListsEmptyProjectAndOneRowPerFileAndStartsAnUntitledProject)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();

    // Without a templates folder there is nothing to choose: an empty project at once.
    ASSERT_FALSE (getTemplatesFolder().exists());
    EXPECT_EQ (showNewProjectDialog (projects), nullptr);

    const auto folder = getTemplatesFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    templateFileWith (folder.getChildFile ("Festival.RACK2"), "Two stages, eight chains");
    templateFileWith (folder.getChildFile ("Bare.rack2"), {});
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a project"));
    const auto locked = templateFileWith (folder.getChildFile ("Locked.rack2"), "locked away");
    ASSERT_TRUE (locked.setReadOnly (true));
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    juce::Component::SafePointer<juce::DialogWindow> dialog (showNewProjectDialog (projects));
    ASSERT_TRUE (pumpUntil ([&] { return templateDialogIsOpen (dialog); }));
    EXPECT_EQ (dialog->getName(), "New Project");
    auto* browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);

    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == 5; }));
    auto names = templateRowNames (*browser);
    EXPECT_EQ (names[0], "Empty Project");
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "Bare", "Empty Project", "Festival", "Locked", "notes" }))
        << "one row per file of any extension; an unreadable file keeps its row";

    const auto descriptionOf = [&] (const juce::String& name)
    {
        return browser->getTemplates().getChild (templateRowNames (*browser).indexOf (name))["description"].toString();
    };

    EXPECT_EQ (descriptionOf ("Festival"), "Two stages, eight chains");
    EXPECT_EQ (descriptionOf ("Bare"), "");
    EXPECT_EQ (descriptionOf ("notes"), "");

    browser->templateList->selectRow (templateRowNames (*browser).indexOf ("Festival"));
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-browser");

    templateChooseRow (*browser, "Festival");
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && projects.getProject().getDescription() == "Two stages, eight chains"; }));
    EXPECT_EQ (projects.getProject().getFile(), juce::File()) << "a project from a template is untitled";
    EXPECT_TRUE (projects.getRecentProjects().isEmpty());

    // No row selected: the same as "Empty Project". Cancel: nothing.
    dialog = showNewProjectDialog (projects);
    browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedTemplate(), juce::File());
    browser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (projects.getProject().getDescription(), "Two stages, eight chains");

    chmod (locked.getFullPathName().toRawUTF8(), 0644);
}

TEST (GuiTemplateDialogs, SaveAsTemplateWithAnEmptyNameThenNewProjectFromIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    ASSERT_TRUE (projects.closeProject (false));   // the empty start-up project, unchanged
    projects.getProject().setDescription ("tonight");

    juce::Component::SafePointer<juce::DialogWindow> dialog (showNewTemplateDialog (projects));
    ASSERT_TRUE (pumpUntil ([&] { return templateDialogIsOpen (dialog); }));
    EXPECT_EQ (dialog->getName(), "New Template");
    auto* form = templateDialogContent<NewTemplateComponent> (dialog);
    ASSERT_NE (form, nullptr);

    // Typed through the editors: no name, a two-line description.
    form->descEditor.grabKeyboardFocus();
    form->descEditor.insertTextAtCaret ("Festival rig\nwith spare chains");
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-new-template");

    form->saveButton.triggerClick();
    const auto saved = getTemplatesFolder().getChildFile ("New Template.RACK2");
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && saved.existsAsFile(); }));
    EXPECT_EQ (projects.getProject().getDescription(), "tonight") << "the project keeps its own description";

    // Cancel saves nothing.
    dialog = showNewTemplateDialog (projects);
    form = templateDialogContent<NewTemplateComponent> (dialog);
    ASSERT_NE (form, nullptr);
    form->nameEditor.insertTextAtCaret ("Unused");
    form->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    pumpFor (100);
    EXPECT_FALSE (getTemplatesFolder().getChildFile ("Unused.RACK2").exists());

    // New Project from it: untitled, with the template's description.
    dialog = showNewProjectDialog (projects);
    auto* browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == 2; }));
    // The description typed above is an edit of the open project: leaving it asks first.
    ScriptedPrompts::current().expectYesNoCancel (2);
    templateChooseRow (*browser, "New Template");
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && projects.getProject().getDescription() == "Festival rig\nwith spare chains"; }));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Save Project?");
    EXPECT_EQ (projects.getProject().getFile(), juce::File());
    EXPECT_EQ (projects.getProject().getName(), "No Project");
}
