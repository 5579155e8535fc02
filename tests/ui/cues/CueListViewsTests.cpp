// The floating cue-list windows and the live cue list against a real cue-list manager (the
// windows need the display).
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"
#include "cues/CommentCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/RealKeyboard.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueEditorArea.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "rig/TestAppContext.h"

#include <functional>
#include <optional>

namespace
{
    // A model with a floating-window manager but no program around it: the main content is a bare
    // component and the command manager has no commands until a test registers some.
    struct CueViewsFixture
    {
        CueListManager& lists() const   { return *model->getCueListManager(); }

        // Adds a list with one top-level comment cue per text, in the order given; no texts give
        // an empty list. The cues are handed over to the list and not deleted here.
        CueList* addListWithCues (std::initializer_list<const char*> comments) const
        {
            auto* list = lists().addCueList();

            for (auto* text : comments)
            {
                auto* cue = new CommentCue();
                cue->setComment (text, false);
                list->insertCue (cue, -1, true);
            }

            return list;
        }

        // The order of these members matters. The window manager is built from the other three, so
        // it comes last and is destroyed first, while the model, the command manager and the main
        // content still exist.
        juce::ApplicationCommandManager commands;
        juce::Component mainContent;
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        CueListWindowManager windows { model->getCueListManager(), model.get(), commands, mainContent };
    };

    /** Groups "G1" to "G<n>" of two comment cues each ("a1", "a2", ...) in a new list. */
    CueList* addCueViewsGroups (CueListManager& lists, int numGroups)
    {
        auto* list = lists.addCueList();

        for (int g = 0; g < numGroups; ++g)
        {
            auto* group = new CueGroup();
            group->setCueNumber (juce::String (g + 1));
            group->setName ("G" + juce::String (g + 1));
            list->insertCue (group, -1, false);

            for (int a = 0; a < 2; ++a)
            {
                auto* action = new CommentCue();
                // Numbers run on from group to group: for the second group g is 1, so its cues are
                // 2*1+0+1 = 3 and 2*1+1+1 = 4. The tests lean on this: a3 and a4 are in G2, a5 in
                // G3, a9 in G5.
                action->setName ("a" + juce::String (2 * g + a + 1));
                group->insertCue (action, -1, false);
            }
        }

        return list;
    }

    // Returns the first cue of that name at any depth, or null if there is none. The walk cannot
    // be stopped early, so the check for null keeps a later cue of the same name from replacing
    // the first.
    Cue* findCueViewsCue (CueList& list, const juce::String& name)
    {
        Cue* found = nullptr;
        list.forEachNestedCue ([&] (Cue& c) { if (found == nullptr && c.getName() == name) found = &c; });
        return found;
    }

    /** What a tree shows of the list: whether G2 is open, the selected cues, the scroll position. */
    juce::String cueViewsTreeState (CueListUi& tree, CueList& list)
    {
        // A G2 without a row reads as closed. All three facts go into one string, so a single
        // comparison covers them and a failure prints them together.
        auto* g2 = tree.findItemForCue (findCueViewsCue (list, "G2"));
        juce::StringArray selected;

        for (auto* cue : tree.getSelectedCues())
            selected.add (cue->getName());

        return juce::String (g2 != nullptr && g2->isOpen() ? "G2 open" : "G2 closed") + ", selected " + selected.joinIntoString (",")
             + ", scroll " + juce::String (tree.getViewport()->getViewPositionY());
    }

    /** The rows of a tree as "G1[a1,a2] G2[a3,a4] ...": top-level rows with their sub-rows. */
    juce::String cueViewsRows (CueListUi& tree)
    {
        // Sub-rows are counted whether their group is open or closed, so opening or closing a
        // group does not alter the text. A tree without a root gives an empty string, a top-level
        // row without a cue shows as "?", and sub-rows without a cue are left out.
        juce::StringArray groups;
        auto* root = tree.getRootCueItem();

        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
        {
            auto* group = dynamic_cast<CueListUiItem*> (root->getSubItem (i));
            juce::StringArray actions;

            for (int j = 0; group != nullptr && j < group->getNumSubItems(); ++j)
                if (auto* action = dynamic_cast<CueListUiItem*> (group->getSubItem (j)); action != nullptr && action->getCue() != nullptr)
                    actions.add (action->getCue()->getName());

            groups.add ((group != nullptr && group->getCue() != nullptr ? group->getCue()->getName() : juce::String ("?"))
                        + "[" + actions.joinIntoString (",") + "]");
        }

        return groups.joinIntoString (" ");
    }

    /** The same of the list itself. */
    juce::String cueViewsListRows (CueList& list)
    {
        // Uses exactly the format of cueViewsRows, so that the two strings can be compared
        // directly. A top-level cue that is not a group appears as its name with empty brackets.
        juce::StringArray groups;

        for (int i = 0; i < list.getNumCues(); ++i)
        {
            auto* group = dynamic_cast<CueGroup*> (list.getCue (i));
            juce::StringArray actions;

            for (int j = 0; group != nullptr && j < group->getNumCues(); ++j)
                actions.add (group->getCue (j)->getName());

            groups.add (list.getCue (i)->getName() + "[" + actions.joinIntoString (",") + "]");
        }

        return groups.joinIntoString (" ");
    }

