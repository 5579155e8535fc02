// The global snapshots panel and its tree on a real snapshot list: rows follow the list, the
// buttons and the row menu act through the list, folders keep their layout (the panel is shown
// on the test display; clicks on buttons go through the buttons themselves).
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/GlobalSnapshotFilterDialog.h"
#include "ui/panels/GlobalSnapshotFilterEditor.h"
#include "ui/panels/GlobalSnapshotsPanel.h"

#include <optional>

using velunor::test::ScriptedPrompts;
using PanelSnapshotRow = GlobalSnapshotTree::GlobalSnapshotTreeItem;

namespace
{
    /** A model with its main content (so it has a global snapshot list) and the panel shown on
        the display. */
    struct SnapshotPanelFixture
    {
        // The panel gets its size before it is shown. Holding the shown component in an optional
        // lets its construction wait until this body.
        SnapshotPanelFixture()
        {
            panel.setSize (320, 260);
            shown.emplace (panel, juce::Point<int> (40, 40));
        }

        GlobalSnapshotList& list() const   { return *model->getGlobalSnapshotList(); }
        GlobalSnapshotTree& tree()         { return panel.getSnapshotTree(); }

        GlobalSnapshot* add (const juce::String& name) const   { return list().createSnapshot (name); }

        // Looks the row up anew by the snapshot's address, so tests can keep snapshot pointers
        // while rows move between folders.
        PanelSnapshotRow* row (const GlobalSnapshot* snapshot)   { return tree().findRow (snapshot); }

        /** The row's own component: the tree wraps it in a row component of its own. */
        PanelSnapshotRow::GlobalSnapItemContent* content (const GlobalSnapshot* snapshot)
        {
            // Can be null when the tree has no component for the row at the moment; callers assert
            // on the result.
            auto* item = tree().getItemComponent (row (snapshot));

            if (item == nullptr)
                return nullptr;

            // Accepts the content either as the item component itself or as a direct child of it.
            if (auto* own = dynamic_cast<PanelSnapshotRow::GlobalSnapItemContent*> (item))
                return own;

            for (auto* child : item->getChildren())
                if (auto* own = dynamic_cast<PanelSnapshotRow::GlobalSnapItemContent*> (child))
                    return own;

            return nullptr;
        }

        /** The snapshot names in list order. */
        juce::String listOrder() const
        {
            // Read from the list by index and not from the tree, so comparing it with layout()
            // shows whether the two agree.
            juce::StringArray names;
            for (int i = 0; i < list().getNumSnapshots(); ++i)
                names.add (list().getSnapshot (i)->getName());
            return names.joinIntoString (",");
        }

        /** The tree below the root: names of snapshots, folders in brackets. */
        static juce::String describe (juce::TreeViewItem& parent)
        {
            // Works depth first and calls itself for folders: a folder Outer holding a folder
            // Inner with C and D, then a row B, gives "Outer[Inner[C,D],B]". It is static so that
            // trees of other panels can be described too.
            juce::StringArray parts;
            for (int i = 0; i < parent.getNumSubItems(); ++i)
            {
                auto* item = parent.getSubItem (i);
                if (auto* folder = dynamic_cast<FolderItem*> (item))
                    parts.add (folder->getName() + "[" + describe (*folder) + "]");
                else if (auto* r = dynamic_cast<PanelSnapshotRow*> (item))
                    parts.add (r->getSnapshot() != nullptr ? r->getSnapshot()->getName() : "?");
            }
            return parts.joinIntoString (",");
        }

        juce::String layout()   { return describe (tree().getRootFolder()); }

        // The click is only posted, so the pump is what runs the button's action, along with any
        // prompt it opens. Queue the scripted answers before calling this. A failed ASSERT leaves
        // this helper but not the test that called it.
        void click (const juce::String& buttonId)
        {
            auto* button = panel.getButton (buttonId);
            ASSERT_NE (button, nullptr) << buttonId;
            button->triggerClick();
            ASSERT_TRUE (velunor::test::pumpPostedMessages());
        }

        // The second argument of setSelected is false so that earlier items stay selected, which
        // builds up a multiple selection. An empty list just clears the selection.
        void select (std::initializer_list<juce::TreeViewItem*> items)
        {
            tree().clearSelectedItems();
            for (auto* item : items)
                item->setSelected (true, false);
        }

