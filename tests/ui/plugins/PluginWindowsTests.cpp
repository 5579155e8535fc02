// Plug-in windows on the virtual display: the header window and the editor window of a plug-in
// as a pair, their places (stored, from another set, centred, kept on the displays), the
// hand-over between view sets, the selection by a click, and what save, load, removal and bad
// stored input leave of them. Plug-ins are the project's VST3 fixtures and the placeholder.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <functional>
#include <memory>

using velunor::test::VirtualDisplay;

namespace
{
    constexpr unsigned int pluginWindowsGainId = 300001;
    constexpr unsigned int pluginWindowsOtherGainId = 300002;
    constexpr unsigned int pluginWindowsNoEditorId = 300003;
    constexpr unsigned int pluginWindowsPlaceholderId = 300004;

    /** A model whose catalogue knows the fixtures, and a window manager set up as the main
        content sets it up (no main content: the main window's centre is (0, 0)). */
    struct PluginWindowsRig
    {
        PluginWindowsRig()
        {
            windows.addViewSet (false);
            windows.recallViewSet (0);
            windows.getCurrentViewSet()->setId (1);
        }

        ~PluginWindowsRig()
        {
            windows.hideAllWindows();
        }

        /** A plug-in of the fixture file under the id. */
        std::shared_ptr<PluginContainer> add (const juce::File& file, unsigned int id)
        {
            const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), file);
            auto plugin = model->getProcessorManager()->createPlugin (type, id, nullptr, false);
            EXPECT_NE (plugin, nullptr) << model->getProcessorManager()->getLastError();
            return plugin;
        }

        /** A placeholder (a type this machine does not have): its editor is the host's own. */
        std::shared_ptr<PluginContainer> addPlaceholder (unsigned int id)
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = "Not Installed";
            unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";
            return model->getProcessorManager()->createPlugin (unknown, id, nullptr, true);
        }

        ViewSet::ViewSetItem& item (unsigned int id, int set = -1)
        {
            auto* viewSet = set < 0 ? windows.getCurrentViewSet() : windows.getViewSet (set);
            return *viewSet->findItem (id);
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
    };

    /** Whether both windows of the pair stand where the bar puts them: the editor window 1 pixel
        right of the bar's left edge and directly below it. */
    ::testing::AssertionResult pluginWindowsPairTogether (PluginHeaderWindow& header)
    {
        auto* editorWindow = header.getUIWindow();

        if (editorWindow == nullptr)
            return ::testing::AssertionFailure() << "no editor window";

        const auto expected = header.getScreenPosition() + juce::Point<int> (1, header.getHeader().getHeaderHeight());

        if (editorWindow->getScreenPosition() != expected)
            return ::testing::AssertionFailure() << "editor window at " << editorWindow->getScreenPosition().toString()
                                                 << ", bar at " << header.getScreenPosition().toString();

        return ::testing::AssertionSuccess();
    }

    /** Returns once a marker posted after the manager's 500 ms delay for a new plug-in's window
        has arrived: whatever that delay would open is open by then. */
    void pluginWindowsWaitOutTheNewWindowDelay()
    {
        auto arrived = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (600, [arrived] { *arrived = true; });
        EXPECT_TRUE (velunor::test::pumpUntil ([arrived] { return *arrived; }));
    }

    /** The whole screen (a plug-in's own editor is a window X gives to nobody else) as PNG. */
    juce::File pluginWindowsScreenShot (const juce::String& name)
    {
        const auto file = VirtualDisplay::getShotsFolder().getChildFile (name + ".png");
        juce::ChildProcess import;

        if (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
            import.waitForProcessToFinish (20000);

        return file;
    }
}