    /** Whether the cue's row lies wholly inside the tree's visible area. */
    bool cueViewsRowInView (CueListUi& tree, Cue* cue)
    {
        // A cue without a row counts as not in view.
        auto* row = tree.findItemForCue (cue);

        if (row == nullptr)
            return false;

        // The position spans the open sub-rows too: the row itself is its first item height.
        const auto top = row->getItemPosition (true).getY();
        // The top is measured from the visible area, so it is negative for a row scrolled off
        // above. In a view 400 high with rows of 20, a top of 380 still counts as inside and 381
        // does not.
        return top >= 0 && top + row->getItemHeight() <= tree.getViewport()->getViewHeight();
    }

    /** Drops the tree's selected rows at a point of the tree, as a drag of its rows ends. */
    void dropCueViewsSelection (CueListUi& tree, Cue* beforeCue)
    {
        for (int i = 0; i < 3; ++i)
            velunor::test::pumpPostedMessages();   // the rows laid out

        auto* row = tree.findItemForCue (beforeCue);
        ASSERT_NE (row, nullptr);
        const auto area = row->getItemPosition (true);
        // The point has to lie in the upper part of the target row for the drop to land before it.
        // The area of an open group includes its sub-rows: with two of the same height as the
        // group's row it is three rows high, and an eighth of that is 3/8 of the first row. A
        // closed group or a single cue gives 1/8 of its row.
        tree.itemDropped ({ "CueListItem", &tree, { 120, area.getY() + area.getHeight() / 8 } });
    }

    /** The main content in the program's main window, with its own command manager as the
        program's and the key mappings listening to the window, as the application builds them;
        the empty project started. */
    struct CueWindowsRig : velunor::test::ScopedCommandManager
    {
        // The content is made and named as the command target before the window shows it. Starting
        // the empty project comes last, and the test may only go on once the content is enabled
        // and the change messages of the new project have been handled; otherwise they would
        // arrive in the middle of a test.
        CueWindowsRig()
        {
            content = std::make_unique<UiComponent> (model.get());
            commands.setFirstCommandTarget (content.get());
            window.setContentNonOwned (content.get(), true);
            window.addKeyListener (commands.getKeyMappings());
            window.setBounds (0, 0, 1000, 700);
            window.setVisible (true);
            velunor::test::pumpUntil ([this] { return window.isShowing(); });
            model->getProjectManager()->startEmptyProject();
            EXPECT_TRUE (velunor::test::pumpUntil ([this] { return content->isEnabled(); }));
            EXPECT_TRUE (velunor::test::pumpPostedMessages());   // the managers' change messages of the new project
        }

        // Taken apart in the reverse order of use. The floating windows close while the content
        // that holds their manager still lives, the main window lets go of the content it does not
        // own before that is deleted, and the command manager forgets the content as its target.
        // The model goes after the content, which was given a plain pointer to it.
        ~CueWindowsRig()
        {
            windows().closeAllWindows();
            window.removeKeyListener (commands.getKeyMappings());
            window.clearContentComponent();
            commands.setFirstCommandTarget (nullptr);
            content.reset();
            model = nullptr;
        }

        CueListManager& lists() const          { return *model->getCueListManager(); }
        // Reached through the content, so it can be used only between the content's creation and
        // its reset in the destructor.
        CueListWindowManager& windows() const  { return *content->getCueListWindowManager(); }

        /** The list's window, shown, 700 by 500 at (300, 150). */
        CueListWindow* openWindow (CueList* list)
        {
            // Returns null if the manager made no window, which callers check. The bounds are
            // fixed because later checks compare a window made anew with exactly these numbers.
            windows().showWindow (list);
            auto* w = windows().findWindow (list);

            if (w != nullptr)
            {
                w->setBounds (300, 150, 700, 500);
                velunor::test::pumpUntil ([w] { return w->isShowing(); });
                velunor::test::pumpPostedMessages();
            }

            return w;
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> content;
        MainWindow window { "Velunor", juce::Colour (0xff151515), juce::DocumentWindow::allButtons, true };
    };

