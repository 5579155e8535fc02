#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "model/DataModule.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "rig/AddPluginTypes.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "ui/plugins/PluginManagerComp.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    /** A stand-in scanner: a shell script that writes its process id into "pid" beside it, then
        counts its runs in "runs" (so a run that is counted has its id written, even when it is
        killed at once) and then does what the body says ($n is the number of this run). */
    juce::File writePluginManagerStandInScanner (const juce::String& body)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stand-in");
        folder.createDirectory();
        const auto script = folder.getChildFile ("PluginScannerX64");
        script.replaceWithText ("#!/bin/sh\n"
                                "cd \"$(dirname \"$0\")\"\n"
                                "echo $$ > pid\n"
                                "n=$(( $(cat runs 2>/dev/null || echo 0) + 1 )); echo $n > runs\n"
                                + body + "\n", false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }

    int pluginManagerStandInRuns (const juce::File& script)
    {
        return script.getSiblingFile ("runs").loadFileAsString().getIntValue();
    }

    struct PluginManagerScannerGuard
    {
        explicit PluginManagerScannerGuard (const juce::File& program)   { PluginScanner::setProgram (program); }
        ~PluginManagerScannerGuard()                                      { PluginScanner::setProgram (TestPlugins::scanner()); }
    };

    int pluginManagerMessagesShown()
    {
        return ScriptedPrompts::current().countOf (ModalPrompts::Kind::message);
    }
}

TEST (PluginManagerComp, VstFoldersOnLinuxAddTheLxvstFoldersUnlessVstPathNamesTheFolders)
{
   #if JUCE_LINUX || JUCE_BSD
    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;
    const juce::String lxvst[] = { "/usr/lib/lxvst", "/usr/local/lib/lxvst", juce::File ("~/.lxvst").getFullPathName() };

    struct Case { const char* vstPath; juce::AudioPluginFormat* format; bool withLxvst; juce::String expectedFirst; };
    const Case cases[] = {
        { nullptr,              &vst,  true,  "/usr/lib/vst" },
        { "/opt/show/vst",      &vst,  false, "/opt/show/vst" },   // the user's own list, as it stands
        { nullptr,              &vst3, false, {} },
    };

    for (const auto& c : cases)
    {
        if (c.vstPath != nullptr)
            setenv ("VST_PATH", c.vstPath, 1);
        else
            unsetenv ("VST_PATH");

        const auto folders = PluginManagerComp::getFoldersToScan (*c.format);

        for (const auto& folder : lxvst)
            EXPECT_EQ (folders.toString().contains (folder), c.withLxvst) << c.format->getName() << " " << folder;

        if (c.expectedFirst.isNotEmpty())
        {
            EXPECT_EQ (folders[0].getFullPathName(), c.expectedFirst) << c.format->getName();
        }
    }

    unsetenv ("VST_PATH");
   #endif
}

// Stand-in scanners: how the manager restarts, reports and ends a scan for each way a scanner ends.
TEST (PluginManagerComp, RestartsReportsAndEndsScansAsTheScannerEnds)
{
    struct Case { const char* name; const char* body; int runs; int messages; const char* summary; };

    const Case cases[] = {
        { "exit 0, then 100",  "[ $n -ge 2 ] && exit 100; exit 0", 2, 0, "Scan of VST3 plug-ins complete\n0 new plug-ins, 0 without a plug-in, 0 crashed the scanner." },
        { "always crashing",   "kill -SEGV $$",                    PluginManagerComp::maxFruitlessRestarts, 1, "\n" },
        { "bad exit, no progress", "exit 7",                         PluginManagerComp::maxFruitlessRestarts, 1, "\n" },
    };

    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto script = writePluginManagerStandInScanner (c.body);
        script.getSiblingFile ("runs").deleteFile();
        PluginManagerScannerGuard guard (script);
        const auto messagesBefore = pluginManagerMessagesShown();

        PluginManagerComp manager (*model->getPluginTypeManager());
        manager.startScan (1);

        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! manager.isTimerRunning(); }, 60000));
        EXPECT_EQ (c.runs, pluginManagerStandInRuns (script));
        EXPECT_EQ (c.messages, pluginManagerMessagesShown() - messagesBefore)
            << (ScriptedPrompts::current().getRequests().empty() ? juce::String() : ScriptedPrompts::current().getRequests().back().message);
        EXPECT_EQ (juce::String ("Scan for plugins"), manager.getScanButton().getButtonText());
        EXPECT_FALSE (manager.getScanButton().getToggleState());
        EXPECT_TRUE (manager.getCloseButton().isEnabled());
        EXPECT_EQ (juce::String (c.summary), manager.getLastScanSummary()) << "a stopped scan has no results";
    }
}

