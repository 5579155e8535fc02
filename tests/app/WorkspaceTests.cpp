// Workspaces: the stored form with its 64-bit ids, the workspace commands beside the main and
// plug-in window commands, naming, the delete and rename questions, loading with stray children,
// capture and recall of a real main content (view mode, panel order and roll-ups, cue-list
// windows, view set), a view set that has gone, the user-interface state of a project, and each
// project keeping its own workspaces through Close, New and Open.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "app/widgets/FolderItem.h"
#include "app/UiComponent.h"
#include "app/VNPanelManager.h"
#include "app/WorkspaceManager.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/panels/GlobalSnapshotTree.h"
#include "ui/panels/GlobalSnapshotsPanel.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/WireView.h"

#include <limits>
#include <set>

using velunor::test::ChangeCounter;
using velunor::test::ScriptedPrompts;
using velunor::test::VirtualDisplay;

namespace
{
    /** A model with its main content attached (no window). */
    struct WorkspaceTestContent : velunor::test::ScopedCommandManager
    {
        // Both references belong to the content and are valid only until the destructor resets ui.
        WorkspaceManager& workspaces() const        { return ui->getWorkspaceManager(); }
        PluginWindowManager& windows() const        { return ui->getPluginWindowManager(); }

        // Names in list order, read afresh on each call, so the checks cover number, order and
        // naming in one comparison.
        juce::StringArray workspaceNames() const
        {
            juce::StringArray names;

            for (int i = 0; i < workspaces().getNumWorkspaces(); ++i)
                names.add (workspaces().getWorkspace (i)->getName());

            return names;
        }

        /** A placeholder plug-in (a type this machine does not have): quick to make. */
        std::shared_ptr<PluginContainer> addPlugin (int id) const
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            // The id goes into the name, so several placeholders can be told apart although they
            // share one file path.
            unknown.name = unknown.descriptiveName = "Absent " + juce::String (id);
            unknown.fileOrIdentifier = "/nowhere/Absent.vst3";
            return model->getProcessorManager()->createPlugin (unknown, (unsigned int) id, nullptr, true);
        }

        // Members are initialised in the order of declaration, and the content is built from the
        // model, so the model has to stay first.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> ui { std::make_unique<UiComponent> (model.get()) };

        // The content goes first, while the model it was built on still exists. The command
        // manager in the base class outlasts both.
        ~WorkspaceTestContent()
        {
            ui.reset();
            model = nullptr;
        }
    };

    /** The same in a window on the virtual display (cue-list windows and floating panels). */
    struct WorkspaceTestWindow : WorkspaceTestContent
    {
        // The base is complete before this member is made, so ui is already set. On the way out
        // the window goes before the base destructor resets the content it shows.
        velunor::test::ShownComponent shown { *ui };
        juce::DocumentWindow& window { shown.getWindow() };
    };

    /** The ids of a column's panels, top to bottom, with "r" after a rolled-up one. */
    juce::String workspacePanelColumn (DockAreaComponent& area)
    {
        // For example "100r 120 140r 110": four panels from top to bottom, the first and third
        // rolled up. One string compares order and roll-ups together.
        juce::StringArray ids;

        for (auto* panel : area.getPanels())
            ids.add (juce::String (panel->getPanelId()) + (panel->isRolledUp() ? "r" : ""));

        return ids.joinIntoString (" ");
    }

    /** Open plug-in windows of the current view set, as "name: ids". */
    juce::String workspaceOpenWindows (PluginWindowManager& windows)
    {
        auto* set = windows.getCurrentViewSet();

        // A marker that differs from any "name: ids" result, so a missing current set cannot pass
        // for a set without open windows.
        if (set == nullptr)
            return "<none>";

        juce::StringArray ids;

        // An item stays in its set while its window is closed, so items are filtered by whether
        // their window is open. The ids follow the order of the items.
        for (int i = 0; i < set->getNumItems(); ++i)
            if (windows.isWindowOpen ((int) set->getItem (i)->getProcessorId()))
                ids.add (juce::String (set->getItem (i)->getProcessorId()));

        return set->getName() + ": " + ids.joinIntoString (" ");
    }

    /** Records the manager's listener calls in order. */
    struct WorkspaceEventLog final : public WorkspaceManager::Listener
    {
        // Registered for exactly the lifetime of the log, so the log must be declared after the
        // content that owns the manager, and thus go before it.
        explicit WorkspaceEventLog (WorkspaceManager& m) : manager (m)   { manager.addListener (this); }
        ~WorkspaceEventLog() override                                    { manager.removeListener (this); }

        void workspaceAdded (int index) override        { events.add ("added " + juce::String (index)); }
        void workspaceRemoved (int index) override      { events.add ("removed " + juce::String (index)); }
        void workspaceRenamed (int index) override      { events.add ("renamed " + juce::String (index)); }
        // The manager passes a null pointer when no workspace is active any more, logged as
        // "active none".
        void activeWorkspaceChanged (Workspace* w) override { events.add ("active " + (w != nullptr ? w->getName() : juce::String ("none"))); }
        void workspacesReloaded() override              { events.add ("reloaded"); }

        // Returns the events and empties the log, so each check sees only what happened since the
        // previous one.
        juce::StringArray take()   { auto taken = events; events.clear(); return taken; }

        WorkspaceManager& manager;
        juce::StringArray events;
    };
}