//==============================================================================
TEST (ViewSetItemPlacement, StoredPositionsOffTheDisplaysComeBackAt100)
{
    // One display whose user area is 1920 x 1040 at (0, 0): left and top edges inside, right and
    // bottom outside.
    const juce::Rectangle<int> screen (0, 0, 1920, 1040);

    struct Case { juce::Point<int> stored, expected; };
    const Case cases[] = {
        { { -3000, 200 }, { 100, 100 } },
        { { 1919, 1039 }, { 1919, 1039 } },
        { { 1920, 500 },  { 100, 100 } },
        { { 500, 1040 },  { 100, 100 } },
        { { 0, 0 },       { 0, 0 } },
        { { 0, -1 },      { 100, 100 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ViewSet::ViewSetItem::keepOnDisplays (c.stored, screen), c.expected) << c.stored.toString();

    EXPECT_EQ (ViewSet::ViewSetItem::keepOnDisplays ({ -3000, 200 }, {}), juce::Point<int> (-3000, 200))
        << "without any display nothing is moved";
}

//==============================================================================
TEST (GuiPluginWindows, APairIsTheEditorWindowJustBelowItsBarAndMovesWithIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto noEditor = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsNoEditorId);
    auto gain = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsGainId);
    ASSERT_TRUE (noEditor != nullptr && gain != nullptr);

    rig.windows.showWindow ((int) pluginWindowsNoEditorId, false);
    auto* header = rig.windows.getWindow ((int) pluginWindowsNoEditorId);
    ASSERT_NE (header, nullptr);
    auto* editorWindow = header->getUIWindow();
    ASSERT_NE (editorWindow, nullptr);

    // Without an editor: an empty 400 x 300 window under a 401 x 33 bar.
    EXPECT_EQ (editorWindow->getEditor(), nullptr);
    EXPECT_EQ (editorWindow->getBounds().getWidth(), 400);
    EXPECT_EQ (editorWindow->getBounds().getHeight(), 300);
    EXPECT_EQ (header->getWidth(), 401);
    EXPECT_EQ (header->getHeight(), 33);
    EXPECT_TRUE (pluginWindowsPairTogether (*header));
    EXPECT_EQ (header->getProperties()["window-id"].toString(), "TEST");

    // Both on the desktop without a frame and off the task bar.
    for (juce::Component* window : { static_cast<juce::Component*> (header), static_cast<juce::Component*> (editorWindow) })
    {
        ASSERT_NE (window->getPeer(), nullptr);
        EXPECT_EQ (window->getPeer()->getStyleFlags() & (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar), 0);
        EXPECT_TRUE (velunor::test::pumpUntil ([window] { return window->isShowing(); }));
    }

    // With an editor: the bar is the editor window's width and one pixel more.
    rig.windows.showWindow ((int) pluginWindowsGainId, false);
    auto* gainHeader = rig.windows.getWindow ((int) pluginWindowsGainId);
    ASSERT_NE (gainHeader, nullptr);
    ASSERT_NE (gainHeader->getUIWindow()->getEditor(), nullptr);
    EXPECT_EQ (gainHeader->getUIWindow()->getEditor(), gain->getPlugin()->getActiveEditor());
    EXPECT_EQ (gainHeader->getWidth(), gainHeader->getUIWindow()->getWidth() + 1);
    EXPECT_TRUE (pluginWindowsPairTogether (*gainHeader));

    // Dragging the bar with the real pointer takes the editor window along and selects the
    // plug-in; the item records where the pair went.
    header->setTopLeftPosition (juce::Point<int> (200, 150));
    ASSERT_TRUE (velunor::test::pumpUntil ([header] { return header->getScreenPosition() == juce::Point<int> (200, 150); }));
    const auto grip = header->getScreenPosition() + juce::Point<int> (40, 26);   // on the type label, left of the meters
    ASSERT_TRUE (velunor::test::dragPointer (grip, grip + juce::Point<int> (120, 80)));
    EXPECT_TRUE (velunor::test::pumpUntil ([header] { return header->getScreenPosition() == juce::Point<int> (320, 230); }))
        << header->getScreenPosition().toString();
    EXPECT_TRUE (pluginWindowsPairTogether (*header));
    EXPECT_EQ (rig.windows.getSelectedProcessorId(), pluginWindowsNoEditorId);
    EXPECT_EQ (rig.item (pluginWindowsNoEditorId).getPosition(), juce::Point<int> (320, 230));
    EXPECT_EQ (rig.item (pluginWindowsNoEditorId).getSize(), juce::Point<int> (400, 300));

    velunor::test::pumpFor (200);
    const auto shot = pluginWindowsScreenShot ("plugin-window-pairs");
    EXPECT_TRUE (shot.existsAsFile()) << shot.getFullPathName();
}

