#include <gtest/gtest.h>

#include "model/DataModule.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginManagerComp.h"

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
    ASSERT_EQ (5, types.size());
    catalogue.setHidden (types[0].createIdentifierString(), true);

    auto& tabs = manager.getTabs();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[1] == "Disabled Plugins (1)"; }));
    EXPECT_EQ (juce::StringArray ({ "Active Plugins (4)", "Disabled Plugins (1)", "Failed Plugins (2)" }), tabs.getTabNames());

    for (int tab = 0; tab < 3; ++tab)
    {
        tabs.setCurrentTabIndex (tab);
        velunor::test::pumpFor (300);
        VirtualDisplay::saveSnapshot (manager, "GuiPluginManager-Tab" + juce::String (tab));
    }

}