//==============================================================================
TEST (Workspace, StoredIdsKeepAll32BitsAsUnsignedSixtyFourBitNumbers)
{
    // The same 32 bits in two readings: signed in memory, unsigned in the file.
    struct Case { int id; juce::int64 stored; };
    // A negative id is stored as id + 4294967296: -1 becomes 4294967295, and -123456789 becomes
    // 4171510507. Zero and positive ids are stored unchanged.
    const Case cases[] {
        { 1, 1 },
        { -1, 4294967295LL },                                   // a view-set id of -1
        { std::numeric_limits<int>::min(), 2147483648LL },
        { std::numeric_limits<int>::max(), 2147483647LL },
        { -123456789, 4171510507LL },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree in ("Workspace");
        in.setProperty ("WorkspaceId", c.stored, nullptr);
        in.setProperty ("storedViewSetId", c.stored, nullptr);

        // Restoring and saving work without a manager, so nullptr is enough here.
        Workspace workspace (nullptr);
        workspace.restoreFromTree (in);
        EXPECT_EQ (workspace.getId(), c.id);
        EXPECT_EQ (workspace.getStoredViewSetId(), c.id);

        juce::ValueTree out ("Workspace");
        workspace.saveToTree (out);
        // The type is checked apart from the value, because a 32-bit number would also convert to
        // int64 and pass the comparison below for the small positive ids.
        EXPECT_TRUE (out["WorkspaceId"].isInt64()) << c.id;
        EXPECT_TRUE (out["storedViewSetId"].isInt64()) << c.id;
        EXPECT_EQ ((juce::int64) out["WorkspaceId"], c.stored);
        EXPECT_EQ ((juce::int64) out["storedViewSetId"], c.stored);
    }

    // A new workspace: a random id, no name, view mode 0 and the three empty trees in order.
    Workspace fresh (nullptr), other (nullptr);
    EXPECT_NE (fresh.getId(), other.getId());
    juce::ValueTree stored ("Workspace");
    fresh.saveToTree (stored);
    EXPECT_EQ (stored["WorkspaceName"].toString(), "");
    // Unlike the ids, the view mode is written as a plain int.
    EXPECT_TRUE (stored["ViewMode"].isInt());
    ASSERT_EQ (stored.getNumChildren(), 3);
    EXPECT_EQ (stored.getChild (0).getType().toString(), "DockablePanelLayout");
    EXPECT_EQ (stored.getChild (1).getType().toString(), "CueListWindows");
    EXPECT_EQ (stored.getChild (2).getType().toString(), "storedViewSet");

    // Missing properties read as 0 and empty, a missing child as an invalid tree that is not
    // written back; a stored child is a copy, not shared.
    juce::ValueTree sparse ("Workspace");
    juce::ValueTree cueWindows ("CueListWindows");
    // A ValueTree is a handle to shared data. The value is 7 when the workspace reads the tree and
    // is changed to 8 through the same handle afterwards, so reading 7 below proves that the
    // workspace took a copy.
    cueWindows.setProperty ("SelectedLiveListId", 7, nullptr);
    sparse.appendChild (cueWindows, nullptr);
    fresh.restoreFromTree (sparse);
    cueWindows.setProperty ("SelectedLiveListId", 8, nullptr);

    // The random id is not kept: a missing property overwrites it with 0, just as it clears the
    // name and view mode.
    EXPECT_EQ (fresh.getId(), 0);
    EXPECT_EQ (fresh.getName(), "");
    EXPECT_EQ (fresh.getViewMode(), 0);
    EXPECT_FALSE (fresh.getPanelLayout().isValid());
    EXPECT_FALSE (fresh.getStoredViewSet().isValid());
    EXPECT_EQ ((int) fresh.getCueListWindows()["SelectedLiveListId"], 7);

    juce::ValueTree again ("Workspace");
    fresh.saveToTree (again);
    // The two children that were missing are left out when saving, so one is written where a new
    // workspace writes three.
    ASSERT_EQ (again.getNumChildren(), 1);
    EXPECT_EQ (again.getChild (0).getType().toString(), "CueListWindows");
}