TEST (PluginManagerComp, AMissingScannerIsReportedAndNothingRuns)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    PluginManagerScannerGuard guard (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("NoScannerHere"));

    PluginManagerComp manager (*model->getPluginTypeManager());
    manager.startScan (1);

    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_FALSE (manager.isScanning());
    EXPECT_TRUE (manager.getCloseButton().isEnabled());
    ASSERT_EQ (1, pluginManagerMessagesShown());
    EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains ("could not be started"));
}

// A cancel changes the caption at once; Close comes back once the scanner has ended, and the
// scanner is not started again. Closing the manager mid-scan ends the scanner.
TEST (PluginManagerComp, CancelAndCloseEndTheScanner)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    const auto script = writePluginManagerStandInScanner ("exec sleep 600");
    script.getSiblingFile ("runs").deleteFile();
    PluginManagerScannerGuard guard (script);

    const auto scannerHasEnded = [&script]
    {
        const auto pid = script.getSiblingFile ("pid").loadFileAsString().getIntValue();
        const auto state = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return pid > 0 && (state.isEmpty() || state.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"));
    };

    {
        PluginManagerComp manager (*model->getPluginTypeManager());
        manager.startScan (0);
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pluginManagerStandInRuns (script) == 1; }));
        EXPECT_EQ (juce::String ("Cancel Scanning"), manager.getScanButton().getButtonText());
        EXPECT_FALSE (manager.getCloseButton().isEnabled());
        EXPECT_FALSE (manager.getOptionsButton().isEnabled());

        manager.getScanButton().triggerClick();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return manager.getScanButton().getButtonText() == "Scan for plugins"; }));
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return manager.getCloseButton().isEnabled(); }));
        EXPECT_EQ (1, pluginManagerStandInRuns (script));
        EXPECT_TRUE (velunor::test::pumpUntil (scannerHasEnded));   // the scan thread kills it after the button resets
        EXPECT_TRUE (manager.getLastScanSummary().startsWith ("Scan of VST plug-ins cancelled\n")) << manager.getLastScanSummary();
    }

    {
        PluginManagerComp manager (*model->getPluginTypeManager());
        manager.startScan (0);
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pluginManagerStandInRuns (script) == 2 && ! scannerHasEnded(); }));
    }

    EXPECT_TRUE (velunor::test::pumpUntil (scannerHasEnded));
}

// The real scanner over the fixture VST3s: types in the Active tab, the crashing one "Crashed"
// in the Failed tab; the tab titles carry the counts; edits are written into the list file
// without emptying the failed list.
TEST (PluginManagerComp, ScansWithTheRealScannerAndTitlesTheTabsWithTheirCounts)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    catalogue.getKnownPluginList().clear();

    {
        auto file = PluginTypeManager::createKnownPluginsFile();
        file->setValue (PluginScanner::getSearchPathKey ("VST3"), TestPlugins::vst3Folder().getFullPathName());
        juce::XmlElement failedList ("FailedPluginList");
        auto* entry = failedList.createNewChildElement ("FailedPlugin");
        entry->setAttribute ("name", "Broken");
        entry->setAttribute ("file", "/plugins/Broken.so");
        file->setValue ("FailedPluginList", &failedList);
        file->saveIfNeeded();
    }

    PluginManagerComp manager (catalogue);
    manager.startScan (1);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! manager.isTimerRunning(); }, 120000));
    EXPECT_EQ (0, pluginManagerMessagesShown());

    auto& tabs = manager.getTabs();
    EXPECT_EQ (juce::StringArray ({ "Active Plugins (4)", "Disabled Plugins (0)", "Failed Plugins (2)" }),
               tabs.getTabNames());

    // The results name what the scan added: the failed entry that was there before is not new.
    const auto summary = juce::StringArray::fromLines (manager.getLastScanSummary());
    ASSERT_EQ (summary.size(), 7) << summary.joinIntoString ("\n");
    EXPECT_EQ (summary[0], "Scan of VST3 plug-ins complete");
    EXPECT_EQ (summary[1], "4 new plug-ins, 0 without a plug-in, 1 crashed the scanner.");
    EXPECT_TRUE (summary[2].startsWith ("New: ") && summary[2].endsWith (" (VST3)")) << summary[2];
    EXPECT_EQ (summary[6], "Crashed: " + TestPlugins::testCrash().getFullPathName());

    const auto failedRows = manager.getTable (PluginManagerTable::failed).getRows();
    juce::StringArray statuses;

    for (const auto& row : failedRows)
        statuses.add (row["status"].toString() + " " + juce::File (row["fileOrIdentifier"].toString()).getFileName());

    statuses.sort (false);
    EXPECT_EQ (juce::StringArray ({ "Crashed Velunor Test Crash.vst3", "Failed Broken.so" }), statuses);

    // Hiding moves a plug-in between the tabs, and the edit reaches the file at once.
    const auto first = catalogue.getKnownPluginList().getTypes()[0];
    catalogue.setHidden (first.createIdentifierString(), true);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[1] == "Disabled Plugins (1)"; }));
    EXPECT_EQ (juce::String ("Active Plugins (3)"), tabs.getTabNames()[0]);

    catalogue.getKnownPluginList().removeType (first);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[1] == "Disabled Plugins (0)"; }));
    auto file = PluginTypeManager::createKnownPluginsFile();
    EXPECT_FALSE (file->getValue ("KnownPluginList").contains (first.fileOrIdentifier));
    EXPECT_TRUE (file->getValue ("FailedPluginList").contains ("Broken"));
}

