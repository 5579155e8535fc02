// The cue-list component on a real model and cue list, shown on the test display: the cue-kind
// toolbar, the cue tree with its drops, moves, deletes, renames and openness state, Show Mode,
// the rows' state colours (read back from the screen) and the drags of the real pointer.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "cues/AudioCue.h"
#include "cues/CommentCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueTime.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/PluginSnapshotCue.h"
#include "engine/AudioCueTestFiles.h"
#include "model/DataModule.h"
#include "model/PluginSnapshot.h"
#include "engine/AudioCore.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/DropDownTimeEditor.h"
#include "ui/cues/TimecodeEditor.h"
#include "ui/panels/GlobalSnapshotTree.h"
#include "ui/plugins/ProcessorSnapshotComp.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace velunor::test;

namespace
{
    /** A cue list of three groups "G1" to "G3" with two comment cues each ("a1" to "a6"),
        shown in a cue-list component on the display. */
    struct CueTreeRig
    {
        // Fills the list before the view gets it, so the first rows are built from the finished
        // list. The defaults give three groups with two comment cues each. With numGroups 0 the
        // rig's own list stays empty, for a test that shows another list in this view.
        explicit CueTreeRig (int height = 750, int numGroups = 3)
        {
            for (int g = 0; g < numGroups; ++g)
            {
                auto* group = new CueGroup();
                group->setCueNumber (juce::String (g + 1));
                group->setName ("G" + juce::String (g + 1));
                list->insertCue (group, -1, false);

                // The action names count on through the groups: for g = 1 and a = 0 the name is 2
                // * 1 + 0 + 1, so G2 starts with "a3".
                for (int a = 0; a < 2; ++a)
                {
                    auto* action = new CommentCue();
                    action->setName ("a" + juce::String (2 * g + a + 1));
                    group->insertCue (action, -1, false);
                }
            }

            view.setCueList (list);
            view.setSize (700, height);
            // The view goes on the display last, when it already has its list and its size, so no
            // row position is taken from an unsized tree.
            shown.emplace (view, juce::Point<int> (20, 20), "Cue list");
        }

        // The view leaves the display while the list, the model and the command manager it was
        // built on still exist.
        ~CueTreeRig()
        {
            shown.reset();
        }

        CueListManager& lists() const   { return *model->getCueListManager(); }
        CueListUi& tree()               { return view.getTree(); }

        /** The cue of that name in the shown list. */
        Cue* find (const juce::String& name) const
        {
            // Searches the list the view shows, which need not be the rig's own: after setCueList
            // with another list, names are found in that one. With no list shown the result is
            // null.
            auto* shownList = view.getCueList();
            Cue* found = nullptr;

            // The walk goes on to the end, but the first match is kept. If two cues share a name,
            // as after a copy, the earlier one in walking order is returned.
            if (shownList != nullptr)
                shownList->forEachNestedCue ([&] (Cue& c) { if (found == nullptr && c.getName() == name) found = &c; });
            return found;
        }

        // The row is looked up by its cue at each call, so no test has to hold on to a row while
        // the tree rebuilds its children.
        CueListUiItem* item (const juce::String& name)   { return tree().findItemForCue (find (name)); }

        /** Lets the tree lay out its rows (it places them asynchronously after a change). */
        static void settle()
        {
            // A change message may set off the layout, which posts its own update.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE (pumpPostedMessages());
        }

        /** A point of the cue's row in the tree, at a fraction of its height. */
        juce::Point<int> rowPoint (const juce::String& name, float fraction)
        {
            // The layout must be up to date before a position is read. This runs the message loop,
            // so a caller that depends on modifier keys or on an unbroken run of events has to
            // fetch its points beforehand.
            settle();
            auto* row = item (name);
            EXPECT_NE (row, nullptr) << name;

            if (row == nullptr)
                return {};

            // The position is relative to the visible top of the tree, so it allows for scrolling.
            // A row 30 high with its top at 60 gives y = 75 for a fraction of 0.5. The tests use
            // 0.1 for the place before a row, 0.5 for the row itself and 0.9 for the place after
            // it.
            const auto top = row->getItemPosition (true).getY();
            return { 120, top + juce::roundToInt (fraction * (float) row->getItemHeight()) };
        }

        juce::Point<int> screenPoint (juce::Point<int> treePoint)   { return tree().localPointToGlobal (treePoint); }

        // Replaces the selection. Each row is added without deselecting the others, which is why
        // the old selection is cleared first. A name without a row is skipped silently, so a
        // misspelt name shows up only in what the test checks afterwards.
        void select (std::initializer_list<const char*> names)
        {
            tree().clearSelectedItems();

            for (auto* name : names)
                if (auto* row = item (name))
                    row->setSelected (true, false);
        }

        /** Drops a drag of that description and source at a point of the tree. */
        void drop (const juce::String& description, juce::Component* source, juce::Point<int> treePoint)
        {
            // Calls the drop handler directly, without a pointer and without first asking whether
            // the tree is interested in the drag. The handler itself therefore has to ignore what
            // it does not know. The drop is complete when this returns.
            tree().itemDropped ({ description, source, treePoint });
        }

        // Finds a toolbar item by the cue type it makes. Toolbar entries of another class fail the
        // cast and are passed over; the result is null if no item has that type.
        CueListToolItem* toolItem (int typeId)
        {
            auto& bar = view.getToolbar();

            for (int i = 0; i < bar.getNumItems(); ++i)
                if (auto* toolItem = dynamic_cast<CueListToolItem*> (bar.getItemComponent (i)))
                    if (toolItem->getCueTypeId() == typeId)
                        return toolItem;

            return nullptr;
        }

