// The main content as the program's command target and menu-bar model: the command list, the
// command states, what each command reaches, the six menus and their plain items through the
// real menu bar and keys, and full screen in and out.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "app/DockablePanelComponent.h"
#include "app/MainWindow.h"
#include "app/UiComponent.h"
#include "app/VNPanelManager.h"
#include "app/WorkspaceManager.h"
#include "app/widgets/SpecialLooks.h"
#include "control/ControllerManager.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDeviceList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/panels/GlobalSnapshotFilterDialog.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/options/OptionsDialog.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/WireView.h"

#include <set>

using velunor::test::VirtualDisplay;

namespace
{
    /** The main content in the program's main window on the virtual display, with its own
        command manager as the program's, the menu bar in the title bar and the key mappings
        listening to the window, as the application builds them. */
    struct MenuCommandsRig : velunor::test::ScopedCommandManager
    {
        // The base's command manager and the window member exist before this body runs, so the
        // content can be built against the one and then shown in the other. The steps below go
        // from the model to the content, then to the routes for commands, menus and keys, and last
        // to showing the window, because keys and focus need a window on screen.
        MenuCommandsRig()
        {
            model = new DataModule (velunor::test::TestAppContext::make());
            // The content holds a raw pointer to the model, so the model has to outlive it. The
            // destructor keeps that order by hand.
            content = std::make_unique<UiComponent> (model.get());
            // In place of the "Chain Settings" dialog: OK with the settings it is given.
            model->getProcessorManager()->getChainManager()->setSettingsDialog ([] (const ProcessorChain::ChainSettings& initial, int,
                                                                                     std::function<void (ProcessorChain::ChainSettings)> onOk) { onOk (initial); });
            // With a first target set, the command manager starts its search at the content
            // whatever has the keyboard focus, so a command invoked while a dialog or a floating
            // window is active still gets here.
            commands.setFirstCommandTarget (content.get());
            // Non-owned, because the unique_ptr deletes the content and the window must not do so
            // too. The true makes the window take its size from the content.
            window.setContentNonOwned (content.get(), true);
            // The window makes its own menu bar component and keeps the content as the model
            // behind it, which is why the destructor has to take the menu bar away before the
            // content goes.
            window.setMenuBar (content.get(), 20);
            // JUCE offers a key to the focused component first and then to each of its parents.
            // Listening on the window therefore gives the mappings just those keys that nothing
            // inside the window has used, which is how a text editor can keep Ctrl+C for itself.
            window.addKeyListener (commands.getKeyMappings());
            window.setTopLeftPosition (0, 0);
            window.setVisible (true);
            velunor::test::pumpUntil ([this] { return window.isShowing(); });

            // The program starts its empty project once the window shows.
            model->getProjectManager()->startEmptyProject();
            // Runs the message loop for a while so that work posted by starting the project is
            // done before a test reads any state.
            velunor::test::pumpFor (200);
        }

        // Takes down whatever can still point at the content before the content itself: open
        // menus, dialogs, the key listener, the menu bar, the window's content pointer and the
        // command target. The content then goes before the model it points to. The window member,
        // already emptied, is destroyed after this body, and the base's command manager after
        // that.
        ~MenuCommandsRig()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            closeDialogs();
            window.removeKeyListener (commands.getKeyMappings());
            window.setMenuBar (nullptr);
            window.clearContentComponent();
            commands.setFirstCommandTarget (nullptr);
            content.reset();
            model = nullptr;
        }

        bool invoke (juce::CommandID id)
        {
            // The false asks for a synchronous call, so the command has been performed when this
            // returns and a test can check simple effects on the next line. The result tells
            // whether a target handled the command, not whether it changed anything.
            return commands.invokeDirectly (id, false);
        }

        // Asks the content afresh instead of reading the flags the command manager stored when the
        // command was registered, so the answer is the state at this moment.
        bool isTicked (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            content->getCommandInfo (id, info);
            return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
        }

        // Enabled means that the disabled flag is missing. The flags of a new info start at zero,
        // so a command for which the content sets no flag counts as enabled and not ticked.
        bool isEnabled (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            content->getCommandInfo (id, info);
            return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        }

        /** Real keys on the focused window (xdotool key names). */
        bool pressKeys (const juce::StringArray& keys)
        {
            bool ok = true;
            for (auto& key : keys)
            {
                // The call stands before "&& ok" so that it runs even after an earlier key has
                // failed. With the operands swapped, one failure would stop the remaining keys
                // from being sent.
                ok = velunor::test::runXdotool ({ "key", key }) && ok;
                // The keys come back through the display as window events, so the message loop has
                // to run for them to be handled. Doing so after each key lets a menu move its
                // highlight or open a submenu before the next one arrives.
                velunor::test::pumpFor (150);
            }
            return ok;
        }

        void focusContent()
        {
            // Real keys go to the window the display has focused, and a component can only take
            // the keyboard focus inside such a window. So the window comes first, with time for
            // the focus change to arrive, and the content after it.
            window.toFront (true);
            velunor::test::pumpFor (100);
            content->grabKeyboardFocus();
            velunor::test::pumpFor (100);
        }

