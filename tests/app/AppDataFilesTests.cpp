// AppDataFiles: a damaged application-data file is refused before JUCE reads it, moved aside
// beside it and reported once; what the program writes afterwards never replaces it.
#include <gtest/gtest.h>

#include "app/AppDataFiles.h"
#include "app/ApplicationGlobals.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

#include <filesystem>
#include <sys/stat.h>

using velunor::test::ScriptedPrompts;

namespace
{
    // Picks the "Damaged file" message boxes out of all prompts recorded since the test began. The
    // list keeps growing through a test, so a caller compares its size before and after a step.
    juce::StringArray damagedFileTitles()
    {
        juce::StringArray titles;

        for (auto& request : ScriptedPrompts::current().getRequests())
            if (request.kind == ModalPrompts::Kind::message && request.title.startsWith ("Damaged file"))
                titles.add (request.title);

        return titles;
    }

    /** The damaged forms of an application-data file that each made JUCE crash, hang, read
        elsewhere or fill memory (or lose the file without a word). */
    struct DamagedAppDataFile
    {
        // Names the row in each failure message, since all rows run through one loop.
        const char* what;
        // Creates the damaged form at the given path. Nothing may be there beforehand: mkfifo, for
        // one, fails on an existing name.
        std::function<void (const juce::File&)> make;
    };

    std::vector<DamagedAppDataFile> damagedAppDataFiles()
    {
        // The inner lambda holds its own copy of the content, because it is called long after this
        // helper has returned.
        const auto text = [] (juce::String content) { return [content] (const juce::File& f) { f.replaceWithText (content); }; };
        // 300000 characters of opening tags, none of them closed.
        const auto deep = juce::String::repeatedString ("<a>", 100000);

        // The ASSERT macros inside these lambdas return from the lambda alone: a failed mkfifo
        // marks the test as failed, but the loop over the rows goes on.
        return {
            { "not XML",                      text ("this is not <xml") },
            { "an external entity",           text ("<!DOCTYPE PROPERTIES [<!ENTITY x SYSTEM \"/etc/passwd\">]><PROPERTIES><VALUE name=\"k\" val=\"&x;\"/></PROPERTIES>") },
            { "an instruction and text",      text ("<PROPERTIES><?pi data?>text</PROPERTIES>") },
            { "nesting 100000 deep",          text ("<PROPERTIES>" + deep) },
            { "another document",             text ("<KEYMAPPINGS/>") },
            { "JUCE's binary form",           [] (const juce::File& f) { juce::FileOutputStream out (f); out.writeInt ((int) juce::ByteOrder::littleEndianInt ("PROP")); out.writeInt (2000000000); } },
            { "larger than the limit",        [] (const juce::File& f) { f.create(); std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) AppDataFiles::maxFileBytes + 1); } },
            { "a FIFO",                       [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
            { "a link to an endless device",  [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); } },
        };
    }

    // Gives a text that identifies what lies at a path without opening anything that could block
    // or never end. The first test takes it before the move and again at the new place, and the
    // two must match.
    juce::String describeAppDataPath (const juce::File& f)
    {
        // Links come first, so the one to the endless device is described by its target and never
        // read.
        if (f.isSymbolicLink())   return "link to " + f.getLinkedTarget().getFullPathName();
        if (f.isDirectory())      return "folder";
        // A FIFO has to be caught before the read below, which would wait for a writer.
        if (! RegularFileReader::isRegularFile (f))   return f.exists() ? "special file" : "nothing";
        // From 1000000 bytes on, the size alone stands for the content.
        return f.getSize() < 1000000 ? f.loadFileAsString() : juce::String (f.getSize());
    }
}