        // Writes a cue as text, going down into groups. Comment and audio cues appear by name,
        // other kinds as "t" and their type id, so the expected strings do not depend on those
        // kinds' default names. An unnamed empty group reads "group[]".
        static juce::String describeCue (Cue& c)
        {
            if (auto* group = dynamic_cast<CueGroup*> (&c))
            {
                juce::StringArray children;

                for (int i = 0; i < group->getNumCues(); ++i)
                    children.add (describeCue (*group->getCue (i)));

                return (c.getName().isEmpty() ? juce::String ("group") : c.getName()) + "[" + children.joinIntoString (",") + "]";
            }

            if (c.getTypeId() == CueTypeIds::comment || c.getTypeId() == CueTypeIds::audio)
                return c.getName();

            return "t" + juce::String (c.getTypeId());
        }

        /** The list as the model holds it: "G1[a1,a2] G2[a3,a4] ...". */
        juce::String structure() const
        {
            juce::StringArray parts;

            // Reads the rig's own list, whatever the view shows at the moment, whereas find() goes
            // by the view.
            for (int i = 0; i < list->getNumCues(); ++i)
                parts.add (describeCue (*list->getCue (i)));

            return parts.joinIntoString (" ");
        }

        // Gives the same text as describeCue, but takes the children from the rows and not from
        // the cue. A missing, extra or misplaced row therefore makes the text differ from
        // structure(). Rows of closed groups are included, as they are read from the items and not
        // from the screen.
        static juce::String describeRow (juce::TreeViewItem& row)
        {
            auto* item = dynamic_cast<CueListUiItem*> (&row);
            auto* c = item != nullptr ? item->getCue() : nullptr;

            // A row without a cue yields a mark that matches no expected text, so the comparison
            // fails without a null pointer being used.
            if (c == nullptr)
                return "?";

            if (! c->isGroup())
                return c->getTypeId() == CueTypeIds::comment || c->getTypeId() == CueTypeIds::audio ? c->getName()
                                                                                                      : "t" + juce::String (c->getTypeId());

            juce::StringArray children;

            for (int i = 0; i < row.getNumSubItems(); ++i)
                children.add (describeRow (*row.getSubItem (i)));

            return (c->getName().isEmpty() ? juce::String ("group") : c->getName()) + "[" + children.joinIntoString (",") + "]";
        }

        /** The same, read from the tree's rows. */
        juce::String treeStructure()
        {
            auto* root = tree().getRootCueItem();

            // The tree has no root while no list is shown; that reads as an empty text.
            if (root == nullptr)
                return {};

            juce::StringArray parts;

            for (int i = 0; i < root->getNumSubItems(); ++i)
                parts.add (describeRow (*root->getSubItem (i)));

            return parts.joinIntoString (" ");
        }

        /** The row component of a row (the tree wraps it in one of its own). */
        CueListUiItem::CueListUiItemContent* content (const juce::String& name)
        {
            // The tree has components only for rows it currently displays, so a row in a closed
            // group or far outside the visible part gives null here.
            auto* wrapper = tree().getItemComponent (item (name));

            if (wrapper == nullptr)
                return nullptr;

            if (auto* own = dynamic_cast<CueListUiItem::CueListUiItemContent*> (wrapper))
                return own;

            for (auto* child : wrapper->getChildren())
                if (auto* own = dynamic_cast<CueListUiItem::CueListUiItemContent*> (child))
                    return own;

            return nullptr;
        }

        // The order of these members matters. The list is made through the model's list manager,
        // and the view takes the manager, the model and the commands, so each must be declared
        // after what it uses. Destruction runs the other way round, from the shown window back to
        // the commands.
        juce::ApplicationCommandManager commands;
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        CueList* list = lists().addCueList();
        CueListComponent view { &lists(), model.get(), commands };
        std::optional<ShownComponent> shown;
    };

    /** Holds Ctrl for the drops made while it lives. */
    struct CueTreeCtrlHeld
    {
        // Sets JUCE's global modifier state, which the drop handler reads. The destructor sets it
        // to no keys at all, not to the earlier state. Running the message loop inside this scope
        // can overwrite it.
        CueTreeCtrlHeld()    { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier); }
        ~CueTreeCtrlHeld()   { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    // Makes a half-second sine file. Another extension is only a rename of the same audio data,
    // and the comparison is case-sensitive, so ".WAV" takes that path.
    juce::File makeCueTreeWav (const juce::String& name, const juce::String& extension)
    {
        auto file = makeAudioFile ({ name, "wav", 48000.0, 0.5, "sine", 440.0, { 0.5 } });

        if (extension != ".wav")
        {
            const auto renamed = file.withFileExtension (extension);
            file.moveFileTo (renamed);
            return renamed;
        }

        return file;
    }

    // Hands a key to the window as if typed. The window passes keys to the component that has the
    // focus, so the tree must have it first. The key is handled before this returns, including a
    // scripted dialog it opens, and callers can check the result at once.
    void pressCueTreeKey (CueListUi& tree, const juce::KeyPress& key)
    {
        tree.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return tree.hasKeyboardFocus (true); }));
        tree.getPeer()->handleKeyPress (key);
    }
}