TEST (GuiPluginWindows, RecallKeepsTheEditorsOfSharedPluginsAndOnlyMovesTheirWindows)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto shared = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsGainId);
    auto onlyInA = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsOtherGainId);
    ASSERT_TRUE (shared != nullptr && onlyInA != nullptr);

    // Set A shows both; set B shows the shared one elsewhere.
    rig.windows.showWindow ((int) pluginWindowsGainId, false);
    rig.windows.showWindow ((int) pluginWindowsOtherGainId, false);
    rig.windows.getWindow ((int) pluginWindowsGainId)->setTopLeftPosition (juce::Point<int> (100, 120));
    rig.windows.addViewSet (true);
    rig.windows.showWindow ((int) pluginWindowsGainId, false);
    rig.windows.getWindow ((int) pluginWindowsGainId)->setTopLeftPosition (juce::Point<int> (600, 300));
    rig.windows.recallViewSet (0);

    auto* window = rig.windows.getWindow ((int) pluginWindowsGainId);
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (velunor::test::pumpUntil ([window] { return window->isShowing() && window->getPeer() != nullptr; }));
    EXPECT_EQ (window->getScreenPosition(), juce::Point<int> (100, 120));
    auto* editor = shared->getPlugin()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    auto* headerPeer = window->getPeer();
    auto* editorPeer = window->getUIWindow()->getPeer();
    const auto nativeHeader = headerPeer->getNativeHandle();
    const auto nativeEditorWindow = editorPeer->getNativeHandle();
    const auto editorWindowSize = window->getUIWindow()->getBounds().getBottomRight() - window->getUIWindow()->getPosition();
    ASSERT_NE (onlyInA->getPlugin()->getActiveEditor(), nullptr);

    rig.windows.recallViewSet (1);

    // The same window, native windows and editor, at B's place, the same size.
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsGainId), window);
    EXPECT_EQ (shared->getPlugin()->getActiveEditor(), editor);
    EXPECT_EQ (window->getPeer(), headerPeer);
    EXPECT_EQ (window->getPeer()->getNativeHandle(), nativeHeader);
    EXPECT_EQ (window->getUIWindow()->getPeer()->getNativeHandle(), nativeEditorWindow);
    EXPECT_EQ (window->getScreenPosition(), juce::Point<int> (600, 300));
    EXPECT_EQ (window->getUIWindow()->getBounds().getBottomRight() - window->getUIWindow()->getPosition(), editorWindowSize);
    EXPECT_TRUE (pluginWindowsPairTogether (*window));

    // The plug-in only A shows lost window and editor.
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsOtherGainId), nullptr);
    EXPECT_EQ (onlyInA->getPlugin()->getActiveEditor(), nullptr);

    // Back to A: A's places, the other plug-in gets a new editor.
    rig.windows.recallViewSet (0);
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsGainId), window);
    EXPECT_EQ (window->getScreenPosition(), juce::Point<int> (100, 120));
    EXPECT_NE (onlyInA->getPlugin()->getActiveEditor(), nullptr);
}