        /** The dialogs that commands launched, which own themselves. The global snapshots
            tree's filter window is a dialog too, but its tree owns it and it is never launched. */
        static juce::Array<juce::DialogWindow*> launchedDialogs()
        {
            // Gathers the pointers into an array of its own, so that a caller may delete the
            // dialogs while going through the result. Deleting one takes it off JUCE's list of
            // top-level windows, which would shift the indices of a loop running over that list
            // directly.
            juce::Array<juce::DialogWindow*> dialogs;
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (dynamic_cast<GlobalSnapshotFilterDialog*> (dialog) == nullptr)
                        dialogs.add (dialog);
            return dialogs;
        }

        static juce::StringArray dialogTitles()
        {
            juce::StringArray titles;
            for (auto* dialog : launchedDialogs())
                titles.add (dialog->getName());
            return titles;
        }

        // Deletes the dialogs outright instead of pressing their close buttons, then runs the
        // message loop briefly so that anything posted by their going is handled. Pointers to
        // dialogs obtained earlier are dangling after this call.
        static void closeDialogs()
        {
            for (auto* dialog : launchedDialogs())
                delete dialog;
            velunor::test::pumpFor (50);
        }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
        // Declared last, so it is destroyed first of the members. By then the destructor has taken
        // the content out of it.
        MainWindow window { "Velunor", juce::Colour (0xff151515), juce::DocumentWindow::allButtons, true };
    };

    /** The last popup-menu window on the desktop, or null. */
    juce::Component* findOpenMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        // Counts down from the end of the desktop's list, where JUCE puts a window that is brought
        // to the front, so an open submenu is found before the menu it came from. The menu window
        // class is private to JUCE, hence the match on its run-time type name.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing()
                                                    && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
        return nullptr;
    }

    /** A project file of the empty project at that path. */
    bool writeEmptyProjectFile (DataModule& model, const juce::File& file)
    {
        juce::ValueTree root ("VelunorProjectFile");
        // Writes the state of whichever project the model holds at the time of the call, so the
        // file is an empty project only if the current one is.
        model.getProjectManager()->getProject().writeState (root);
        // A FileOutputStream opened on an existing file appends to it. Without the delete, writing
        // the same path twice would leave the new project data behind the old.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;
        root.writeToStream (out);
        return true;
    }
}

TEST (MainCommandList, TheMainIdsInOrderThenThePluginWindowIdsThenTheWorkspaceIdsNoneTwice)
{
    juce::ApplicationCommandManager manager;
    // The content registers its commands with the global manager while it is being constructed, so
    // the global must be set first. At the end of the test the locals go in reverse order: the
    // content while the global still points at the manager, then the old value is put back, then
    // the manager goes.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> global (appCommandManager, &manager);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());

    juce::Array<juce::CommandID> listed, windowIds, workspaceIds;
    content.getAllCommands (listed);
    content.getPluginWindowManager().getAllCommands (windowIds);

    // The workspace manager is asked through a cast to the command target interface. If the cast
    // gave null, the workspace ids would stay empty and the expected list would end with the
    // plug-in window ids.
    if (auto* workspaces = dynamic_cast<juce::ApplicationCommandTarget*> (&content.getWorkspaceManager()))
        workspaces->getAllCommands (workspaceIds);

    auto expected = getMainCommandIds();
    // Pins the size of the command table, so adding or removing a main command means changing this
    // number too. It has to stand before the arrays are appended, since they make the list longer.
    ASSERT_EQ (expected.size(), 56);
    expected.addArray (windowIds);
    expected.addArray (workspaceIds);
    EXPECT_FALSE (windowIds.isEmpty());
    EXPECT_EQ (listed, expected);
    // A set drops repeats, so the sizes differ as soon as one id is listed twice: ids 5, 6, 5
    // would give 2 against 3.
    EXPECT_EQ (std::set<juce::CommandID> (listed.begin(), listed.end()).size(), (size_t) listed.size());

    // Every listed command is registered, and the plug-in window manager's ones are answered
    // (named) through the main content.
    EXPECT_EQ (manager.getNumCommands(), listed.size());
    for (auto id : windowIds)
    {
        juce::ApplicationCommandInfo info (id);
        content.getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isNotEmpty()) << juce::String::toHexString (id);
    }
}