TEST (WorkspaceCommands, TheTwelveFollowTheMainAndWindowCommandsOnceEachWithTheirNamesAndKeys)
{
    WorkspaceTestContent f;

    // The list grows in one array: main commands, then window commands, then workspace commands.
    // The position of the last group and the check for duplicates both depend on this order.
    auto all = getMainCommandIds();
    ASSERT_EQ (all.size(), 56);
    f.windows().getAllCommands (all);
    // The count before the workspace commands are added is the index of the first of them.
    const auto firstWorkspaceCommand = all.size();
    f.workspaces().getAllCommands (all);

    juce::Array<juce::CommandID> workspaceIds;
    for (int i = firstWorkspaceCommand; i < all.size(); ++i)
        workspaceIds.add (all[i]);

    // Array equality fixes the order as well as the ids: add, update, then ten recalls from
    // 0x100572 to 0x10057B.
    EXPECT_EQ (workspaceIds, juce::Array<juce::CommandID> ({ 0x100570, 0x100571, 0x100572, 0x100573, 0x100574, 0x100575,
                                                             0x100576, 0x100577, 0x100578, 0x100579, 0x10057A, 0x10057B }));
    EXPECT_TRUE (all.contains (0x100660));
    EXPECT_TRUE (all.contains (0x1001650));
    // A set drops duplicates, so equal sizes mean that no id occurs twice across the three groups.
    EXPECT_EQ (std::set<juce::CommandID> (all.begin(), all.end()).size(), (size_t) all.size()) << "no id twice";

    const auto alt = juce::ModifierKeys::altModifier;
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // A null category means that the category is not checked; an empty key means that the command
    // must have no default key.
    struct Case { juce::ApplicationCommandTarget* target; juce::CommandID id; const char* name; const char* description; const char* category; juce::KeyPress key; };
    const Case cases[] {
        { &f.workspaces(), 0x100570, "Add New Workspace", "Create a new workspace to save the current window layout", "Workspaces", {} },
        { &f.workspaces(), 0x100571, "Update Active Workspace", "Update the active workspace with the current window layout", "Workspaces", {} },
        { &f.workspaces(), 0x100572, "Recall Workspace 1", "Recall the layout of workspace number 1", "Workspaces", juce::KeyPress ('1', alt, 0) },
        { &f.workspaces(), 0x10057A, "Recall Workspace 9", "Recall the layout of workspace number 9", "Workspaces", juce::KeyPress ('9', alt, 0) },
        { &f.workspaces(), 0x10057B, "Recall Workspace 10", "Recall the layout of workspace number 10", "Workspaces", juce::KeyPress ('0', alt, 0) },
        { &f.windows(), 0x100660, "Toggle Plugin Windows", "Show or hide all the plugin windows in the current View Set", nullptr, juce::KeyPress ('t', ctrl, 0) },
        { &f.windows(), 0x1001650, "Add a new ViewSet", "Create a new ViewSet. A ViewSet can save and recall the position and visibility of plugin windows", nullptr,
          juce::KeyPress ('m', ctrl | juce::ModifierKeys::shiftModifier, 0) },
    };

    for (const auto& c : cases)
    {
        juce::ApplicationCommandInfo info (c.id);
        c.target->getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.description, c.description);
        // No flag set means that the command is neither disabled nor ticked, even with no
        // workspace in the list.
        EXPECT_EQ (info.flags, 0);

        if (c.category != nullptr)
        {
            EXPECT_EQ (info.categoryName, c.category);
        }

        if (c.key.isValid())
            EXPECT_EQ (info.defaultKeypresses, juce::Array<juce::KeyPress> (c.key)) << c.name;
        else
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << c.name;
    }

    // Neither target fills or performs the other's commands, nor the main ones.
    for (auto* target : { (juce::ApplicationCommandTarget*) &f.workspaces(), (juce::ApplicationCommandTarget*) &f.windows() })
    {
        // Each target is offered one main command and one command of the other target. It must
        // leave the info empty and return false from perform, since a true would claim the command
        // and keep it from the target it belongs to.
        for (auto id : { (juce::CommandID) CommandIDs::fullScreen, (juce::CommandID) (target == &f.windows() ? 0x100570 : 0x100660) })
        {
            juce::ApplicationCommandInfo info (id);
            target->getCommandInfo (id, info);
            EXPECT_TRUE (info.shortName.isEmpty());
            EXPECT_FALSE (target->perform (juce::ApplicationCommandTarget::InvocationInfo (id)));
        }
    }
}

TEST (WorkspaceCommands, AltDigitsRecallByPlaceAndARecallBeyondTheListIsTakenAndDoesNothing)
{
    WorkspaceTestContent f;
    // Registering brings the default keys into the key mappings, and the first target is where a
    // pressed key is sent. The press helper below needs both.
    f.commands.registerAllCommandsForTarget (&f.workspaces());
    f.commands.setFirstCommandTarget (&f.workspaces());

    // Calls the target directly, past the command manager, so the return value is the target's own
    // answer.
    const auto perform = [&f] (juce::CommandID id) { return f.workspaces().perform (juce::ApplicationCommandTarget::InvocationInfo (id)); };
    const auto press = [&f] (int digit) { return f.commands.getKeyMappings()->keyPressed (juce::KeyPress ('0' + digit, juce::ModifierKeys::altModifier, 0), nullptr); };

    // The view mode changes after each add, so each workspace captures the mode set in the
    // previous round: the first has 1, the second 2 and the third 3, while the content ends at 4.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (perform (WorkspaceManager::addNewWorkspaceCommand));
        f.ui->setViewMode (i + 2);
    }

    // The last one added is the active one, so the update replaces the 3 of the third workspace
    // with the present 4.
    EXPECT_TRUE (perform (WorkspaceManager::updateActiveWorkspaceCommand));
    EXPECT_EQ (f.workspaces().getWorkspace (2)->getViewMode(), 4) << "the active third took the later view mode";

    EXPECT_TRUE (press (1));
    EXPECT_EQ (f.workspaces().getActiveWorkspaceIndex(), 0);
    EXPECT_EQ (f.ui->getViewMode(), 1);
    EXPECT_TRUE (press (2));
    EXPECT_EQ (f.workspaces().getActiveWorkspaceIndex(), 1);
    EXPECT_EQ (f.ui->getViewMode(), 2);

    // The fourth, and the tenth (Alt+0), with three workspaces.
    f.ui->setViewMode (3);
    // This is the recall of workspace 4: 0x100572 recalls the first, and three further on is the
    // fourth. It returns true although there are only three, so the command counts as handled.
    EXPECT_TRUE (perform (0x100575));
    EXPECT_TRUE (press (4));
    EXPECT_TRUE (press (0));
    EXPECT_EQ (f.workspaces().getActiveWorkspaceIndex(), 1);
    EXPECT_EQ (f.ui->getViewMode(), 3);
    EXPECT_EQ (f.workspaces().getNumWorkspaces(), 3);

    // The command manager in the base outlasts the content that owns this target, so the pointer
    // is cleared before the content goes.
    f.commands.setFirstCommandTarget (nullptr);
}