//==============================================================================
TEST (GuiCueTree, DropsCreateMoveAndCopyCuesWhereTheyLand)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    const auto wavA = makeCueTreeWav ("drumsA", ".wav");
    // The capitals check that an audio file is recognised whatever the case of its extension.
    const auto wavB = makeCueTreeWav ("drumsB", ".WAV");
    const auto wavC = makeCueTreeWav ("drumsC", ".wav");
    const auto text = TestEnvironment::getScratchFolder().getChildFile ("notes.txt");
    // The file really exists, so when it yields no cue the cause is not a missing file.
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    PluginSnapshot pluginSnapshot;
    pluginSnapshot.setName ("Warm", false);

    // Each case acts on a rig of its own and names the whole list expected afterwards, so a cue
    // that lands in a second place or vanishes elsewhere is noticed too.
    struct Case
    {
        const char* name;
        std::function<void (CueTreeRig&)> act;
        const char* expected;
    };

    // A cue dropped between groups gets a new group named after its place: "Cue 2" as the second
    // entry, "Cue 3" as the third. A dropped group needs no wrapper and appears as "Cue[]". On an
    // action row, file and snapshot drops go to the front of the action's group, while toolbar
    // items land beside the action.
    const Case cases[] = {
        { "a toolbar item between two top-level rows: in a new group there",
          [] (CueTreeRig& r) { r.tree().contractAll(); r.drop ("CueListToolItem", r.toolItem (20), r.rowPoint ("G2", 0.1f)); },
          "G1[a1,a2] Cue 2[t20] G2[a3,a4] G3[a5,a6]" },
        { "a toolbar group item between two top-level rows: the group itself",
          [] (CueTreeRig& r) { r.tree().contractAll(); r.drop ("CueListToolItem", r.toolItem (16), r.rowPoint ("G3", 0.1f)); },
          "G1[a1,a2] G2[a3,a4] Cue[] G3[a5,a6]" },
        { "a toolbar item onto a group row: appended to the group",
          [] (CueTreeRig& r) { r.tree().contractAll(); r.drop ("CueListToolItem", r.toolItem (20), r.rowPoint ("G1", 0.5f)); },
          "G1[a1,a2,t20] G2[a3,a4] G3[a5,a6]" },
        { "a toolbar item onto an action row: not onto it, beside it in its group",
          [] (CueTreeRig& r) { EXPECT_FALSE (r.item ("a3")->isInterestedInDragSource ({ "CueListToolItem", r.toolItem (20), {} }));
                               r.drop ("CueListToolItem", r.toolItem (20), r.rowPoint ("a4", 0.4f)); },
          "G1[a1,a2] G2[a3,t20,a4] G3[a5,a6]" },
        { "an audio file onto an action row: the group's first cue",
          [&] (CueTreeRig& r) { r.tree().filesDropped ({ wavA.getFullPathName() }, 120, r.rowPoint ("a4", 0.5f).y); },
          "G1[a1,a2] G2[drumsA,a3,a4] G3[a5,a6]" },
        { "three audio files and a text file onto a group row: the group's first three, in reverse",
          [&] (CueTreeRig& r) { r.tree().contractAll();
                                // The order results from putting each file at the front in turn:
                                // drumsA, then drumsB before it, then drumsC before both. The text
                                // file in between is passed over.
                                r.tree().filesDropped ({ wavA.getFullPathName(), wavB.getFullPathName(), text.getFullPathName(), wavC.getFullPathName() },
                                                       120, r.rowPoint ("G3", 0.5f).y); },
          "G1[a1,a2] G2[a3,a4] G3[drumsC,drumsB,drumsA,a5,a6]" },
        { "a plug-in snapshot row onto an action row: a snapshot cue with its target first in the group",
          [&] (CueTreeRig& r) { juce::ListBox rows;
                                // The drag description only tells the kind of drag; the plug-in id
                                // and the snapshot are read from this source component. It
                                // therefore has to be a real row, alive during the drop.
                                ProcessorSnapshotComp::SnapshotListItem row (rows);
                                row.setSnapshot (&pluginSnapshot, 7);
                                r.drop ("PluginSnapshotListItem", &row, r.rowPoint ("a1", 0.5f));
                                auto* cue = dynamic_cast<PluginSnapshotCue*> (r.list->getCue (0) != nullptr ? dynamic_cast<CueGroup*> (r.list->getCue (0))->getCue (0) : nullptr);
                                // A failed assertion leaves only this lambda. The loop below still
                                // compares the structure for the case.
                                ASSERT_NE (cue, nullptr);
                                EXPECT_EQ (cue->getPluginId(), 7);
                                EXPECT_EQ (cue->getSnapshotId(), pluginSnapshot.getSnapshotId()); },
          "G1[t17,a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "an unknown drag onto an action row: nothing",
          [] (CueTreeRig& r) { juce::Label stranger; r.drop ("SomethingElse", &stranger, r.rowPoint ("a1", 0.5f)); },
          "G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "an action moved between top-level rows: into a new group there",
          [] (CueTreeRig& r) { r.select ({ "a1" }); r.drop ("CueListItem", &r.tree(), r.rowPoint ("G3", 0.1f)); },
          "G1[a2] G2[a3,a4] Cue 3[a1] G3[a5,a6]" },
        { "two groups moved down in the list: at the drop place, in their order",
          [] (CueTreeRig& r) { r.tree().contractAll(); r.select ({ "G1", "G2" });
                               // The drop place after G3 is index 3 while G1 and G2 still stand
                               // above it. Once both are taken out it is index 1, and they must go
                               // in there in their old order.
                               r.drop ("CueListItem", &r.tree(), r.rowPoint ("G3", 0.9f)); },
          "G3[a5,a6] G1[a1,a2] G2[a3,a4]" },
        { "two actions moved down within their group: at the drop place",
          [] (CueTreeRig& r) { auto* g1 = dynamic_cast<CueGroup*> (r.find ("G1"));
                               // A third action gives the two moved ones something to move past.
                               // The place after "a0" is index 3 in the group, and index 1 once a1
                               // and a2 have been taken out.
                               auto* extra = new CommentCue(); extra->setName ("a0"); g1->insertCue (extra, -1, false);
                               // Builds the rows immediately, so that the row of the cue just
                               // added can be found and aimed at without waiting for a change
                               // message.
                               r.tree().getRootCueItem()->rebuildChildren();
                               r.select ({ "a1", "a2" });
                               r.drop ("CueListItem", &r.tree(), r.rowPoint ("a0", 0.9f)); },
          "G1[a0,a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "Ctrl copies: the source stays",
          [] (CueTreeRig& r) { r.tree().contractAll(); r.select ({ "a1" });
                               // The row is found first: finding it runs the message loop, where a
                               // display event sets the modifiers to the display's own (no Ctrl).
                               const auto target = r.rowPoint ("G3", 0.5f);
                               CueTreeCtrlHeld ctrl;
                               r.drop ("CueListItem", &r.tree(), target); },
          "G1[a1,a2] G2[a3,a4] G3[a5,a6,a1]" },
        { "a group onto its own child group: nothing",
          [] (CueTreeRig& r) { auto* g1 = dynamic_cast<CueGroup*> (r.find ("G1"));
                               auto* inner = new CueGroup(); inner->setName ("inner"); g1->insertCue (inner, -1, false);
                               r.tree().getRootCueItem()->rebuildChildren();
                               r.select ({ "G1" });
                               // Carrying this move out would put the group inside itself and
                               // detach both from the list, so the list has to stay as it is.
                               r.drop ("CueListItem", &r.tree(), r.rowPoint ("inner", 0.5f)); },
          "G1[a1,a2,inner[]] G2[a3,a4] G3[a5,a6]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CueTreeRig rig;
        c.act (rig);
        // The model changes during the drop and is compared directly. The rows follow through
        // messages and are waited for. They are compared with the model's structure and not with
        // the expected text, so a wrong drop is not reported a second time as a wrong tree.
        EXPECT_EQ (rig.structure(), c.expected);
        EXPECT_TRUE (pumpUntil ([&] { return rig.treeStructure() == rig.structure(); })) << rig.treeStructure();
    }

    // A global snapshot row: a global snapshot cue that recalls the selected snapshot.
    CueTreeRig rig;
    UiComponent ui (rig.model.get());
    auto* snapshot = rig.model->getGlobalSnapshotList()->createSnapshot ("Chorus");
    GlobalSnapshotTree snapshots (rig.model.get());
    auto* snapshotRow = snapshots.findRow (snapshot);
    ASSERT_NE (snapshotRow, nullptr);
    // The drag carries no snapshot id. The new cue takes its target from the row selected in the
    // source tree.
    snapshotRow->setSelected (true, true);
    rig.drop ("GlobalSnapshotTreeItem", &snapshots, rig.rowPoint ("a5", 0.5f));
    // a5 lies in the third group, and a snapshot dropped on an action goes first in that group,
    // hence index 2 and then index 0.
    auto* made = dynamic_cast<GlobalSnapshotCue*> (dynamic_cast<CueGroup*> (rig.list->getCue (2))->getCue (0));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getGlobalSnapshotId(), (int) snapshot->getId());

    // From another source component the cue comes without a target.
    juce::Label notATree;
    // This cue again goes to the front of G3 and pushes the one made before to index 1, so the
    // same lookup now finds the new cue. A target id of 0 means that none is set.
    rig.drop ("GlobalSnapshotTreeItem", &notATree, rig.rowPoint ("a5", 0.5f));
    auto* bare = dynamic_cast<GlobalSnapshotCue*> (dynamic_cast<CueGroup*> (rig.list->getCue (2))->getCue (0));
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (bare->getGlobalSnapshotId(), 0);
}