TEST (GuiPluginWindows, AFirstWindowStandsWhereItsPluginKeptItElseWhereAnotherSetHasItElseCentred)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto kept = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsNoEditorId);
    auto other = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsOtherGainId);
    ASSERT_TRUE (kept != nullptr && other != nullptr);

    // The container's stored bounds.
    kept->setWindowBounds ({ 250, 260 }, { 400, 300 });
    rig.windows.showWindow ((int) pluginWindowsNoEditorId, false);
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsNoEditorId)->getScreenPosition(), juce::Point<int> (250, 260));

    // Nothing stored anywhere: centred on the main window (at (0, 0) here) by the bar's width
    // and the editor window's height.
    rig.windows.showWindow ((int) pluginWindowsOtherGainId, false);
    auto* centred = rig.windows.getWindow ((int) pluginWindowsOtherGainId);
    ASSERT_NE (centred, nullptr);
    EXPECT_EQ (centred->getScreenPosition(), juce::Point<int> (-401 / 2, -300 / 2));

    // Moved there, then shown in a new set: the new set takes the first set's place.
    centred->setTopLeftPosition (juce::Point<int> (700, 400));
    rig.windows.addViewSet (true);
    rig.windows.showWindow ((int) pluginWindowsOtherGainId, false);
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsOtherGainId)->getScreenPosition(), juce::Point<int> (700, 400));

    // Centring puts it back on the main window's centre and records it.
    rig.windows.centreWindow ((int) pluginWindowsOtherGainId);
    EXPECT_EQ (rig.item (pluginWindowsOtherGainId).getPosition(), juce::Point<int> (-401 / 2, -300 / 2));
}

TEST (GuiPluginWindows, StoredPositionsOffThisDisplayAreReadAs100)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto plugin = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsNoEditorId);
    ASSERT_NE (plugin, nullptr);
    rig.windows.showWindow ((int) pluginWindowsNoEditorId, false);

    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    struct Case { juce::Point<int> stored, expected; };
    const Case cases[] = {
        { { -3000, 200 },                                 { 100, 100 } },
        { area.getBottomRight() - juce::Point<int> (1, 1), area.getBottomRight() - juce::Point<int> (1, 1) },
        { { area.getRight(), 50 },                        { 100, 100 } },
        { { 50, area.getBottom() },                       { 100, 100 } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree stored ("storedViewSetItem");
        stored.setProperty ("storedViewSetItemPosX", c.stored.x, nullptr);
        stored.setProperty ("storedViewSetItemPosY", c.stored.y, nullptr);
        rig.item (pluginWindowsNoEditorId).restoreFromValueTree (stored);
        rig.windows.showAllWindows();

        EXPECT_EQ (rig.item (pluginWindowsNoEditorId).getPosition(), c.expected) << c.stored.toString();
        EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsNoEditorId)->getScreenPosition(), c.expected) << c.stored.toString();
    }
}

TEST (GuiPluginWindows, AClickIntoEitherWindowSelectsItsPluginAndHighlightsItsBar)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto empty = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsNoEditorId);
    auto placeholder = rig.addPlaceholder (pluginWindowsPlaceholderId);
    ASSERT_TRUE (empty != nullptr && placeholder != nullptr);

    rig.windows.showWindow ((int) pluginWindowsNoEditorId, false);
    rig.windows.showWindow ((int) pluginWindowsPlaceholderId, false);
    auto* first = rig.windows.getWindow ((int) pluginWindowsNoEditorId);
    auto* second = rig.windows.getWindow ((int) pluginWindowsPlaceholderId);
    first->setTopLeftPosition (juce::Point<int> (20, 20));
    second->setTopLeftPosition (juce::Point<int> (600, 20));
    ASSERT_NE (second->getUIWindow()->getEditor(), nullptr) << "the placeholder's editor is the host's own";
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return first->getUIWindow()->isShowing() && second->getUIWindow()->isShowing(); }));
    velunor::test::pumpFor (100);

    struct Step { const char* what; juce::Component* window; unsigned int selected; };
    const Step steps[] = {
        { "the empty editor window",         first->getUIWindow(),  pluginWindowsNoEditorId },
        { "the placeholder's editor",        second->getUIWindow(), pluginWindowsPlaceholderId },
        { "the first bar",                   first,                 pluginWindowsNoEditorId },
    };

    for (const auto& step : steps)
    {
        const auto inside = step.window->getScreenBounds().getCentre().withY (step.window->getScreenY() + step.window->getHeight() - 8);
        ASSERT_TRUE (velunor::test::clickPointerAt (inside)) << step.what;
        EXPECT_EQ (rig.windows.getSelectedProcessorId(), step.selected) << step.what;
        EXPECT_EQ (first->isProcessorSelected(), step.selected == pluginWindowsNoEditorId) << step.what;
        EXPECT_EQ (second->isProcessorSelected(), step.selected == pluginWindowsPlaceholderId) << step.what;
    }

    // The close button closes the window and keeps it closed in the set.
    for (auto* child : first->getHeader().getChildren())
        if (child->getName() == "closeButton")
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->triggerClick();

    EXPECT_TRUE (velunor::test::pumpUntil ([&rig] { return ! rig.windows.isWindowOpen ((int) pluginWindowsNoEditorId); }));
    EXPECT_TRUE (rig.item (pluginWindowsNoEditorId).isHidden());
    rig.windows.showAllWindows();
    EXPECT_FALSE (rig.windows.isWindowOpen ((int) pluginWindowsNoEditorId));
    EXPECT_TRUE (rig.windows.isWindowOpen ((int) pluginWindowsPlaceholderId));
}

