// The main content: the project a command line opens, the furniture it builds (application
// bar, the ten side panels in their columns, the view-set bar), the view modes, the tooltip
// window, the progress window and the About box, and leaving the model cleanly.
#include <gtest/gtest.h>

#include "app/AboutBox.h"
#include "app/ApplicationGlobals.h"
#include "app/CommandLineArguments.h"
#include "app/ProjectProgressWindow.h"
#include "app/UiComponent.h"
#include "app/VNPanelManager.h"
#include "app/VnSplashScreen.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/AppBar.h"
#include "ui/panels/ViewSetBar.h"
#include "ui/plugins/PluginWindowManager.h"

using velunor::test::VirtualDisplay;

namespace
{
    // Panel ids of one column in the order the column holds them, so a single equality checks both
    // which panels are there and their sequence.
    juce::Array<int> uiPanelOrder (DockAreaComponent& area)
    {
        juce::Array<int> ids;
        for (auto* panel : area.getPanels())
            ids.add (panel->getPanelId());
        return ids;
    }

    /** The main content in a window on the virtual display, with its own command manager. */
    struct UiContentRig : velunor::test::ScopedCommandManager
    {
        // Each step needs the one before it: the content is built on the model's raw pointer, and
        // the shown window takes the content by reference.
        UiContentRig()
        {
            model = new DataModule (velunor::test::TestAppContext::make());
            content = std::make_unique<UiComponent> (model.get());
            shown = std::make_unique<velunor::test::ShownComponent> (*content);
        }

        // Taken down in the reverse order: the window lets go of the content, the content goes
        // while its model is still alive, and the reference to the model is dropped last. The
        // command manager lives in the base class, so it outlasts all three.
        ~UiContentRig()
        {
            shown.reset();
            content.reset();
            model = nullptr;
        }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
        std::unique_ptr<velunor::test::ShownComponent> shown;

        juce::DocumentWindow& window()   { return shown->getWindow(); }
    };
}

// A table test of the static choice alone: it needs no model, window or display, and compares only
// the file that is returned.
TEST (CommandLineProject, TheFirstExistingAbsolutePathOpensWhateverStandsBesideIt)
{
    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("shows");
    const auto show = folder.getChildFile ("My Show.rack2");
    const auto other = folder.getChildFile ("other.rack2");
    const auto recent = folder.getChildFile ("recent.rack2");
    // Deliberately never created: an absolute path that names nothing, used both as a command line
    // argument and as a recent project that has disappeared.
    const auto gone = folder.getChildFile ("gone.rack2");
    ASSERT_TRUE (folder.createDirectory());
    // The text in the files does not matter, because the choice depends only on whether they
    // exist.
    for (auto& f : { show, other, recent })
        ASSERT_TRUE (f.replaceWithText ("x"));

    // "My Show.rack2" has a space in its name, so its path has to stand in quotes to stay one
    // argument.
    const auto quoted = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };

    // A default File, written {} in the table, means "no recent project" in the recent column and
    // "open nothing" in the expected one.
    struct Case { juce::String line; bool openOnStartup; juce::File recent; juce::File expected; const char* what; };
    // An existing absolute path wins even with openOnStartup off. With the missing path followed
    // by other.rack2, the first is passed over and other.rack2 is returned. The missing path alone
    // gives nothing, although openOnStartup is on and the recent file exists. A bare file name
    // does not count as a path, so it behaves like an empty line: the recent project if the flag
    // is on and that file still exists, otherwise nothing.
    const Case cases[] {
        { quoted (show),                                          false, recent, show,    "a quoted path with a space" },
        { other.getFullPathName(),                                false, recent, other,   "a plain path" },
        { "--nosplash " + quoted (show) + " --e2e-test-port=4567", false, recent, show,   "switches on both sides" },
        { "splash " + quoted (show),                              false, recent, show,    "the splash switch beside it" },
        { quoted (gone) + " " + quoted (other),                    false, recent, other,   "the first one that exists" },
        { quoted (gone),                                          true,  recent, {},      "a missing path opens nothing, not the recent one" },
        { "My Show.rack2",                                        false, recent, {},      "a bare name, without OpenProjectOnStartup" },
        { "My Show.rack2",                                        true,  recent, recent,  "a bare name, with OpenProjectOnStartup" },
        { "",                                                     false, recent, {},      "empty, without OpenProjectOnStartup" },
        { "",                                                     true,  recent, recent,  "empty, with OpenProjectOnStartup" },
        { "",                                                     true,  gone,   {},      "empty, the recent project gone" },
        { "",                                                     true,  {},     {},      "empty, no recent project" },
        { "--nosplash --e2e-test-port=4567",                      true,  recent, recent,  "switches only" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UiComponent::chooseProjectToOpen (CommandLineArguments::fromText (c.line), c.openOnStartup, c.recent), c.expected)
            << c.what << ": " << c.line;
}