    // Finds the entry of a list by its uid, or returns null. The entry is copied into the caller's
    // variable because the loop variable ends with the loop. A ValueTree copy refers to the same
    // data, so a property set through it also changes the tree that was searched.
    const juce::ValueTree* findCueViewsEntry (const juce::ValueTree& tree, int listUid, juce::ValueTree& found)
    {
        for (const auto& entry : tree)
            if ((int) entry["CueListId"] == listUid)
                return &(found = entry);

        return nullptr;
    }
}

//==============================================================================
TEST (GuiCueListWindowManager, SavesEveryListInOrderAndRestoresWindowsWhereTheyWere)
{
    // Two lists, of which only the second gets a window, so that saving and restoring are seen for
    // both an open and a closed one.
    CueViewsFixture f;
    auto* first = f.addListWithCues ({ "Intro" });
    auto* second = f.addListWithCues ({ "Verse" });

    f.windows.showWindow (second);
    auto* window = f.windows.findWindow (second);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (f.windows.findWindow (first), nullptr);
    // A place chosen by the test, so that finding the window there after the restore means the
    // position was stored and not just given again by default.
    window->setTopLeftPosition (140, 90);

    // A visible window is left where it is.
    f.windows.showWindow (second);
    EXPECT_EQ (f.windows.getNumWindows(), 1);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 90));

    f.windows.setSelectedLiveListId (second->getUid());
    juce::ValueTree stored ("CueListWindows");
    f.windows.saveToValueTree (stored);

    // The list without a window has an entry too; its "ListVisible" is false. Entries follow the
    // order of the lists, so index 0 is the first list and index 1 the second.
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ ((int) stored.getChild (0)["CueListId"], first->getUid());
    EXPECT_FALSE ((bool) stored.getChild (0)["ListVisible"]);
    EXPECT_TRUE ((bool) stored.getChild (1)["ListVisible"]);
    EXPECT_TRUE (stored.getChild (1).getChildWithName ("CueListWindowState")["WindowState"].toString().isNotEmpty());
    EXPECT_EQ ((int) stored["SelectedLiveListId"], second->getUid());

    // Closed, moved elsewhere in between, then restored: back at the stored place.
    f.windows.closeAllWindows();
    EXPECT_EQ (f.windows.getNumWindows(), 0);
    // Cleared before the restore, so the id found afterwards can only have come from the stored
    // tree.
    f.windows.setSelectedLiveListId (0);
    f.windows.restoreFromValueTree (stored);

    auto* reopened = f.windows.findWindow (second);
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getPosition(), juce::Point<int> (140, 90));
    EXPECT_EQ (f.windows.findWindow (first), nullptr);
    EXPECT_EQ (f.windows.getSelectedLiveListId(), second->getUid());

    // "ListVisible" false closes an open window, keeping its state in the list.
    juce::ValueTree entry;
    ASSERT_NE (findCueViewsEntry (stored, second->getUid(), entry), nullptr);
    reopened->setTopLeftPosition (300, 200);
    // The entry shares its data with the stored tree, so this changes what the next restore reads.
    entry.setProperty ("ListVisible", false, nullptr);
    f.windows.restoreFromValueTree (stored);
    EXPECT_EQ (f.windows.findWindow (second), nullptr);
    EXPECT_TRUE (second->getWindowState()["WindowState"].toString().isNotEmpty());

    // An unknown list id is skipped, and a missing live list id means none.
    juce::ValueTree unknown ("CueListWindows");
    juce::ValueTree stray ("CueListWorkspaceEntry");
    stray.setProperty ("CueListId", 424242, nullptr);
    stray.setProperty ("ListVisible", true, nullptr);
    unknown.appendChild (stray, nullptr);
    // Set to a real list first: the tree restored next has no "SelectedLiveListId", and the 0 at
    // the end shows that the old choice was dropped and not merely never made.
    f.windows.setSelectedLiveListId (second->getUid());
    f.windows.restoreFromValueTree (unknown);
    EXPECT_EQ (f.windows.getNumWindows(), 0);
    EXPECT_EQ (f.windows.getSelectedLiveListId(), 0);
}

TEST (GuiCueListWindowManager, ADeletedListLosesItsWindow)
{
    CueViewsFixture f;
    auto* list = f.addListWithCues ({ "Intro" });
    // A second list stays behind, so the manager is not left empty when the first is removed.
    f.addListWithCues ({});
    f.windows.showWindow (list);
    ASSERT_EQ (f.windows.getNumWindows(), 1);

    f.lists().removeCueList (list);
    // Delivers the manager's pending change message at once, without running the message loop; the
    // window count is checked right after it.
    f.lists().dispatchPendingMessages();
    EXPECT_EQ (f.windows.getNumWindows(), 0);
}

//==============================================================================
TEST (GuiLiveCueList, ShowsTheChosenListAndRemembersItAsTheLiveList)
{
    CueViewsFixture f;
    auto* intro = f.addListWithCues ({ "House lights", "Walk-in" });
    auto* show = f.addListWithCues ({ "Band on" });
    // Declared after the fixture and so destroyed before it, while the managers it was given still
    // exist.
    LiveCueList live (&f.windows, &f.lists(), f.model.get(), f.commands);

    EXPECT_EQ (live.getWidth(), 600);
    EXPECT_EQ (live.getHeight(), 400);
    EXPECT_EQ (live.getListCombo().getNumItems(), 2);
    // The combo box offers both lists, but nothing is shown until one is chosen; a live list id of
    // 0 stands for none.
    EXPECT_EQ (live.getCueListComponent().getCueList(), nullptr);
    EXPECT_FALSE (live.getCueListComponent().isVisible());
    EXPECT_EQ (f.windows.getSelectedLiveListId(), 0);

    live.selectListById (intro->getUid());
    EXPECT_EQ (live.getCueListComponent().getCueList(), intro);
    EXPECT_EQ (live.getCueListComponent().getRowTexts().size(), 2);
    // Only the end of the row's text is compared, so whatever the row puts before the comment does
    // not matter here.
    EXPECT_TRUE (live.getCueListComponent().getRowTexts()[0].endsWith ("House lights"));
    EXPECT_EQ (f.windows.getSelectedLiveListId(), intro->getUid());

    // A workspace restore names the list to show.
    juce::ValueTree restored ("CueListWindows");
    restored.setProperty ("SelectedLiveListId", show->getUid(), nullptr);
    f.windows.restoreFromValueTree (restored);
    // The restore only records the id and leaves a change message pending; the live view takes up
    // the new list when that message is delivered.
    f.windows.dispatchPendingMessages();
    EXPECT_EQ (live.getCueListComponent().getCueList(), show);

    // The add button makes a new list and shows it.
    const auto before = f.lists().getNumCueLists();
    dynamic_cast<juce::Button*> (live.findChildWithID ("addButton"))->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return f.lists().getNumCueLists() == before + 1; }));
    // The count before the click is also the index of the new list: with two lists before, the new
    // one is at index 2 and the combo box then has 3 entries.
    EXPECT_EQ (live.getCueListComponent().getCueList(), f.lists().getCueList (before));
    EXPECT_EQ (live.getListCombo().getNumItems(), before + 1);

    // A deleted list leaves the view empty.
    f.lists().removeCueList (f.lists().getCueList (before));
    // Nothing is pumped after the removal, so the view must have let go of the list by the time
    // removeCueList returns.
    EXPECT_EQ (live.getCueListComponent().getCueList(), nullptr);
}