TEST (WorkspaceManager, NewWorkspacesAreNumberedByTheCountAndTheLastAddedOrRecalledIsActive)
{
    WorkspaceTestContent f;
    auto& workspaces = f.workspaces();
    // Log and counter are declared after the content, so they are gone before the manager they
    // listen to.
    WorkspaceEventLog log (workspaces);
    ChangeCounter changes (workspaces);

    EXPECT_EQ (workspaces.getActiveWorkspace(), nullptr);
    // An index of -1 goes with the null pointer above: no workspace is active.
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), -1);

    for (int i = 0; i < 3; ++i)
        workspaces.addNewWorkspace();

    EXPECT_EQ (f.workspaceNames(), juce::StringArray ({ "Workspace 1", "Workspace 2", "Workspace 3" }));
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 2);
    // Adding tells the listeners about the new place first and about the new active workspace
    // second.
    EXPECT_EQ (log.take(), juce::StringArray ({ "added 0", "active Workspace 1", "added 1", "active Workspace 2",
                                                "added 2", "active Workspace 3" }));
    EXPECT_GT (changes.takeDispatched(), 0);

    workspaces.removeWorkspace (1, false);
    workspaces.addNewWorkspace();
    // The number is the count after adding, not the highest number used: two workspaces were left,
    // so the new one is again "Workspace 3". Names may repeat; the ids tell the two apart.
    EXPECT_EQ (f.workspaceNames(), juce::StringArray ({ "Workspace 1", "Workspace 3", "Workspace 3" }));
    // Removing a workspace that is not active sends no "active" event, although the active one
    // moves from index 2 to 1.
    EXPECT_EQ (log.take(), juce::StringArray ({ "removed 1", "added 2", "active Workspace 3" }));

    // Removing the active one leaves none active; a recall makes one active again.
    workspaces.removeWorkspace (2, false);
    EXPECT_EQ (workspaces.getActiveWorkspace(), nullptr);
    workspaces.recallWorkspace (1);
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 1);
    // When the active workspace is removed, listeners hear that none is active before they hear
    // about the removal. The recall then sends one event of its own.
    EXPECT_EQ (log.take(), juce::StringArray ({ "active none", "removed 2", "active Workspace 3" }));

    // Indexes outside the list do nothing, and tell nobody.
    changes.takeDispatched();
    // With two workspaces left, 2 is the first index past the end, -1 the value used for "none",
    // and 99 is far outside.
    for (int index : { -1, 2, 99 })
    {
        workspaces.recallWorkspace (index);
        workspaces.removeWorkspace (index, false);
        workspaces.renameWorkspace (index, "X");
        workspaces.updateWorkspace (index);
    }

    EXPECT_EQ (workspaces.getNumWorkspaces(), 2);
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 1);
    EXPECT_TRUE (log.take().isEmpty());
    EXPECT_EQ (changes.takeDispatched(), 0);

    // A workspace cue recalls by id.
    workspaces.recallWorkspaceById (workspaces.getWorkspace (0)->getId());
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 0);
    // An id that no workspace in the list has leaves the active one as it was.
    workspaces.recallWorkspaceById (0);
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 0);
}

TEST (WorkspaceManager, ACancelledDeleteOrRenameChangesNothingAndAnEmptyNameMayBeConfirmed)
{
    WorkspaceTestContent f;
    auto& workspaces = f.workspaces();
    // Answers are queued before the call that asks, and each question is recorded, so no real box
    // has to be answered.
    auto& prompts = ScriptedPrompts::current();

    for (int i = 0; i < 3; ++i)
        workspaces.addNewWorkspace();

    WorkspaceEventLog log (workspaces);
    ChangeCounter changes (workspaces);
    changes.takeDispatched();   // the change the adds above broadcast

    // Index 1 is not the active workspace, so the checks cover the list, the active index, the
    // listeners and the change broadcast all at once.
    prompts.expectCancel();
    workspaces.removeWorkspace (1, true);
    EXPECT_EQ (f.workspaceNames(), juce::StringArray ({ "Workspace 1", "Workspace 2", "Workspace 3" }));
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 2);
    EXPECT_TRUE (log.take().isEmpty());
    EXPECT_EQ (changes.takeDispatched(), 0);

    ASSERT_EQ (prompts.getRequests().size(), 1u);
    // Copied, because the list of requests grows with the questions that follow.
    const auto question = prompts.getRequests().back();
    EXPECT_EQ (question.kind, ModalPrompts::Kind::okCancel);
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (question.title, "Delete Workspace");
    EXPECT_EQ (question.message, "Do you want to delete the workspace Workspace 2?");

    prompts.expectOk();
    workspaces.removeWorkspace (1, true);
    EXPECT_EQ (f.workspaceNames(), juce::StringArray ({ "Workspace 1", "Workspace 3" }));

    // The name box starts from the current name; Cancel keeps it.
    prompts.expect (ModalPrompts::Kind::nameBox, { 0, "ignored", {} });
    // An empty name as the argument means "ask the user"; a non-empty one is used directly, as the
    // last rename shows.
    workspaces.renameWorkspace (0, {});
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "Workspace 1");
    const auto box = prompts.getRequests().back();
    EXPECT_EQ (box.title, "Rename Workspace");
    EXPECT_EQ (box.label, "Workspace Name:");
    EXPECT_EQ (box.text, "Workspace 1");

    // An empty answer that was confirmed is a valid name, whereas an empty argument only opens the
    // box.
    prompts.expectName ("");
    workspaces.renameWorkspace (0, {});
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "");

    // Compared with the count after the next rename, which must not add a request.
    const auto asked = prompts.getRequests().size();
    workspaces.renameWorkspace (1, "Front of House");
    EXPECT_EQ (workspaces.getWorkspace (1)->getName(), "Front of House");
    EXPECT_EQ (prompts.getRequests().size(), asked) << "a given name asks nothing";
    // An answer still in the queue would mean that an expected question was never asked.
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (WorkspaceManager, LoadingSkipsStrayChildrenAndATreeOfAnotherTypeChangesNothing)
{
    WorkspaceTestContent f;
    auto& workspaces = f.workspaces();
    workspaces.addNewWorkspace();
    // The id tells the original workspace from a new one with the same name, so the loop can see
    // that it was really kept.
    const auto keptId = workspaces.getWorkspace (0)->getId();

    ChangeCounter changes (workspaces);
    changes.takeDispatched();   // the change the add above broadcast

    // An invalid tree and two that differ from the expected "Workspaces" only in name. The type is
    // decided before anything is cleared, so the existing workspace stays, and stays active.
    for (const auto& other : { juce::ValueTree(), juce::ValueTree ("Workspace"), juce::ValueTree ("WorkspaceList") })
    {
        workspaces.loadFromTree (other);
        ASSERT_EQ (workspaces.getNumWorkspaces(), 1);
        EXPECT_EQ (workspaces.getWorkspace (0)->getId(), keptId);
        EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 0);
    }

    EXPECT_EQ (changes.takeDispatched(), 0);

    juce::ValueTree stored ("Workspaces");
    // The number is the count of children before the append, so the children are "Workspace 0",
    // "CueListWindows 1" and "Workspace 2", with ids 1000 to 1002. Skipping the middle one puts id
    // 1002 at index 1.
    for (const auto* type : { "Workspace", "CueListWindows", "Workspace" })
    {
        juce::ValueTree child (type);
        child.setProperty ("WorkspaceName", juce::String (type) + " " + juce::String (stored.getNumChildren()), nullptr);
        child.setProperty ("WorkspaceId", (juce::int64) (1000 + stored.getNumChildren()), nullptr);
        stored.appendChild (child, nullptr);
    }

    workspaces.loadFromTree (stored);
    EXPECT_EQ (f.workspaceNames(), juce::StringArray ({ "Workspace 0", "Workspace 2" }));
    EXPECT_EQ (workspaces.getWorkspace (1)->getId(), 1002);
    EXPECT_EQ (workspaces.getActiveWorkspace(), nullptr) << "no workspace is active after loading";
    EXPECT_GT (changes.takeDispatched(), 0);

    // An empty list replaces the workspaces too.
    workspaces.loadFromTree (juce::ValueTree ("Workspaces"));
    EXPECT_EQ (workspaces.getNumWorkspaces(), 0);
}