TEST (GuiMainCommands, TicksAndEnabledStatesFollowWhatTheyShow)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MenuCommandsRig rig;
    auto& content = *rig.content;
    auto& audio = *rig.model->getAudioCore();
    using namespace CommandIDs;

    // View modes: exactly the command of the mode is ticked.
    const juce::CommandID views[] { viewChains, viewLiveCueList, viewPatchGrid, viewWires };
    // Modes count from 1 and the array from 0, so the expected tick is at v + 1. For mode 3 only
    // index 2, the patch grid, may be ticked and the other three must not be.
    for (int mode = 1; mode <= 4; ++mode)
    {
        content.setViewMode (mode);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (rig.isTicked (views[v]), v + 1 == mode) << "mode " << mode << ", view " << v + 1;
    }

    // Panels: the tick follows the panel through its command, closed and shown again.
    struct PanelCase { juce::CommandID id; int panelId; };
    const PanelCase panels[] {
        { pluginAudioRoutingPanel, 100 }, { pluginMidiPanel, 110 }, { pluginSnapshotPanel, 120 }, { pluginPresetPanel, 140 },
        { navigatorPanel, 600 }, { cueListPanel, 610 }, { globalSnapshotsPanel, 620 }, { transportPanel, 640 },
        { workspacePanel, 650 }, { audioPerformancePanel, 660 } };

    for (auto& p : panels)
    {
        SCOPED_TRACE (p.panelId);
        auto* panel = content.getPanelManager().getPanelById (p.panelId);
        ASSERT_NE (panel, nullptr);
        // The starting state is read and not assumed, so the loop works for panels that begin
        // hidden as well as for those that begin shown. The second invocation puts the panel back,
        // which keeps one case from changing the next.
        const bool shown = panel->isVisible();
        EXPECT_EQ (rig.isTicked (p.id), shown);
        EXPECT_TRUE (rig.invoke (p.id));
        EXPECT_EQ (panel->isVisible(), ! shown);
        EXPECT_EQ (rig.isTicked (p.id), ! shown);
        EXPECT_TRUE (rig.invoke (p.id));
        EXPECT_EQ (panel->isVisible(), shown) << "shown again where it was";
        EXPECT_EQ (rig.isTicked (p.id), shown);
    }

    // Transport, clock sync and quick assign, each ticked while on.
    struct ToggleCase { juce::CommandID id; std::function<bool()> isOn; const char* name; };
    // Each state is read from the model object that owns it, so the tick is compared with an
    // independent source and not with itself. For a transport at rest the run is: off and
    // unticked, invoke, on and ticked, invoke, off again.
    const ToggleCase toggles[] {
        { startStopTransport, [&] { return audio.isTransportPlaying(); }, "transport" },
        { midiClockSync,      [&] { return audio.isMidiClockSyncActive(); }, "clock sync" },
        { quickAssign,        [&] { return rig.model->getControllerManager()->isQuickAssignActive(); }, "quick assign" } };

    for (auto& t : toggles)
    {
        SCOPED_TRACE (t.name);
        const bool before = t.isOn();
        EXPECT_EQ (rig.isTicked (t.id), before);
        EXPECT_TRUE (rig.invoke (t.id));
        EXPECT_NE (t.isOn(), before);
        EXPECT_EQ (rig.isTicked (t.id), ! before);
        EXPECT_TRUE (rig.invoke (t.id));
        EXPECT_EQ (t.isOn(), before);
    }

    // "Missing Plugins": greyed out until the project has plug-ins that failed to load.
    EXPECT_FALSE (rig.isEnabled (missingPlugins));
    // The entry is put straight into the project's load log, which is enough to enable the
    // command, so no project with a plug-in that cannot be loaded has to be opened here.
    FailedPluginEntry gone;
    gone.description.name = "Gone Reverb";
    rig.model->getProjectManager()->getProject().getLoadLogger().addMissingPlugin (gone);
    EXPECT_TRUE (rig.isEnabled (missingPlugins));

    EXPECT_FALSE (rig.isTicked (fullScreen));
    EXPECT_TRUE (rig.isEnabled (saveProject));
}

