// Global snapshots and the window layout: stored in one layout and view set, recalled in
// another, on the real main content in a window, once per setting of the filter's "Workspaces"
// and "View Sets" switches (clicked in the snapshot's filter editor); and a model without main
// content, which keeps a stored layout as it read it.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/DockablePanelComponent.h"
#include "app/UiComponent.h"
#include "app/VNPanelManager.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotFilter.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/panels/AppBar.h"
#include "ui/panels/GlobalSnapshotFilterEditor.h"
#include "ui/panels/ViewModeSelectorComponent.h"
#include "ui/panels/ViewSetBar.h"
#include "ui/plugins/PluginWindowManager.h"

using velunor::test::VirtualDisplay;

namespace
{
    /** The real main content in a window on the virtual display, with two placeholder plug-ins
        (their windows are what a view set shows) and two cue lists (their windows are part of
        a layout). Layout A: patch grid, the "Audio" panel rolled up, the intro list's window;
        layout B: wire view, "Audio" open, the encore list's window. View set 1 shows the first
        plug-in's window, view set 2 the second's. */
    struct SnapshotLayoutWindow : velunor::test::ScopedCommandManager
    {
        SnapshotLayoutWindow()
        {
            one = addPlugin (200001);
            two = addPlugin (200002);
            intro = model->getCueListManager()->addCueList();
            encore = model->getCueListManager()->addCueList();

            windows().showWindow (200001, false);
            windows().addViewSet (true);
            windows().showWindow (200002, false);
            windows().recallViewSet (0);

            // As the program's window does: the commands (and the view-mode buttons that show
            // them) reach the main content whichever window has the focus.
            commands.setFirstCommandTarget (ui.get());
            shown = std::make_unique<velunor::test::ShownComponent> (*ui);
        }

        ~SnapshotLayoutWindow()
        {
            shown.reset();
            ui.reset();
            model = nullptr;
        }

        PluginWindowManager& windows() const        { return ui->getPluginWindowManager(); }
        CueListWindowManager& cueWindows() const    { return *ui->getCueListWindowManager(); }
        DockablePanelComponent& audioPanel() const  { return *ui->getPanelManager().getPanelById (100); }

        std::shared_ptr<PluginContainer> addPlugin (int id) const
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = "Absent " + juce::String (id);
            unknown.fileOrIdentifier = "/nowhere/Absent.vst3";
            return model->getProcessorManager()->createPlugin (unknown, (unsigned int) id, nullptr, true);
        }

        void showLayout (char layout)
        {
            const bool a = layout == 'A';
            ui->setViewMode (a ? 3 : 4);
            audioPanel().setRolledUp (a);
            cueWindows().closeAllWindows();
            cueWindows().showWindow (a ? intro : encore);
        }

        /** "A", "B" or what the main content shows when it is neither. */
        juce::String currentLayout() const
        {
            const auto is = [this] (int mode, bool rolledUp, CueList* open, CueList* closed)
            {
                return ui->getViewMode() == mode && audioPanel().isRolledUp() == rolledUp
                        && cueWindows().findWindow (open) != nullptr && cueWindows().findWindow (closed) == nullptr;
            };

            if (is (3, true, intro, encore))    return "A";
            if (is (4, false, encore, intro))   return "B";
            return "mode " + juce::String (ui->getViewMode());
        }

        /** "1" or "2" with the open plug-in windows of the current view set. */
        juce::String currentViewSet() const
        {
            auto* set = windows().getCurrentViewSet();

            if (set == nullptr)
                return "none";

            juce::StringArray open;

            for (int i = 0; i < set->getNumItems(); ++i)
                if (windows().isWindowOpen ((int) set->getItem (i)->getProcessorId()))
                    open.add (juce::String (set->getItem (i)->getProcessorId()));

            return juce::String (windows().getCurrentViewSetIndex() + 1) + ": " + open.joinIntoString (" ");
        }

        /** The view set and view mode the bars light ("set 2, mode 4"; 0 where none is lit, -1
            where several are): they follow on change messages and command updates. */
        juce::String litInTheBars() const
        {
            const auto lit = [] (int count, const std::function<juce::Button* (int)>& button)
            {
                int found = 0;

                for (int i = 0; i < count; ++i)
                    if (button (i)->getToggleState())
                        found = found == 0 ? i + 1 : -1;

                return found;
            };

            auto& setBar = ui->getViewSetBar();
            auto& modes = *ui->getAppBar().getViewModeSelector();
            return "set " + juce::String (lit (setBar.getNumButtons(), [&] (int i) { return setBar.getViewSetButton (i); }))
                   + ", mode " + juce::String (lit (4, [&] (int i) { return &modes.getButton (i); }));
        }