        // The order of these members matters: the panel takes its commands and settings from ui,
        // which is built on the model. shown comes last and so is destroyed first, while the panel
        // it refers to still exists.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> ui { std::make_unique<UiComponent> (model.get()) };
        GlobalSnapshotsPanel panel { model.get(), ui->getViewContext().commands, ui->getViewContext().settings };
        std::optional<velunor::test::ShownComponent> shown;
    };

    // Changes an application-wide setting for the length of a scope, so a test that leaves early
    // through an ASSERT doesn't pass the changed value on to the next one.
    struct PanelSettingOverride
    {
        explicit PanelSettingOverride (bool updatesActive)
        {
            appProperties->setValue (SettingsKeys::updateButtonUpdatesActiveSnapshot.toString(), updatesActive);
        }

        // Puts back true, the default, and not the value found at construction, so nesting two
        // overrides would not bring back an outer false.
        ~PanelSettingOverride()
        {
            appProperties->setValue (SettingsKeys::updateButtonUpdatesActiveSnapshot.toString(), true);
        }
    };
}

//==============================================================================
TEST (GuiGlobalSnapshotsPanel, RowsFollowTheListsNotificationsAndARecallScrollsItsRowIntoViewWithoutSelecting)
{
    // Twelve rows of 36 pixels make 432, more than the panel's height of 260, so the last row
    // starts out of view and has to be scrolled to.
    SnapshotPanelFixture f;
    std::vector<GlobalSnapshot*> snapshots;
    for (int i = 0; i < 12; ++i)
        snapshots.push_back (f.add ("Song " + juce::String (i + 1)));

    // Nothing has been pumped yet: the tree adds its rows while createSnapshot runs.
    EXPECT_EQ (f.tree().getRootFolder().getNumSubItems(), 12);
    EXPECT_EQ (f.row (snapshots[3])->getUniqueName(), juce::String (snapshots[3]->getId()));
    EXPECT_EQ (f.row (snapshots[3])->getItemHeight(), 36);

    // Recall of the last one from outside the panel, in the same message callback that added the
    // rows: its row comes into view once the tree has laid them out, selection is cleared.
    f.select ({ f.row (snapshots[0]) });
    // The view has to start at the top, or a position above 0 later would not prove that the
    // recall scrolled it.
    ASSERT_EQ (f.tree().getViewport()->getViewPositionY(), 0);
    f.list().recallSnapshot (snapshots[11]);
    EXPECT_EQ (f.tree().getNumSelectedItems(), 0);
    // Item position and view area are both measured in the tree's scrolled content, so they
    // compare directly. The demand for a view position above 0 keeps a row that has not been laid
    // out yet, and still sits at 0, from passing as in view.
    const auto rowIsInView = [&]
    {
        const auto area = f.row (snapshots[11])->getItemPosition (false);
        const auto viewArea = f.tree().getViewport()->getViewArea();
        return viewArea.getY() > 0 && area.getY() >= viewArea.getY() && area.getBottom() <= viewArea.getBottom();
    };
    // The result is left unchecked on purpose of the lines below: after a timeout they fail with
    // both rectangles in the message, which says more than a plain false.
    velunor::test::pumpUntil (rowIsInView);
    const auto rowArea = f.row (snapshots[11])->getItemPosition (false);
    const auto view = f.tree().getViewport()->getViewArea();
    EXPECT_TRUE (rowArea.getY() >= view.getY() && rowArea.getBottom() <= view.getBottom()) << view.toString() << " / " << rowArea.toString();
    EXPECT_GT (view.getY(), 0);
    EXPECT_FALSE (f.row (snapshots[11])->isSelected());

    // Deleted through the list: the row goes; a row in a folder goes too.
    f.tree().getRootFolder().addFolder ("Set 2");
    // A new folder goes to the end of the root, behind rows 0 to 11, hence index 12.
    auto* folder = dynamic_cast<FolderItem*> (f.tree().getRootFolder().getSubItem (12));
    ASSERT_NE (folder, nullptr);
    // Stands in for a drag with the mouse. An insert index of -1 appends to the folder.
    folder->itemsDropped ({ f.row (snapshots[5]) }, -1);
    f.list().deleteSnapshot (snapshots[5]);
    f.list().deleteSnapshot (snapshots[0]);
    EXPECT_EQ (folder->getNumSubItems(), 0);
    // The root held 12 rows and the folder, 13 items. One row moved into the folder and one was
    // deleted straight from the root, which leaves 11.
    EXPECT_EQ (f.tree().getRootFolder().getNumSubItems(), 11);

    // A cleared list empties the tree, folders included.
    f.list().clear();
    EXPECT_EQ (f.tree().getRootFolder().getNumSubItems(), 0);
}