TEST (GuiMainContent, StartsWithTheTenPanelsInTheirColumnsAndRollUpsAndTheBarsAroundTheChainView)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    UiContentRig rig;
    auto& panels = rig.content->getPanelManager();
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // The content takes 80 percent of the usable display width, rounded to the nearest pixel: 1366
    // gives 1092.8, so 1093.
    EXPECT_EQ (rig.content->getWidth(), juce::roundToInt (display.getWidth() * 0.8));
    // The application bar has the top 40 pixels over the full width, and the panel manager starts
    // right below it and takes the rest: a content height of 800 leaves it 760.
    EXPECT_EQ (rig.content->getAppBar().getBounds(), juce::Rectangle<int> (0, 0, rig.content->getWidth(), 40));
    EXPECT_EQ (panels.getBounds(), juce::Rectangle<int> (0, 40, rig.content->getWidth(), rig.content->getHeight() - 40));

    EXPECT_EQ (uiPanelOrder (panels.getLeftArea()), juce::Array<int> ({ 100, 110, 120, 140 }));
    EXPECT_EQ (uiPanelOrder (panels.getRightArea()), juce::Array<int> ({ 600, 610, 620, 640, 650, 660 }));

    // Keyed by panel id; the flag says whether the panel starts rolled up.
    const std::map<int, std::pair<const char*, bool>> expected {
        { 100, { "Audio", false } }, { 110, { "MIDI", true } }, { 120, { "Plugin Snapshots", false } },
        { 140, { "Plugin Presets", true } }, { 600, { "Navigator", false } }, { 610, { "Cue Lists", false } },
        { 620, { "Global Snapshots", false } }, { 640, { "Transport & Tempo", true } },
        { 650, { "Workspaces", true } }, { 660, { "Audio Performance", true } } };

    // Together with the ten lookups below, this count proves that there is no panel beyond the
    // expected ones.
    ASSERT_EQ (panels.getNumPanels(), 10);
    for (const auto& [id, nameAndRolledUp] : expected)
    {
        auto* panel = panels.getPanelById (id);
        ASSERT_NE (panel, nullptr) << id;
        EXPECT_EQ (panel->getName(), nameAndRolledUp.first);
        EXPECT_EQ (panel->isRolledUp(), nameAndRolledUp.second) << panel->getName();
        // Two truth values are compared, so this works both ways: a rolled-up panel must be
        // exactly 22 high, and an open one must not be.
        EXPECT_EQ (panel->getHeight() == 22, nameAndRolledUp.second) << panel->getName();
    }

    EXPECT_EQ (panels.getTopBar(), &rig.content->getViewSetBar());
    // Positions are relative to the panel manager. 224 pixels stay free on each side, which is
    // where the 448 comes from: a manager 1000 wide gives a bar 552 wide, from x 224 to 776.
    EXPECT_EQ (rig.content->getViewSetBar().getBounds(), juce::Rectangle<int> (224, 0, panels.getWidth() - 448, 40));
    EXPECT_EQ (rig.content->getViewSetBar().getNumButtons(), rig.content->getPluginWindowManager().getNumViewSets());
    // Views are numbered from 1, and the first one is on screen at the start.
    EXPECT_EQ (panels.getMainComponent(), rig.content->getView (1));
    EXPECT_EQ (panels.getMainComponent()->getBounds(), juce::Rectangle<int> (224, 40, panels.getWidth() - 448, panels.getHeight() - 40));

    VirtualDisplay::saveSnapshot (rig.window(), "GuiMainContent-start");

    // A collapsed column and a floating panel.
    panels.getRightArea().setExpanded (false);
    panels.getPanelById (120)->detach();
    panels.getPanelById (120)->setBounds (400, 200, 240, 200);
    // The wait joins both conditions; the two checks after it repeat them one by one, so that a
    // timeout shows which of them was not met.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return panels.getRightArea().getWidth() == 55 && panels.getPanelById (120)->isOnDesktop(); }));
    EXPECT_EQ (panels.getRightArea().getWidth(), 55);
    EXPECT_TRUE (panels.getPanelById (120)->isOnDesktop());
    VirtualDisplay::saveSnapshot (rig.window(), "GuiMainContent-collapsed-and-floating");
}

