// The plug-in picture store: the names tried for a plug-in's picture, all inside the
// "Thumbnails" folder, in order; files that are no usable picture read as nothing; the cached
// read of a plug-in's own picture; removing it, and clearing them all.
#include <gtest/gtest.h>

#include "model/PluginDatabaseController.h"
#include "model/PluginPictureStore.h"
#include "rig/TestEnvironment.h"
#include "storage/StoredFileWriter.h"

#include <sys/stat.h>

using namespace velunor::test;

namespace
{
    // The name doubles as the descriptive name, so whichever of the two a lookup prefers gives the
    // same result. deprecatedUid is left at its default; a test that needs it sets it afterwards.
    juce::PluginDescription pictureStoreType (const juce::String& name, const juce::String& maker, const juce::String& format, int uid)
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = name;
        d.manufacturerName = maker;
        d.pluginFormatName = format;
        d.fileOrIdentifier = "/x/" + name + ".so";
        d.uniqueId = uid;
        return d;
    }

    /** A PNG picture of that width (and 12 high). */
    juce::MemoryBlock pictureStorePng (int width)
    {
        // The width is how the tests recognise which file was read. An invalid image has width 0,
        // so a planted picture can't be mistaken for no picture.
        juce::Image image (juce::Image::RGB, width, 12, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // The content is PNG even where the name ends in .jpg, so these tests also need the reader to
    // go by the bytes and not by the extension. A failed ASSERT leaves only this helper; the
    // calling test carries on.
    void writePictureStorePng (const juce::File& file, int width)
    {
        const auto png = pictureStorePng (width);
        ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));
    }

    /** An empty "Thumbnails" folder for the test, emptied again at its end. */
    struct PictureStoreFolder
    {
        // The old folder goes first and getFolder() is asked second, because the tests expect a
        // folder that exists and is empty once this object is built.
        PictureStoreFolder()  { folder.deleteRecursively(); folder = PluginPictureStore::getFolder(); }
        ~PictureStoreFolder() { folder.deleteRecursively(); }

        // Initialised before the constructor body runs, so the first deletion there already has a
        // path to work on.
        juce::File folder = StoredFileWriter::getOwnedFolder().getChildFile ("Thumbnails");
    };
}

TEST (PluginPictureStore, PictureNamesAreTriedInOrderInsideTheFolder)
{
    PictureStoreFolder thumbnails;
    ASSERT_TRUE (thumbnails.folder.isDirectory()) << "made with the application-data folder";
    EXPECT_EQ (thumbnails.folder, TestEnvironment::getAppDataFolder().getChildFile ("Thumbnails"));

    auto d = pictureStoreType ("Wide Delay", "Echo Works", "VST", -2);
    // Different from uniqueId, so that the names ending in each of the two ids can be told apart.
    d.deprecatedUid = 0x1234;

    const auto n = juce::String::toHexString (juce::String ("Wide Delay").hashCode());
    const auto files = PluginPictureStore::getCandidates (d, thumbnails.folder);
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());

    // The last two names end in an id as 32-bit hexadecimal: uniqueId -2 becomes fffffffe and
    // deprecatedUid 0x1234 becomes 1234. The order matters as much as the names, since the first
    // file that exists decides.
    const juce::String expected[] = { PluginDatabaseController::getThumbnailFileName (d),
                                      "VST-" + n + ".jpg",
                                      juce::File::createLegalFileName (d.createIdentifierString()) + ".jpg",
                                      "VST-" + n + "-fffffffe.jpg",
                                      "VST-" + n + "-1234.jpg" };
    EXPECT_EQ (names, juce::StringArray (expected, 5));
    // The list above compares bare file names; this also ties the first candidate to the full path
    // used for the plug-in's own picture.
    EXPECT_EQ (files[0], PluginDatabaseController::getThumbnailFile (d));

    EXPECT_FALSE (PluginPictureStore::read (d, thumbnails.folder).isValid()) << "no picture yet";

    // Each name in turn is the first that exists: a picture k + 10 wide under name k.
    for (int k = (int) files.size(); --k >= 0;)
    {
        SCOPED_TRACE (names[k]);
        // Files are written from the last name to the first and stay there. When name 3 gets its
        // picture of width 13, name 4 still holds width 14, so reading 13 proves that the earlier
        // name wins. Going upwards, name 0 would hide all the later ones.
        writePictureStorePng (files[k], 10 + k);
        EXPECT_EQ (PluginPictureStore::read (d, thumbnails.folder).getWidth(), 10 + k);
    }
}