TEST (GuiGlobalSnapshotsPanel, AStoreFlashesTheRowForEightTicksOfAHundredMilliseconds)
{
    SnapshotPanelFixture f;
    auto* intro = f.add ("Intro");
    velunor::test::pumpFor (1200);   // the creation's own flash is over
    ASSERT_EQ (f.tree().getFlashTicks(), 0);

    // Taken before the store, so the measured time can't come out shorter than the flash.
    const auto started = juce::Time::getMillisecondCounter();
    f.list().updateSnapshot (intro);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.row (intro)->getFlashCounter() > 0 || f.tree().getFlashTicks() > 0; }));
    // Has to be read before any more pumping, because the ticks count down from here.
    EXPECT_EQ (f.tree().getFlashTicks(), 8);

    // The row's first paints are full green.
    auto image = f.tree().createComponentSnapshot (f.row (intro)->getItemPosition (true).withWidth (40));
    // The strings leave out alpha, and a mismatch prints as two readable colours.
    EXPECT_EQ (image.getPixelAt (20, 23).toDisplayString (false), juce::Colour (0xff99eb3f).toDisplayString (false));

    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.tree().getFlashTicks() <= 0; }));
    const auto elapsed = juce::Time::getMillisecondCounter() - started;
    // Eight ticks enclose at least seven full intervals, 7 x 100 ms, whatever part of an interval
    // passes before the first one.
    EXPECT_GE (elapsed, 700u);
    // The row keeps a counter of its own next to the tree's ticks, and it may reach zero a little
    // later, so it gets its own wait.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return f.row (intro)->getFlashCounter() == 0; })) << "each repaint used up a tick";
}