TEST (GuiCueTree, ToolbarAndRowDragsWithTheRealPointer)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTreeRig rig;
    rig.tree().contractAll();
    ASSERT_TRUE (pumpPostedMessages());

    // "Gain Cue" onto the middle of G2's row: appended to G2.
    auto* gain = rig.toolItem (20);
    ASSERT_NE (gain, nullptr);
    // The real pointer's events arrive through the message loop, so unlike with drop() the result
    // has to be waited for.
    ASSERT_TRUE (dragPointer (gain->getScreenBounds().getCentre(), rig.screenPoint (rig.rowPoint ("G2", 0.5f))));
    EXPECT_TRUE (pumpUntil ([&] { return rig.structure() == "G1[a1,a2] G2[a3,a4,t20] G3[a5,a6]"; })) << rig.structure();

    // G1's row dragged onto the upper edge of G3's row: G1 moves between G2 and G3.
    ASSERT_TRUE (dragPointer (rig.screenPoint (rig.rowPoint ("G1", 0.5f)), rig.screenPoint (rig.rowPoint ("G3", 0.1f))));
    // G1 aims at the place before G3, index 2 while G1 is still at the top, and ends at index 1
    // once it has left its old place.
    EXPECT_TRUE (pumpUntil ([&] { return rig.structure() == "G2[a3,a4,t20] G1[a1,a2] G3[a5,a6]"; })) << rig.structure();
    EXPECT_TRUE (pumpUntil ([&] { return rig.treeStructure() == rig.structure(); })) << rig.treeStructure();
}

