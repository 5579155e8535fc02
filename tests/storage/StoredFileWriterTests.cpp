// StoredFileWriter: a write replaces the file a link leads to (the link stays), never touches a
// folder standing where the file goes, and leaves the old file when it fails.
#include <gtest/gtest.h>

#include "storage/StoredFileWriter.h"
#include "rig/TestEnvironment.h"

namespace
{
    juce::File writerScratch (const juce::String& name)
    {
        return velunor::test::TestEnvironment::getScratchFolder().getChildFile (name);
    }

    juce::Result writeWriterText (const juce::File& file, const char* text)
    {
        return StoredFileWriter::write (file, [text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
    }
}

TEST (StoredFileWriter, WritingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    const auto target = writerScratch ("shows/target.chain");
    target.getParentDirectory().createDirectory();
    target.replaceWithText ("old");

    const auto link = writerScratch ("link.chain");
    const auto linkToLink = writerScratch ("link2.chain");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    ASSERT_TRUE (link.createSymbolicLink (linkToLink, true));

    for (auto& through : { link, linkToLink })
    {
        ASSERT_TRUE (writeWriterText (through, "new").wasOk());
        EXPECT_TRUE (through.isSymbolicLink());
        EXPECT_EQ (target.loadFileAsString(), "new");
        target.replaceWithText ("old");
    }

    // A link to a file that does not exist yet: the file is made where the link points.
    const auto dangling = writerScratch ("dangling.chain");
    const auto notYet = writerScratch ("shows/later.chain");
    ASSERT_TRUE (notYet.createSymbolicLink (dangling, true));
    ASSERT_TRUE (writeWriterText (dangling, "made").wasOk());
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (notYet.loadFileAsString(), "made");
}

TEST (StoredFileWriter, AFolderWhereTheFileGoesIsNeverTouchedAndAFailedWriteKeepsTheOldFile)
{
    // An empty folder is what juce::File's move would delete.
    const auto folder = writerScratch ("Show.chain");
    ASSERT_TRUE (folder.createDirectory());

    const auto result = writeWriterText (folder, "text");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("folder")) << result.getErrorMessage();
    EXPECT_TRUE (folder.isDirectory());

    const auto linkToFolder = writerScratch ("ToFolder.chain");
    ASSERT_TRUE (folder.createSymbolicLink (linkToFolder, true));
    EXPECT_TRUE (writeWriterText (linkToFolder, "text").failed());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (linkToFolder.isSymbolicLink());

    const auto file = writerScratch ("kept.chain");
    file.replaceWithText ("old");
    EXPECT_TRUE (StoredFileWriter::write (file, [] (juce::OutputStream& out) { out.writeText ("half", false, false, nullptr); return false; }).failed());
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*kept*", juce::File::FollowSymlinks::no).size(), 1);

    EXPECT_TRUE (writeWriterText (writerScratch ("no/such/folder/file.chain"), "x").failed());
}