TEST (GuiGlobalSnapshotsPanel, TheFilterStripShowsEachFlagAndEachCategoryState)
{
    namespace Keys = GlobalSnapshotFilterKeys;
    SnapshotPanelFixture f;
    auto* snapshot = f.add ("Strip");
    auto& filter = snapshot->getFilter();
    filter.copyFrom (GlobalSnapshotFilter());   // no flag set

    // A state is 0 when nothing in the block is included, 1 when part of it is and 2 when all of
    // it is. The index is the block's place in the strip, counted from the left.
    struct Case { std::vector<juce::Identifier> set; std::array<int, 12> states; };
    // The cases cover blocks with one flag, which go straight from 0 to 2, and blocks for a
    // category: audioPatch alone gives block 1 the state 1, and adding midiPatch makes it 2. The
    // last case sets two flags that have no block of their own and leave the strip at zero.
    const Case cases[] = {
        { {},                                              { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { { Keys::bypassProcessing, Keys::pluginProgramChunk }, { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 } },
        { { Keys::audioPatch },                            { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { { Keys::audioPatch, Keys::midiPatch },           { 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { { Keys::chainName, Keys::midiFilter },           { 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0 } },
        { { Keys::pluginGain, Keys::audioMute, Keys::midiMute, Keys::controllerMap, Keys::workspace, Keys::viewSet, Keys::tempoSync },
                                                           { 0, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 0 } },
        { { Keys::pluginSettings, Keys::chainEffectType }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } }
    };

    for (const auto& c : cases)
    {
        // Starts from an empty filter again, or flags of the previous case would show up in this
        // one.
        filter.copyFrom (GlobalSnapshotFilter());
        for (auto& key : c.set)
            filter.setPropertyIncluded (key, true);

        EXPECT_EQ (PanelSnapshotRow::getFilterStripStates (*snapshot), c.states) << c.set.size();
    }

    // Painted: 12 blocks int((w - 57) / 12) wide, pink for held back, green for applied.
    filter.copyFrom (GlobalSnapshotFilter());
    filter.setPropertyIncluded (Keys::bypassProcessing, true);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    auto* r = f.row (snapshot);
    const auto area = r->getItemPosition (true);
    // Integer division as in the painting: a row 300 wide gives (300 - 57) / 12 = 20, with the
    // remainder of 3 dropped. Rounding differently here would shift the sample points more with
    // each block.
    const auto blockWidth = (area.getWidth() - 57) / 12;
    auto image = f.tree().createComponentSnapshot (area);
    // Samples the middle of a block, past its 2 pixel gap. With blocks 20 wide, block 1 is read at
    // x = 20 + 2 + 9 = 31, 4 pixels above the row's lower edge.
    const auto blockCentre = [&] (int i) { return image.getPixelAt (blockWidth * i + 2 + (blockWidth - 2) / 2, area.getHeight() - 4); };
    // Broad bounds tell pink from green without tying the test to exact shades.
    EXPECT_GT (blockCentre (0).getRed(), 200);
    EXPECT_LT (blockCentre (0).getGreen(), 100);
    EXPECT_GT (blockCentre (1).getGreen(), 80);
    EXPECT_LT (blockCentre (1).getRed(), blockCentre (1).getGreen());
}

TEST (GuiGlobalSnapshotsPanel, TheButtonsActOnTheFirstSelectedRow)
{
    SnapshotPanelFixture f;
    auto* a = f.add ("A");
    auto* b = f.add ("B");
    auto* c = f.add ("C");
    f.tree().getRootFolder().addFolder ("Folder");
    // The three rows take indices 0 to 2, so the folder is at 3.
    auto* folder = dynamic_cast<FolderItem*> (f.tree().getRootFolder().getSubItem (3));
    ASSERT_NE (folder, nullptr);
    auto* d = f.add ("D");   // below the folder
    auto& prompts = ScriptedPrompts::current();

    // The first selected row is the topmost one in the tree, whatever order the rows were
    // selected in. Recall: that row only; nothing selected or a folder first: nothing.
    f.select ({ f.row (c), f.row (b) });
    // C was selected first but B lies higher in the tree, so B is recalled.
    f.click ("recallButton");
    EXPECT_EQ (f.list().getActiveSnapshot(), b);
    // The folder lies above D and is therefore the first selected item. A folder can't be
    // recalled, and the search doesn't go on to D, so B stays active.
    f.select ({ f.row (d), folder });
    f.click ("recallButton");
    f.select ({});
    f.click ("recallButton");
    EXPECT_EQ (f.list().getActiveSnapshot(), b);

    // Rename asks the list's name box for the first selected row.
    f.select ({ f.row (c), f.row (a) });
    // The answer must be waiting before the click, because the name box opens while the click is
    // being pumped.
    prompts.expectName ("Chorus");
    f.click ("renameButton");
    EXPECT_EQ (a->getName(), "Chorus");
    EXPECT_EQ (c->getName(), "C");
    f.select ({ folder });
    f.click ("renameButton");   // no prompt: nothing to rename

    // Update: with the setting on (default) the last recalled snapshot, else the first selected.
    const auto storedAt = [] (GlobalSnapshot* s) { return s->getUpdateTime().toMilliseconds(); };
    {
        const auto bBefore = storedAt (b), aBefore = storedAt (a);
        // Update times are compared in whole milliseconds; without the pause a store could fall
        // into the same one and look like no change.
        juce::Thread::sleep (5);
        // B is still active from the recall above while A is selected, so the two rules would
        // store different snapshots.
        f.select ({ f.row (a) });
        f.click ("updateButton");
        EXPECT_GT (storedAt (b), bBefore) << "the active one was stored";
        EXPECT_EQ (storedAt (a), aBefore);
    }
    {
        PanelSettingOverride setting (false);
        const auto bBefore = storedAt (b), aBefore = storedAt (a);
        juce::Thread::sleep (5);
        // Now A is the topmost selected row and B the active snapshot. With the setting off, being
        // active no longer counts.
        f.select ({ f.row (a), f.row (b) });
        f.click ("updateButton");
        EXPECT_GT (storedAt (a), aBefore) << "the selected one was stored";
        EXPECT_EQ (storedAt (b), bBefore);
    }

    // The folder button asks for the folder's name; Cancel adds none.
    prompts.expectName ("Encore");
    f.click ("folderButton");
    // A result of 0 with empty texts is the Cancel answer.
    prompts.expect (ModalPrompts::Kind::nameBox, { 0, {}, {} });
    f.click ("folderButton");
    // One Encore although the button was clicked twice, and it sits at the end of the root, below
    // D.
    EXPECT_EQ (f.layout(), "Chorus,B,C,Folder[],D,Encore[]");

    // Create runs the program's command.
    juce::ApplicationCommandManager commands;
    // Built on a command manager of its own, declared before the panel so that it outlives it. The
    // test reads which command the button is tied to and doesn't run it.
    GlobalSnapshotsPanel withCommands (f.model.get(), commands, f.ui->getViewContext().settings);
    // This id is written all in lower case, unlike those of the other buttons, and ids are matched
    // exactly.
    EXPECT_EQ (withCommands.getButton ("createbutton")->getCommandID(), 0x101200);
}

// Counts the questions as well as the deletions: however many rows are selected, a click may ask
// once at most.
TEST (GuiGlobalSnapshotsPanel, DeletingSelectedSnapshotsAsksOnceAlsoWithAFolderFirst)
{
    SnapshotPanelFixture f;
    auto* a = f.add ("A");
    auto* b = f.add ("B");
    f.add ("C");
    f.tree().getRootFolder().addFolder ("Folder");
    auto* folder = dynamic_cast<FolderItem*> (f.tree().getRootFolder().getSubItem (3));
    auto& prompts = ScriptedPrompts::current();

    f.select ({ f.row (a), f.row (b) });
    prompts.expectCancel();
    f.click ("deleteButton");
    EXPECT_EQ (f.listOrder(), "A,B,C");

    prompts.expectOk();
    // No new selection is made: Cancel left both rows selected, so the second click works on the
    // same two.
    f.click ("deleteButton");
    EXPECT_EQ (f.listOrder(), "C");
    // Two clicks with two rows selected each time give two questions, not four.
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 2);
    EXPECT_EQ (prompts.getRequests().back().message, "Do you want to delete the selected snapshots?");

    // A folder first: still asked; the folder itself stays.
    auto* d = f.add ("D");
    // D was added after the folder and lies below it, so here the first selected item is one that
    // can't be deleted as a snapshot. Unlike recall, delete looks past it to the rows that follow.
    f.select ({ folder, f.row (d) });
    prompts.expectCancel();
    f.click ("deleteButton");
    EXPECT_EQ (f.listOrder(), "C,D");
    prompts.expectOk();
    f.click ("deleteButton");
    EXPECT_EQ (f.listOrder(), "C");
    EXPECT_EQ (f.layout(), "C,Folder[]");

    // Only folders selected: nothing to delete, nothing asked.
    f.select ({ folder });
    f.click ("deleteButton");
    // Two questions from the first part and two from D; the click with just the folder selected
    // added none.
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 4);
}

TEST (GuiGlobalSnapshotsPanel, TheRowMenuCopiesAndPastesAFilterUntilItsSourceIsGone)
{
    namespace Keys = GlobalSnapshotFilterKeys;
    SnapshotPanelFixture f;
    auto* source = f.add ("Source");
    auto* target = f.add ("Target");
    auto* other = f.add ("Other");
    // Both filters are emptied, so a flag found in the target later must have come through the
    // paste.
    source->getFilter().copyFrom (GlobalSnapshotFilter());
    target->getFilter().copyFrom (GlobalSnapshotFilter());
    source->getFilter().setPropertyIncluded (Keys::tempoSync, true);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    auto& prompts = ScriptedPrompts::current();
    std::vector<bool> pasteEnabled;
    // Sees the menus as they open and notes whether item 3, the paste, is enabled. The notes pile
    // up in opening order and are compared in one go further down.
    prompts.onMenu = [&] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 3)
                pasteEnabled.push_back (it.getItem().isEnabled);
    };

    // Queues the menu choice first and then, through thenExpect, the answer to the prompt that
    // this choice opens, which is the order in which they are asked for. The content is looked up
    // on each call because deleting or renaming may change the row's components.
    const auto openMenuOf = [&] (GlobalSnapshot* snapshot, int choice, std::function<void()> thenExpect = {})
    {
        prompts.expectMenuItem (choice);
        if (thenExpect)
            thenExpect();
        auto* content = f.content (snapshot);
        ASSERT_NE (content, nullptr);
        content->getOptionsButton().triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    };

    openMenuOf (target, 3);   // nothing copied yet: paste disabled (and answering it does nothing)
    openMenuOf (source, 2);
    source->getFilter().setPropertyIncluded (Keys::viewSet, true);   // the paste takes the source as it is then
    openMenuOf (target, 3);
    EXPECT_TRUE (target->getFilter().isPropertyIncluded (Keys::tempoSync));
    // viewSet was included after the copy, so its arrival shows that copying remembers the source
    // snapshot and not its flags at that moment.
    EXPECT_TRUE (target->getFilter().isPropertyIncluded (Keys::viewSet));

    // Item 6 asks before deleting, so an OK is queued behind the menu choice. The deleted source
    // is also the one remembered for pasting.
    openMenuOf (source, 6, [&] { prompts.expectOk(); });
    EXPECT_EQ (f.listOrder(), "Target,Other");
    EXPECT_EQ (prompts.getRequests().back().message, "Do you want to delete the snapshot Source?");
    // With the source gone the paste is disabled again, and answering the menu with it changes
    // nothing.
    openMenuOf (other, 3);
    EXPECT_FALSE (other->getFilter().isPropertyIncluded (Keys::tempoSync));
    // Menus opened: target, source, target, source, other (each time: is paste enabled?).
    EXPECT_EQ (pasteEnabled, (std::vector<bool> { false, false, true, true, false }));

    // Recall, update and rename from the menu.
    openMenuOf (other, 5);
    EXPECT_EQ (f.list().getActiveSnapshot(), other);
    openMenuOf (other, 1, [&] { prompts.expectName ("Renamed"); });
    EXPECT_EQ (other->getName(), "Renamed");
    openMenuOf (other, 6, [&] { prompts.expectCancel(); });
    EXPECT_EQ (f.listOrder(), "Target,Renamed");
}

TEST (GuiGlobalSnapshotsPanel, DeletingAFolderDeletesEverySnapshotInsideAfterOneQuestion)
{
    SnapshotPanelFixture f;
    for (auto* name : { "A", "B", "C", "D", "E" })
        f.add (name);
    auto& root = f.tree().getRootFolder();
    root.addFolder ("Outer");
    // Five rows come first, so Outer is item 5 of the root.
    auto* outer = dynamic_cast<FolderItem*> (root.getSubItem (5));
    outer->addFolder ("Inner");
    auto* inner = dynamic_cast<FolderItem*> (outer->getSubItem (0));
    // Appended, so B ends up behind the Inner folder that Outer already holds.
    outer->itemsDropped ({ f.row (f.list().getSnapshotByName ("B")) }, -1);
    inner->itemsDropped ({ f.row (f.list().getSnapshotByName ("C")), f.row (f.list().getSnapshotByName ("D")) }, -1);
    ASSERT_EQ (f.layout(), "A,E,Outer[Inner[C,D],B]");
    // After B's move the list reads A,C,D,E,B. Moving C and D into Inner then puts them after E
    // and before B, which gives A,E,C,D,B: the rows read from top to bottom with the folders left
    // out.
    ASSERT_EQ (f.listOrder(), "A,E,C,D,B") << "moves hand the list each row's place in tree order";

    auto& prompts = ScriptedPrompts::current();
    prompts.expectCancel();
    f.tree().deleteFolder (outer, true);
    EXPECT_EQ (f.layout(), "A,E,Outer[Inner[C,D],B]");

    prompts.expectOk();
    f.tree().deleteFolder (outer, true);
    // One OK removed both folders and three snapshots, including those two levels down.
    EXPECT_EQ (f.layout(), "A,E");
    EXPECT_EQ (f.listOrder(), "A,E");
    EXPECT_EQ (prompts.getRequests().back().message, "Do you want to delete the selected folder and all the snapshots inside?");

    f.tree().deleteFolder (nullptr, true);   // nothing asked
}

TEST (GuiGlobalSnapshotsPanel, AMoveWithinAFolderHandsTheListThePlaceAmongAllSnapshotRows)
{
    SnapshotPanelFixture f;
    for (auto* name : { "A", "B", "C", "D" })
        f.add (name);
    auto& root = f.tree().getRootFolder();
    root.addFolder ("Set");
    // Item 4, behind the rows A to D.
    auto* set = dynamic_cast<FolderItem*> (root.getSubItem (4));
    set->itemsDropped ({ f.row (f.list().getSnapshotByName ("C")), f.row (f.list().getSnapshotByName ("D")) }, -1);
    ASSERT_EQ (f.layout(), "A,B,Set[C,D]");

    // D to the top of its folder: index 0 in the folder, place 2 among all rows.
    set->itemsDropped ({ f.row (f.list().getSnapshotByName ("D")) }, 0);
    EXPECT_EQ (f.layout(), "A,B,Set[D,C]");
    // The place is counted over the rows of the whole tree: A is 0, B is 1, so the top of the
    // folder is 2. Passing on the folder's own index 0 would have given D,A,B,C.
    EXPECT_EQ (f.listOrder(), "A,B,D,C");
}

TEST (GuiGlobalSnapshotsPanel, TheFolderLayoutRoundTripsWithoutReorderingTheList)
{
    SnapshotPanelFixture f;
    for (auto* name : { "A", "B", "C", "D" })
        f.add (name);
    auto& root = f.tree().getRootFolder();
    root.addFolder ("Live");
    auto* live = dynamic_cast<FolderItem*> (root.getSubItem (4));
    live->addFolder ("Encores");
    auto* encores = dynamic_cast<FolderItem*> (live->getSubItem (0));
    // Encores is already inside Live, so A is appended behind it. In the layout, C in Encores
    // therefore comes before A.
    live->itemsDropped ({ f.row (f.list().getSnapshotByName ("A")) }, -1);
    encores->itemsDropped ({ f.row (f.list().getSnapshotByName ("C")) }, -1);
    const auto before = f.layout();
    // Kept apart from the layout because restoring must bring back the folders and yet leave the
    // list's order alone.
    const auto order = f.listOrder();
    ASSERT_EQ (before, "B,D,Live[Encores[C],A]");

    const auto stored = f.tree().saveFolderLayout();
    EXPECT_EQ (stored.getType().toString(), "uiComp");

    // Stored as XML text and read back (as the project file does) into a fresh panel.
    const auto reread = juce::ValueTree::fromXml (stored.toXmlString());
    // A fresh panel on the same model starts without folders and shows the rows in list order, so
    // what it looks like after the restore comes from the stored layout.
    GlobalSnapshotsPanel second (f.model.get(), f.ui->getViewContext().commands, f.ui->getViewContext().settings);
    ASSERT_EQ (SnapshotPanelFixture::describe (second.getSnapshotTree().getRootFolder()), "B,D,C,A");
    second.getSnapshotTree().restoreFolderLayout (reread);
    EXPECT_EQ (SnapshotPanelFixture::describe (second.getSnapshotTree().getRootFolder()), before);
    EXPECT_EQ (f.listOrder(), order) << "restoring arranges the view only";

    // A stored row whose snapshot is gone is skipped.
    f.list().deleteSnapshot (f.list().getSnapshotByName ("C"));
    // The stored layout still names C, which the list no longer has. Its folder comes back empty
    // and the rows around it keep their places.
    GlobalSnapshotsPanel third (f.model.get(), f.ui->getViewContext().commands, f.ui->getViewContext().settings);
    third.getSnapshotTree().restoreFolderLayout (reread);
    EXPECT_EQ (SnapshotPanelFixture::describe (third.getSnapshotTree().getRootFolder()), "B,D,Live[Encores[],A]");
}

TEST (GuiGlobalSnapshotsPanel, RowButtonsOpenTheFilterDialogAndTheTriggerCallOut)
{
    SnapshotPanelFixture f;
    auto* snapshot = f.add ("Verse");
    f.add ("Chorus");
    // Gives the tree time to lay out its rows, since content() finds nothing for a row without a
    // component.
    velunor::test::pumpFor (100);

    auto* content = f.content (snapshot);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getFilterButton().getWidth(), 20);
    // Both start as the opposite of what is expected, so the checks can't pass on values that were
    // never written.
    bool takesOwnClicks = true, childrenTakeClicks = false;
    content->getInterceptsMouseClicks (takesOwnClicks, childrenTakeClicks);
    EXPECT_FALSE (takesOwnClicks) << "clicks beside the buttons select, drag and double-click the row";
    EXPECT_TRUE (childrenTakeClicks);

    content->getFilterButton().triggerClick();
    auto& dialog = f.tree().getFilterDialog();
    EXPECT_TRUE (velunor::test::pumpUntil ([&dialog] { return dialog.isVisible(); }));
    EXPECT_EQ (dialog.getName(), "Global Snapshot Filter");
    // The tree has one dialog for its rows, so this checks that it was pointed at the snapshot
    // whose button was clicked.
    EXPECT_EQ (dialog.getEditor().getSnapshot(), snapshot);

    content->getMidiButton().triggerClick();
    // The call-out opens some time after the click is posted, so the open ones are polled until
    // there is one to look at.
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return ! velunor::test::ShownComponent::openCallOuts().isEmpty(); }));
    EXPECT_NE (velunor::test::ShownComponent::openCallOuts().getLast()->findChildWithID ("globalSnapshotTriggerEditor"), nullptr);

    velunor::test::pumpFor (200);
    velunor::test::VirtualDisplay::saveSnapshot (f.panel, "GuiGlobalSnapshotsPanel-rows");

    // The call-out closes by itself when its window loses the focus.
    EXPECT_TRUE (velunor::test::ShownComponent::dismissCallOuts());
}