// Sorting by a sortable column in both directions; a click on "Path" changes the direction only.
TEST (PluginManagerComp, TablesSortByNameVendorAndFormat)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    auto& known = catalogue.getKnownPluginList();
    known.clear();

    for (auto [name, vendor, format] : { std::tuple { "b", "Zeta", "VST3" }, std::tuple { "c", "Alpha", "VST" }, std::tuple { "a", "Mid", "VST3" } })
    {
        juce::PluginDescription type;
        type.pluginFormatName = format;
        type.name = type.descriptiveName = name;
        type.manufacturerName = vendor;
        type.fileOrIdentifier = juce::String ("/plugins/") + name;
        type.uniqueId = type.deprecatedUid = (int) name[0];
        known.addType (type);
    }

    PluginManagerTable table (catalogue, PluginManagerTable::active);
    const auto order = [&table]
    {
        juce::String names;

        for (const auto& row : table.getRows())
            names << row["name"].toString();

        return names;
    };

    EXPECT_EQ (juce::String ("abc"), order());

    struct Sort { int column; bool forwards; const char* expected; };

    for (const auto& sort : { Sort { 4, true, "cab" }, Sort { 4, false, "bac" }, Sort { 1, false, "cba" }, Sort { 2, true, "abc" } })
    {
        table.getListBox().getHeader().setSortColumnId (sort.column, sort.forwards);
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return order() == sort.expected; })) << sort.column << " " << sort.forwards << ": " << order();
    }
}

// The row actions: two failed entries and a crashed file removed at once, hiding between the tabs,
// a re-scan of the crashing plug-in (listed as crashed again, this process lives on), and a
// folder that is gone.
// The scanner writes its last results into the list file just before it ends. A change of the
// known list handled before the manager has seen the scanner end (the list in memory does not
// hold those results yet) must not write the list over them.
TEST (PluginManagerComp, TheScannersLastResultsSurviveAChangeBeforeTheEndIsSeen)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    catalogue.getKnownPluginList().clear();
    const auto listFile = PluginTypeManager::getAppDataFile ("PluginsX64.xml");

    // The file as the scanner leaves it: the test plug-in found.
    const auto script = writePluginManagerStandInScanner ("cp scanned.xml " + listFile.getFullPathName().quoted() + "; exit 100");
    {
        juce::KnownPluginList scanned;
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat vst3;
        ASSERT_TRUE (scanned.scanAndAddFile (TestPlugins::testGain().getFullPathName(), true, found, vst3));
        auto file = PluginTypeManager::createKnownPluginsFile();
        file->setValue ("KnownPluginList", scanned.createXml()->toString());
        ASSERT_TRUE (file->saveIfNeeded());
        ASSERT_TRUE (listFile.copyFileTo (script.getSiblingFile ("scanned.xml")));
        file->setValue ("KnownPluginList", juce::KnownPluginList().createXml()->toString());
        ASSERT_TRUE (file->saveIfNeeded());
    }

    PluginManagerScannerGuard guard (script);
    PluginManagerComp manager (catalogue);
    manager.startScan (1);
    manager.stopTimer();   // the end of the scan is seen below, when the test says
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! manager.isScanning(); }, 60000));

    catalogue.setHidden ("VST3-Nothing-0-0", false);   // the known list broadcasts a change
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    manager.timerCallback();
    ASSERT_FALSE (manager.isTimerRunning());
    ASSERT_EQ (1, catalogue.getKnownPluginList().getNumTypes());
    EXPECT_EQ (juce::String ("Velunor Test Gain"), catalogue.getKnownPluginList().getTypes()[0].name);
    EXPECT_EQ (juce::String ("Active Plugins (1)"), manager.getTabs().getTabNames()[0]);
}