//==============================================================================
TEST (GuiCueListWindows, TheTreeStateSurvivesCloseAndReopenAWorkspaceRecallAndFullScreen)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    CueWindowsRig rig;
    auto* list = addCueViewsGroups (rig.lists(), 6);
    auto* window = rig.openWindow (list);
    ASSERT_NE (window, nullptr);

    // G2 closed, a9 selected (as a click does), scrolled down: rows of six groups are taller
    // than the window.
    const auto setUpTree = [&] (CueListWindow& w)
    {
        auto& tree = w.getCueListComponent().getTree();
        // The scroll position is set last, after the messages caused by the selection have been
        // handled, so that none of them can move the tree afterwards. notifySelectionListeners is
        // called by hand because the row is selected from code here and not by a click.
        tree.findItemForCue (findCueViewsCue (*list, "G2"))->setOpen (false);
        tree.clearSelectedItems();
        tree.findItemForCue (findCueViewsCue (*list, "a9"))->setSelected (true, true);
        tree.notifySelectionListeners();
        velunor::test::pumpPostedMessages();
        tree.getViewport()->setViewPosition (0, 60);
    };

    setUpTree (*window);
    const juce::String expected ("G2 closed, selected a9, scroll 60");
    // Confirms the starting state. If the content were too short to scroll by 60, every later
    // comparison would be against a state that never existed.
    ASSERT_EQ (cueViewsTreeState (window->getCueListComponent().getTree(), *list), expected);

    // Looks the window up afresh on each call, because closing, recalling and switching full
    // screen replace the window; a pointer or tree reference kept from before must not be used. A
    // failed ASSERT in here leaves only this lambda, not the test.
    const auto shownAgain = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        auto* w = rig.windows().findWindow (list);
        ASSERT_NE (w, nullptr);
        auto& view = w->getCueListComponent();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return cueViewsTreeState (view.getTree(), *list) == expected; }))
            << cueViewsTreeState (view.getTree(), *list);
        EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (300, 150, 700, 500));
        EXPECT_EQ (view.getEditorArea().getEditedCue(), findCueViewsCue (*list, "a9"));
    };

    // Closed by its button: both states beside each other in the list's window state.
    window->closeButtonPressed();
    EXPECT_EQ (rig.windows().findWindow (list), nullptr);
    const auto stored = list->getWindowState();
    EXPECT_EQ (stored.getType().toString(), "CueListWindowState");
    EXPECT_TRUE (stored["WindowState"].toString().isNotEmpty());
    EXPECT_TRUE (stored["CueListOpennessState"].toString().contains ("scrollPos=\"60\""));
    rig.windows().showWindow (list);
    shownAgain ("closed and opened again");

    // A workspace keeps it; a recall brings it back after it changed.
    auto& workspaces = rig.content->getWorkspaceManager();
    // Saved while the tree is in the expected state; as the first workspace it is recalled below
    // by index 0.
    ASSERT_NE (workspaces.addNewWorkspace(), nullptr);
    {
        auto& tree = rig.windows().findWindow (list)->getCueListComponent().getTree();
        tree.findItemForCue (findCueViewsCue (*list, "G2"))->setOpen (true);
        tree.clearSelectedItems();
        tree.getViewport()->setViewPosition (0, 0);
        // Makes sure the tree really differs before the recall, which otherwise could pass without
        // restoring anything.
        ASSERT_NE (cueViewsTreeState (tree, *list), expected);
    }
    workspaces.recallWorkspace (0);
    shownAgain ("after a workspace recall");

    // Full screen in and out: the windows are made again each time.
    for (int round = 0; round < 2; ++round)
    {
        // The first round enters full screen and the second leaves it, so isFullScreen is expected
        // to be true in round 0 and false in round 1.
        rig.content->toggleFullScreen();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return rig.content->isFullScreen() == (round == 0); }));
        shownAgain (round == 0 ? "full screen" : "full screen left");
    }

    velunor::test::pumpPostedMessages();
    const auto shot = velunor::test::VirtualDisplay::saveSnapshot (*rig.windows().findWindow (list), "cue-list-floating-window");
    EXPECT_TRUE (shot.existsAsFile());
}