TEST (GuiCueTree, AToolbarDragRightAfterAnothersDropMakesItsCue)
{
    // A drag that has been dropped keeps its image until the image's timer sees the button up.
    // On a busy machine the next press on the toolbar can come before that timer: here the
    // window's mouse events are handed in one after another with no message loop between them.
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTreeRig rig;
    rig.tree().contractAll();
    ASSERT_TRUE (pumpPostedMessages());

    auto* peer = rig.view.getPeer();
    ASSERT_NE (peer, nullptr);
    // Each event gets a time one millisecond after the last, so the hand-made events keep a strict
    // order even though they are sent within the same instant.
    auto time = juce::Time::currentTimeMillis();

    const auto dragAtOnce = [&] (juce::Component* tool, juce::Point<int> treePoint)
    {
        const auto from = tool->getScreenBounds().getCentre().toFloat();
        const auto to = rig.screenPoint (treePoint).toFloat();
        const auto send = [&] (juce::Point<float> screen, juce::ModifierKeys buttons)
        {
            // The peer handles the event before this returns. It expects positions relative to its
            // window, while the points here are screen positions.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen), buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, ++time);
        };

        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        // The pointer first moves onto the tool with no button down, then presses, so the press
        // reaches the tool it is over.
        send (from, {});
        send (from, left);

        // Six even steps: step 3 is halfway and step 6 exactly on the target. The moves in between
        // carry the pointer beyond the distance at which a drag starts and then over the tree.
        for (int step = 1; step <= 6; ++step)
            send (from + (to - from) * (float) step / 6.0f, left);

        send (to, {});
    };

    // Where the rows are, before either drag (the groups stay closed).
    const auto ontoG2 = rig.rowPoint ("G2", 0.5f), ontoG3 = rig.rowPoint ("G3", 0.5f);
    // Both target points were fetched beforehand because rowPoint runs the message loop. Called
    // between the drags it would let the first drag's timer fire, and the situation under test
    // would not arise.
    dragAtOnce (rig.toolItem (CueTypeIds::gainChange), ontoG2);
    dragAtOnce (rig.toolItem (CueTypeIds::tempoChange), ontoG3);

    EXPECT_TRUE (pumpUntil ([&] { return rig.structure() == "G1[a1,a2] G2[a3,a4,t20] G3[a5,a6,t22]"; })) << rig.structure();
}