        juce::String currentSetAndMode() const
        {
            return "set " + juce::String (windows().getCurrentViewSetIndex() + 1) + ", mode " + juce::String (ui->getViewMode());
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> ui { std::make_unique<UiComponent> (model.get()) };
        std::unique_ptr<velunor::test::ShownComponent> shown;
        std::shared_ptr<PluginContainer> one, two;
        CueList* intro = nullptr;
        CueList* encore = nullptr;
    };
}

//==============================================================================
TEST (GuiGlobalSnapshotLayout, RecallAppliesTheLayoutAndTheViewSetThatTheFilterDoesNotHoldBack)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    namespace Keys = GlobalSnapshotFilterKeys;
    SnapshotLayoutWindow f;
    auto& snapshots = *f.model->getGlobalSnapshotList();

    // The snapshot's filter editor right of the main content (its switches on the screen, the
    // rest of it beyond the screen's edge), where no window of the layout covers it.
    GlobalSnapshotFilterEditor editor (nullptr, f.model.get());
    velunor::test::ShownComponent shownEditor (editor, { f.shown->getWindow().getScreenBounds().getRight() + 2, 40 }, "Filter");

    const auto clickSwitch = [&] (const juce::Identifier& key)
    {
        auto& tree = editor.getFunctionsTree();
        auto* row = tree.findItem (key);
        ASSERT_NE (row, nullptr) << key.toString();
        const auto area = row->getItemPosition (true);
        ASSERT_TRUE (velunor::test::clickPointerAt (tree.localPointToGlobal (juce::Point<int> (area.getX() + 60, area.getCentreY()))));
    };

    struct Case { bool holdLayout; bool holdViewSet; const char* layout; const char* viewSet; const char* shot; };
    const Case cases[] {
        { false, false, "A", "1: 200001", "both-recalled" },
        { false, true,  "A", "2: 200002", "layout-only" },
        { true,  false, "B", "1: 200001", "view-set-only" },
        { true,  true,  "B", "2: 200002", "both-held-back" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shot);

        f.showLayout ('A');
        f.windows().recallViewSet (0);
        velunor::test::pumpUntil ([&] { return f.currentLayout() == "A" && f.currentViewSet() == "1: 200001"; });
        ASSERT_EQ (f.currentLayout(), "A");
        ASSERT_EQ (f.currentViewSet(), "1: 200001");
        auto* snapshot = snapshots.createSnapshot (c.shot);

        // From nothing held back, a click on a switch holds its part back.
        auto& filter = snapshot->getFilter();
        filter.setPropertyIncluded (Keys::workspace, false);
        filter.setPropertyIncluded (Keys::viewSet, false);
        editor.setSnapshot (snapshot);

        if (c.holdLayout)
            clickSwitch (Keys::workspace);

        if (c.holdViewSet)
            clickSwitch (Keys::viewSet);

        ASSERT_EQ (filter.isPropertyIncluded (Keys::workspace), c.holdLayout);
        ASSERT_EQ (filter.isPropertyIncluded (Keys::viewSet), c.holdViewSet);
        editor.setSnapshot (nullptr);

        f.showLayout ('B');
        f.windows().recallViewSet (1);
        velunor::test::pumpUntil ([&] { return f.currentLayout() == "B" && f.currentViewSet() == "2: 200002"; });
        ASSERT_EQ (f.currentLayout(), "B");
        ASSERT_EQ (f.currentViewSet(), "2: 200002");

        snapshots.recallSnapshot (snapshot);
        velunor::test::pumpUntil ([&] { return f.currentLayout() == c.layout && f.currentViewSet() == c.viewSet && f.litInTheBars() == f.currentSetAndMode(); });

        EXPECT_EQ (f.currentLayout(), c.layout);
        EXPECT_EQ (f.currentViewSet(), c.viewSet);
        EXPECT_EQ (f.litInTheBars(), f.currentSetAndMode());
        EXPECT_EQ (f.windows().getNumViewSets(), 2) << "a recalled view set is found by its id, not added";
        VirtualDisplay::saveSnapshot (f.shown->getWindow(), juce::String ("GuiGlobalSnapshotLayout-") + c.shot);
    }

    // Stored again in layout B, the same snapshot recalls B: a store replaces the layout.
    auto* snapshot = snapshots.getSnapshot (0);
    f.showLayout ('B');
    f.windows().recallViewSet (1);
    snapshots.updateSnapshot (snapshot);
    f.showLayout ('A');
    f.windows().recallViewSet (0);
    snapshots.recallSnapshot (snapshot);
    velunor::test::pumpUntil ([&] { return f.currentLayout() == "B" && f.currentViewSet() == "2: 200002"; });
    EXPECT_EQ (f.currentLayout(), "B");
    EXPECT_EQ (f.currentViewSet(), "2: 200002");
}

