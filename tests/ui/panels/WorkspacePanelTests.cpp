// The workspace panel against the main content's own workspace manager: the right-click menu,
// recall by double click, the active-workspace label, buttons without a selection, and a
// manager that outlives the panel.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/WorkspacePanel.h"

using velunor::test::pumpFor;
using velunor::test::pumpUntil;
using velunor::test::ScriptedPrompts;

namespace
{
    /** A mouse event on the row's component: a right click or a left double click. */
    void clickWorkspaceRow (WorkspacePanel& panel, int row, bool rightClick, bool doubleClick = false)
    {
        // Refreshing first brings the row components in line with the workspaces, so a row added
        // just before can be found. A row without a component ends this helper only; the calling
        // test carries on.
        panel.getListBox().updateContent();
        auto* item = panel.getListBox().getComponentForRowNumber (row);
        ASSERT_NE (item, nullptr) << row;

        const auto mods = rightClick ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        // The event is handed straight to the row instead of going through the desktop's mouse
        // handling, so the row gets exactly one callback. The position is relative to the row, and
        // the click count is 2 only for a double click.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  item, item, juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), doubleClick ? 2 : 1, false);

        if (doubleClick)
            item->mouseDoubleClick (e);
        else
            item->mouseDown (e);
    }
}

TEST (GuiWorkspacePanel, TheMenuDoubleClickAndButtonsActOnTheSelectedWorkspaceAndTheLabelFollows)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    juce::ApplicationCommandManager commands;
    // Points the global at this test's command manager and puts the old value back at the end.
    // Declared before the model, content and panel, it is still in force while they are destroyed.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet (appCommandManager, &commands);
    auto& prompts = ScriptedPrompts::current();
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());
    auto& workspaces = content.getWorkspaceManager();

    // Declared after the content, so the panel is destroyed first, while the workspace manager it
    // refers to still exists.
    WorkspacePanel panel (model.get(), workspaces, commands);
    panel.setSize (300, 300);
    EXPECT_EQ (panel.getActiveLabel().getText(), "Active: No Workspace");

    workspaces.addNewWorkspace();
    workspaces.addNewWorkspace();
    workspaces.addNewWorkspace();
    // Each added workspace becomes the active one, so the third gives the label its name. The
    // label is waited for because it follows only once messages are handled.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getActiveLabel().getText() == "Active: Workspace 3"; }));
    EXPECT_EQ (panel.getListBox().getModel()->getNumRows(), 3);

    // Right click: "Update", "Rename", "Delete" in that order; Rename asks for the name.
    juce::StringArray offered;
    prompts.onMenu = [&offered] (const juce::PopupMenu& menu)
    {
        // Clearing on each menu leaves the texts of the latest one only.
        offered.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            offered.add (it.getItem().text);
    };
    // The answers are queued before the click, in the order they are asked for: first the menu,
    // then the name. Choice 1 leads to Rename and choice 2, further down, to Delete, although they
    // stand second and third in the menu.
    prompts.expectMenuItem (1);
    prompts.expectName ("Stage Left");
    clickWorkspaceRow (panel, 0, true);
    EXPECT_EQ (offered, juce::StringArray ({ "Update", "Rename", "Delete" }));
    // Read without pumping: the rename has to be complete when the click returns.
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "Stage Left");

    // A left click opens no menu; a double click recalls the row.
    clickWorkspaceRow (panel, 0, false);
    clickWorkspaceRow (panel, 0, false, true);
    // Workspace 3 was active until here, so the double click really has to switch to row 0.
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (0));
    EXPECT_TRUE (pumpUntil ([&] { return panel.getActiveLabel().getText() == "Active: Stage Left"; }));

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiWorkspacePanel").existsAsFile());

    // Without a selected row the buttons do nothing.
    panel.getListBox().deselectAllRows();
    panel.getRecallButton().triggerClick();
    panel.getDeleteButton().triggerClick();
    panel.getRenameButton().triggerClick();
    // triggerClick() only posts the click. Without this pump the checks below would run before the
    // buttons had been handled and would pass whatever they did.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (workspaces.getNumWorkspaces(), 3);
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (0));

    // The recall button recalls the selected row; the delete button asks first.
    panel.getListBox().selectRow (2);
    // Row 2 is Workspace 3, while "Stage Left" is still active, so the label has to change.
    panel.getRecallButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return panel.getActiveLabel().getText() == "Active: Workspace 3"; }));

    prompts.expectCancel();
    panel.getDeleteButton().triggerClick();
    // Waits until the cancel has been used up, so that the count is read after the question and
    // not before it.
    pumpUntil ([&] { return prompts.numUnanswered() == 0; });
    EXPECT_EQ (workspaces.getNumWorkspaces(), 3);

    // Deleting the active workspace through the menu leaves none active.
    prompts.expectMenuItem (2);
    // Answers the question that follows the menu's Delete. Row 2 was recalled above, so this
    // removes the active workspace.
    prompts.expectOk();
    clickWorkspaceRow (panel, 2, true);
    EXPECT_EQ (workspaces.getNumWorkspaces(), 2);
    // After a deletion the text is "No Active Workspace", not the "Active: No Workspace" shown
    // before the first workspace was added.
    EXPECT_TRUE (pumpUntil ([&] { return panel.getActiveLabel().getText() == "No Active Workspace"; }));
    EXPECT_EQ (panel.getListBox().getModel()->getNumRows(), 2);
    // Nothing left over means that every prompt scripted above was really shown.
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (GuiWorkspacePanel, RowsNameTheirWorkspaceAndAManagerThatOutlivesThePanelSendsItNothing)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    juce::ApplicationCommandManager commands;
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet (appCommandManager, &commands);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());
    auto& workspaces = content.getWorkspaceManager();
    // Added before the panel exists, so row 0 has to come from what the panel finds in the manager
    // when it is built.
    workspaces.addNewWorkspace();

    {
        WorkspacePanel panel (model.get(), workspaces, commands);
        panel.setSize (300, 300);
        panel.getListBox().updateContent();
        auto* item = dynamic_cast<WorkspacePanel::WorkspaceListItem*> (panel.getListBox().getComponentForRowNumber (0));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getText(), "Workspace 1");
        EXPECT_EQ (item->getDragDescription().toString(), "WorkspaceListItem");

        // Neither the list nor the message queue runs between the removal and the check, so the
        // same row component is asked again. Its text is looked up on each call, not kept.
        workspaces.removeWorkspace (0, false);
        EXPECT_EQ (item->getText(), "null") << "the row's workspace is gone before the list refreshes";

        // The panel goes right after this change without a pump in between, so any message the
        // change posted is still waiting when the panel is destroyed.
        workspaces.addNewWorkspace();
    }

    workspaces.addNewWorkspace();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    // One workspace at the start, one removed, one added beside the panel and one after it: 1 - 1
    // + 1 + 1 = 2.
    EXPECT_EQ (workspaces.getNumWorkspaces(), 2);
}