TEST (GuiWorkspaces, UpdatedTwiceThenRecalledGivesTheSecondCaptureWithPanelOrderAndRollUps)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    WorkspaceTestWindow f;
    auto& panels = f.ui->getPanelManager();
    auto& left = panels.getLeftArea();
    auto& cueWindows = *f.ui->getCueListWindowManager();
    auto one = f.addPlugin (200001);
    auto two = f.addPlugin (200002);
    auto* intro = f.model->getCueListManager()->addCueList();
    auto* encore = f.model->getCueListManager()->addCueList();

    // First capture: patch grid, Audio rolled up, the intro list open, plug-in 1 in view set 1.
    f.ui->setViewMode (3);
    panels.getPanelById (100)->setRolledUp (true);
    cueWindows.showWindow (intro);
    f.windows().showWindow (200001, false);
    // Adding captures the present layout at once, so everything the workspace is to hold has to be
    // set up before this call.
    auto* workspace = f.workspaces().addNewWorkspace();

    // Second capture: wire view, MIDI moved to the bottom and unrolled, the encore list open
    // instead, a second view set with plug-in 2.
    f.ui->setViewMode (4);
    auto* midi = panels.getPanelById (110);
    // Removing a panel and adding it again puts it at the bottom: 100 110 120 140 becomes 100 120
    // 140 110. Panel 140 is rolled up from the start, and 100 was rolled up above.
    left.removePanel (midi);
    left.addPanel (midi);
    midi->setRolledUp (false);
    cueWindows.closeWindow (cueWindows.findWindow (intro));
    cueWindows.showWindow (encore);
    // The plug-in window shown next goes into this new set, so the two sets hold different
    // windows.
    f.windows().addViewSet (true);
    f.windows().showWindow (200002, false);
    // Lets pending window and layout messages finish, so that the capture sees the final state.
    velunor::test::pumpFor (100);
    // Overwrites the same workspace, so nothing of the first capture may come back on recall.
    f.workspaces().updateActiveWorkspace();

    const auto secondColumn = workspacePanelColumn (left);
    EXPECT_EQ (secondColumn, "100r 120 140r 110");
    VirtualDisplay::saveSnapshot (f.window, "GuiWorkspaces-second-capture");

    // Everything moved away again.
    f.ui->setViewMode (1);
    panels.getPanelById (100)->setRolledUp (false);
    // Moving 110 and then 100 to the bottom leaves 120 140 110 100. With 120 rolled up and 100
    // unrolled, both the order and the roll-ups differ from the capture.
    left.removePanel (midi);
    left.addPanel (midi);
    left.removePanel (panels.getPanelById (100));
    left.addPanel (panels.getPanelById (100));
    panels.getPanelById (120)->setRolledUp (true);
    cueWindows.closeAllWindows();
    // The intro list belongs to the first capture only. Opening it here shows that a recall also
    // closes windows which the workspace does not hold.
    cueWindows.showWindow (intro);
    f.windows().recallViewSet (0);
    // Were the column already the same, the recall could do nothing and still pass.
    ASSERT_NE (workspacePanelColumn (left), secondColumn);

    f.workspaces().recallWorkspace (0);
    // Waits until mode, column, cue-list windows and view set have all arrived; the checks below
    // then name the one that failed if the wait ran out.
    EXPECT_TRUE (velunor::test::pumpUntil ([&]
                                           {
                                               return f.workspaces().getActiveWorkspace() == workspace && f.ui->getViewMode() == 4
                                                   && workspacePanelColumn (left) == secondColumn && cueWindows.findWindow (intro) == nullptr
                                                   && f.windows().getCurrentViewSetIndex() == 1;
                                           }));

    EXPECT_EQ (f.workspaces().getActiveWorkspace(), workspace);
    EXPECT_EQ (f.ui->getViewMode(), 4);
    EXPECT_EQ (panels.getMainComponent(), f.ui->getView (4));
    EXPECT_EQ (workspacePanelColumn (left), secondColumn);
    // The right column was never touched, so it still has its starting order and roll-ups.
    EXPECT_EQ (workspacePanelColumn (panels.getRightArea()), "600 610 620 640r 650r 660r");
    EXPECT_EQ (cueWindows.findWindow (intro), nullptr);
    EXPECT_NE (cueWindows.findWindow (encore), nullptr);
    EXPECT_EQ (f.windows().getCurrentViewSetIndex(), 1);
    // Plug-in 1 was opened in the other set and must not appear here.
    EXPECT_EQ (workspaceOpenWindows (f.windows()), "View Set 2: 200002");
    VirtualDisplay::saveSnapshot (f.window, "GuiWorkspaces-recalled");
}