TEST (GuiMainCommands, EachCommandReachesItsTarget)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MenuCommandsRig rig;
    auto& model = *rig.model;
    auto& content = *rig.content;
    // An answer has to be queued before the command that asks for it, since invoke runs the
    // command synchronously and the question comes up inside that call.
    auto& prompts = velunor::test::ScriptedPrompts::current();
    using namespace CommandIDs;

    // Model targets: each command changes what its target shows.
    auto& snapshots = *model.getGlobalSnapshotList();
    auto& chains = *model.getProcessorManager()->getChainManager();
    // The number given to getView is the view mode's number, so 4 is the view that the Wire View
    // command switches to. The zoom cases below read their effect from it.
    auto* wires = dynamic_cast<WireView*> (content.getView (4));
    ASSERT_NE (wires, nullptr);

    struct ModelCase { juce::CommandID id; std::function<void()> prepare; std::function<bool()> reached; const char* name; };
    // The lambdas share these by reference: a case's prepare stores the value just before its
    // command, and its reached compares against it. With 2 chains stored, Add New Chain has to
    // lead to 3, whatever the earlier cases left behind.
    int chainsBefore = 0, snapshotsBefore = 0;
    float zoomBefore = 0;

    const ModelCase cases[] {
        { addNewChain, [&] { chainsBefore = chains.getNumChains(); },
                       [&] { return chains.getNumChains() == chainsBefore + 1; }, "Add New Chain" },
        { addGlobalSnapshot, [&] { snapshotsBefore = snapshots.getNumSnapshots(); prompts.expectName ("Verse"); },
                             [&] { return snapshots.getNumSnapshots() == snapshotsBefore + 1; }, "Add New Global Snapshot" },
        { zoomInWireView,  [&] { zoomBefore = wires->getZoom(); }, [&] { return wires->getZoom() > zoomBefore; }, "Zoom In Wire View" },
        { zoomOutWireView, [&] { zoomBefore = wires->getZoom(); }, [&] { return wires->getZoom() < zoomBefore; }, "Zoom Out Wire View" },
        { viewPatchGrid,   {}, [&] { return content.getViewMode() == 3; }, "Patch View" },
        { viewWires,       {}, [&] { return content.getViewMode() == 4; }, "Wire View" },
        { viewLiveCueList, {}, [&] { return content.getViewMode() == 2; }, "Live Cue List" },
        { viewChains,      {}, [&] { return content.getViewMode() == 1; }, "Chains" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The view cases have an empty prepare, and calling an empty std::function throws, hence
        // the test.
        if (c.prepare)
            c.prepare();
        EXPECT_TRUE (rig.invoke (c.id));
        // Waits up to two seconds because a target may follow its command through the message
        // loop. When the condition already holds, the wait ends at once.
        EXPECT_TRUE (velunor::test::pumpUntil (c.reached, 2000));
    }

    // Project commands reach the project manager (its questions answered here).
    auto& projects = *model.getProjectManager();
    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("project-commands");
    ASSERT_TRUE (folder.createDirectory());
    const auto savedAs = folder.getChildFile ("Saved As.rack2");
    const auto other = folder.getChildFile ("Other.rack2");
    ASSERT_TRUE (writeEmptyProjectFile (model, other));

    prompts.expectFile (ModalPrompts::Kind::saveFile, savedAs);
    EXPECT_TRUE (rig.invoke (saveProjectAs));
    EXPECT_TRUE (savedAs.existsAsFile()) << "Save As";
    EXPECT_EQ (projects.getProject().getFile(), savedAs);

    // Save As has just given the project a file, so Save Project can write without asking for one.
    // The changed flag is set by hand so that its being cleared shows that the save took place.
    projects.getProject().setChanged (true);
    EXPECT_TRUE (rig.invoke (saveProject));
    EXPECT_FALSE (projects.getProject().hasChanged()) << "Save Project";

    prompts.expectName ("Renamed");
    EXPECT_TRUE (rig.invoke (renameProject));
    // Compares only the name without its extension, because renaming replaces the name chosen in
    // Save As. From here on savedAs is no longer the path of the open project.
    EXPECT_EQ (projects.getProject().getFile().getFileNameWithoutExtension(), "Renamed") << "Rename Project";

    prompts.expectFile (ModalPrompts::Kind::openFile, other);
    EXPECT_TRUE (rig.invoke (openProject));
    // The wait allows for a project that finishes loading after the command has returned, unlike
    // the save commands above, whose results are checked at once.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return projects.getProject().getFile() == other; }, 5000)) << "Open Project";

    EXPECT_TRUE (rig.invoke (closeProject));
    EXPECT_EQ (projects.getProject().getFile(), juce::File()) << "Close Project starts an empty project";

    // Without a templates folder "New Project" starts an empty project at once; with one it
    // offers the templates first.
    getTemplatesFolder().deleteRecursively();
    // Written again because the contents depend on the current project: the first write was made
    // after the cases above had added a chain and a snapshot, this one after Close Project has
    // started an empty project.
    ASSERT_TRUE (writeEmptyProjectFile (model, other));
    prompts.expectFile (ModalPrompts::Kind::openFile, other);
    // Close Project has left a project without a file. Opening one again gives New Project
    // something to replace; otherwise the check for an empty file path would hold before the
    // command ran.
    EXPECT_TRUE (rig.invoke (openProject));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return projects.getProject().getFile() == other; }, 5000));
    EXPECT_TRUE (rig.invoke (newProject));
    EXPECT_EQ (projects.getProject().getFile(), juce::File()) << "New Project with no templates";
    EXPECT_TRUE (MenuCommandsRig::dialogTitles().isEmpty());
    // An empty folder is enough: it is the folder's existence that makes New Project open its
    // dialog instead of starting a project at once.
    ASSERT_TRUE (getTemplatesFolder().createDirectory());

    struct TemplateCase { juce::CommandID id; juce::String title; };
    for (auto& t : { TemplateCase { newProject, "New Project" }, TemplateCase { saveAsTemplate, "New Template" } })
    {
        // The title check looks through all launched dialogs, so one left over from the round
        // before must be gone first.
        MenuCommandsRig::closeDialogs();
        EXPECT_TRUE (rig.invoke (t.id));
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return MenuCommandsRig::dialogTitles().contains (t.title); }, 3000)) << t.title;
    }
    MenuCommandsRig::closeDialogs();

    // Commands without a selection or a list do nothing and are still handled.
    for (auto id : { duplicatePlugin, removePlugin, fireNextCue, firePreviousCue, stopAllCues, stepUp, stepDown, goToTop,
                     recallNextSnapshot, recallPreviousSnapshot, updateGlobalSnapshot, tempoTap, returnToZero, midiPanic,
                     resetLevelMeters })
        EXPECT_TRUE (rig.invoke (id)) << juce::String::toHexString (id);

    // Dialog commands: each opens its own dialog.
    struct DialogCase { juce::CommandID id; const char* title; };
    const DialogCase dialogs[] {
        { audioMidiOptions, "Audio & Midi Options" }, { pluginManager, "Plugin Manager" },
        { programOptions, "Program Options" }, { projectOptions, "Project Options" },
        { redundancyOptions, "Redundancy Options" }, { keyboardShortcuts, "Edit Keyboard Shortcuts" },
        { performanceMonitor, "Performance Monitor" }, { oscControlOptions, "" } };
    int optionsWindowsSeen = 0;

    for (auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        MenuCommandsRig::closeDialogs();
        EXPECT_TRUE (rig.invoke (d.id));
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return MenuCommandsRig::dialogTitles().contains (d.title); }, 3000));
        const auto titles = MenuCommandsRig::dialogTitles();
        // The title alone would not show a second dialog opened by the same command, so the count
        // is checked as well.
        EXPECT_EQ (titles.size(), 1) << titles.joinIntoString (", ");

        for (auto* dialog : MenuCommandsRig::launchedDialogs())
        {
            // The options windows paint with the content's options look (its flat tab buttons).
            if (auto* options = dynamic_cast<OptionsDialog*> (dialog->getContentComponent()))
            {
                ++optionsWindowsSeen;
                EXPECT_NE (dynamic_cast<SpecialLooks*> (&options->getLookAndFeel()), nullptr);
            }

            VirtualDisplay::saveSnapshot (*dialog, juce::String ("GuiMainCommands-dialog-") + (juce::String (d.title).isEmpty() ? "OSC Control Options" : d.title));
        }
    }
    MenuCommandsRig::closeDialogs();
    // The look is checked only inside the cast above, which passes over dialogs of other kinds in
    // silence. The count proves that the check did run, once for each of the three.
    EXPECT_EQ (optionsWindowsSeen, 3) << "audio & MIDI, program and project options";

    // The controllers window in its two views.
    for (auto id : { controllersSetup, mapControllers })
    {
        EXPECT_TRUE (rig.invoke (id));
        ASSERT_NE (content.getControllersWindow(), nullptr);
        EXPECT_TRUE (content.getControllersWindow()->isVisible());
        // The main window sits at the top left corner of the screen, so an x of 0 would mean that
        // the window had kept its default place.
        EXPECT_NE (content.getControllersWindow()->getX(), 0) << "centred around the content";
        // Hidden and not deleted, since the content keeps this window. The second command then has
        // to make it visible itself, or its visibility check would pass on what the first one did.
        content.getControllersWindow()->setVisible (false);
    }
}