TEST (GuiWorkspacePanel, EveryButtonsPictureStandsOutOnTheDarkBar)
{
    juce::ApplicationCommandManager commands;
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet (appCommandManager, &commands);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());
    auto& workspaces = content.getWorkspaceManager();

    // The create and update buttons trigger the manager's commands: enabled, as in the program.
    commands.registerAllCommandsForTarget (&workspaces);
    // Names the workspace manager as the target directly, so the commands do not depend on which
    // component has the focus.
    commands.setFirstCommandTarget (&workspaces);
    workspaces.addNewWorkspace();

    WorkspacePanel panel (model.get(), workspaces, commands);
    panel.setSize (300, 300);
    velunor::test::ShownComponent shown (panel, { 40, 40 });

    // Each button is polled until more than 20 pixels of its picture are counted. The count in the
    // message is taken only on failure, so it shows the state after the wait ran out.
    for (auto* button : { &panel.getCreateButton(), &panel.getUpdateButton(), &panel.getRecallButton(), &panel.getRenameButton(), &panel.getDeleteButton() })
        EXPECT_TRUE (pumpUntil ([&] { return velunor::test::ScreenPixels::countPicturePixels (*button) > 20; }))
            << button->getName() << ": " << velunor::test::ScreenPixels::countPicturePixels (*button) << " pixels of its picture seen";

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiWorkspacePanel-buttons").existsAsFile());
    // The command manager is declared first and so outlives the content. Clearing the target keeps
    // it from holding a pointer to a destroyed workspace manager.
    commands.setFirstCommandTarget (nullptr);
}
