// OwnerOnlyFile: the test port's token and the backup key are written private, and a link standing
// where one goes is replaced, never written through.
#include <gtest/gtest.h>

#include "storage/OwnerOnlyFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>

namespace
{
    // Runs OwnerOnlyFile on real files and reads the outcome back through stat, so the permissions
    // checked are those the file system holds. A table prepares one path in three ways before the
    // same write, and a second file outside that path shows whether a link was followed. The last
    // part calls restrictToOwner on a file that exists and on one that does not.
    int ownerOnlyFileMode (const juce::File& f)
    {
        struct stat info {};
        // A failed stat gives -1, which equals no mode expected here, so a missing file fails the
        // comparison.
        return stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }
}

TEST (OwnerOnlyFile, WritesAPrivateFileOverWhateverStoodThereAndNeverThroughALink)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto target = folder.getChildFile ("someone-elses-file");
    ASSERT_TRUE (target.replaceWithText ("keep me"));

    struct Case { const char* name; std::function<void (const juce::File&)> before; };
    const Case cases[] {
        { "nothing there",         [] (const juce::File&) {} },
        { "an open file (0644)",   [] (const juce::File& f) { f.replaceWithText ("old"); chmod (f.getFullPathName().toRawUTF8(), 0644); } },
        { "a link to another file", [&] (const juce::File& f) { target.createSymbolicLink (f, true); } },
    };

    // The rounds share the name "Key", so the delete at the end of one round clears the path for
    // the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("Key");
        c.before (file);

        ASSERT_TRUE (OwnerOnlyFile::write (file, "secret"));
        EXPECT_FALSE (file.isSymbolicLink());
        EXPECT_EQ (file.loadFileAsString(), "secret");
        EXPECT_EQ (ownerOnlyFileMode (file), 0600);
        EXPECT_EQ (target.loadFileAsString(), "keep me");
        file.deleteFile();
    }

    const auto open = folder.getChildFile ("open");
    ASSERT_TRUE (open.replaceWithText ("x"));
    // chmod is not filtered by the umask, so the file really starts at 0666 and 0600 must come
    // from restrictToOwner.
    chmod (open.getFullPathName().toRawUTF8(), 0666);
    EXPECT_TRUE (OwnerOnlyFile::restrictToOwner (open));
    EXPECT_EQ (ownerOnlyFileMode (open), 0600);
    EXPECT_FALSE (OwnerOnlyFile::restrictToOwner (folder.getChildFile ("missing")));

    folder.deleteRecursively();
}
#endif