// A second "Audio & Midi Options" (a remote command while the window is open) brings the open
// window to the front: its MIDI page keeps the tables the MIDI device lists follow.
TEST (GuiMainCommands, TheAudioAndMidiOptionsWindowOpensOnceAndComesToTheFrontAgain)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MenuCommandsRig rig;
    using namespace CommandIDs;
    auto& inputs = rig.model->getMidiHandler()->getInputDeviceList();

    EXPECT_TRUE (rig.invoke (audioMidiOptions));
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return MenuCommandsRig::launchedDialogs().size() == 1; }));
    auto* first = MenuCommandsRig::launchedDialogs().getFirst();
    // The list's table pointer stands for the MIDI page: it is set while the window's page exists
    // and null after the window is closed, as checked further down.
    auto* table = inputs.getTableListBox();
    ASSERT_NE (table, nullptr) << "the window's MIDI page";

    EXPECT_TRUE (rig.invoke (audioMidiOptions));
    // A second window could be launched by a posted message, so the queue is emptied before the
    // comparison. Without this, the check could pass simply by being too early.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    // Compares pointers, so it holds only if there is one dialog and it is the very window opened
    // first, not a replacement for it.
    EXPECT_EQ (MenuCommandsRig::launchedDialogs(), juce::Array<juce::DialogWindow*> ({ first }));
    EXPECT_EQ (inputs.getTableListBox(), table);

    // Closed, the command opens a new one.
    MenuCommandsRig::closeDialogs();
    EXPECT_EQ (inputs.getTableListBox(), nullptr);
    EXPECT_TRUE (rig.invoke (audioMidiOptions));
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return MenuCommandsRig::launchedDialogs().size() == 1; }));
    EXPECT_NE (inputs.getTableListBox(), nullptr);
}