TEST (Workspaces, ARecalledWorkspaceWhoseViewSetWentRebuildsItAsANewCurrentSet)
{
    WorkspaceTestContent f;
    auto& windows = f.windows();
    auto one = f.addPlugin (200001);
    auto two = f.addPlugin (200002);

    windows.showWindow (200001, false);
    auto* stage = windows.addViewSet (true);
    windows.renameViewSet (stage, "Stage");
    windows.showWindow (200002, false);
    // Kept as a number, because stage must not be used any more once the set is removed below.
    const auto stageId = stage->getId();
    // Captured with "Stage" current, so the workspace stores that set with its id, name and
    // window.
    f.workspaces().addNewWorkspace();

    // Another set is made current first, so the removal takes away one that is not in use and the
    // set left over is the one to watch.
    windows.recallViewSet (0);
    windows.removeViewSet (stage);
    ASSERT_EQ (windows.getNumViewSets(), 1);
    // This pointer is used to the end of the test to show that the recall adds a set and does not
    // overwrite the current one.
    auto* first = windows.getViewSet (0);

    f.workspaces().recallWorkspace (0);

    ASSERT_EQ (windows.getNumViewSets(), 2);
    EXPECT_EQ (first->getId(), 1) << "the set that was current keeps its id";
    EXPECT_EQ (first->getName(), "View Set 1");
    ASSERT_NE (first->findItem (200001), nullptr) << "... and its windows";
    EXPECT_EQ (first->findItem (200002), nullptr);

    EXPECT_EQ (windows.getCurrentViewSetIndex(), 1);
    // The rebuilt set gets its old id back, and that is what lets the second recall find it
    // without building a third.
    EXPECT_EQ (windows.getCurrentViewSetId(), stageId);
    EXPECT_EQ (workspaceOpenWindows (windows), "Stage: 200002");

    // Recalled again, the rebuilt set is found by its id: no third set.
    windows.recallViewSet (0);
    f.workspaces().recallWorkspace (0);
    EXPECT_EQ (windows.getNumViewSets(), 2);
    EXPECT_EQ (windows.getCurrentViewSetId(), stageId);

    // A workspace stored without a view set leaves the sets alone; one recalled without its
    // view set too.
    juce::ValueTree bare ("Workspaces");
    bare.appendChild (juce::ValueTree ("Workspace"), nullptr);
    f.workspaces().loadFromTree (bare);
    // Set 0 is made current first, so the index check below would notice a recall that switched
    // sets.
    windows.recallViewSet (0);
    f.workspaces().recallWorkspace (0);
    EXPECT_EQ (windows.getNumViewSets(), 2);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 0);
    EXPECT_EQ (first->getName(), "View Set 1");
    EXPECT_EQ (first->getId(), 1);
}