TEST (GuiCueTree, DeleteKeysRowMenuAndRenameAskThroughThePrompts)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTreeRig rig;
    auto& prompts = ScriptedPrompts::current();

    // Nothing selected: nothing asked, nothing deleted.
    pressCueTreeKey (rig.tree(), juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 0);

    // "No" keeps both.
    rig.select ({ "G1", "a1" });
    // Answers are queued before the action that asks for them, because the question is put and
    // answered while the key is being handled.
    prompts.expectCancel();
    pressCueTreeKey (rig.tree(), juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (rig.structure(), "G1[a1,a2] G2[a3,a4] G3[a5,a6]");
    // Two selected cues bring up one question, not one each.
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Do you want to delete the selected cues?");

    // A group with one of its children: the group goes, once.
    rig.select ({ "G1", "a1" });
    prompts.expectOk();
    pressCueTreeKey (rig.tree(), juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier, 0));
    // Deleting G1 already takes a1 with it, so the selected child must not be deleted a second
    // time. The editor area must not keep showing a cue that is gone, which the next check covers.
    EXPECT_EQ (rig.structure(), "G2[a3,a4] G3[a5,a6]");
    EXPECT_EQ (rig.view.getEditorArea().getEditedCue(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return rig.treeStructure() == rig.structure(); })) << rig.treeStructure();

    // The row menu (the script answers in the order asked: the menu, then its dialog): rename
    // cancelled keeps the name, rename confirmed sets it.
    const auto menuOn = [&] (const juce::String& name, int itemId, std::function<void()> scriptTheDialog)
    {
        // The menu's answer has to be queued before the dialog's, and both before the click, since
        // the click sets off the whole sequence. In these menus item 1 renames, 2 removes and 3
        // sets the next cue.
        prompts.expectMenuItem (itemId);

        if (scriptTheDialog != nullptr)
            scriptTheDialog();

        // Clicks once with button 3. Finding the row runs the message loop, so changes from an
        // earlier step are laid out before the position is used.
        return clickPointerAt (rig.screenPoint (rig.rowPoint (name, 0.5f)), { 3, 1, {} });
    };

    // Result 0 stands for cancel. The box still returns a text, and that text must not become the
    // cue's name.
    ASSERT_TRUE (menuOn ("a3", 1, [&] { prompts.expect (ModalPrompts::Kind::nameBox, { 0, "Ignored", {} }); }));
    EXPECT_NE (rig.find ("a3"), nullptr);
    EXPECT_EQ (prompts.getRequests().back().title, "Rename Cue");
    EXPECT_EQ (prompts.getRequests().back().label, "New name:");
    EXPECT_EQ (prompts.getRequests().back().text, "a3");

    ASSERT_TRUE (menuOn ("a3", 1, [&] { prompts.expectName ("Intro"); }));
    EXPECT_EQ (rig.find ("a3"), nullptr);
    ASSERT_NE (rig.find ("Intro"), nullptr);

    // The row answers the test port by the cue's new name.
    const std::function<bool (juce::Component&, const juce::String&)> hasRow = [&] (juce::Component& c, const juce::String& id)
    {
        // Searches the component and everything below it. The lambda is held in a std::function
        // because it has to call itself.
        return c.getComponentID() == id
               || std::any_of (c.getChildren().begin(), c.getChildren().end(), [&] (auto* child) { return hasRow (*child, id); });
    };

    // The row component takes on the new id with a later update, so it is waited for; by then the
    // old id must be gone as well.
    EXPECT_TRUE (pumpUntil ([&] { return hasRow (rig.view, "cue-row-Intro"); }));
    EXPECT_FALSE (hasRow (rig.view, "cue-row-a3"));

    // "Set as next cue" and "Remove Cue" (the selection, with its question).
    ASSERT_TRUE (menuOn ("a5", 3, nullptr));
    EXPECT_EQ (rig.list->getNextCue(), rig.find ("a5"));

    // Removing works on the selection, so the right click must also have selected a6. Only a6
    // goes, and a5 stays in G3.
    ASSERT_TRUE (menuOn ("a6", 2, [&] { prompts.expectOk(); }));
    EXPECT_EQ (rig.structure(), "G2[Intro,a4] G3[a5]");
    // An answer left over would mean that a menu or dialog expected above never opened.
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (GuiCueTree, OpennessIsSavedRebuiltAndRestoredAlsoAfterALoadAndAWorkspaceRecall)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Six groups of 35 and twelve actions of 30 make 570. With G2 closed 510 remain, still at
    // least 90 more than a tree inside a view 420 high can show, so a scroll position of 60 is
    // possible.
    CueTreeRig rig (420, 6);

    // Rows of 6 groups with two cues each are taller than the tree: it scrolls.
    rig.item ("G2")->setOpen (false);
    rig.select ({ "a9" });
    // The scroll range follows from the laid-out rows; scrolling before the layout could be cut
    // short.
    CueTreeRig::settle();
    rig.tree().getViewport()->setViewPosition (0, 60);
    ASSERT_EQ (rig.tree().getViewport()->getViewPositionY(), 60);

    // Puts openness, selection and scroll position into one text, so one comparison covers all of
    // them and a failure shows which part differs. The first selected cue is read only if there is
    // one.
    const auto shownState = [] (CueTreeRig& other)
    {
        return juce::String (other.item ("G2")->isOpen() ? "G2 open" : "G2 closed")
             + ", " + juce::String (other.tree().getNumSelectedItems()) + " selected: "
             + (other.tree().getSelectedCues().isEmpty() ? juce::String() : other.tree().getSelectedCues()[0]->getName())
             + ", scroll " + juce::String (other.tree().getViewport()->getViewPositionY());
    };

    const juce::String expected ("G2 closed, 1 selected: a9, scroll 60");
    ASSERT_EQ (shownState (rig), expected);

    juce::ValueTree state ("CueListWindowState");
    // This one saved state is restored three times below: into the same tree, into a tree showing
    // a reloaded list and into a window.
    rig.view.saveOpennessState (state);
    EXPECT_TRUE (state["CueListOpennessState"].toString().isNotEmpty());

    // Changed, the rows built again, restored.
    rig.item ("G2")->setOpen (true);
    rig.tree().clearSelectedItems();
    rig.tree().rebuild (true);
    CueTreeRig::settle();
    rig.tree().getViewport()->setViewPosition (0, 0);
    // Makes sure the state really was changed; otherwise the restore below could pass without
    // doing anything.
    ASSERT_NE (shownState (rig), expected);
    rig.view.restoreOpennessState (state);
    EXPECT_TRUE (pumpUntil ([&] { return shownState (rig) == expected; })) << shownState (rig);

    // Bad or missing text changes nothing, nor does a document with a document type (read as
    // every stored text is; parsed, it would clear the selection).
    for (auto* bad : { "", "<not xml", "just words", "<!DOCTYPE OPEN [<!ENTITY e \"x\">]><OPEN/>" })
    {
        juce::ValueTree badState ("CueListWindowState");
        badState.setProperty ("CueListOpennessState", bad, nullptr);
        rig.view.restoreOpennessState (badState);
        // Gives a delayed effect of the bad text time to appear before the state is compared.
        CueTreeRig::settle();
        EXPECT_EQ (shownState (rig), expected) << bad;
    }

    // With no list shown nothing is written.
    {
        CueListComponent empty (&rig.lists(), rig.model.get(), rig.commands);
        juce::ValueTree untouched ("CueListWindowState");
        // Leaving the property out keeps "nothing was shown" distinct from a stored state.
        empty.saveOpennessState (untouched);
        EXPECT_FALSE (untouched.hasProperty ("CueListOpennessState"));
    }

    // The list saved and loaded again (its cues keep their uids): the same rows come back.
    juce::ValueTree stored ("VNCue");
    rig.list->save (stored);
    // Declared outside the block below so that it outlives the rig whose view shows it.
    CueList reloaded (rig.model.get(), nullptr);
    reloaded.load (stored, false);
    {
        // This rig's own list stays empty. Its find() still works, because it searches the list
        // shown in the view, here the reloaded one.
        CueTreeRig second (420, 0);
        second.view.setCueList (&reloaded);
        ASSERT_TRUE (pumpPostedMessages());
        second.view.restoreOpennessState (state);
        EXPECT_TRUE (pumpUntil ([&] { return shownState (second) == expected; })) << shownState (second);
        // The view lets go of the list, which does not belong to this rig's model, before the rig
        // is taken down.
        second.view.setCueList (nullptr);
    }

    // A workspace recall through the window manager: the window shows the stored openness.
    juce::Component mainContent;
    CueListWindowManager windows (&rig.lists(), rig.model.get(), rig.commands, mainContent);
    windows.showWindow (rig.list);
    auto* window = windows.findWindow (rig.list);
    ASSERT_NE (window, nullptr);
    // The same size as the rig's view. In a taller window the rows might leave less than 60 to
    // scroll, and the stored position could not be reached.
    window->setSize (700, 420);
    auto& windowView = window->getCueListComponent();
    windowView.restoreOpennessState (state);
    ASSERT_TRUE (pumpPostedMessages());

    juce::ValueTree workspace ("CueListWindows");
    windows.saveToValueTree (workspace);
    // From here on the window and view found above must not be used, which is why the recalled
    // window is looked up afresh.
    windows.closeAllWindows();
    windows.restoreFromValueTree (workspace);
    auto* recalled = windows.findWindow (rig.list);
    ASSERT_NE (recalled, nullptr);
    auto& tree = recalled->getCueListComponent().getTree();
    EXPECT_TRUE (pumpUntil ([&] { return tree.getViewport()->getViewPositionY() == 60; })) << tree.getViewport()->getViewPositionY();
    EXPECT_FALSE (tree.findItemForCue (rig.find ("G2"))->isOpen());
    // Ends the test if the selection is not exactly one cue, so that the first element can be read
    // on the next line.
    ASSERT_EQ (tree.getSelectedCues().size(), 1);
    EXPECT_EQ (tree.getSelectedCues()[0], rig.find ("a9"));
}