TEST (GuiMainMenus, SixMenusThroughTheMenuBarRecentProjectsAddPluginAndAbout)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("recent-menu");
    ASSERT_TRUE (folder.createDirectory());
    MenuCommandsRig rig;
    auto& projects = *rig.model->getProjectManager();
    EXPECT_FALSE (projects.getProject().hasChanged()) << "the empty project is untouched";

    // Eight recent projects; the list holds the newest first.
    juce::Array<juce::File> files;
    // Runs from 7 down to 0, so "show 0" is added last and heads the newest-first list. Index and
    // name then agree: entry 3 is "show 3".
    for (int i = 8; --i >= 0;)
    {
        const auto file = folder.getChildFile ("show " + juce::String (i) + ".rack2");
        ASSERT_TRUE (writeEmptyProjectFile (*rig.model, file));
        projects.addToRecentProjects (file);
    }
    const auto recent = projects.getRecentProjects();
    ASSERT_GE (recent.size(), 8);

    auto* menuBar = rig.window.getMenuBarComponent();
    ASSERT_NE (menuBar, nullptr);
    EXPECT_EQ (rig.content->getMenuBarNames(), juce::StringArray ({ "Project", "Plugins", "Controllers", "View", "Options", "Help" }));

    // Each menu opens from the menu bar.
    const char* names[] { "Project", "Plugins", "Controllers", "View", "Options", "Help" };
    for (int index = 0; index < 6; ++index)
    {
        SCOPED_TRACE (names[index]);
        rig.focusContent();
        dynamic_cast<juce::MenuBarComponent*> (menuBar)->showMenu (index);
        ASSERT_TRUE (velunor::test::pumpUntil ([] { return findOpenMenuWindow() != nullptr; }, 3000));
        velunor::test::pumpFor (300);

        if (auto* menuWindow = findOpenMenuWindow())
            VirtualDisplay::saveSnapshot (*menuWindow, juce::String ("GuiMainMenus-") + names[index]);

        juce::PopupMenu::dismissAllActiveMenus();
        // A dismissed menu window can stay for a moment. Waiting until it is gone keeps the next
        // round from taking the old window for the menu it has just opened.
        velunor::test::pumpUntil ([] { return findOpenMenuWindow() == nullptr; }, 2000);
    }

    // The Recent Projects submenu: items 100 to 107, the paths, all enabled.
    const auto projectMenu = rig.content->getMenuForIndex (0, "Project");
    juce::Array<int> recentIds;
    // The true makes the iterator go into submenus. Without it, only the "Recent Projects" item
    // itself would be visited and none of its entries.
    for (juce::PopupMenu::MenuItemIterator it (projectMenu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Picks out the recent projects by their id range, which leaves out the other items of the
        // menu. An id less 100 is the index in the list, so 103 belongs to entry 3.
        if (item.itemID >= 100 && item.itemID < 130)
        {
            recentIds.add (item.itemID);
            EXPECT_EQ (item.text, recent[item.itemID - 100]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
    }
    EXPECT_EQ (recentIds, juce::Array<int> ({ 100, 101, 102, 103, 104, 105, 106, 107 }));

    // Choosing 103 with real keys opens the fourth entry: Project, down to "Recent Projects"
    // (fourth item), into the submenu, which lights its first item, down to its fourth.
    rig.focusContent();
    dynamic_cast<juce::MenuBarComponent*> (menuBar)->showMenu (0);
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return findOpenMenuWindow() != nullptr; }, 3000));
    velunor::test::pumpFor (300);
    EXPECT_TRUE (rig.pressKeys ({ "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down" }));
    velunor::test::pumpFor (200);
    if (auto* menuWindow = findOpenMenuWindow())
        VirtualDisplay::saveSnapshot (*menuWindow, "GuiMainMenus-RecentProjects");
    EXPECT_TRUE (rig.pressKeys ({ "Return" }));
    // The entries are names without an extension, so it is added back to get the path. With the
    // order set up above, the file to wait for is "show 3.rack2".
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return projects.getProject().getFile() == folder.getChildFile (recent[3] + ".rack2"); }, 5000))
        << projects.getProject().getFile().getFullPathName() << " is open, not " << recent[3];

    // Add Plugin (id 10, first item of Plugins) shows the plug-in chooser, here answered
    // through the prompt seam.
    juce::PopupMenu::dismissAllActiveMenus();
    velunor::test::pumpFor (200);
    auto& prompts = velunor::test::ScriptedPrompts::current();
    // Queues an answer that chooses no plug-in, so the chooser can be counted as shown without a
    // plug-in being created.
    prompts.expectNoPlugin();
    rig.focusContent();
    dynamic_cast<juce::MenuBarComponent*> (menuBar)->showMenu (1);
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return findOpenMenuWindow() != nullptr; }, 3000));
    velunor::test::pumpFor (300);
    EXPECT_TRUE (rig.pressKeys ({ "Down", "Return" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return prompts.countOf (ModalPrompts::Kind::pluginChooser) == 1; }, 3000)) << "the chooser is shown";
    EXPECT_EQ (prompts.numUnanswered(), 0);
    juce::PopupMenu::dismissAllActiveMenus();
    velunor::test::pumpUntil ([] { return findOpenMenuWindow() == nullptr; }, 2000);

    // About (id 1001, the Help menu's one item).
    rig.focusContent();
    // Menus are indexed from 0 in the order of their names, so 5 is Help. The About dialog that
    // follows is left open, and the rig's destructor closes it.
    dynamic_cast<juce::MenuBarComponent*> (menuBar)->showMenu (5);
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return findOpenMenuWindow() != nullptr; }, 3000));
    velunor::test::pumpFor (300);
    EXPECT_TRUE (rig.pressKeys ({ "Down", "Return" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([] { return MenuCommandsRig::dialogTitles().contains ("About"); }, 3000));
}

TEST (GuiMainMenus, RecentProjectsShowTheFolderBesideANameTwoEntriesShare)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    const auto scratch = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("recent-shared");
    // The last check expects a path starting "~/scratch/", so it relies on the test environment's
    // scratch folder lying directly in the home folder that JUCE reports.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto spring = scratch.getChildFile ("Spring/show.rack2");
    const auto autumn = home.getChildFile ("Shows/Autumn/show.rack2");
    const auto solo = scratch.getChildFile ("Spring/solo.rack2");
    MenuCommandsRig rig;
    auto& projects = *rig.model->getProjectManager();

    // Added in this order, the files are listed the other way round: solo, autumn, spring. Only
    // the two called "show" share a name, so only they are expected to carry their folder.
    for (auto& file : { spring, autumn, solo })
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (writeEmptyProjectFile (*rig.model, file));
        projects.addToRecentProjects (file);
    }

    juce::StringArray shown;
    const auto projectMenu = rig.content->getMenuForIndex (0, "Project");
    for (juce::PopupMenu::MenuItemIterator it (projectMenu, true); it.next();)
        if (it.getItem().itemID >= 100 && it.getItem().itemID < 130)
            shown.add (it.getItem().text);

    EXPECT_EQ (shown, juce::StringArray ({ "solo", "show  (~/Shows/Autumn)", "show  (~/scratch/recent-shared/Spring)" }));
}

