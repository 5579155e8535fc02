#include <gtest/gtest.h>

#include "model/DataModule.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/plugins/PluginScanFoldersComp.h"
#include "ui/plugins/PluginScanProgressComp.h"
#include "ui/plugins/PluginScanResultsComp.h"

using velunor::test::ScreenPixels;
using velunor::test::TestPlugins;
using velunor::test::VirtualDisplay;

// The manager on screen after real scans of both formats (Debian's VST2s with LSP's library file,
// the fixture VST3s with the crashing one), one picture a tab.
TEST (GuiPluginManager, ThreeTabsAfterRealScansOfBothFormats)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    const auto vst2 = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("vst2");
    vst2.createDirectory();

    for (const auto& plugin : { TestPlugins::dpfThreeBandEq(), TestPlugins::dpfPingPongPan(), TestPlugins::lspLibrary() })
        plugin.createSymbolicLink (vst2.getChildFile (plugin.getFileName()), true);

    {
        auto file = PluginTypeManager::createKnownPluginsFile();
        file->setValue (PluginScanner::getSearchPathKey ("VST"), vst2.getFullPathName());
        file->setValue (PluginScanner::getSearchPathKey ("VST3"), TestPlugins::vst3Folder().getFullPathName());
        file->saveIfNeeded();
    }

    PluginManagerComp manager (catalogue);
    velunor::test::ShownComponent shown (manager, {}, "Plugin Manager");

    for (int formatIndex : { 1, 0 })
    {
        manager.startScan (formatIndex);
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! manager.isTimerRunning(); }, 120000));
    }

    const auto types = catalogue.getKnownPluginList().getTypes();
    ASSERT_EQ (6, types.size());
    catalogue.setHidden (types[0].createIdentifierString(), true);

    auto& tabs = manager.getTabs();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[1] == "Disabled Plugins (1)"; }));
    EXPECT_EQ (juce::StringArray ({ "Active Plugins (5)", "Disabled Plugins (1)", "Failed Plugins (2)" }), tabs.getTabNames());

    for (int tab = 0; tab < 3; ++tab)
    {
        tabs.setCurrentTabIndex (tab);
        velunor::test::pumpFor (300);
        VirtualDisplay::saveSnapshot (manager, "GuiPluginManager-Tab" + juce::String (tab));
    }

}

namespace
{
    /** True once the window system has given the component's window the keyboard and the
        component has it within the window. */
    bool guiPluginManagerHasKeyboard (juce::Component& component)
    {
        auto* peer = component.getPeer();
        return peer != nullptr && peer->isFocused() && component.hasKeyboardFocus (false);
    }

    /** True once the screen shows the component as it paints itself (a few pixels of slack for
        edges): nothing, the manager's window among others, covers it. */
    bool guiPluginManagerIsOnScreen (juce::Component& component)
    {
        const auto onScreen = ScreenPixels::grab (component.getScreenBounds());
        const auto drawn = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        return onScreen.isValid() && ScreenPixels::countDifferentPixels (onScreen, drawn, 24) <= 50;
    }

    /** The screen around the manager and its dialog, as a user sees it. */
    void guiPluginManagerSaveScreen (juce::Component& manager, juce::Component& dialog, const juce::String& name)
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        const auto area = manager.getTopLevelComponent()->getScreenBounds().getUnion (dialog.getScreenBounds()).getIntersection (screen);
        const auto image = ScreenPixels::grab (area);
        const auto file = VirtualDisplay::getShotsFolder().getChildFile (name + ".png");
        file.deleteFile();
        ASSERT_TRUE (image.isValid()) << "the screen could not be read";
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    template <typename Content>
    Content* guiPluginManagerDialogContent (juce::DialogWindow* dialog)
    {
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
    }
}

// A new user's way through a scan: the scan menu, the folders dialog, the
// progress dialog while the real scanner goes through Debian's VST2 folder, cancelled with Escape,
// and the results dialog. Each dialog is on the screen in front of the manager (its buttons show
// there as they draw themselves) and takes the keyboard (its window has it from the window system
// and its default button within it; Escape typed on the progress dialog reaches it).
TEST (GuiPluginManager, TheScanDialogsOpenInFrontOfTheManagerAndTakeTheKeyboard)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    catalogue.getKnownPluginList().clear();

    {
        auto file = PluginTypeManager::createKnownPluginsFile();
        file->setValue (PluginScanner::getSearchPathKey ("VST"), "/usr/lib/vst");
        file->saveIfNeeded();
    }

    PluginManagerComp manager (catalogue);
    velunor::test::ShownComponent shown (manager, { 40, 0 }, "Plugin Manager");

    // The scan menu, then the folders dialog with the stored folder.
    velunor::test::ScriptedPrompts::current().expectMenuItem (10);
    manager.getScanButton().triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getFoldersDialog() != nullptr; }));
    auto* folders = guiPluginManagerDialogContent<PluginScanFoldersComp> (manager.getFoldersDialog());
    ASSERT_NE (folders, nullptr);
    EXPECT_EQ (folders->getFolders().toString(), "/usr/lib/vst");
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerIsOnScreen (folders->getScanButton()); }))
        << "the folders dialog is not in front of the manager";
    velunor::test::pumpFor (200);
    guiPluginManagerSaveScreen (manager, *folders, "GuiPluginManager-FoldersToScan");

    // Scan; the progress dialog shows the file being examined.
    // Return typed on the display presses "Scan", which has the keyboard.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerHasKeyboard (folders->getScanButton()); })) << "the dialog has not taken the keyboard";
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getProgressDialog() != nullptr; }));
    EXPECT_TRUE (manager.isScanning());
    auto* progress = guiPluginManagerDialogContent<PluginScanProgressComp> (manager.getProgressDialog());
    ASSERT_NE (progress, nullptr);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return progress->getFileText().contains ("/usr/lib/vst/"); }, 60000))
        << progress->getFileText();
    EXPECT_TRUE (progress->getFileText().startsWith ("Examining ")) << progress->getFileText();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerIsOnScreen (progress->getCancelButton()); }))
        << "the progress dialog is not in front of the manager";
    guiPluginManagerSaveScreen (manager, *progress, "GuiPluginManager-ScanProgress");

    // Escape cancels the scan; the results dialog says so.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerHasKeyboard (progress->getCancelButton()); })) << "the dialog has not taken the keyboard";
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Escape" }));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getResultsDialog() != nullptr; }, 30000));
    EXPECT_FALSE (manager.isScanning());
    EXPECT_EQ (manager.getProgressDialog(), nullptr);
    EXPECT_TRUE (manager.getCloseButton().isEnabled());
    auto* results = guiPluginManagerDialogContent<PluginScanResultsComp> (manager.getResultsDialog());
    ASSERT_NE (results, nullptr);
    EXPECT_EQ (results->getHeadline(), "Scan of VST plug-ins cancelled");
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerIsOnScreen (results->getOkButton()); }))
        << "the results dialog is not in front of the manager";
    guiPluginManagerSaveScreen (manager, *results, "GuiPluginManager-ScanResults");

    // It has the keyboard; Return typed on the display presses OK, which closes it.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return guiPluginManagerHasKeyboard (results->getOkButton()); })) << "the dialog has not taken the keyboard";
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return manager.getResultsDialog() == nullptr; }));
}
