// AppDataFiles: a damaged application-data file is refused before JUCE reads it, moved aside
// beside it and reported once; what the program writes afterwards never replaces it.
#include <gtest/gtest.h>

#include "services/AppDataFiles.h"
#include "app/ApplicationGlobals.h"
#include "project/ProjectLoadLogger.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "storage/StoredFileWriter.h"

#include <filesystem>
#include <sys/stat.h>

using velunor::test::ScriptedPrompts;

namespace
{
    // Picks the damage reports out of the prompts recorded so far. The list only grows during a
    // test, so the tests compare its size before and after a step to see whether that step
    // reported anything.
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
        // Names the case in failure messages, since all cases run through the same expectations.
        const char* what;
        // Puts the damaged entry at the given path, which must be free: mkfifo, for one, fails on
        // an existing entry.
        std::function<void (const juce::File&)> make;
    };

    std::vector<DamagedAppDataFile> damagedAppDataFiles()
    {
        // The inner lambda holds its own copy of the content, because it runs after this function
        // has returned.
        const auto text = [] (juce::String content) { return [content] (const juce::File& f) { f.replaceWithText (content); }; };
        // 100000 opening tags of three characters make 300000 characters with no closing tag,
        // enough to exhaust the stack of a parser that recurses per level.
        const auto deep = juce::String::repeatedString ("<a>", 100000);

        // The cases range from bad text to entries that are not regular files at all. The
        // oversized one is grown with resize_file to one byte past the limit, so no content has to
        // be written. The FIFO and the link to /dev/zero stand for paths where a plain read would
        // block or never end.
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

    // Describes an entry so that it can be compared before and after a move, without ever opening
    // a FIFO or an endless device.
    juce::String describeAppDataPath (const juce::File& f)
    {
        // Links come first because the later checks may follow them: a link to /dev/zero has to be
        // described by its target's path, not by what reading it gives.
        if (f.isSymbolicLink())   return "link to " + f.getLinkedTarget().getFullPathName();
        if (f.isDirectory())      return "folder";
        if (! RegularFileReader::isRegularFile (f))   return f.exists() ? "special file" : "nothing";
        // Small files are compared by content, larger ones by size alone, which keeps huge texts
        // out of the comparison and of failure messages.
        return f.getSize() < 1000000 ? f.loadFileAsString() : juce::String (f.getSize());
    }
}

// Runs each damaged form through the whole cycle: open, report, move aside, write a new store and
// open that again.
TEST (AppDataFiles, ADamagedSettingsFileIsMovedAsideReportedOnceAndTheStoreStartsEmpty)
{
    for (auto& damaged : damagedAppDataFiles())
    {
        const auto file = getAppDataFile ("settings.xml");
        // Both paths are cleared in each round. A copy left by the previous case would make the
        // next damaged file go to another name, and the comparison with kept would fail.
        const auto kept = file.getSiblingFile ("settings.unusable.xml");
        file.deleteFile();
        kept.deleteFile();
        damaged.make (file);
        // Taken before the store is opened, since opening moves the entry away.
        const auto original = describeAppDataPath (file);
        const auto messagesBefore = damagedFileTitles().size();

        {
            // The inner block destroys this store before the file is opened again below, so the
            // second store reads what was saved and not what is in memory.
            auto settings = openSettingsFile();
            ASSERT_NE (settings, nullptr) << damaged.what;
            EXPECT_EQ (settings->getAllProperties().size(), 0) << damaged.what;
            EXPECT_EQ (damagedFileTitles().size(), messagesBefore + 1) << damaged.what;
            EXPECT_EQ (damagedFileTitles().strings.getLast(), "Damaged file: settings.xml") << damaged.what;
            // The user must be able to find the copy, so the message has to contain its full path.
            EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains (kept.getFullPathName())) << damaged.what;

            // Saving writes to the path that the damaged entry held, which shows that the path was
            // freed and that the copy is not written over.
            settings->setValue ("WarnOnClose", true);
            EXPECT_TRUE (settings->saveIfNeeded()) << damaged.what;
        }

        // The damaged file is kept as it was; the new file is the program's own, and reads again
        // without a word.
        EXPECT_EQ (describeAppDataPath (kept), original) << damaged.what;
        EXPECT_TRUE (openSettingsFile()->getBoolValue ("WarnOnClose")) << damaged.what;
        // Still one more than before the round: opening the new, good file must add no second
        // report.
        EXPECT_EQ (damagedFileTitles().size(), messagesBefore + 1) << damaged.what;
    }
}