TEST (GuiCueListWindows, AToolbarDragLandsInTheFloatingWindowAndTheProgramsKeysWorkThere)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    // The whole program window is needed here: the keys pressed in the floating window act on the
    // main content, and the drag is made with the real pointer.
    CueWindowsRig rig;
    auto* list = addCueViewsGroups (rig.lists(), 3);
    auto* window = rig.openWindow (list);
    ASSERT_NE (window, nullptr);
    auto& view = window->getCueListComponent();
    auto& tree = view.getTree();

    // The window floats above the main content's window; it is its own constrainer and a drag
    // container.
    EXPECT_EQ (window->getOwnerWindow(), &rig.window);
    EXPECT_EQ (window->getConstrainer(), static_cast<juce::ComponentBoundsConstrainer*> (window));
    EXPECT_NE (dynamic_cast<juce::DragAndDropContainer*> (window), nullptr);
    // Asks for 200 by 100 through the window's own constrainer and gets its smallest size, 480 by
    // 480.
    window->setBoundsConstrained ({ 300, 150, 200, 100 });
    EXPECT_EQ (window->getWidth(), 480);
    EXPECT_EQ (window->getHeight(), 480);
    window->setBounds (300, 150, 700, 560);
    // With every group closed, G2's area is its own row alone and the centre taken below lies in
    // that row. With its two sub-rows open the centre would fall on one of them, and the cue would
    // be dropped somewhere else.
    tree.contractAll();
    velunor::test::pumpPostedMessages();

    // "Gain Cue" from the window's toolbar onto the middle of G2's row: appended to G2.
    CueListToolItem* gain = nullptr;
    // The tool is found by the type of cue it makes, so neither its place in the toolbar nor its
    // caption matters.
    for (int i = 0; i < view.getToolbar().getNumItems(); ++i)
        if (auto* item = dynamic_cast<CueListToolItem*> (view.getToolbar().getItemComponent (i)))
            if (item->getCueTypeId() == CueTypeIds::gainChange)
                gain = item;
    ASSERT_NE (gain, nullptr);

    auto* g2 = dynamic_cast<CueGroup*> (findCueViewsCue (*list, "G2"));
    auto* g2Row = tree.findItemForCue (g2);
    ASSERT_NE (g2Row, nullptr);
    const auto rowArea = g2Row->getItemPosition (true);
    // The pointer moves in screen coordinates, so the row's position inside the tree is converted
    // first.
    const auto target = tree.localPointToGlobal (juce::Point<int> (120, rowArea.getCentreY()));
    ASSERT_TRUE (velunor::test::dragPointer (gain->getScreenBounds().getCentre(), target));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return g2->getNumCues() == 3; }));
    // G2 began with a3 and a4, so the dropped cue is the third, at index 2.
    EXPECT_EQ (g2->getCue (2)->getTypeId(), CueTypeIds::gainChange);

    // F6 (the live cue list) and Shift+Escape (stop all cues) with the window's tree focused.
    auto* waiting = findCueViewsCue (*list, "a5");
    // A pre-wait of 60000 ms keeps the fired cue running until it is stopped, so it cannot end by
    // itself while the test is still pressing keys.
    waiting->setPreWait (60000);
    list->fireCue (waiting, false);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return waiting->isRunning(); }));

    ASSERT_TRUE (velunor::test::focusForRealKeys (tree));
    // The view mode must not be 2 already, or the wait after F6 would succeed without the key
    // having done anything.
    EXPECT_NE (rig.content->getViewMode(), 2);
    EXPECT_TRUE (velunor::test::pressRealKey (tree, "F6"));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return rig.content->getViewMode() == 2; }));

    // Focus is taken again because F6 has just changed the main content's view; the second key
    // must also be pressed with the floating window's tree focused.
    ASSERT_TRUE (velunor::test::focusForRealKeys (tree));
    EXPECT_TRUE (velunor::test::pressRealKey (tree, "shift+Escape"));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! waiting->isRunning(); }));
    EXPECT_EQ (list->getNumRunningCues(), 0);
}

// A window made by a manager given a command manager of its own (no program around it) floats
// above the main content's window and that command manager's keys fire there.
TEST (GuiCueListWindows, TheKeysOfTheGivenCommandManagerFireInTheWindow)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    CueViewsFixture f;

    // A command target with a single command that counts how often it is performed. It ends the
    // chain of targets by returning null as the next one, and it gives the command no key of its
    // own; F9 is mapped separately below.
    struct CountingTarget final : public juce::ApplicationCommandTarget
    {
        enum { countCommand = 0x7e0001 };
        juce::ApplicationCommandTarget* getNextCommandTarget() override    { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override   { ids.add ((juce::CommandID) countCommand); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override   { info.setInfo ("Count", {}, "Test", 0); }
        // Returning true tells the command manager that the command was handled here.
        bool perform (const InvocationInfo&) override                      { ++performed; return true; }
        int performed = 0;
    } target;

    f.commands.registerAllCommandsForTarget (&target);
    f.commands.setFirstCommandTarget (&target);
    // Comes after the registration, because the key mappings accept a key only for a command the
    // manager already knows.
    f.commands.getKeyMappings()->addKeyPress (CountingTarget::countCommand, juce::KeyPress (juce::KeyPress::F9Key));

    auto* list = addCueViewsGroups (f.lists(), 2);
    f.windows.showWindow (list);
    auto* window = f.windows.findWindow (list);
    ASSERT_NE (window, nullptr);
    // The bare main content sits in no window, so it is its own top-level component and the owner
    // is the component itself. In the program the owner is the main window that holds the content.
    EXPECT_EQ (window->getOwnerWindow(), &f.mainContent);
    window->setBounds (300, 150, 700, 500);
    ASSERT_TRUE (velunor::test::pumpUntil ([window] { return window->isShowing(); }));

    auto& tree = window->getCueListComponent().getTree();
    ASSERT_TRUE (velunor::test::focusForRealKeys (tree));
    EXPECT_TRUE (velunor::test::pressRealKey (tree, "F9"));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return target.performed == 1; }));

    // The window is closed while the command manager still has its target and key mapping.
    f.windows.closeAllWindows();
    // The target is a local declared after the fixture and is destroyed first, so the command
    // manager must not keep a pointer to it.
    f.commands.setFirstCommandTarget (nullptr);
}