TEST (GuiMainContent, ViewModesOneToFourShowTheirViewAndOthersAreOnlyStored)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    UiContentRig rig;
    auto& panels = rig.content->getPanelManager();

    // Each of the four views gets its turn, and the run ends on 4 because the check after the loop
    // relies on the wire view being the last one shown.
    for (int mode : { 2, 3, 4, 1, 4 })
    {
        rig.content->setViewMode (mode);
        EXPECT_EQ (rig.content->getViewMode(), mode);
        EXPECT_EQ (panels.getMainComponent(), rig.content->getView (mode));
        // A view counts as shown when it has a parent. The other three still exist, since getView
        // returns them, but they must be out of the component tree.
        int shown = 0;
        for (int other = 1; other <= 4; ++other)
            shown += rig.content->getView (other)->getParentComponent() != nullptr ? 1 : 0;
        EXPECT_EQ (shown, 1) << "only the current view is in the main area";
    }

    // No view belongs to mode 5, so the number is stored while the main area keeps what it had.
    rig.content->setViewMode (5);
    EXPECT_EQ (rig.content->getViewMode(), 5);
    EXPECT_EQ (panels.getMainComponent(), rig.content->getView (4)) << "the wire view stays on screen";
}

TEST (GuiMainContent, OneTooltipWindowHoweverOftenEnabledAndOneProgressWindowHoweverManyMessages)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    UiContentRig rig;
    auto& content = *rig.content;

    // A SafePointer turns null when its component is deleted, which is how the test tells a
    // replaced tooltip window from a reused one.
    juce::Component::SafePointer<juce::TooltipWindow> first (content.getTooltipWindow());
    ASSERT_NE (first.getComponent(), nullptr) << "\"EnableToolTips\" defaults to on";
    content.setTooltipsEnabled (true);
    EXPECT_EQ (first.getComponent(), nullptr) << "the old one is deleted";
    EXPECT_NE (content.getTooltipWindow(), nullptr);
    content.setTooltipsEnabled (false);
    EXPECT_EQ (content.getTooltipWindow(), nullptr);
    // Switching off a second time, with no window left to delete, must change nothing.
    content.setTooltipsEnabled (false);
    EXPECT_EQ (content.getTooltipWindow(), nullptr);

    // The reference is taken before the first message and used after the second, so the checks
    // below all look at the same window.
    auto& progress = content.getProgressWindow();
    content.showProgressMessage ("Loading plugins");
    // Noted after the first message: the second may change the text but must not move or resize
    // the window.
    const auto bounds = progress.getBounds();
    content.showProgressMessage ("Restoring routing");
    EXPECT_EQ (progress.getText(), "Restoring routing");
    EXPECT_EQ (progress.getBounds(), bounds);
    EXPECT_EQ (bounds.getWidth(), 300);
    EXPECT_EQ (bounds.getHeight(), 120);
    // The window is a child of the content, so its bounds are in the content's own coordinates and
    // can be compared with the centre of the local bounds.
    EXPECT_EQ (bounds.getCentre(), content.getLocalBounds().getCentre());
    EXPECT_EQ (progress.getParentComponent(), &content);
    EXPECT_TRUE (progress.isVisible());
    VirtualDisplay::saveSnapshot (rig.window(), "GuiMainContent-progress");
}

