#include <gtest/gtest.h>

#include "app/services/AppDataFiles.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "rig/TestPlugins.h"

using velunor::test::TestPlugins;

namespace
{
    /** Runs a command line (the program first) and waits for it; its exit code. */
    int runPluginScannerProgram (const juce::StringArray& command)
    {
        juce::ChildProcess scanner;

        if (! scanner.start (command, 0))
            return -1;

        if (! scanner.waitForProcessToFinish (180000))   // hang guard
        {
            scanner.kill();
            return -2;
        }

        return (int) scanner.getExitCode();
    }

    struct PluginScannerListFile
    {
        PluginScannerListFile()
        {
            folderOfVst2 = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("vst2");
            folderOfVst2.createDirectory();

            for (const auto& plugin : { TestPlugins::dpfThreeBandEq(), TestPlugins::dpfPingPongPan(), TestPlugins::lspLibrary() })
                plugin.createSymbolicLink (folderOfVst2.getChildFile (plugin.getFileName()), true);

            auto file = PluginTypeManager::createKnownPluginsFile();
            file->setValue (PluginScanner::getSearchPathKey ("VST"), folderOfVst2.getFullPathName());
            file->setValue (PluginScanner::getSearchPathKey ("VST3"), TestPlugins::vst3Folder().getFullPathName());
            file->saveIfNeeded();
        }

        void readKnownList (juce::KnownPluginList& known) const
        {
            auto file = PluginTypeManager::createKnownPluginsFile();

            if (auto xml = AppDataFiles::readXmlSetting (*file, "KnownPluginList"))
                PluginTypeManager::restoreKnownList (known, *xml);
        }

        juce::StringArray readFailedFiles() const
        {
            juce::StringArray files;
            auto file = PluginTypeManager::createKnownPluginsFile();

            if (auto xml = AppDataFiles::readXmlSetting (*file, "FailedPluginList"))
                for (auto* entry : xml->getChildIterator())
                    files.add (entry->getStringAttribute ("file"));

            return files;
        }

        juce::File folderOfVst2;
    };

    juce::StringArray namesOfPluginFiles (const juce::KnownPluginList& known)
    {
        juce::StringArray names;

        for (const auto& type : known.getTypes())
            names.add (juce::File (type.fileOrIdentifier).getFileName());

        names.sort (false);
        return names;
    }
}

// Both formats scanned into one list file: each file in a child of its own, so the crashing VST3
// ends up on the blacklist while the scan goes on, and LSP's library file (no plug-in in it)
// among the failed files. A second scan examines nothing again and adds no duplicates.
TEST (PluginScanner, ScansBothFormatsAndKeepsCrashedAndFailedFilesApart)
{
    PluginScannerListFile listFile;

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);

        for (auto format : { "VST3", "VST" })
            EXPECT_EQ (PluginScanner::scanCompleteExitCode,
                       runPluginScannerProgram (PluginScanner::getScanArguments (TestPlugins::scanner(), format)));

        juce::KnownPluginList known;
        listFile.readKnownList (known);
        EXPECT_EQ (juce::StringArray ({ "3BandEQ-vst.so", "PingPongPan-vst.so", "Velunor Test Buses.vst3", "Velunor Test Gain.vst3",
                                        "Velunor Test No Editor.vst3", "Velunor Test No Sidechain.vst3" }),
                   namesOfPluginFiles (known));
        EXPECT_EQ (juce::StringArray (TestPlugins::testCrash().getFullPathName()), known.getBlacklistedFiles());
        EXPECT_EQ (juce::StringArray (listFile.folderOfVst2.getChildFile (TestPlugins::lspLibrary().getFileName()).getFullPathName()),
                   listFile.readFailedFiles());
        EXPECT_EQ (juce::String(), PluginTypeManager::createKnownPluginsFile()->getValue (PluginScanner::currentFileKey));
    }
}

TEST (PluginScanner, RefusesUnknownArgumentsAndFormats)
{
    const auto scanner = TestPlugins::scanner().getFullPathName();

    for (const auto& command : { juce::StringArray { scanner },
                                 juce::StringArray { scanner, "childProcessMode", "scanAU", "quitOnceScanned" },
                                 juce::StringArray { scanner, "scan", "VST3" },
                                 juce::StringArray { scanner, "scanFile", "VST3" } })
        EXPECT_EQ (PluginScanner::badArgumentsExitCode, runPluginScannerProgram (command)) << command.joinIntoString (" ");

    EXPECT_FALSE (PluginTypeManager::createKnownPluginsFile()->containsKey ("KnownPluginList"));
}

// One file examined in a child: types found, a file that holds none, a plug-in that crashes its
// child, and a child that cannot start.
TEST (PluginScanner, ExaminesOneFileInAChild)
{
    using Outcome = PluginScanner::FileResult::Outcome;

    auto found = PluginScanner::examineInChild (TestPlugins::scanner(), "VST3", TestPlugins::testGain().getFullPathName());
    ASSERT_EQ (Outcome::found, found.outcome);
    ASSERT_EQ (1, found.types.size());
    EXPECT_EQ (juce::String ("Velunor Test Gain"), found.types[0]->name);

    EXPECT_EQ (Outcome::failed, PluginScanner::examineInChild (TestPlugins::scanner(), "VST", TestPlugins::lspLibrary().getFullPathName()).outcome);
    EXPECT_EQ (Outcome::crashed, PluginScanner::examineInChild (TestPlugins::scanner(), "VST3", TestPlugins::testCrash().getFullPathName()).outcome);

    auto missing = PluginScanner::examineInChild (TestPlugins::scanner().getSiblingFile ("NoSuchScanner"), "VST3", TestPlugins::testGain().getFullPathName());
    EXPECT_EQ (Outcome::failed, missing.outcome);
    EXPECT_TRUE (missing.message.contains ("could not be started"));
}