//==============================================================================
TEST (GuiCueListViews, TheLiveViewAndAFloatingWindowOfOneListEachFollowGoAndTheOthersMoves)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    CueViewsFixture f;
    // Twelve groups with two cues each make 36 rows when open, enough for the next cue to lie
    // outside both views at one end or the other.
    auto* list = addCueViewsGroups (f.lists(), 12);
    LiveCueList live (&f.windows, &f.lists(), f.model.get(), f.commands);
    live.setSize (600, 560);
    velunor::test::ShownComponent shown (live, { 10, 10 }, "Live cue list");
    live.selectListById (list->getUid());
    f.windows.showWindow (list);
    auto* window = f.windows.findWindow (list);
    ASSERT_NE (window, nullptr);
    window->setBounds (630, 10, 600, 560);
    ASSERT_TRUE (velunor::test::pumpUntil ([window] { return window->isShowing(); }));

    auto& liveTree = live.getCueListComponent().getTree();
    auto& windowTree = window->getCueListComponent().getTree();
    // The live view and the window must have separate trees, or checking both would prove nothing
    // about one following the other.
    ASSERT_NE (&liveTree, &windowTree);
    const auto cue = [list] (const char* name) { return findCueViewsCue (*list, name); };

    // GO and other moves of the next cue: each view scrolls the new next cue into view.
    struct Go { const char* what; std::function<void()> act; const char* next; bool scrolledToTheEnd; };
    // The moves build on each other and their order matters. G10 is set as next, GO fires it and
    // makes G11 next, a second GO makes G12 next; then G1 is set in the live view and GO leads on
    // to G2.
    const Go moves[] = {
        { "the next cue set far down",                   [&] { list->setNextCue (cue ("G10")); },    "G10", false },
        { "GO",                                          [&] { list->go(); },                       "G11", false },
        { "GO again",                                    [&] { list->go(); },                       "G12", false },
        { "Set as next cue in the live view, at the top", [&] { liveTree.setNextCue (cue ("G1")); }, "G1",  true },
        { "GO from the top",                             [&] { list->go(); },                       "G2",  true },
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.what);

        // Both views scrolled away from where the next cue will be.
        for (auto* tree : { &liveTree, &windowTree })
            tree->getViewport()->setViewPosition (0, m.scrolledToTheEnd ? 100000 : 0);

        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        // Both views must start without the next cue in sight; otherwise the waits after the move
        // would pass without any scrolling.
        ASSERT_FALSE (cueViewsRowInView (liveTree, cue (m.next)) || cueViewsRowInView (windowTree, cue (m.next)));
        m.act();
        ASSERT_EQ (list->getNextCue(), cue (m.next)) << (list->getNextCue() != nullptr ? list->getNextCue()->getName() : "none");
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return cueViewsRowInView (liveTree, cue (m.next)); })) << "the live view";
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return cueViewsRowInView (windowTree, cue (m.next)); })) << "the window";
    }

    // The view that set the next cue scrolled at once and stays where the user then scrolls:
    // its timer (every 150 ms) does not scroll back to the cue within a second.
    liveTree.setNextCue (cue ("G10"));
    // Checked without pumping, so the scroll has to happen inside setNextCue itself.
    ASSERT_TRUE (cueViewsRowInView (liveTree, cue ("G10")));
    liveTree.getViewport()->setViewPosition (0, 0);
    // Here the wait is meant to run out. In 1000 ms a timer of 150 ms fires about six times,
    // enough for a scroll back to show itself.
    EXPECT_FALSE (velunor::test::pumpUntil ([&] { return cueViewsRowInView (liveTree, cue ("G10")); }, 1000))
        << "the live view scrolled back";

    // Moves the next cue back to the start of the list before the dropping begins.
    list->resetToFirstCue();

    // Moves made by dropping rows in one view show in the other: a move inside a group, and
    // top-level rows, leave the number of rows as it was.
    struct Move { const char* what; CueListUi& in; std::initializer_list<const char*> rows; const char* before; };
    // Each drop starts from the result of the one before. The top level goes from G1 G2 G3 G4 G5
    // G6 to G3 G1 G2 G4 G5 G6, and after the third drop to G3 G1 G5 G6 G2 G4. The second drop
    // makes G2 hold a4,a3; the last takes a9 out of G5, leaving a10, and makes G1 hold a1,a9,a2.
    const Move drops[] = {
        { "G3 before G1, in the live view",          liveTree,   { "G3" },       "G1" },
        { "a4 before a3 in G2, in the window",       windowTree, { "a4" },       "a3" },
        { "G5 and G6 before G2, in the window",      windowTree, { "G5", "G6" }, "G2" },
        { "a9 before a2 into G1, in the live view",  liveTree,   { "a9" },       "a2" },
    };

    for (const auto& d : drops)
    {
        SCOPED_TRACE (d.what);
        // Kept to prove that the drop changed the list. A failed ASSERT inside the drop helper
        // returns only from the helper, so a missing target row also ends up at the comparison
        // with this text.
        const auto listBefore = cueViewsListRows (*list);
        d.in.clearSelectedItems();

        for (auto* name : d.rows)
            d.in.findItemForCue (cue (name))->setSelected (true, false);

        dropCueViewsSelection (d.in, cue (d.before));
        const auto expected = cueViewsListRows (*list);
        ASSERT_NE (expected, listBefore) << "the drop moved nothing";

        // The list is the reference for both trees: the one the rows were dropped in has to match
        // it just as the other does.
        for (auto* tree : { &liveTree, &windowTree })
            EXPECT_TRUE (velunor::test::pumpUntil ([&] { return cueViewsRows (*tree) == expected; }))
                << (tree == &liveTree ? "live view: " : "window: ") << cueViewsRows (*tree) << "\n    list: " << expected;
    }

    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    velunor::test::VirtualDisplay::saveSnapshot (live, "cue-list-views-live-after-moves");
    velunor::test::VirtualDisplay::saveSnapshot (*window, "cue-list-views-window-after-moves");
    f.windows.closeAllWindows();
}