// Damages the same path three times, twice as a file and once as a folder, and checks that each
// copy survives the next.
TEST (AppDataFiles, AnOlderCopyStaysAndAFolderInTheWayIsMovedNotDeleted)
{
    const auto file = getAppDataFile ("KeyCommands.xml");
    const auto firstCopy = file.getSiblingFile ("KeyCommands.unusable.xml");

    file.replaceWithText ("first damage");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (firstCopy.loadFileAsString(), "first damage");

    // Well-formed up to the DOCTYPE, which may not stand inside the root element. The text differs
    // from the first damage so that the two copies can be told apart.
    file.replaceWithText ("<KEYMAPPINGS><!DOCTYPE x></KEYMAPPINGS>");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (firstCopy.loadFileAsString(), "first damage");
    // The second copy's exact name is left open; the pattern only demands that there are two
    // files.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "KeyCommands.unusable*").size(), 2);

    // This can only succeed when the path is free, so it also relies on the second damaged file
    // having been moved away.
    ASSERT_TRUE (file.createDirectory());
    file.getChildFile ("inside.txt").replaceWithText ("user data");
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_FALSE (file.exists());
    // Two files and one folder make three reports. The count is absolute, so the test needs a
    // prompt record that starts without damage reports.
    EXPECT_EQ (damagedFileTitles().size(), 3);

    // A missing file is no damage: nothing is said.
    EXPECT_EQ (AppDataFiles::readXml (file, "KEYMAPPINGS"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 3);

    bool foundFolder = false;

    // Only folders are searched here, and any matching name will do, as the two file copies
    // already hold names of this pattern. The text inside proves that the folder was moved with
    // its contents.
    for (auto& sibling : file.getParentDirectory().findChildFiles (juce::File::findDirectories, false, "KeyCommands.unusable*"))
        foundFolder = foundFolder || sibling.getChildFile ("inside.txt").loadFileAsString() == "user data";

    EXPECT_TRUE (foundFolder);
}

// Covers damage one level down: the store itself is good XML, but one of its values holds an XML
// text that must be refused.
TEST (AppDataFiles, ADamagedEntryOfAGoodStoreIsReportedAndTheFileKeptBeforeItIsWrittenOver)
{
    const auto file = getAppDataFile ("PluginsX64.xml");
    // The inner document is escaped, so to the outer parser it is plain attribute text. Only when
    // the value is parsed on its own does its DOCTYPE with an entity that names itself appear.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                          "<VALUE name=\"KnownPluginList\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;a;&quot;&gt;]&gt;&lt;KNOWNPLUGINS/&gt;\"/>"
                          "<VALUE name=\"good\" val=\"&lt;KNOWNPLUGINS/&gt;\"/></PROPERTIES>");
    const auto original = file.loadFileAsString();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    auto store = AppDataFiles::openPropertiesFile (file, options);
    // The store opens with the bad entry still in it and without a report, since nobody has parsed
    // that value yet.
    ASSERT_TRUE (store->containsKey ("KnownPluginList"));
    EXPECT_EQ (damagedFileTitles().size(), 0);

    EXPECT_NE (AppDataFiles::getXmlSetting (*store, "good"), nullptr);
    // getXmlSetting refuses the entry silently; the unchanged count below is the difference from
    // readXmlSetting.
    EXPECT_EQ (AppDataFiles::getXmlSetting (*store, "KnownPluginList"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 0);

    // This variant reports the damage and keeps a copy of the whole store file, so the original
    // value is still there when the program later saves over the entry.
    EXPECT_EQ (AppDataFiles::readXmlSetting (*store, "KnownPluginList"), nullptr);
    EXPECT_EQ (damagedFileTitles().size(), 1);
    EXPECT_EQ (file.getSiblingFile ("PluginsX64.unusable.xml").loadFileAsString(), original);
}

//==============================================================================
namespace
{
    /** What stands at the path itself: "file", "link", "fifo", "folder", "missing" or "other". */
    juce::String appDataEntryKind (const juce::File& file)
    {
        struct stat info {};

        // lstat looks at the entry itself where stat would follow a link, so a link to a file is
        // told apart from a file. Any failure counts as "missing".
        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return "missing";

        if (S_ISLNK (info.st_mode))  return "link";
        if (S_ISREG (info.st_mode))  return "file";
        if (S_ISFIFO (info.st_mode)) return "fifo";
        if (S_ISDIR (info.st_mode))  return "folder";
        return "other";
    }
}

// Tries three writers against five planted entries, 15 combinations in all. After each one the
// path must hold a regular file with the program's text, and nothing behind a link may have
// changed.
TEST (AppDataFiles, ALinkOrFifoWhereTheProgramsOwnFileGoesIsReplacedAndWhatItNamedIsUntouched)
{
    // Everything the links lead to sits in this folder, so one delete resets all targets between
    // rounds.
    const auto elsewhere = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("elsewhere");
    elsewhere.deleteRecursively();
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto victim = elsewhere.getChildFile ("victim.txt");
    const auto victimFolder = elsewhere.getChildFile ("folder");
    const auto victimFifo = elsewhere.getChildFile ("pipe");

    // What is planted at the path of the program's file.
    struct Planted { const char* what; std::function<void (const juce::File&)> plant; };
    // The targets are made by the same lambda that plants the link, so in each round only the
    // target of that case exists. The "none" file is never made: if it turns up, a writer has
    // followed the dangling link.
    const Planted planted[] {
        { "link to a file",    [&] (const juce::File& f) { victim.replaceWithText ("theirs"); victim.createSymbolicLink (f, true); } },
        { "link to a folder",  [&] (const juce::File& f) { victimFolder.createDirectory(); victimFolder.createSymbolicLink (f, true); } },
        { "link to nothing",   [&] (const juce::File& f) { elsewhere.getChildFile ("none").createSymbolicLink (f, true); } },
        { "link to a fifo",    [&] (const juce::File& f) { mkfifo (victimFifo.getFullPathName().toRawUTF8(), 0600); victimFifo.createSymbolicLink (f, true); } },
        { "fifo",              [&] (const juce::File& f) { mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
    };

    // The program's files, each written by its own writer: the crash guard's step file, a
    // settings store, and the debug log that is appended to in place.
    struct Written { const char* name; std::function<void (const juce::File&)> write; };
    // The first writer ignores the path it is given, because ProjectLoadLogger picks its own; the
    // checks rely on that being the same file. The log writer removes a foreign entry first
    // because FileLogger opens the path in place, which would follow a link or block on a FIFO.
    const Written written[] {
        { "ProjectLoad.xml", [] (const juce::File&)
          {
              ProjectLoadLogger logger;
              logger.beginLoad (true);
              logger.logAction ("Cuelists");
          } },
        { "filterPresets.xml", [] (const juce::File& f)
          {
              juce::PropertiesFile::Options options;
              options.storageFormat = juce::PropertiesFile::storeAsXML;
              auto store = AppDataFiles::openPropertiesFile (f, options);
              store->setValue ("key", "ours");
              store->saveIfNeeded();
          } },
        { "CrashLogs/debuglog.log", [] (const juce::File& f)
          {
              StoredFileWriter::removeForeignEntry (f);
              juce::FileLogger log (f, "ours", 0);
              log.logMessage ("ours");
          } },
    };

    for (const auto& w : written)
    {
        for (const auto& p : planted)
        {
            // Adds the writer and the planted entry to each failure, as the loops share the same
            // expectations.
            SCOPED_TRACE (juce::String (w.name) + ", " + p.what);
            // The plain remove after this deletes the entry itself and not what a link leads to,
            // and it handles FIFOs and dangling links as well.
            const auto file = getAppDataFile (w.name);
            ::remove (file.getFullPathName().toRawUTF8());
            elsewhere.deleteRecursively();
            elsewhere.createDirectory();
            p.plant (file);
            // Rules out a regular file already at the path, with which the check after the write
            // would prove nothing.
            ASSERT_NE (appDataEntryKind (file), "file");

            w.write (file);

            EXPECT_EQ (appDataEntryKind (file), "file");
            // The content check shows that the writer's text arrived here, not just that some file
            // was created. For the step file the logged action "Cuelists" serves as the mark.
            EXPECT_TRUE (file.loadFileAsString().contains (juce::String (w.name) == "ProjectLoad.xml" ? "Cuelists" : "ours"));

            // What the link named is as it was.
            EXPECT_EQ (victim.exists() ? victim.loadFileAsString() : "theirs", "theirs");
            // A target that this round did not make falls back to the expected value, so the same
            // checks fit every case. The folder has to stay empty: a file in it would mean that
            // something was written through the link.
            EXPECT_EQ (victimFolder.exists() ? victimFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) : 0, 0);
            // Had a writer replaced the link's target instead of the link, a regular file would
            // stand here.
            EXPECT_TRUE (appDataEntryKind (victimFifo) == "missing" || appDataEntryKind (victimFifo) == "fifo");
            EXPECT_EQ (appDataEntryKind (elsewhere.getChildFile ("none")), "missing");

            ::remove (file.getFullPathName().toRawUTF8());
        }
    }

    // Outside the application-data folder a link is still followed (a project or chain the
    // user keeps behind a link is written where the link leads).
    const auto outside = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("show-link.xml");
    outside.deleteFile();
    // The last round left the folder empty, so the target is made again before the link to it.
    victim.replaceWithText ("theirs");
    ASSERT_TRUE (victim.createSymbolicLink (outside, true));
    ASSERT_TRUE (StoredFileWriter::writeXml (outside, juce::XmlElement ("ours")).wasOk());
    // Here the opposite is wanted: the link stays a link, and its target holds the new document
    // instead of "theirs".
    EXPECT_EQ (appDataEntryKind (outside), "link");
    EXPECT_TRUE (victim.loadFileAsString().contains ("ours"));
    elsewhere.deleteRecursively();
}