TEST (GuiCueListComponent, ShowModeHidesTheEditingPartsAndClosesTallGroupRows)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTreeRig rig;
    auto& view = rig.view;

    EXPECT_EQ (view.getTree().getBounds().getY(), 30);
    EXPECT_TRUE (rig.item ("G1")->isOpen());
    EXPECT_EQ (rig.item ("G1")->getItemHeight(), 35);
    EXPECT_EQ (rig.item ("a1")->getItemHeight(), 30);

    rig.list->setShowMode (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! view.getToolbar().isVisible(); }));
    CueTreeRig::settle();
    EXPECT_FALSE (view.getEditorArea().isVisible());
    EXPECT_FALSE (view.getResizerBar().isVisible());
    EXPECT_TRUE (view.getStatusBar().isVisible());
    // Of the 750 in height only the status bar's 30 are kept back, which leaves 720. The tree
    // moves up to 0 where the toolbar was and takes the full width.
    EXPECT_EQ (view.getTree().getBounds(), juce::Rectangle<int> (0, 0, 700, 720));
    EXPECT_TRUE (view.getTree().isShowMode());

    for (auto* group : { "G1", "G2", "G3" })
    {
        EXPECT_FALSE (rig.item (group)->isOpen()) << group;
        // This is the height the row asks for; the next check reads the height the tree has
        // actually given it. They differ if the heights change without a new layout.
        EXPECT_EQ (rig.item (group)->getItemHeight(), 63) << group;
        EXPECT_EQ (rig.item (group)->getItemPosition (false).getHeight(), 63) << group;
    }

    ASSERT_TRUE (pumpPostedMessages());
    const auto shot = VirtualDisplay::saveSnapshot (view, "cue-list-show-mode");
    EXPECT_TRUE (shot.existsAsFile());

    rig.list->setShowMode (false);
    ASSERT_TRUE (pumpUntil ([&] { return view.getToolbar().isVisible(); }));
    EXPECT_TRUE (view.getEditorArea().isVisible());
    EXPECT_TRUE (view.getResizerBar().isVisible());
    EXPECT_EQ (view.getTree().getBounds().getY(), 30);
    EXPECT_EQ (rig.item ("G1")->getItemHeight(), 35);
}

TEST (GuiCueListComponent, FollowsTheListsNameNextCueAndDeletion)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Twelve closed groups of 35 make 420, more than a view 400 high can show. With the tree
    // scrolled to the top, G12 at 385 to 420 is not fully visible.
    CueTreeRig rig (400, 12);

    // GO moves the next cue below the visible rows: the tree scrolls to it, the selection stays.
    rig.tree().contractAll();
    rig.select ({ "G1" });
    CueTreeRig::settle();
    rig.list->setNextCue (rig.find ("G11"));
    // Scrolls back to the top after setting the next cue, so that the scrolling checked below is
    // the work of go().
    rig.tree().getViewport()->setViewPosition (0, 0);
    rig.tree().go();
    ASSERT_EQ (rig.list->getNextCue(), rig.find ("G12"));
    const auto g12Visible = [&]
    {
        // The row's position is relative to the visible part, so the row is fully in view when it
        // starts at 0 or below and ends within the view's height.
        const auto row = rig.item ("G12")->getItemPosition (true);
        return row.getY() >= 0 && row.getBottom() <= rig.tree().getViewport()->getViewHeight();
    };
    EXPECT_TRUE (pumpUntil (g12Visible));
    ASSERT_EQ (rig.tree().getSelectedCues().size(), 1);
    EXPECT_EQ (rig.tree().getSelectedCues()[0], rig.find ("G1"));

    // A double click fires the row's cue with advance.
    rig.tree().getViewport()->setViewPosition (0, 0);
    ASSERT_TRUE (clickPointerAt (rig.screenPoint (rig.rowPoint ("G2", 0.5f)), { 1, 2, {} }));
    EXPECT_TRUE (pumpUntil ([&] { return rig.list->getCurrentCue() == rig.find ("G2"); }));
    EXPECT_EQ (rig.list->getNextCue(), rig.find ("G3"));

    // A floating window takes the list's name, now and after a rename.
    juce::Component mainContent;
    CueListWindowManager windows (&rig.lists(), rig.model.get(), rig.commands, mainContent);
    windows.showWindow (rig.list);
    auto* window = windows.findWindow (rig.list);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), rig.list->getName());
    // The window learns of the new name through a message, so its title is waited for.
    rig.list->setName ("Second half");
    EXPECT_TRUE (pumpUntil ([&] { return window->getName() == "Second half"; }));

    // A deleted list empties the tree.
    rig.lists().removeCueList (rig.list);
    // The view drops the list when it hears of the removal. From here on only the view is asked,
    // and rig.list is no longer used.
    EXPECT_TRUE (pumpUntil ([&] { return rig.view.getTree().getRootItem() == nullptr; }));
    EXPECT_EQ (rig.view.getCueList(), nullptr);
    EXPECT_FALSE (rig.view.getTree().isEnabled());
}