TEST (GuiLiveCueList, AListChosenWhileInShowModeShowsItsGroupsClosed)
{
    // Two lists in Show Mode and two that are not, each with a different number of groups, so that
    // a count left over from the previous list would stand out.
    CueViewsFixture f;
    auto* first = addCueViewsGroups (f.lists(), 3);
    auto* second = addCueViewsGroups (f.lists(), 4);
    auto* editing = addCueViewsGroups (f.lists(), 2);
    auto* alsoEditing = addCueViewsGroups (f.lists(), 5);
    first->setShowMode (true);
    second->setShowMode (true);
    LiveCueList live (&f.windows, &f.lists(), f.model.get(), f.commands);
    auto& tree = live.getCueListComponent().getTree();

    // Counts the open top-level rows, which are the groups; without a root the count is 0.
    const auto openGroups = [&tree]
    {
        int open = 0;
        auto* root = tree.getRootCueItem();

        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            open += root->getSubItem (i)->isOpen() ? 1 : 0;

        return open;
    };

    // A list in Show Mode after one in Show Mode, or after one that is not: its groups closed.
    // (A list leaving Show Mode closes them too; a list in edit mode after another one shows
    // its new rows open.)
    struct Step { CueList* list; bool showMode; int open; };
    // The order of the steps covers the changes between modes: Show Mode to Show Mode, Show Mode
    // to edit, edit to edit, and edit back to Show Mode. The 5 is the number of groups in the
    // fourth list, all open.
    for (const auto& step : { Step { first, true, 0 }, Step { second, true, 0 }, Step { editing, false, 0 },
                              Step { alsoEditing, false, 5 }, Step { first, true, 0 } })
    {
        SCOPED_TRACE (step.list->getName());
        // The entries use the lists' uids as item ids. The synchronous notification makes the view
        // change lists before the next line, so nothing needs pumping.
        live.getListCombo().setSelectedId (step.list->getUid(), juce::sendNotificationSync);
        ASSERT_EQ (live.getCueListComponent().getCueList(), step.list);
        EXPECT_EQ (tree.isShowMode(), step.showMode);
        EXPECT_EQ (openGroups(), step.open);
        EXPECT_EQ (live.getCueListComponent().getToolbar().isVisible(), ! step.showMode);
    }
}