TEST (GuiPluginWindows, ARemovedPluginLeavesNoWindowOrEditorAndTheSettingOffOpensNone)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto& processors = *rig.model->getProcessorManager();

    // Shown in two sets, removed: no window in either set, no editor.
    auto twice = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsGainId);
    rig.windows.showWindow ((int) pluginWindowsGainId, true);
    rig.windows.addViewSet (true);
    rig.windows.showWindow ((int) pluginWindowsGainId, true);
    ASSERT_NE (twice->getPlugin()->getActiveEditor(), nullptr);
    processors.removePlugin (twice);
    EXPECT_EQ (twice->getPlugin()->getActiveEditor(), nullptr);

    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsGainId), nullptr);

    for (int i = 0; i < rig.windows.getNumViewSets(); ++i)
        EXPECT_EQ (rig.windows.getViewSet (i)->findItem (pluginWindowsGainId), nullptr);

    // Removed within the 500 ms before its window opens: none ever opens.
    auto quick = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsOtherGainId);
    rig.windows.newProcessorCreated (pluginWindowsOtherGainId);
    processors.removePlugin (quick);
    auto later = rig.add (velunor::test::TestPlugins::testNoEditor(), pluginWindowsNoEditorId);
    pluginWindowsWaitOutTheNewWindowDelay();
    EXPECT_EQ (rig.windows.getWindow ((int) pluginWindowsOtherGainId), nullptr);
    EXPECT_EQ (rig.windows.getCurrentViewSet()->findItem (pluginWindowsOtherGainId), nullptr);
    EXPECT_EQ (quick->getPlugin()->getActiveEditor(), nullptr);

    // With "OpenPluginWindowWhenAddingPlugin" off a new plug-in opens no window.
    auto* settings = rig.model->getContext().settings;
    ASSERT_NE (settings, nullptr);
    settings->setValue (SettingsKeys::openPluginWindowWhenAdding.toString(), false);
    rig.windows.newProcessorCreated (pluginWindowsNoEditorId);
    pluginWindowsWaitOutTheNewWindowDelay();
    EXPECT_FALSE (rig.windows.isWindowOpen ((int) pluginWindowsNoEditorId));

    settings->setValue (SettingsKeys::openPluginWindowWhenAdding.toString(), true);
    rig.windows.newProcessorCreated (pluginWindowsNoEditorId);
    EXPECT_TRUE (velunor::test::pumpUntil ([&rig] { return rig.windows.isWindowOpen ((int) pluginWindowsNoEditorId); }));
    EXPECT_EQ (later->getPlugin()->getActiveEditor(), nullptr) << "the fixture without an editor";
}