TEST (GuiGlobalSnapshotLayout, ALayoutSurvivesTheProjectBlockAndAnOldEmptyOneRecallsNothing)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SnapshotLayoutWindow f;
    auto& snapshots = *f.model->getGlobalSnapshotList();

    f.showLayout ('A');
    auto* stored = snapshots.createSnapshot ("Verse");
    stored->getFilter().excludeAll (*f.model);

    const auto workspace = stored->getWorkspaceTree();
    ASSERT_EQ (workspace.getNumChildren(), 3) << workspace.toXmlString();
    EXPECT_EQ ((int) workspace["ViewMode"], 3);

    juce::ValueTree block ("GlobalSnapshots");
    snapshots.saveToValueTree (block);

    // A stored layout without any part (what a version without layouts wrote) is left alone
    // by a recall, not read as "no panels, no windows".
    auto old = block.createCopy();
    auto oldSnapshot = old.getChildWithName ("GlobalSnapshot");
    ASSERT_TRUE (oldSnapshot.isValid());
    auto oldWorkspace = oldSnapshot.getChildWithName ("Workspace");
    oldWorkspace.removeAllChildren (nullptr);
    oldWorkspace.removeAllProperties (nullptr);

    f.showLayout ('B');
    snapshots.clear();
    ASSERT_TRUE (snapshots.loadFromValueTree (old));
    snapshots.recallSnapshotAt (0);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.currentLayout(), "B");

    snapshots.clear();
    ASSERT_TRUE (snapshots.loadFromValueTree (block));
    EXPECT_TRUE (snapshots.getSnapshot (0)->getWorkspaceTree().isEquivalentTo (workspace));
    snapshots.recallSnapshotAt (0);
    velunor::test::pumpUntil ([&] { return f.currentLayout() == "A"; });
    EXPECT_EQ (f.currentLayout(), "A");
}

TEST (GlobalSnapshotLayout, WithoutMainContentAStoredLayoutIsKeptAsItWasRead)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    model->attachUi (nullptr);   // the global snapshot list, without a user interface
    auto& snapshots = *model->getGlobalSnapshotList();
    ASSERT_EQ (model->getWorkspaceHost(), nullptr);

    // A layout as another program wrote it, with a part this one does not know.
    juce::ValueTree layout ("Workspace");
    layout.setProperty ("WorkspaceId", (juce::int64) 4000000000LL, nullptr);
    layout.setProperty ("WorkspaceName", "", nullptr);
    layout.setProperty ("storedViewSetId", (juce::int64) 2, nullptr);
    layout.setProperty ("ViewMode", 3, nullptr);
    layout.setProperty ("FromTheFuture", "kept", nullptr);
    juce::ValueTree panels ("DockablePanelLayout");
    panels.appendChild (juce::ValueTree ("LeftArea"), nullptr);
    layout.appendChild (panels, nullptr);
    layout.appendChild (juce::ValueTree ("CueListWindows"), nullptr);
    layout.appendChild (juce::ValueTree ("storedViewSet"), nullptr);
    layout.appendChild (juce::ValueTree ("Unknown"), nullptr);

    GlobalSnapshot written (*model, nullptr);
    written.setName ("Verse");
    juce::ValueTree snapshotTree ("GlobalSnapshot");
    written.saveToValueTree (snapshotTree);
    snapshotTree.removeChild (snapshotTree.getChildWithName ("Workspace"), nullptr);
    snapshotTree.addChild (layout.createCopy(), 0, nullptr);
    juce::ValueTree block ("GlobalSnapshots");
    block.appendChild (snapshotTree, nullptr);

    // Through the project block, a recall and a store, and back: the same tree.
    ASSERT_TRUE (snapshots.loadFromValueTree (block));
    ASSERT_EQ (snapshots.getNumSnapshots(), 1);
    auto* snapshot = snapshots.getSnapshot (0);
    snapshot->getFilter().excludeAll (*model);
    snapshots.recallSnapshot (snapshot);
    snapshots.updateSnapshot (snapshot);

    juce::ValueTree saved ("GlobalSnapshots");
    snapshots.saveToValueTree (saved);
    const auto savedLayout = saved.getChildWithName ("GlobalSnapshot").getChildWithName ("Workspace");
    EXPECT_TRUE (savedLayout.isEquivalentTo (layout)) << savedLayout.toXmlString();

    // Through the binary encoding of the project file as well.
    juce::MemoryOutputStream bytes;
    saved.writeToStream (bytes);
    snapshots.clear();
    ASSERT_TRUE (snapshots.loadFromValueTree (juce::ValueTree::readFromData (bytes.getData(), bytes.getDataSize())));
    juce::ValueTree again ("GlobalSnapshots");
    snapshots.saveToValueTree (again);
    EXPECT_TRUE (again.getChildWithName ("GlobalSnapshot").getChildWithName ("Workspace").isEquivalentTo (layout));
}