TEST (Workspaces, AProjectRoundTripKeepsWorkspacesViewSetsSnapshotFoldersAndWireViewPositions)
{
    WorkspaceTestContent f;
    auto& project = f.model->getProjectManager()->getProject();
    // Node positions live in the graph inside the wire view, which is view 4, and not in the
    // model.
    auto& graph = dynamic_cast<WireView*> (f.ui->getView (4))->getGraphView();
    // The nodes are brought up to date first, so the hardware input has a position of its own that
    // the test can replace with one it will recognise.
    graph.updateNodes();
    const auto node = AudioEngine::Router::hardwareInputNodeId;
    ASSERT_NE (graph.getNodePosition (node), juce::Point<int> (-1, -1));
    graph.setNodePosition (node, { 321, 123 });

    // The two workspaces are made to differ: mode 2 with the first view set, then mode 3 with a
    // second set and panel 660 unrolled. A mix-up on loading would therefore show.
    f.ui->setViewMode (2);
    f.workspaces().addNewWorkspace();
    f.windows().addViewSet (true);
    f.ui->setViewMode (3);
    f.ui->getPanelManager().getPanelById (660)->setRolledUp (false);
    f.workspaces().addNewWorkspace();
    f.workspaces().renameWorkspace (1, "Encore");
    // The lambda runs on the spot: it saves the workspace to a tree, replaces only the id and
    // hands the tree back to the same workspace, so everything else stays as captured.
    f.workspaces().getWorkspace (0)->restoreFromTree ([&]
    {
        // An id with the top bit set, as a random id may be.
        juce::ValueTree t ("Workspace");
        f.workspaces().getWorkspace (0)->saveToTree (t);
        t.setProperty ("WorkspaceId", (juce::int64) 3000000000LL, nullptr);
        return t;
    }());

    // Global snapshots, one in a folder of the snapshot panel's tree.
    auto& snapshots = *f.model->getGlobalSnapshotList();
    auto* verse = snapshots.createSnapshot ("Verse");
    snapshots.createSnapshot ("Chorus");
    auto* snapshotPanel = dynamic_cast<GlobalSnapshotsPanel*> (f.ui->getPanelManager().getPanelById (VNPanelManager::globalSnapshotsPanelId)->getContentComponent());
    ASSERT_NE (snapshotPanel, nullptr);
    auto* folders = &snapshotPanel->getSnapshotTree();
    folders->getRootFolder().addFolder ("Act 2");
    // The two snapshots have places 0 and 1 in the root, so the new folder is found at 2.
    auto* act = dynamic_cast<FolderItem*> (folders->getRootFolder().getSubItem (2));
    ASSERT_NE (act, nullptr);
    // The drop handler is called directly with the row of "Verse", which moves it from the root
    // into the folder.
    act->itemsDropped ({ folders->findRow (verse) }, -1);

    // Folders appear as "name[number of entries]" and snapshots by their name. After the drop the
    // root reads "Chorus,Act 2[1]": one loose snapshot and one folder with one entry.
    const auto describeFolders = [&folders]
    {
        juce::StringArray parts;
        auto& rootFolder = folders->getRootFolder();
        for (int i = 0; i < rootFolder.getNumSubItems(); ++i)
        {
            auto* item = rootFolder.getSubItem (i);
            if (auto* folder = dynamic_cast<FolderItem*> (item))
                parts.add (folder->getName() + "[" + juce::String (folder->getNumSubItems()) + "]");
            else if (auto* row = dynamic_cast<GlobalSnapshotTree::GlobalSnapshotTreeItem*> (item))
                parts.add (row->getSnapshot() != nullptr ? row->getSnapshot()->getName() : "?");
        }
        return parts.joinIntoString (",");
    };
    ASSERT_EQ (describeFolders(), "Chorus,Act 2[1]");

    juce::ValueTree root (Project::projectFileType);
    project.writeState (root);

    juce::StringArray types;
    for (const auto& child : root)
        types.add (child.getType().toString());

    // The order of the children is part of the stored form, so the place is checked and not just
    // the presence.
    EXPECT_EQ (types.indexOf ("WindowManager"), types.indexOf ("Chains") + 1);
    ASSERT_GE (types.size(), 3);
    // Counted from the end, so other children may be added earlier in the file without breaking
    // this check.
    EXPECT_EQ (types[types.size() - 3], "Workspaces");
    EXPECT_EQ (types[types.size() - 2], "uiComp");
    EXPECT_EQ (types[types.size() - 1], "WireView");

    const auto storedWorkspaces = root.getChildWithName ("Workspaces");
    ASSERT_EQ (storedWorkspaces.getNumChildren(), 2);
    EXPECT_TRUE (storedWorkspaces.getChild (0)["WorkspaceId"].isInt64());
    EXPECT_EQ ((juce::int64) storedWorkspaces.getChild (0)["WorkspaceId"], 3000000000LL);
    EXPECT_EQ (root.getChildWithName ("WireView").getChildWithName ("Nodes").getNumChildren(), graph.getNumNodes());

    // Through the binary encoding of the project file.
    juce::MemoryOutputStream bytes;
    // Written and read back in memory, so the load below works from decoded data and shares
    // nothing with the live trees.
    root.writeToStream (bytes);
    auto read = juce::ValueTree::readFromData (bytes.getData(), bytes.getDataSize());
    ASSERT_TRUE (read.isEquivalentTo (root));

    // The values are copied out because loading replaces the workspace objects.
    juce::Array<int> ids, modes, viewSetIds;
    juce::StringArray names;
    juce::Array<juce::ValueTree> layouts;

    for (int i = 0; i < f.workspaces().getNumWorkspaces(); ++i)
    {
        auto* w = f.workspaces().getWorkspace (i);
        ids.add (w->getId());
        names.add (w->getName());
        modes.add (w->getViewMode());
        viewSetIds.add (w->getStoredViewSetId());
        // A ValueTree only refers to shared data, so a real copy is needed to compare with after
        // the load.
        layouts.add (w->getPanelLayout().createCopy());
    }

    // 3000000000 does not fit a signed int; the same 32 bits read as -1294967296, which is the id
    // in memory.
    EXPECT_EQ (ids[0], (int) 3000000000LL);
    EXPECT_EQ (modes, juce::Array<int> ({ 2, 3 }));

    // Everything changed, then the project loaded back.
    f.workspaces().removeWorkspace (0, false);
    f.workspaces().addNewWorkspace();
    f.windows().clearViewSets (true);
    graph.setNodePosition (node, { 10, 10 });

    project.initEmptyProject();
    // Makes sure that the folder is gone before the load, so finding it afterwards means that it
    // came from the file.
    ASSERT_EQ (describeFolders(), "") << "no snapshots and no folders";
    project.loadProject (read, true);

    ASSERT_EQ (f.workspaces().getNumWorkspaces(), 2);
    // Which workspace was active is not restored; after a load none is, until one is added or
    // recalled.
    EXPECT_EQ (f.workspaces().getActiveWorkspace(), nullptr);

    for (int i = 0; i < 2; ++i)
    {
        auto* w = f.workspaces().getWorkspace (i);
        EXPECT_EQ (w->getId(), ids[i]);
        EXPECT_EQ (w->getName(), names[i]);
        EXPECT_EQ (w->getViewMode(), modes[i]);
        EXPECT_EQ (w->getStoredViewSetId(), viewSetIds[i]);
        EXPECT_TRUE (w->getPanelLayout().isEquivalentTo (layouts[i])) << i;
    }

    ASSERT_EQ (f.windows().getNumViewSets(), 2);
    // The second workspace was captured with the added set current, so its stored id must match
    // the second set again. Otherwise a recall would build another one.
    EXPECT_EQ (f.windows().getViewSet (1)->getId(), viewSetIds[1]) << "the view sets came back with their ids";
    EXPECT_EQ (graph.getNodePosition (node), juce::Point<int> (321, 123));
    EXPECT_EQ (describeFolders(), "Chorus,Act 2[1]") << "the snapshot folders came back from \"uiComp\"";

    // A project without the user-interface children keeps the workspaces.
    juce::ValueTree bare (Project::projectFileType);
    // Loading into the project directly leaves the list alone when the child is absent. Opening a
    // file through the project manager is different: the next test expects an empty list for such
    // a file.
    project.loadProject (bare, true);
    EXPECT_EQ (f.workspaces().getNumWorkspaces(), 2);
}