//==============================================================================
namespace
{
    /** The main content in a window, with its own command manager and a project, and two
        plug-ins of the fixtures standing alone. */
    struct PluginWindowsProjectRig : velunor::test::ScopedCommandManager
    {
        PluginWindowsProjectRig()
        {
            model = new DataModule (velunor::test::TestAppContext::make());
            content = std::make_unique<UiComponent> (model.get());
            shown = std::make_unique<velunor::test::ShownComponent> (*content);
            projects().startEmptyProject();

            for (auto id : { pluginWindowsNoEditorId, pluginWindowsOtherGainId })
            {
                const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), velunor::test::TestPlugins::testNoEditor());
                EXPECT_NE (model->getProcessorManager()->createPlugin (type, id, nullptr, false), nullptr);
            }
        }

        ~PluginWindowsProjectRig()
        {
            windows().hideAllWindows();
            shown.reset();
            content.reset();
            model = nullptr;
        }

        ProjectManager& projects()          { return *model->getProjectManager(); }
        PluginWindowManager& windows()      { return content->getPluginWindowManager(); }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
        std::unique_ptr<velunor::test::ShownComponent> shown;
    };
}

TEST (GuiPluginWindows, ANewPluginsWindowWaitsUntilTheModalDialogOpenedMeanwhileCloses)
{
    // Chain Settings opened within the 500 ms after a plug-in was added: the plug-in's editor
    // pair, mapped after the dialog, stood above it and covered its I/O section.
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsRig rig;
    auto plugin = rig.add (velunor::test::TestPlugins::testGain(), pluginWindowsGainId);
    rig.windows.newProcessorCreated (pluginWindowsGainId);

    juce::Label dialogContent ({}, "Chain Settings");
    dialogContent.setSize (300, 200);
    juce::DialogWindow dialog ("Chain Settings", juce::Colours::darkgrey, true, false);
    dialog.setContentNonOwned (&dialogContent, true);
    dialog.addToDesktop();
    dialog.enterModalState (true);

    pluginWindowsWaitOutTheNewWindowDelay();
    pluginWindowsWaitOutTheNewWindowDelay();
    EXPECT_FALSE (rig.windows.isWindowOpen ((int) pluginWindowsGainId)) << "opened above the modal dialog";
    EXPECT_EQ (plugin->getPlugin()->getActiveEditor(), nullptr);

    dialog.exitModalState (0);
    dialog.setVisible (false);
    EXPECT_TRUE (velunor::test::pumpUntil ([&rig] { return rig.windows.isWindowOpen ((int) pluginWindowsGainId); }));
    EXPECT_NE (plugin->getPlugin()->getActiveEditor(), nullptr);
}

TEST (GuiPluginWindows, AClosedWindowStaysClosedThroughARack2SaveLoadAndRecall)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsProjectRig rig;
    auto& windows = rig.windows();
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("Windows.rack2");

    windows.showWindow ((int) pluginWindowsNoEditorId, false);
    windows.showWindow ((int) pluginWindowsOtherGainId, false);
    windows.hideWindow ((int) pluginWindowsNoEditorId);   // as the bar's close button does
    windows.addViewSet ("Empty");
    ASSERT_TRUE (rig.projects().saveProjectToFile (file, true, false, true));

    juce::String error;
    const auto stored = StoredFileReader::readTree (file, error);
    const auto items = stored.getChildWithName ("WindowManager").getChild (0).getChildWithName ("storedViewSetItems");
    ASSERT_EQ (items.getNumChildren(), 2) << error;
    EXPECT_TRUE ((bool) items.getChild (0)["storedViewSetItemWindowHidden"]);
    EXPECT_FALSE ((bool) items.getChild (1)["storedViewSetItemWindowHidden"]);

    ASSERT_TRUE (rig.projects().closeProject (true));
    ASSERT_TRUE (rig.projects().openProjectFile (file, true));
    ASSERT_EQ (windows.getNumViewSets(), 2);

    windows.recallViewSet (1);
    windows.recallViewSet (0);
    EXPECT_FALSE (windows.isWindowOpen ((int) pluginWindowsNoEditorId));
    EXPECT_TRUE (windows.isWindowOpen ((int) pluginWindowsOtherGainId));
    ASSERT_NE (windows.getCurrentViewSet()->findItem (pluginWindowsNoEditorId), nullptr);
    EXPECT_TRUE (windows.getCurrentViewSet()->findItem (pluginWindowsNoEditorId)->isHidden());
}