TEST (GuiMainContent, ARealLoadShowsItsStepsAndAMissingPlugInEndsWithMissingPluginsOpen)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    UiContentRig rig;
    auto& content = *rig.content;
    auto& projects = *rig.model->getProjectManager();

    // A project whose one plug-in is of a type this machine does not have.
    juce::PluginDescription gone;
    gone.pluginFormatName = "VST3";
    gone.name = gone.descriptiveName = "Gone Reverb";
    gone.fileOrIdentifier = "/nowhere/Gone Reverb.vst3";
    auto* processors = rig.model->getProcessorManager();
    // The returned plug-in is not needed. What matters is that the processor manager keeps an
    // entry for it, which writeState then puts under "Plugins".
    processors->createPlugin (gone, 0, nullptr, true);
    juce::ValueTree root ("VelunorProjectFile");
    projects.getProject().writeState (root);
    auto stored = root.getChildWithName ("Plugins").getChild (0);
    // getChild on an invalid or empty tree gives an invalid tree, so this catches a missing
    // "Plugins" child as well as an empty one.
    ASSERT_TRUE (stored.isValid());
    // Changed in the written tree and not in the model, so only the file loaded below carries this
    // type id and name.
    stored.setProperty ("pluginTypeId", "VST3-Gone Reverb-1-2", nullptr);
    stored.setProperty ("pluginTypeName", "Gone Reverb", nullptr);

    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("missing-reverb.rack2");
    {
        // A FileOutputStream continues at the end of an existing file, so a leftover from an
        // earlier run has to go first. The surrounding block closes the stream, which puts the
        // data on disk before the project is opened.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        root.writeToStream (out);
    }

    // The progress window shows every step the load reports while it runs.
    juce::StringArray shown;
    // The callback passes each text to the progress window itself and then checks the window at
    // once, while openProjectFile has not yet returned. The texts are collected for the checks
    // after the load.
    projects.setStatusMessageCallback ([&] (const juce::String& text)
    {
        content.showProgressMessage (text);
        shown.add (text);

        // One picture is enough, so only the first step is saved.
        if (shown.size() == 1)
            VirtualDisplay::saveSnapshot (rig.window(), "GuiMainContent-progress-during-load");

        EXPECT_TRUE (content.getProgressWindow().isVisible());
        EXPECT_EQ (content.getProgressWindow().getText(), text);

        if (shown.size() == 1)
        {
            EXPECT_EQ (content.getProgressWindow().getLastPaintedText(), text) << "drawn while the load runs";
        }
    });

    ASSERT_TRUE (projects.openProjectFile (file, false));
    // The texts are compared as whole strings, so a changed wording fails here, while further
    // steps in between are allowed.
    for (auto* step : { "Loading project", "Loading audio and MIDI settings", "Loading plug-in Gone Reverb",
                        "Restoring plug-in windows", "Loading global snapshots", "Loading cue lists", "Loading controllers" })
        EXPECT_TRUE (shown.contains (step)) << step << " in " << shown.joinIntoString (" | ");
    // indexOf gives -1 for a text that is absent, which would pass as the smaller number; the loop
    // above has already reported that case.
    EXPECT_LT (shown.indexOf ("Loading project"), shown.indexOf ("Loading cue lists")) << "the text moves with the steps";
    EXPECT_TRUE (content.isEnabled());
    EXPECT_FALSE (content.getProgressWindow().isVisible());
    ASSERT_TRUE (projects.getProject().hasMissingPlugins());

    // The dialog is looked for by its title among the top-level windows, since the test holds no
    // pointer to it.
    const auto missingPluginsOpen = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->getName() == "Missing Plugins")
                return true;
        return false;
    };

    // The dialog need not be open yet when openProjectFile returns, so messages are pumped until
    // it appears.
    EXPECT_TRUE (velunor::test::pumpUntil (missingPluginsOpen));

    // Deleting a window shortens the list, so the loop runs from the end, where a removal does not
    // shift the indexes still to be visited. Without this the dialog would outlive the test.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == "Missing Plugins")
                delete dialog;
}