TEST (PluginManagerComp, RowActionsRemoveHideRescanAndOpenFolders)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    auto& known = catalogue.getKnownPluginList();
    known.clear();
    known.addToBlacklist (TestPlugins::testCrash().getFullPathName());

    {
        auto file = PluginTypeManager::createKnownPluginsFile();
        juce::XmlElement failedList ("FailedPluginList");

        for (auto name : { "zeta", "alpha", "mid" })
        {
            auto* entry = failedList.createNewChildElement ("FailedPlugin");
            entry->setAttribute ("name", name);
            entry->setAttribute ("file", juce::String ("/gone/") + name + ".so");
        }

        file->setValue ("FailedPluginList", &failedList);
        file->saveIfNeeded();
    }

    EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { TestPlugins::testGain().getFullPathName() }));
    PluginManagerComp manager (catalogue);
    auto& tabs = manager.getTabs();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[0] == "Active Plugins (1)"; }));
    EXPECT_EQ (juce::String ("Failed Plugins (4)"), tabs.getTabNames()[2]);

    // Rows sorted by name: the crashed file's path ("/..."), alpha, mid, zeta. All but mid go.
    auto& failedTable = manager.getTable (PluginManagerTable::failed);
    juce::SparseSet<int> selection;
    selection.addRange ({ 0, 2 });
    selection.addRange ({ 3, 4 });
    failedTable.getListBox().setSelectedRows (selection);
    failedTable.removeSelectedPlugins();

    ASSERT_EQ (1, failedTable.getNumRows());
    EXPECT_EQ (juce::String ("mid"), failedTable.getRows().getChild (0)["name"].toString());
    EXPECT_TRUE (known.getBlacklistedFiles().isEmpty());
    EXPECT_TRUE (PluginTypeManager::createKnownPluginsFile()->getValue ("FailedPluginList").contains ("mid"));

    // The catalogue's own next write (its recent list) keeps the removal: it writes a fresh copy
    // of the file, not the one it read before.
    catalogue.addToRecentPlugins (known.getTypes()[0]);
    ASSERT_TRUE (PluginTypeManager::createKnownPluginsFile()->getValue ("RecentPlugin0").isNotEmpty());

    for (auto gone : { "zeta", "alpha" })
        EXPECT_FALSE (PluginTypeManager::createKnownPluginsFile()->getValue ("FailedPluginList").contains (gone)) << gone;

    failedTable.getListBox().selectRow (0);
    failedTable.openPluginFolder();
    EXPECT_EQ (juce::String ("Path not found"), ScriptedPrompts::current().getRequests().back().title);

    // Hidden and shown again.
    auto& activeTable = manager.getTable (PluginManagerTable::active);
    activeTable.getListBox().selectRow (0);
    activeTable.hideSelectedPlugins (true);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[1] == "Disabled Plugins (1)"; }));
    EXPECT_EQ (juce::String ("Active Plugins (0)"), tabs.getTabNames()[0]);
    auto& disabledTable = manager.getTable (PluginManagerTable::disabled);
    disabledTable.getListBox().selectRow (0);
    disabledTable.hideSelectedPlugins (false);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[0] == "Active Plugins (1)"; }));

    // The crashing plug-in dropped on the manager, then re-scanned from its row.
    manager.filesDropped ({ TestPlugins::testCrash().getFullPathName() }, 0, 0);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[2] == "Failed Plugins (2)"; })) << tabs.getTabNames().joinIntoString (", ") << " " << known.getBlacklistedFiles().joinIntoString (",");
    ASSERT_EQ (juce::String ("Crashed"), failedTable.getRows().getChild (0)["status"].toString());
    failedTable.rescanPlugin (0);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return tabs.getTabNames()[2] == "Failed Plugins (2)" && known.getBlacklistedFiles().size() == 1; }));
}