TEST (GuiGlobalSnapshotsPanel, PictureWithFoldersAndStrips)
{
    namespace Keys = GlobalSnapshotFilterKeys;
    SnapshotPanelFixture f;
    f.panel.setSize (360, 420);
    auto* intro = f.add ("Intro");
    auto* verse = f.add ("Verse");
    auto* chorus = f.add ("Chorus");
    auto* bridge = f.add ("Bridge");
    f.add ("Outro");
    verse->getFilter().setPropertyIncluded (Keys::bypassProcessing, true);
    // Includes one flag of the patches category next to a block with a single flag, while Chorus
    // below gets a whole category in one call.
    verse->getFilter().setPropertyIncluded (Keys::audioPatch, true);
    chorus->getFilter().setCategoryIncluded (Keys::midiCategory, true);
    f.tree().getRootFolder().addFolder ("Act 2");
    // Item 5, behind the five snapshot rows.
    auto* act = dynamic_cast<FolderItem*> (f.tree().getRootFolder().getSubItem (5));
    act->itemsDropped ({ f.row (chorus), f.row (bridge) }, -1);
    // Opened so that the rows inside are painted and the picture shows their indentation.
    act->setOpen (true);
    f.list().recallSnapshot (intro);
    // Has to follow the recall, which clears the tree's selection.
    f.row (verse)->setSelected (true, true);
    // Long enough for the flash of the newly created rows to run out, so the picture shows them at
    // rest.
    velunor::test::pumpFor (1200);

    const auto shot = velunor::test::VirtualDisplay::saveSnapshot (f.panel, "GuiGlobalSnapshotsPanel-folders");
    // The picture is for looking at; the test checks just that it was written.
    EXPECT_TRUE (shot.existsAsFile());
}

TEST (GuiGlobalSnapshotsPanel, EveryButtonsPictureStandsOutOnTheDarkBar)
{
    SnapshotPanelFixture f;

    for (auto* id : { "createbutton", "updateButton", "recallButton", "renameButton", "deleteButton", "folderButton" })
    {
        auto* button = f.panel.getButton (id);
        ASSERT_NE (button, nullptr) << id;
        // Polls because the picture may not be on screen at once. An EXPECT lets the loop go on,
        // so one run reports all the buttons that fail, each with its id and a fresh count.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return velunor::test::ScreenPixels::countPicturePixels (*button) > 20; }))
            << id << ": " << velunor::test::ScreenPixels::countPicturePixels (*button) << " pixels of its picture seen";
    }

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (f.panel, "GuiGlobalSnapshotsPanel-buttons").existsAsFile());
}