TEST (GuiMainContent, EachProjectKeepsItsOwnViewSetsThroughCloseNewAndOpen)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    UiContentRig rig;
    auto& projects = *rig.model->getProjectManager();
    auto& windows = rig.content->getPluginWindowManager();
    projects.startEmptyProject();

    // Names are read afresh on each call, because opening and closing projects replaces the view
    // sets.
    const auto viewSetNames = [&windows]
    {
        juce::StringArray names;
        for (int i = 0; i < windows.getNumViewSets(); ++i)
            names.add (windows.getViewSet (i)->getName());
        return names;
    };

    const auto folder = velunor::test::TestEnvironment::getScratchFolder();
    const auto showA = folder.getChildFile ("A.rack2"), showB = folder.getChildFile ("B.rack2");

    // Show A has three sets, the third one current.
    windows.renameViewSet (windows.getViewSet (0), "A drums");
    windows.addViewSet ("A keys");
    windows.addViewSet ("A vocals");
    // Indexes start at 0, so this makes "A vocals" current before the project is saved.
    windows.recallViewSet (2);
    ASSERT_TRUE (projects.saveProjectToFile (showA, true, false, true));

    // Closing leaves one empty set of the new project's own.
    ASSERT_TRUE (projects.closeProject (true));
    EXPECT_EQ (windows.getNumViewSets(), 1);
    // Every set of show A has a name starting with "A ", so the prefix alone shows whether one was
    // left behind.
    EXPECT_FALSE (viewSetNames()[0].startsWith ("A ")) << viewSetNames()[0];
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 0);

    // Show B has one set.
    windows.renameViewSet (windows.getViewSet (0), "B band");
    ASSERT_TRUE (projects.saveProjectToFile (showB, true, false, true));

    // A fatal assertion inside act only leaves that function, not the test, so the checks of the
    // step still run and later steps follow.
    struct Step { const char* what; std::function<void()> act; juce::StringArray expected; };
    // The projects alternate so that each is loaded over the sets of the other. Saving B after it
    // replaced A and opening it again shows that none of A's sets went into B's file.
    const Step steps[] = {
        { "Open A over B", [&] { ASSERT_TRUE (projects.openProjectFile (showA, true)); }, { "A drums", "A keys", "A vocals" } },
        { "Open B over A", [&] { ASSERT_TRUE (projects.openProjectFile (showB, true)); }, { "B band" } },
        { "B saved and opened again", [&] { ASSERT_TRUE (projects.saveProject());
                                            ASSERT_TRUE (projects.openProjectFile (showB, true)); }, { "B band" } },
        { "A again", [&] { ASSERT_TRUE (projects.openProjectFile (showA, true)); }, { "A drums", "A keys", "A vocals" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (viewSetNames(), step.expected);
        EXPECT_NE (windows.getCurrentViewSet(), nullptr);
        // Putting view sets in place during a load must not count as an edit of the project.
        EXPECT_FALSE (projects.getProject().hasChanged());
    }

    // New Project: one set, none of A's.
    projects.newProject();
    EXPECT_EQ (windows.getNumViewSets(), 1);
    EXPECT_FALSE (viewSetNames()[0].startsWith ("A ")) << viewSetNames()[0];

    // What B's file holds is B's set alone.
    juce::ValueTree stored ("VelunorProjectFile");
    ASSERT_TRUE (projects.openProjectFile (showB, true));
    projects.getProject().writeState (stored);
    EXPECT_EQ (stored.getChildWithName ("WindowManager").getNumChildren(), 1);
}

TEST (GuiMainContent, GoingBeforeTheModelLeavesNothingRegisteredWithIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::ApplicationCommandManager commands;
    // Replaces the global command manager for this test and restores the previous pointer at the
    // end. The shared rig is not used here, because the content has to go while the model lives on
    // to be examined.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet (appCommandManager, &commands);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    {
        UiComponent content (model.get());
        commands.setFirstCommandTarget (&content);
        EXPECT_EQ (model->getUiComponent(), &content);
    }

    // Both pointers were set while the content existed, so the content's end must have cleared
    // them.
    EXPECT_EQ (commands.getFirstCommandTarget (0), nullptr);
    EXPECT_EQ (model->getUiComponent(), nullptr);

    // Broadcasts that reached the content and its application bar and panels now reach nothing.
    model->getProjectManager()->sendSynchronousChangeMessage();
    model->getAudioCore()->sendSynchronousChangeMessage();
    // Leaves time for timers and queued messages that could still refer to the content.
    velunor::test::pumpFor (700);
}