TEST (GuiLiveCueList, RefillsFollowNamesAndKeepTheShownTree)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    CueViewsFixture f;
    // Something in the shown tree has to be lost if a refill rebuilt it, so a group is closed, a
    // cue selected and the tree scrolled before the first step.
    auto* shownList = addCueViewsGroups (f.lists(), 6);
    auto* other = f.addListWithCues ({ "Encore" });
    LiveCueList live (&f.windows, &f.lists(), f.model.get(), f.commands);
    live.setSize (800, 560);
    velunor::test::ShownComponent shown (live, { 10, 10 }, "Live cue list");

    live.selectListById (shownList->getUid());
    auto& tree = live.getCueListComponent().getTree();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    tree.findItemForCue (findCueViewsCue (*shownList, "G2"))->setOpen (false);
    tree.findItemForCue (findCueViewsCue (*shownList, "a9"))->setSelected (true, true);
    tree.notifySelectionListeners();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    tree.getViewport()->setViewPosition (0, 40);
    // Taken once and compared after every step: the changes below may alter the combo box, but not
    // this state.
    const auto kept = cueViewsTreeState (tree, *shownList);
    ASSERT_EQ (kept, "G2 closed, selected a9, scroll 40");

    // Gives the entries in order and the chosen one in brackets, so a wrong entry and a wrong
    // choice both show in one comparison.
    const auto comboTexts = [&]
    {
        juce::StringArray texts;
        for (int i = 0; i < live.getListCombo().getNumItems(); ++i)
            texts.add (live.getListCombo().getItemText (i));
        return texts.joinIntoString (", ") + " [" + live.getListCombo().getText() + "]";
    };

    struct Step { const char* what; std::function<void()> act; juce::String combo; };
    // The steps add up, and each expected text includes the names left by the earlier ones. Arming
    // a list changes no text, so the first and the last step check only that the refill leaves
    // everything as it was.
    const Step steps[] = {
        { "the other list armed",
          [&] { f.lists().setSelectedCueList (other, true); },
          "Cue List 1, Cue List 2 [Cue List 1]" },
        { "the other list renamed through the manager",
          [&] { velunor::test::ScriptedPrompts::current().expectName ("Encore list");
                // The manager asks for the new name, so the answer is queued before the call that
                // needs it.
                f.lists().renameCueList (f.lists().indexOfCueList (other->getUid())); },
          "Cue List 1, Encore list [Cue List 1]" },
        { "the shown list renamed by itself (as its settings panel does)",
          [&] { shownList->setName ("Main show"); },
          "Main show, Encore list [Main show]" },
        { "a list added elsewhere",
          [&] { f.lists().addCueList(); },
          "Main show, Encore list, Cue List 3 [Main show]" },
        { "the shown list armed",
          [&] { f.lists().setSelectedCueList (shownList, true); },
          "Main show, Encore list, Cue List 3 [Main show]" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return comboTexts() == step.combo; })) << comboTexts();
        // Needed in addition to the wait above, which returns at once when the expected text is
        // already there, as after arming a list. A refill still pending must have run before the
        // tree is compared.
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (live.getCueListComponent().getCueList(), shownList);
        EXPECT_EQ (cueViewsTreeState (tree, *shownList), kept);
        EXPECT_EQ (live.getCueListComponent().getEditorArea().getEditedCue(), findCueViewsCue (*shownList, "a9"));
        EXPECT_EQ (f.windows.getSelectedLiveListId(), shownList->getUid());
    }

    // In Show Mode (every group closed) a group the operator opened stays open.
    shownList->setShowMode (true);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tree.isShowMode(); }));
    auto* g3 = tree.findItemForCue (findCueViewsCue (*shownList, "G3"));
    g3->setOpen (true);
    // The last step armed the shown list, so arming the other one is a real change and sets off
    // another refill while G3 is open.
    f.lists().setSelectedCueList (other, true);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (tree.findItemForCue (findCueViewsCue (*shownList, "G3"))->isOpen());
    shownList->setShowMode (false);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! tree.isShowMode(); }));

    // The same list named again by a workspace recall keeps its tree too.
    tree.findItemForCue (findCueViewsCue (*shownList, "G2"))->setOpen (false);
    // Read anew instead of using the earlier state, because the tree has been through Show Mode
    // since then, which closes groups.
    const auto beforeRecall = cueViewsTreeState (tree, *shownList);
    juce::ValueTree recalled ("CueListWindows");
    recalled.setProperty ("SelectedLiveListId", shownList->getUid(), nullptr);
    // Names the list that is already shown, so the view has to recognise it and not set it again,
    // which would lose the closed G2.
    f.windows.restoreFromValueTree (recalled);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (cueViewsTreeState (tree, *shownList), beforeRecall);

    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    const auto shot = velunor::test::VirtualDisplay::saveSnapshot (live, "live-cue-list");
    EXPECT_TRUE (shot.existsAsFile());
}

// Both ways of ending up without a list must give the same result: no list in the view, the view
// hidden, no live list id and nothing chosen in the combo box.
TEST (GuiLiveCueList, AListIdThatNamesNoListOrADeletedListLeavesTheViewHidden)
{
    CueViewsFixture f;
    auto* list = f.addListWithCues ({ "Intro" });
    LiveCueList live (&f.windows, &f.lists(), f.model.get(), f.commands);

    struct Case { const char* what; std::function<void()> act; };
    // The deletion has to come last, since each round starts by asking the list for its uid.
    const Case cases[] = {
        { "a recalled id of no list", [&] { juce::ValueTree stale ("CueListWindows");
                                            stale.setProperty ("SelectedLiveListId", 424242, nullptr);
                                            f.windows.restoreFromValueTree (stale); } },
        { "the shown list deleted",   [&] { f.lists().removeCueList (list); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Chosen again in each round because the case before left the view empty; the check after
        // it makes sure there is something to hide.
        live.selectListById (list->getUid());
        ASSERT_TRUE (live.getCueListComponent().isVisible());
        c.act();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (live.getCueListComponent().getCueList(), nullptr);
        EXPECT_FALSE (live.getCueListComponent().isVisible());
        // 0 means no live list to the window manager, and for a JUCE combo box it is the id of
        // having no entry selected.
        EXPECT_EQ (f.windows.getSelectedLiveListId(), 0);
        EXPECT_EQ (live.getListCombo().getSelectedId(), 0);
    }

    // The only list was deleted in the second case, so the combo box has no entries left and falls
    // back on its text for an empty menu.
    EXPECT_EQ (live.getListCombo().getNumItems(), 0);
    EXPECT_EQ (live.getListCombo().getTextWhenNoChoicesAvailable(), "(no choices)");
}