TEST (GuiPluginWindows, BadStoredWindowsInAProjectFileLoseNothingElse)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginWindowsProjectRig rig;
    auto& windows = rig.windows();
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("Crafted.rack2");

    windows.renameViewSet (windows.getViewSet (0), "Stage");
    windows.showWindow ((int) pluginWindowsNoEditorId, false);
    windows.showWindow ((int) pluginWindowsOtherGainId, false);
    windows.getWindow ((int) pluginWindowsOtherGainId)->setTopLeftPosition (juce::Point<int> (300, 200));
    windows.addViewSet ("Band");
    ASSERT_TRUE (rig.projects().saveProjectToFile (file, true, false, true));

    // The file edited by hand: a position off every display, an item of a plug-in the project
    // does not have, navigator folders that are no XML.
    juce::String error;
    auto stored = StoredFileReader::readTree (file, error);
    auto windowManager = stored.getChildWithName ("WindowManager");
    ASSERT_TRUE (windowManager.isValid()) << error;
    auto items = windowManager.getChild (0).getChildWithName ("storedViewSetItems");

    // Everywhere the window is stored (the workspaces keep copies of their view sets).
    std::function<void (juce::ValueTree)> moveOffScreen = [&moveOffScreen] (juce::ValueTree tree)
    {
        if (tree.hasType ("storedViewSetItem") && (juce::int64) tree["storedViewSetItemPluginId"] == (juce::int64) pluginWindowsNoEditorId)
            tree.setProperty ("storedViewSetItemPosX", -3000, nullptr);

        for (auto child : tree)
            moveOffScreen (child);
    };

    moveOffScreen (stored);
    juce::ValueTree gone ("storedViewSetItem");
    gone.setProperty ("storedViewSetItemPluginId", (juce::int64) 999999, nullptr);
    gone.setProperty ("storedViewSetItemPosX", 10, nullptr);
    items.addChild (gone, 0, nullptr);
    windowManager.setProperty ("navigatorOpenness", "<<open folders", nullptr);
    ASSERT_TRUE (StoredFileWriter::writeTree (file, stored).wasOk());

    ASSERT_TRUE (rig.projects().closeProject (true));
    ASSERT_TRUE (rig.projects().openProjectFile (file, true));

    ASSERT_EQ (windows.getNumViewSets(), 2);
    EXPECT_EQ (windows.getViewSet (0)->getName(), "Stage");
    EXPECT_EQ (windows.getViewSet (1)->getName(), "Band");
    EXPECT_EQ (windows.getViewSet (0)->getNumItems(), 2) << "the removed plug-in's item is dropped";
    EXPECT_EQ (windows.getViewSet (0)->findItem (999999), nullptr);
    EXPECT_EQ (rig.model->getProcessorManager()->getPluginById ((int) pluginWindowsNoEditorId) != nullptr, true);

    windows.showAllWindows();
    EXPECT_EQ (windows.getWindow ((int) pluginWindowsNoEditorId)->getScreenPosition(), juce::Point<int> (100, 100));
    EXPECT_EQ (windows.getWindow ((int) pluginWindowsOtherGainId)->getScreenPosition(), juce::Point<int> (300, 200));

    // Saved again: both sets, nothing of the crafted entries.
    ASSERT_TRUE (rig.projects().saveProject());
    EXPECT_EQ (StoredFileReader::readTree (file, error).getChildWithName ("WindowManager").getNumChildren(), 2);
}