TEST (GuiAboutBox, ShowsTheVersionLineAndClosesOnOk)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // 16385 / 1024 is slightly above 16 and has to read 16GB, so the small remainder must not push
    // it up to 17.
    EXPECT_EQ (AboutBox::describeVersion ("2026.3.0", "14 Dec 2026", 8, 16385),
               "2026.3.0 - 64 bit Compiled 14 Dec 2026 - 8 Cores, 16GB Ram");

    auto* box = new AboutBox();
    const auto* trademarks = dynamic_cast<juce::Label*> (box->findChildWithID ("labelTrademarks"));
    ASSERT_NE (trademarks, nullptr);
    for (const char* company : { "Steinberg", "Apple", "GmbH", "Inc" })
        EXPECT_FALSE (trademarks->getText().contains (company)) << company;
    EXPECT_TRUE (trademarks->getText().contains ("VST and ASIO are trademarks"));
    EXPECT_EQ (box->getWidth(), 600);
    EXPECT_EQ (box->getHeight(), 320);
    EXPECT_TRUE (dynamic_cast<juce::Label*> (box->findChildWithID ("labelAppName"))->getText().startsWith ("Velunor :"));

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About";
    // From here the dialog owns the box and deletes it; the raw pointer is good only as long as
    // the dialog exists.
    options.content.setOwned (box);
    options.escapeKeyTriggersCloseButton = true;
    // The dialog deletes itself when it is closed, and the SafePointer then turns null, which the
    // last check waits for.
    juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return dialog != nullptr && dialog->isShowing(); }));
    velunor::test::pumpFor (200);
    VirtualDisplay::saveSnapshot (*dialog, "GuiAboutBox");

    auto* ok = dynamic_cast<juce::Button*> (box->findChildWithID ("btnOk"));
    ASSERT_NE (ok, nullptr);
    // triggerClick only posts the click, so the dialog closes during the pumping that follows.
    // After that neither box nor ok may be used.
    ok->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return dialog == nullptr; })) << "Ok closes the dialog";
}

TEST (GuiSplashScreen, ShowsTheEmbeddedPictureWithItsTwoLabels)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::Component::SafePointer<VnSplashScreen> splash (new VnSplashScreen());
    // Posted messages are handled before the checks, and the SafePointer then confirms that the
    // splash screen is still there.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    ASSERT_NE (splash.getComponent(), nullptr);
    EXPECT_EQ (splash->getWidth(), 700);
    EXPECT_EQ (splash->getHeight(), 467);
    // Both labels sit in the same row, ending 12 pixels above the lower edge (431 + 24 = 455 of
    // 467). Their boxes overlap: the first reaches x 379, while the second starts at 317.
    EXPECT_EQ (splash->findChildWithID ("versionLabel")->getBounds(), juce::Rectangle<int> (16, 431, 363, 24));
    EXPECT_EQ (splash->findChildWithID ("copyLabel")->getBounds(), juce::Rectangle<int> (317, 431, 363, 24));
    EXPECT_TRUE (dynamic_cast<juce::Label*> (splash->findChildWithID ("versionLabel"))->getText().startsWith ("Version: "));
    VirtualDisplay::saveSnapshot (*splash, "GuiSplashScreen");
    // A SafePointer does not own its component, so the window has to be deleted by hand.
    delete splash.getComponent();
}