TEST (PluginPictureStore, FilesThatAreNoUsablePictureReadAsNothingAndNothingOutsideIsRead)
{
    PictureStoreFolder thumbnails;

    // A picture outside the folder, where an unsafe name would lead.
    const auto outside = StoredFileWriter::getOwnedFolder().getChildFile ("Outside.jpg");
    // Width 20 is used by no other picture in this test, so a read that escaped the folder would
    // show up as 20 instead of 0.
    writePictureStorePng (outside, 20);

    // An empty make means nothing is planted: those rows test only where the names lead.
    struct Case { const char* what; juce::PluginDescription type; std::function<void (const juce::File&)> make; };
    const auto plain = pictureStoreType ("Plain", "M", "VST", 1);
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it would
    // hang here instead of failing an expectation.
    const Case cases[] = {
        { "undecodable", plain, [] (const juce::File& f) { f.replaceWithText ("not a picture at all"); } },
        { "a FIFO",      plain, [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "too large",   plain, [] (const juce::File& f)
                               {
                                   // The bytes begin with a complete PNG and are padded with zeros
                                   // to one byte over the limit, so the size is the reason to
                                   // refuse the file, not damaged picture data.
                                   auto bytes = pictureStorePng (30);
                                   bytes.setSize ((size_t) PluginPictureStore::maxPictureFileBytes + 1, true);
                                   ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
                               } },
        { "a folder",    plain, [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); } },
        { "a name with / and ..", pictureStoreType ("../../Outside", "../..", "../../Outside", 2), {} },
        { "a format of ..",       pictureStoreType ("..", "..", "..", 3), {} },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto candidates = PluginPictureStore::getCandidates (k.type, thumbnails.folder);
        // Without a candidate the loop below would check nothing, and the indexing after it would
        // have no files to plant.
        ASSERT_FALSE (candidates.isEmpty());

        for (const auto& f : candidates)
            EXPECT_EQ (f.getParentDirectory(), thumbnails.folder) << f.getFullPathName();

        // Planted under the second name, with a good picture under the third: the first name
        // that is there decides. A folder is not a picture file, so the next name is read.
        if (k.make)
        {
            k.make (candidates[1]);
            writePictureStorePng (candidates[2], 40);
        }

        // This read has to come before anything is planted under the first name, which would
        // otherwise decide the result instead of the second.
        const auto image = PluginPictureStore::read (k.type, thumbnails.folder);
        // A refused file ends the search, giving 0; a width of 40 there would mean the reader had
        // fallen through to the third name.
        EXPECT_EQ (image.getWidth(), juce::String (k.what) == "a folder" ? 40 : 0);

        // The plug-in's own picture, read through the cache, is refused the same way.
        if (k.make)
        {
            const auto own = candidates[0];
            k.make (own);
            EXPECT_FALSE (PluginPictureStore::readCached (k.type).isValid());
        }

        // The rows share one description and thus the same paths. A leftover file would make the
        // next mkfifo or createDirectory fail, and the folder row needs a recursive delete.
        for (const auto& f : candidates)
            f.deleteRecursively();
    }

    // This file lies beside the "Thumbnails" folder, so PictureStoreFolder doesn't remove it.
    EXPECT_TRUE (outside.deleteFile());
}

