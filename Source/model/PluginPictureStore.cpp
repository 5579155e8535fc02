/*
 * Finds, reads and deletes the picture files of plug-ins in one folder. A description is turned
 * into file names, a file is read whole into memory with a size limit and then decoded, and every
 * failure on the way comes back as an invalid image. Reading through the cache looks up the path's
 * hash before the disk is touched. The class holds no state of its own; what lasts is the folder
 * and JUCE's image cache.
 */
#include "model/PluginPictureStore.h"

#include "model/PluginDatabaseController.h"
#include "storage/RegularFileReader.h"
#include "storage/StoredFileWriter.h"

namespace
{
    juce::Image decodePluginPicture (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! RegularFileReader::read (file, PluginPictureStore::maxPictureFileBytes, bytes).wasOk())
            return {};

        return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    }
}

juce::File PluginPictureStore::getFolder()
{
    const auto appData = StoredFileWriter::getOwnedFolder();
    const auto folder = appData.getChildFile ("Thumbnails");

    // The application-data folder is tested first because createDirectory would also make missing
    // parents.
    if (appData.isDirectory() && ! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::Array<juce::File> PluginPictureStore::getCandidates (const juce::PluginDescription& d, const juce::File& folder)
{
    const auto hex = [] (int value) { return juce::String::toHexString (value); };
    const auto legal = [] (const juce::String& part) { return juce::File::createLegalFileName (part); };

    const auto format = legal (d.pluginFormatName);
    const auto nameHash = hex (d.descriptiveName.hashCode());

    // The order is the order of preference, since read stops at the first file that exists. With
    // format "VST3", a name hash of 1a2b and a uniqueId of 255, the fourth name is
    // "VST3-1a2b-ff.jpg".
    const juce::StringArray names {
        PluginDatabaseController::getThumbnailFileName (d),
        format + "-" + nameHash + ".jpg",
        legal (d.createIdentifierString()) + ".jpg",
        format + "-" + nameHash + "-" + hex (d.uniqueId) + ".jpg",
        format + "-" + nameHash + "-" + hex (d.deprecatedUid) + ".jpg"
    };

    juce::Array<juce::File> files;

    for (const auto& name : names)
    {
        if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
            continue;

        const auto file = folder.getChildFile (name);

        // Compares the resolved parent as well, because getChildFile can take some names as a path
        // of their own.
        if (file.getParentDirectory() == folder)
            files.add (file);
    }

    return files;
}

juce::Image PluginPictureStore::read (const juce::PluginDescription& description, const juce::File& folder)
{
    for (const auto& file : getCandidates (description, folder))
        if (file.existsAsFile())
            return decodePluginPicture (file);

    return {};
}

juce::Image PluginPictureStore::readCached (const juce::PluginDescription& description)
{
    const auto file = PluginDatabaseController::getThumbnailFile (description);
    const auto hashCode = file.getFullPathName().hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hashCode); cached.isValid())
        return cached;

    auto image = decodePluginPicture (file);

    // An invalid image is not cached, so a picture that is missing now is looked for again on the
    // next call.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hashCode);

    return image;
}

bool PluginPictureStore::remove (const juce::PluginDescription& description)
{
    const auto file = PluginDatabaseController::getThumbnailFile (description);
    // A file that is already missing counts as success; deleteFile decides the result only when
    // there is one.
    return ! file.existsAsFile() || file.deleteFile();
}

void PluginPictureStore::clear()
{
    const auto folder = StoredFileWriter::getOwnedFolder().getChildFile ("Thumbnails");
    folder.deleteRecursively (false);
    folder.createDirectory();
}