// "Open Plugin Folder" is offered by the selected row of highest index that decides: a known
// plug-in by whether its file is there, a failed or crashed one always; an unknown one is skipped.
TEST (PluginManagerTable, OpenPluginFolderIsOfferedByTheDecidingSelectedRow)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    auto& known = catalogue.getKnownPluginList();
    known.clear();

    // Sorted by name: a (file gone), b (file there), c (file gone), d (file there, then forgotten).
    for (auto [name, file] : { std::pair { "a", juce::String ("/gone/a.so") },
                               std::pair { "b", TestPlugins::testGain().getFullPathName() },
                               std::pair { "c", juce::String ("/gone/c.so") },
                               std::pair { "d", TestPlugins::testGain().getFullPathName() } })
    {
        juce::PluginDescription type;
        type.pluginFormatName = "VST3";
        type.name = type.descriptiveName = name;
        type.fileOrIdentifier = file;
        type.uniqueId = (int) name[0];
        known.addType (type);
    }

    PluginManagerTable table (catalogue, PluginManagerTable::active);
    known.removeType (*known.getTypeForIdentifierString (table.getRows().getChild (3)["idString"].toString()));

    struct Case { std::initializer_list<int> rows; bool offered; };

    for (const auto& c : { Case { { 0 }, false }, Case { { 1 }, true }, Case { { 0, 2 }, false },
                           Case { { 0, 1 }, true }, Case { { 1, 2 }, false }, Case { { 1, 3 }, true }, Case { { 3 }, false } })
    {
        juce::SparseSet<int> selection;

        for (auto row : c.rows)
            selection.addRange ({ row, row + 1 });

        table.getListBox().setSelectedRows (selection);
        EXPECT_EQ (c.offered, table.canOpenPluginFolder()) << selection.size() << " rows from " << *c.rows.begin();
    }

    // A failed entry decides for it, whether its file is there or not.
    {
        auto file = PluginTypeManager::createKnownPluginsFile();
        juce::XmlElement failedList ("FailedPluginList");
        auto* entry = failedList.createNewChildElement ("FailedPlugin");
        entry->setAttribute ("name", "gone");
        entry->setAttribute ("file", "/gone/gone.so");
        file->setValue ("FailedPluginList", &failedList);
        file->saveIfNeeded();
    }

    PluginManagerTable failedTable (catalogue, PluginManagerTable::failed);
    failedTable.getListBox().selectRow (0);
    EXPECT_TRUE (failedTable.canOpenPluginFolder());
}

// The folder of the first selected row goes to xdg-open as one argument, never through a shell:
// a folder named with "$(...)" runs nothing. Pictures of the selected plug-ins are deleted.
TEST (PluginManagerTable, OpensAFolderNamedLikeACommandSafelyAndRemovesPluginImages)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& catalogue = *model->getPluginTypeManager();
    auto& known = catalogue.getKnownPluginList();
    known.clear();

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto folder = home.getChildFile ("plugs $(touch pwned) `touch pwned2`");
    const auto pluginFile = folder.getChildFile ("Evil.so");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (pluginFile.replaceWithText ("not a plug-in"));

    // A stand-in xdg-open first on the PATH writes the argument it got, into a file of another
    // name that it then renames, so that the file appears with the whole argument in it.
    const auto bin = home.getChildFile ("bin");
    bin.createDirectory();
    const auto argumentFile = home.getChildFile ("xdg-open-argument");
    const auto opener = bin.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + argumentFile.getFullPathName() + ".part' && mv '"
                                + argumentFile.getFullPathName() + ".part' '" + argumentFile.getFullPathName() + "'\n",
                            false, false, "\n");
    opener.setExecutePermission (true);
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    for (auto [name, vendor] : { std::pair { "Evil", "Nobody" }, std::pair { "Kept", "Somebody" } })
    {
        juce::PluginDescription type;
        type.pluginFormatName = "VST";
        type.name = type.descriptiveName = name;
        type.manufacturerName = vendor;
        type.fileOrIdentifier = pluginFile.getFullPathName();
        type.uniqueId = (int) name[0];
        known.addType (type);
        ASSERT_TRUE (PluginDatabaseController::makeThumbnailFile (vendor, name).replaceWithText ("picture"));
    }

    PluginManagerTable table (catalogue, PluginManagerTable::active);
    table.getListBox().selectRow (0);   // "Evil"
    ASSERT_TRUE (table.canOpenPluginFolder());
    table.openPluginFolder();
    const bool opened = velunor::test::pumpUntil ([&] { return argumentFile.existsAsFile(); }, 20000);
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    ASSERT_TRUE (opened);
    EXPECT_EQ (argumentFile.loadFileAsString(), folder.getFullPathName());
    EXPECT_FALSE (home.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned2").exists());

    table.removePluginImages();
    EXPECT_FALSE (PluginDatabaseController::makeThumbnailFile ("Nobody", "Evil").exists());
    EXPECT_TRUE (PluginDatabaseController::makeThumbnailFile ("Somebody", "Kept").exists());
}