TEST (GuiMainMenus, KeysReachTheirCommandsAndCtrlCCopiesInATextEditor)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MenuCommandsRig rig;
    auto& content = *rig.content;
    auto& chains = *rig.model->getProcessorManager()->getChainManager();

    // F5 to F8 switch the view modes.
    struct KeyCase { const char* key; int mode; };
    // The order makes each key switch to a mode other than the one before it: 3, 4, 2, 1. A key
    // that did nothing after the first could not pass by finding its mode already set.
    for (auto& k : { KeyCase { "F7", 3 }, KeyCase { "F8", 4 }, KeyCase { "F6", 2 }, KeyCase { "F5", 1 } })
    {
        rig.focusContent();
        EXPECT_TRUE (rig.pressKeys ({ k.key }));
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return content.getViewMode() == k.mode; }, 2000)) << k.key;
    }

    // Escape and Shift+Escape: MIDI panic and stop all cues reach the model; the key mapping
    // names their commands.
    EXPECT_EQ (rig.commands.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)), CommandIDs::midiPanic);
    EXPECT_EQ (rig.commands.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0)),
               CommandIDs::stopAllCues);

    juce::Array<juce::CommandID> invoked;
    // Records the ids as the command manager reports them, for commands such as MIDI panic whose
    // effect this test does not read from the model. It writes into the array by reference, so
    // clearing the array starts a new record.
    struct Watcher final : public juce::ApplicationCommandManagerListener
    {
        explicit Watcher (juce::Array<juce::CommandID>& d) : done (d) {}
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { done.add (info.commandID); }
        void applicationCommandListChanged() override {}
        juce::Array<juce::CommandID>& done;
    } watcher (invoked);
    // The rig was declared first and outlives this watcher, so the watcher has to be removed again
    // at the end of the test.
    rig.commands.addListener (&watcher);

    rig.focusContent();
    EXPECT_TRUE (rig.pressKeys ({ "Escape", "shift+Escape" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return invoked.contains (CommandIDs::midiPanic) && invoked.contains (CommandIDs::stopAllCues); }));
    EXPECT_TRUE (invoked.contains (CommandIDs::midiPanic));
    EXPECT_TRUE (invoked.contains (CommandIDs::stopAllCues));

    // Ctrl+C adds a chain...
    const int before = chains.getNumChains();
    rig.focusContent();
    EXPECT_TRUE (rig.pressKeys ({ "ctrl+c" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return chains.getNumChains() == before + 1; }, 3000));

    // ... but copies in a focused text editor.
    juce::TextEditor editor;
    editor.setBounds (300, 300, 200, 24);
    // As a child of the content the editor is on the route by which unused keys travel up to the
    // window's mappings. Only there does the test show that the editor uses Ctrl+C before the
    // mappings see it.
    content.addAndMakeVisible (editor);
    editor.setText ("Verse two", false);
    // Replaces whatever the clipboard held, so that "Verse two" can only have come from the key
    // press.
    juce::SystemClipboard::copyTextToClipboard ("");
    editor.grabKeyboardFocus();
    velunor::test::pumpFor (100);
    // Copying takes the selected text, so without a selection the key would leave nothing to look
    // for on the clipboard.
    editor.selectAll();
    // The first Ctrl+C is still on record with Add New Chain, which would make the check below
    // fail.
    invoked.clear();
    EXPECT_TRUE (rig.pressKeys ({ "ctrl+c" }));
    // The copy is what the key does; once it is there, the key has had every chance to add a chain.
    EXPECT_TRUE (velunor::test::pumpUntil ([] { return juce::SystemClipboard::getTextFromClipboard() == "Verse two"; }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (invoked.contains (CommandIDs::addNewChain));
    // The one extra chain is from the first Ctrl+C; a second would make it before + 2.
    EXPECT_EQ (chains.getNumChains(), before + 1);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "Verse two");
    content.removeChildComponent (&editor);
    rig.commands.removeListener (&watcher);
}