// Opens the settings store on each damaged form in turn. The store must come up empty and usable,
// with one message that names the kept copy, and a value saved through it must leave that copy
// untouched.
TEST (AppDataFiles, ADamagedSettingsFileIsMovedAsideReportedOnceAndTheStoreStartsEmpty)
{
    for (auto& damaged : damagedAppDataFiles())
    {
        const auto file = getAppDataFile ("settings.xml");
        const auto kept = file.getSiblingFile ("settings.unusable.xml");
        // The rows share one folder. A copy left by the row before would stay under its name, and
        // the comparison with the kept file would then look at the wrong damage.
        file.deleteFile();
        kept.deleteFile();
        damaged.make (file);
        // Taken now, because opening the store moves the file away.
        const auto original = describeAppDataPath (file);
        const auto messagesBefore = damagedFileTitles().size();

        {
            // The store lives only in this block, so the check after it gets the value from the
            // disk.
            auto settings = openSettingsFile();
            ASSERT_NE (settings, nullptr) << damaged.what;
            EXPECT_EQ (settings->getAllProperties().size(), 0) << damaged.what;
            EXPECT_EQ (damagedFileTitles().size(), messagesBefore + 1) << damaged.what;
            EXPECT_EQ (damagedFileTitles().strings.getLast(), "Damaged file: settings.xml") << damaged.what;
            EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains (kept.getFullPathName())) << damaged.what;

            // This write goes to the path where the damaged file was, so it is the one that could
            // have replaced it.
            settings->setValue ("WarnOnClose", true);
            EXPECT_TRUE (settings->saveIfNeeded()) << damaged.what;
        }

        // The damaged file is kept as it was; the new file is the program's own, and reads again
        // without a word.
        EXPECT_EQ (describeAppDataPath (kept), original) << damaged.what;
        // The second open finds a good file, so the message count checked next stays where the
        // first open left it.
        EXPECT_TRUE (openSettingsFile()->getBoolValue ("WarnOnClose")) << damaged.what;
        EXPECT_EQ (damagedFileTitles().size(), messagesBefore + 1) << damaged.what;
    }
}

// Damages the same path three times, as two files and a folder. Each goes to a name of its own
// beside it, so nothing that was kept earlier is lost.
TEST (AppDataFiles, AnOlderCopyStaysAndAFolderInTheWayIsMovedNotDeleted)
{
    const auto file = getAppDataFile ("KeyCommands.xml");
    const auto firstCopy = file.getSiblingFile ("KeyCommands.unusable.xml");

    file.replaceWithText ("first damage");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (firstCopy.loadFileAsString(), "first damage");

    // The root has the expected name this time, but a DOCTYPE inside it still gets the file
    // refused. The text differs from the first damage, so an overwritten first copy would show.
    file.replaceWithText ("<KEYMAPPINGS><!DOCTYPE x></KEYMAPPINGS>");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (firstCopy.loadFileAsString(), "first damage");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "KeyCommands.unusable*").size(), 2);

    // Works only because the read before has moved the file away and left the name free.
    ASSERT_TRUE (file.createDirectory());
    file.getChildFile ("inside.txt").replaceWithText ("user data");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_FALSE (file.exists());
    // One report for each of the three damaged reads.
    EXPECT_EQ (damagedFileTitles().size(), 3);

    // A missing file is no damage: nothing is said.
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 3);

    // The name given to the moved folder is not assumed: the wildcard finds the candidates and the
    // user's text inside identifies the right one.
    bool foundFolder = false;

    for (auto& sibling : file.getParentDirectory().findChildFiles (juce::File::findDirectories, false, "KeyCommands.unusable*"))
        foundFolder = foundFolder || sibling.getChildFile ("inside.txt").loadFileAsString() == "user data";

    EXPECT_TRUE (foundFolder);
}

// Here the file itself is sound and the damage sits in one value that holds XML as text, so it
// comes to light only when that value is read.
TEST (AppDataFiles, ADamagedEntryOfAGoodStoreIsReportedAndTheFileKeptBeforeItIsWrittenOver)
{
    const auto file = getAppDataFile ("PluginsX64.xml");
    // With the outer escapes resolved, the first value is a document whose entity "a" refers to
    // itself; the second is a plain empty list.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                          "<VALUE name=\"KnownPluginList\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;a;&quot;&gt;]&gt;&lt;KNOWNPLUGINS/&gt;\"/>"
                          "<VALUE name=\"good\" val=\"&lt;KNOWNPLUGINS/&gt;\"/></PROPERTIES>");
    const auto original = file.loadFileAsString();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    auto store = AppDataFiles::openPropertiesFile (file, options);
    ASSERT_TRUE (store->containsKey ("KnownPluginList"));
    // Opening does not look into the values, so nothing has been reported yet.
    EXPECT_EQ (damagedFileTitles().size(), 0);

    // getXmlSetting gives null for the damaged value and stays silent; readXmlSetting below
    // refuses the same value but also reports it and keeps a copy.
    EXPECT_NE (AppDataFiles::getXmlSetting (*store, "good"), nullptr);
    EXPECT_EQ (AppDataFiles::getXmlSetting (*store, "KnownPluginList"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 0);

    EXPECT_EQ (AppDataFiles::readXmlSetting (*store, "KnownPluginList"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 1);
    // The copy is the whole store, good entry included, as it was before anything is written over
    // it.
    EXPECT_EQ (file.getSiblingFile ("PluginsX64.unusable.xml").loadFileAsString(), original);
}