TEST (Workspaces, EachProjectKeepsItsOwnWorkspacesThroughCloseNewAndOpen)
{
    WorkspaceTestContent f;
    auto& projects = *f.model->getProjectManager();
    projects.startEmptyProject();

    const auto folder = velunor::test::TestEnvironment::getScratchFolder();
    const auto showA = folder.getChildFile ("Workspaces A.rack2"), showB = folder.getChildFile ("Workspaces B.rack2");

    // Show A has two workspaces, the second one active.
    f.workspaces().addNewWorkspace();
    f.workspaces().renameWorkspace (0, "A stage");
    f.workspaces().addNewWorkspace();
    f.workspaces().renameWorkspace (1, "A desk");
    // Saved while "A desk" is active, so the steps below can show that opening the file makes no
    // workspace active.
    ASSERT_TRUE (projects.saveProjectToFile (showA, true, false, true));

    // Closing leaves the new project with none of A's.
    ASSERT_TRUE (projects.closeProject (true));
    EXPECT_EQ (f.workspaceNames(), juce::StringArray());
    EXPECT_EQ (f.workspaces().getActiveWorkspace(), nullptr);

    // Show B has one.
    f.workspaces().addNewWorkspace();
    f.workspaces().renameWorkspace (0, "B band");
    ASSERT_TRUE (projects.saveProjectToFile (showB, true, false, true));

    // A file from before workspaces (no "Workspaces" child) opens with none.
    const auto older = folder.getChildFile ("Workspaces none.rack2");
    {
        juce::String error;
        // Taken from show B, so the file is a complete project that lacks only the one child.
        auto tree = StoredFileReader::readTree (showB, error);
        ASSERT_TRUE (tree.isValid()) << error;
        tree.removeChild (tree.getChildWithName ("Workspaces"), nullptr);
        ASSERT_TRUE (StoredFileWriter::writeTree (older, tree).wasOk());
    }

    // An assertion that fails inside act leaves only that function; the checks of the step and the
    // later steps still run.
    struct Step { const char* what; std::function<void()> act; juce::StringArray expected; };
    // Each project is opened over the workspaces of another one. The older file and New Project
    // both follow A on purpose: with A's two workspaces in the list beforehand, an empty result
    // proves that they were cleared.
    const Step steps[] = {
        { "Open A over B",            [&] { ASSERT_TRUE (projects.openProjectFile (showA, true)); }, { "A stage", "A desk" } },
        { "Open B over A",            [&] { ASSERT_TRUE (projects.openProjectFile (showB, true)); }, { "B band" } },
        { "B saved and opened again", [&] { ASSERT_TRUE (projects.saveProject());
                                            ASSERT_TRUE (projects.openProjectFile (showB, true)); }, { "B band" } },
        { "A again",                  [&] { ASSERT_TRUE (projects.openProjectFile (showA, true)); }, { "A stage", "A desk" } },
        { "an older file over A",     [&] { ASSERT_TRUE (projects.openProjectFile (older, true)); }, {} },
        { "A, then New Project",      [&] { ASSERT_TRUE (projects.openProjectFile (showA, true));
                                            projects.newProject(); }, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (f.workspaceNames(), step.expected);
        EXPECT_EQ (f.workspaces().getActiveWorkspace(), nullptr);
        // Filling or clearing the list during a load must not mark the project as changed.
        EXPECT_FALSE (projects.getProject().hasChanged());
    }

    // What each file holds is its own workspaces alone.
    for (const auto& [file, expected] : { std::pair<juce::File, juce::StringArray> { showA, { "A stage", "A desk" } },
                                          { showB, { "B band" } } })
    {
        SCOPED_TRACE (file.getFileName());
        juce::String error;
        // Read straight from the file, past the project and the manager, so that leftovers hidden
        // by a later load would still be seen. If the file cannot be read, the tree is invalid,
        // the names stay empty and the comparison fails with the error text.
        const auto stored = StoredFileReader::readTree (file, error).getChildWithName ("Workspaces");
        juce::StringArray names;

        for (const auto& workspace : stored)
            names.add (workspace["WorkspaceName"].toString());

        EXPECT_EQ (names, expected) << error;
    }
}