TEST (GuiMainCommands, FullScreenInAndOutTwiceKeepsTheWindowsAndThePanelLayout)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MenuCommandsRig rig;
    auto& content = *rig.content;
    auto& model = *rig.model;
    auto& windows = content.getPluginWindowManager();
    auto& panels = content.getPanelManager();

    // Two plug-ins with their windows open, two cue lists with theirs, a floating panel.
    for (int id : { 300001, 300002 })
    {
        juce::PluginDescription unknown;
        unknown.pluginFormatName = "VST3";
        unknown.name = unknown.descriptiveName = "Not Installed " + juce::String (id);
        unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";
        // Nothing exists at this path, so no plug-in can be loaded from it, yet createPlugin is
        // expected to return a processor. That is enough for a plug-in window, and the test needs
        // no installed plug-in.
        ASSERT_NE (model.getProcessorManager()->createPlugin (unknown, (unsigned int) id, nullptr, true), nullptr);
        windows.showWindow (id, false);
    }
    auto* cues = model.getCueListManager();
    auto* firstList = cues->addCueList();
    auto* secondList = cues->addCueList();
    content.getCueListWindowManager()->showWindow (firstList);
    content.getCueListWindowManager()->showWindow (secondList);

    auto* navigator = panels.getPanelById (VNPanelManager::navigatorPanelId);
    ASSERT_NE (navigator, nullptr);
    navigator->makeFloating();
    velunor::test::pumpFor (200);

    // Turns the whole saved layout into text, so one comparison covers everything that the panel
    // manager stores, and a failure prints both layouts.
    const auto layoutNow = [&]
    {
        juce::ValueTree tree ("panels");
        panels.saveLayout (tree);
        return tree.toXmlString();
    };

    // Describes the plug-in and cue-list windows in one string, so the same value serves as the
    // condition of a wait and as a failure message that names the window that is missing.
    const auto openWindows = [&]
    {
        juce::String text;
        for (int id : { 300001, 300002 })
            text << id << (windows.isWindowOpen (id) ? " open; " : " closed; ");
        text << content.getCueListWindowManager()->getNumWindows() << " cue-list windows; "
             << (content.getCueListWindowManager()->findWindow (firstList) != nullptr ? "first " : "")
             << (content.getCueListWindowManager()->findWindow (secondList) != nullptr ? "second" : "");
        return text;
    };

    const auto windowsBefore = openWindows();
    const auto layoutBefore = layoutNow();
    // Spelled out once because the later checks only compare with this value. If no window had
    // opened at all, they would all agree on that and pass.
    EXPECT_EQ (windowsBefore, "300001 open; 300002 open; 2 cue-list windows; first second");

    // The second round starts from what the first one left, so it catches state that survives a
    // single trip in and out but not a repeated one.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_TRUE (rig.invoke (CommandIDs::fullScreen));
        // Windows may be closed and opened again through the message loop during the switch, so
        // the state is awaited as a whole. The separate checks after it then tell which condition
        // failed if the time runs out.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return content.isFullScreen() && openWindows() == windowsBefore; }));
        EXPECT_TRUE (content.isFullScreen());
        EXPECT_TRUE (rig.isTicked (CommandIDs::fullScreen));
        EXPECT_EQ (openWindows(), windowsBefore);

        if (round == 1)
            VirtualDisplay::saveSnapshot (rig.window, "GuiMainCommands-full-screen");

        EXPECT_TRUE (rig.invoke (CommandIDs::fullScreen));
        // The layout is compared only after leaving, because the panels may be arranged
        // differently in full screen. The windows have to match in both states.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! content.isFullScreen() && openWindows() == windowsBefore && layoutNow() == layoutBefore; }));
        EXPECT_FALSE (content.isFullScreen());
        EXPECT_FALSE (rig.isTicked (CommandIDs::fullScreen));
        EXPECT_EQ (openWindows(), windowsBefore);
        EXPECT_EQ (layoutNow(), layoutBefore) << "the floating navigator is back where it was";
        EXPECT_FALSE (navigator->isDocked());
    }

    // Closes these windows while the content, the cue lists and the processors still exist, ahead
    // of the rig's own teardown, which looks only for menus and dialogs.
    content.getCueListWindowManager()->closeAllWindows();
    windows.hideAllWindows();
}