TEST (GuiCueTreeRows, StateColoursTriggerMarksAndTimeColumnsOnTheScreen)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTreeRig rig;

    auto* current = rig.find ("a1");
    auto* next = rig.find ("a3");
    auto* waiting = rig.find ("a5");
    // The long pre-wait keeps a5 waiting while the colours are read from the screen.
    waiting->setPreWait (60000);
    waiting->setPostWait (3900000);
    next->setTriggerActive (0, true);
    next->setTriggerActive (1, true);
    next->setTriggerActive (2, true);

    rig.list->setNextCue (next);
    rig.list->fireCue (waiting, false);
    // Set after a5 has been fired, so that a1 is the current cue whatever the firing did. The
    // three cues then show three different states: current, next and waiting.
    rig.list->setCurrentCue (current);
    ASSERT_TRUE (pumpUntil ([&] { return waiting->isRunning() && waiting->getPreWaitProgress() > 0.0f; }));

    // The row buttons: waits on every action, fade only where the fade time is editable.
    EXPECT_NE (rig.content ("a1")->getPreWaitButton(), nullptr);
    EXPECT_NE (rig.content ("a1")->getPostWaitButton(), nullptr);
    EXPECT_EQ (rig.content ("a1")->getFadeButton(), nullptr);
    EXPECT_EQ (rig.content ("G1")->getPreWaitButton(), nullptr);

    const auto probe = [&] (const juce::String& name)
    {
        auto* row = rig.content (name);
        // Takes a single pixel close to the row's left edge at half its height. If the grab fails
        // the colour is black, which matches none of the expected ones, so the check fails and
        // does not pass by accident.
        const auto image = ScreenPixels::grab ({ row->getScreenX() + 3, row->getScreenY() + row->getHeight() / 2, 1, 1 });
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colour();
    };

    struct Case { const char* row; juce::Colour expected; };
    // The rows are a plain, a current, a waiting and a next cue. Each colour is darkened by 0.1,
    // which divides its channels by 1.1: the plain 55 becomes about 50, and the current (28, 173,
    // 225) about (25, 157, 204).
    const Case cases[] = {
        { "a2", juce::Colour (55, 55, 55).darker (0.1f) },
        { "a1", juce::Colour (0xff1cade1).darker (0.1f) },
        { "a5", juce::Colour (0xff1cade1).brighter (0.6f).darker (0.1f) },
        { "a3", juce::Colour (163, 231, 87).darker (0.1f) },
    };

    for (const auto& c : cases)
    {
        juce::Colour seen;
        // Painting lags behind the state change, so the pixel is read again until it fits or the
        // time is up. Each channel may be off by 3 for rounding on the way to the screen. The last
        // colour seen is kept for the failure message.
        EXPECT_TRUE (pumpUntil ([&]
        {
            seen = probe (c.row);
            return std::abs (seen.getRed() - c.expected.getRed()) <= 3 && std::abs (seen.getGreen() - c.expected.getGreen()) <= 3
                && std::abs (seen.getBlue() - c.expected.getBlue()) <= 3;
        }, 3000)) << c.row << ": " << seen.toDisplayString (false) << " instead of " << c.expected.toDisplayString (false);
    }

    const auto shot = VirtualDisplay::saveSnapshot (rig.view, "cue-tree-row-states");
    EXPECT_TRUE (shot.existsAsFile());
    // Ends the long wait of a5, so that no cue is still running when the rig is destroyed.
    rig.list->stopAll();
}

//==============================================================================
TEST (GuiCueTreeJack, AnAudioCuePlayingMovesItsRowsProgress)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    CueTreeRig rig;
    auto& core = *rig.model->getAudioCore();
    // The device settings have to be loaded before the audio is started. Loading is retried
    // because the server may still be busy.
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    core.startAudio();
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");

    // A six-second file dropped onto G1's row, then played.
    const auto file = makeAudioFile ({ "longTone", "wav", 48000.0, 6.0, "sine", 440.0, { 0.5 } });
    ASSERT_TRUE (file.existsAsFile());
    rig.tree().contractAll();
    rig.tree().filesDropped ({ file.getFullPathName() }, 120, rig.rowPoint ("G1", 0.5f).y);
    // The group was closed for the drop. It must be open now, as a row in a closed group has no
    // component that could be grabbed.
    rig.item ("G1")->setOpen (true);

    auto* audio = dynamic_cast<AudioCue*> (rig.find ("longTone"));
    ASSERT_NE (audio, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return rig.content ("longTone") != nullptr; }));

    const auto grabRow = [&rig]
    {
        // Looks the row up for each picture, since its component may have been replaced meanwhile,
        // and gives an invalid image if there is none.
        auto* row = rig.content ("longTone");
        return row != nullptr ? ScreenPixels::grab (row->getScreenBounds()) : juce::Image();
    };

    rig.list->fireCue (audio, false);
    ASSERT_TRUE (pumpUntil ([&] { return audio->getProgress() > 0.05f; }, 10000));
    const auto early = grabRow();
    ASSERT_TRUE (early.isValid());
    // Read after the picture was taken, so the further 0.1 waited for below is progress that the
    // picture cannot contain yet.
    const auto earlyProgress = audio->getProgress();

    ASSERT_TRUE (pumpUntil ([&] { return audio->getProgress() > earlyProgress + 0.1f; }, 10000));
    // The row repaints some time after the progress has moved, so new pictures are taken until one
    // differs. More than 20 pixels must differ, with a tolerance of 16, so slight variations in
    // drawing do not count as movement.
    EXPECT_TRUE (pumpUntil ([&] { return ScreenPixels::countDifferentPixels (early, grabRow(), 16) > 20; }, 3000))
        << "the row did not follow the playback";

    VirtualDisplay::saveSnapshot (rig.view, "cue-tree-audio-playing");
    // The cues stop before the audio they play through, and both before the rig and its model go.
    rig.lists().stopAll();
    core.stopAudio();
}
