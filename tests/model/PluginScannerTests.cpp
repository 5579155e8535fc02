#include <gtest/gtest.h>

#include "services/AppDataFiles.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "rig/AddPluginTypes.h"
#include "rig/TestPlugins.h"

#include <unistd.h>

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

namespace
{
    /** A stand-in for the one-file child ("scanFile <format> <file> <result file>"): it answers
        with the prepared file, as a plug-in's own code running in the child could. */
    struct PluginScannerStandInAnswer
    {
        PluginScannerStandInAnswer()
        {
            folder.createDirectory();
            program.replaceWithText ("#!/bin/sh\ncp \"$(dirname \"$0\")/answer.xml\" \"$4\"\n", false, false, "\n");
            program.setExecutePermission (true);
        }

        /** Answers with these types, and with count more of the examined file. */
        void answer (const juce::Array<juce::PluginDescription>& types, const juce::PluginDescription& many = {}, int count = 0) const
        {
            juce::XmlElement result ("ScanResult");
            result.setAttribute ("message", "found");

            for (const auto& type : types)
                result.addChildElement (type.createXml().release());

            for (int i = 0; i < count; ++i)
            {
                auto type = many;
                type.uniqueId = type.deprecatedUid = 1000 + i;
                type.name = type.descriptiveName = "Shell " + juce::String (i);
                result.addChildElement (type.createXml().release());
            }

            ASSERT_TRUE (result.writeTo (folder.getChildFile ("answer.xml")));
        }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("answering-child");
        const juce::File program = folder.getChildFile ("PluginScannerX64");
    };

    juce::PluginDescription pluginScannerType (const juce::String& format, const juce::String& file, const juce::String& name, int uid)
    {
        juce::PluginDescription type;
        type.pluginFormatName = format;
        type.fileOrIdentifier = file;
        type.name = type.descriptiveName = name;
        type.uniqueId = type.deprecatedUid = uid;
        return type;
    }

    /** Processes whose parent is this one and that have ended without being waited for. */
    int pluginScannerZombieChildren()
    {
        int zombies = 0;

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

            if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
                ++zombies;
        }

        return zombies;
    }
}

// The child runs the examined plug-in's code, which can write the answer: types that name another
// module (loaded into the program if kept) or another format are left out, and of an endless
// answer only the first maxTypesPerFile are kept; the test ending is what shows that 100 000
// types are read in seconds. The catalogue then holds no foreign type and loads none.
TEST (PluginScanner, AChildsAnswerKeepsOnlyTypesOfTheExaminedFileUpToTheLimit)
{
    using Outcome = PluginScanner::FileResult::Outcome;
    const PluginScannerStandInAnswer child;
    const auto examined = TestPlugins::testGain().getFullPathName();
    const auto own = pluginScannerType ("VST3", examined, "Velunor Test Gain", 7);
    const auto otherModule = pluginScannerType ("VST", TestPlugins::dpfThreeBandEq().getFullPathName(), "3 Band EQ", 8);
    const auto otherFormat = pluginScannerType ("VST", examined, "Gain as VST2", 9);
    const auto sameFileWrittenOtherwise = pluginScannerType ("VST3", examined + "/", "Written otherwise", 10);

    struct Case { const char* what; juce::Array<juce::PluginDescription> types; int many; Outcome outcome; int kept, foreign, beyond; };
    const Case cases[] = {
        { "its own type",                           { own },                                     0,      Outcome::found,  1,    0, 0 },
        { "own, another module, another format",    { own, otherModule, otherFormat },           0,      Outcome::found,  1,    2, 0 },
        { "only another module",                    { otherModule },                             0,      Outcome::failed, 0,    1, 0 },
        { "the same file written otherwise",        { sameFileWrittenOtherwise },                0,      Outcome::found,  1,    0, 0 },
        { "100 000 types of the file",              { otherModule },                             100000, Outcome::found,  PluginScanner::maxTypesPerFile, 1, 100000 - PluginScanner::maxTypesPerFile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        child.answer (c.types, own, c.many);
        const auto result = PluginScanner::examineInChild (child.program, "VST3", examined);

        EXPECT_EQ (c.outcome, result.outcome) << result.message;
        EXPECT_EQ (c.kept, result.types.size());
        EXPECT_EQ (c.foreign, result.numForeign);
        EXPECT_EQ (c.beyond, result.numBeyondLimit);

        for (auto* type : result.types)
            EXPECT_TRUE (PluginScanner::isTypeOfFile (*type, "VST3", examined)) << type->fileOrIdentifier;

        if (c.foreign > 0)
        {
            EXPECT_TRUE (result.message.contains ("named another file")) << result.message;
        }
    }

    // Through the catalogue, as a dropped file is examined.
    child.answer ({ own, otherModule });
    PluginScanner::setProgram (child.program);
    {
        PluginTypeManager catalogue (nullptr);
        catalogue.getKnownPluginList().clear();
        ASSERT_TRUE (velunor::test::addPluginTypes (catalogue, { examined }));
        PluginScanner::setProgram (TestPlugins::scanner());

        ASSERT_EQ (1, catalogue.getKnownPluginList().getNumTypes());
        EXPECT_EQ (examined, catalogue.getKnownPluginList().getTypes()[0].fileOrIdentifier);

        juce::String error;
        EXPECT_EQ (nullptr, catalogue.createPluginInstance (otherModule, 48000.0, 256, error));
        EXPECT_TRUE (error.contains ("not in the list of scanned plugins")) << error;
    }
    PluginScanner::setProgram (TestPlugins::scanner());
}

// A child that hangs is ended at its time limit, and one whose caller stops waiting at once; both
// are waited for, so none stays behind as a zombie.
TEST (PluginScanner, AChildThatHangsIsEndedAndReaped)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("hanging-child");
    folder.createDirectory();
    const auto program = folder.getChildFile ("PluginScannerX64");
    program.replaceWithText ("#!/bin/sh\nexec sleep 600\n", false, false, "\n");
    program.setExecutePermission (true);

    const auto timedOut = PluginScanner::examineInChild (program, "VST3", TestPlugins::testGain().getFullPathName(), 300);
    EXPECT_EQ (PluginScanner::FileResult::Outcome::crashed, timedOut.outcome);
    EXPECT_TRUE (timedOut.message.contains ("did not finish")) << timedOut.message;

    const auto stopped = PluginScanner::examineInChild (program, "VST3", TestPlugins::testGain().getFullPathName(),
                                                        PluginScanner::defaultFileTimeoutMs, [] { return true; });
    EXPECT_EQ (juce::String ("Stopped"), stopped.message);
    EXPECT_EQ (0, pluginScannerZombieChildren());
}