TEST (PluginPictureStore, TheCachedReadReadsAPictureOnceAndNothingForNoFile)
{
    PictureStoreFolder thumbnails;
    const auto type = pictureStoreType ("Cached Once", "Maker", "VST3", 7);
    // Asking before the file exists also checks that a miss isn't remembered: the same call must
    // find the picture once it is written.
    EXPECT_FALSE (PluginPictureStore::readCached (type).isValid());

    const auto file = PluginDatabaseController::getThumbnailFile (type);
    writePictureStorePng (file, 64);
    EXPECT_EQ (PluginPictureStore::readCached (type).getWidth(), 64);

    // Replaced on disk, the picture of this run stays (the cache is keyed by the path).
    writePictureStorePng (file, 32);
    EXPECT_EQ (PluginPictureStore::readCached (type).getWidth(), 64);
}

TEST (PluginPictureStore, RemovingDeletesThePluginsOwnPictureOnly)
{
    PictureStoreFolder thumbnails;

    struct Case { const char* what; juce::String descriptiveName; juce::String name; bool there; };
    const Case cases[] = {
        { "by its descriptive name",   "Long Name", "Short", true },
        { "by its name without one",   "",          "Short", true },
        { "no picture: nothing to do", "Nothing",   "N",     false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::PluginDescription type;
        type.manufacturerName = "Maker";
        type.descriptiveName = c.descriptiveName;
        type.name = c.name;
        type.pluginFormatName = "VST";

        // The expected path is built here from the descriptive name, or the plain name if that is
        // empty, so it doesn't depend on how remove() picks its file.
        const auto own = PluginDatabaseController::makeThumbnailFile ("Maker", c.descriptiveName.isNotEmpty() ? c.descriptiveName : c.name);
        const auto older = PluginPictureStore::getCandidates (type, thumbnails.folder)[1];
        writePictureStorePng (older, 10);

        if (c.there)
            writePictureStorePng (own, 10);

        // Having nothing to delete counts as success, as the last row shows.
        EXPECT_TRUE (PluginPictureStore::remove (type));
        EXPECT_FALSE (own.exists());
        EXPECT_TRUE (older.existsAsFile()) << "older names stay";
        older.deleteFile();
    }

    // A folder standing where the picture goes is no picture: it is left alone.
    juce::PluginDescription blocked;
    blocked.manufacturerName = "Maker";
    blocked.name = "Blocked";
    const auto own = PluginDatabaseController::getThumbnailFile (blocked);
    ASSERT_TRUE (own.createDirectory());
    // The file inside makes a recursive delete visible.
    ASSERT_TRUE (own.getChildFile ("inside").replaceWithText ("kept"));
    EXPECT_TRUE (PluginPictureStore::remove (blocked));
    EXPECT_TRUE (own.getChildFile ("inside").existsAsFile());
}

TEST (PluginPictureStore, ClearingEmptiesTheFolderWithoutFollowingALink)
{
    PictureStoreFolder thumbnails;
    const auto elsewhere = TestEnvironment::getScratchFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("theirs.jpg").replaceWithText ("theirs"));

    writePictureStorePng (thumbnails.folder.getChildFile ("a.jpg"), 10);
    ASSERT_TRUE (thumbnails.folder.getChildFile ("old").createDirectory());
    // createSymbolicLink is called on the target and takes the link's path. A recursive delete
    // that went through this link would take theirs.jpg with it.
    ASSERT_TRUE (elsewhere.createSymbolicLink (thumbnails.folder.getChildFile ("link"), true));

    PluginPictureStore::clear();

    EXPECT_TRUE (thumbnails.folder.isDirectory());
    // The count includes folders and links, so the link itself must be gone while its target
    // stays.
    EXPECT_EQ (thumbnails.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // A missing file loads as an empty string, so this comparison catches deletion as well as
    // changed content.
    EXPECT_EQ (elsewhere.getChildFile ("theirs.jpg").loadFileAsString(), "theirs");
}
