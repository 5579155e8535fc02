#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

/** The plug-ins' pictures: image files in the "Thumbnails" folder of the application-data
    folder. A plug-in's own picture has the image service's name
    (PluginDatabaseController::getThumbnailFile); the service and the thumbnail generator write
    it there. The plug-in chooser also finds pictures under four older names (getCandidates).

    Every picture is read as a regular file of at most maxPictureFileBytes (the service's
    pictures and the generator's are far smaller), so a FIFO, device or link to one never blocks
    a read and an oversized file is never loaded; such a file, or one that does not decode,
    reads as an invalid image.

    Message thread.
*/
class PluginPictureStore final
{
public:
    static constexpr juce::int64 maxPictureFileBytes = 4 * 1024 * 1024;

    /** The "Thumbnails" folder; created when the application-data folder exists (and no other
        folder is created). */
    static juce::File getFolder();

    /** The picture files tried for a plug-in, in order, all inside the folder: the image
        service's name, then "F-N.jpg", "I.jpg", "F-N-U.jpg" and "F-N-D.jpg" (F the format name,
        N the hex hash of the descriptive name, I the identifier string, U and D the unique and
        deprecated unique ids in hex). The parts a plug-in reports about itself are made legal
        file names first; a name that would still lead outside the folder is left out. */
    static juce::Array<juce::File> getCandidates (const juce::PluginDescription&, const juce::File& folder);

    /** The picture of the first candidate that exists (a bad file there gives an invalid image:
        later names are not tried); an invalid image when none exists. */
    static juce::Image read (const juce::PluginDescription&, const juce::File& folder);

    /** The plug-in's own picture (the image service's file) through JUCE's image cache, keyed
        by the file's path: a picture once read is not read again in this run. An invalid image
        when there is no usable file. */
    static juce::Image readCached (const juce::PluginDescription&);

    /** Deletes the plug-in's own picture (the image service's file; the older names stay).
        False when a file was there and could not be deleted. */
    static bool remove (const juce::PluginDescription&);

    /** Deletes every picture: the folder is emptied (a link in it is removed, never followed)
        and made again. */
    static void clear();

private:
    PluginPictureStore() = delete;
};
