#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Writes a file so that a failure leaves the old one as it was.

    The content goes to a temporary file beside the target, which then replaces the target. A
    target that is a link is followed (to at most 32 links), so the file it points to is replaced
    and the link stays; a folder standing at the target's path is never touched (juce::File's
    move would delete an empty one): the write fails with a message instead.

    The program's own files in its application-data folder (getOwnedFolder) are the exception:
    there a link, FIFO or device node standing at the path is replaced by the written file and
    never written through, so a link planted there cannot make the program (run by root, say)
    overwrite the file it names.

    Any thread; one writer per file at a time.
*/
class StoredFileWriter final
{
public:
    /** writeContent writes the whole content to the stream and returns false on a failure of
        its own. */
    static juce::Result write (const juce::File& file, const std::function<bool (juce::OutputStream&)>& writeContent);

    /** The element as an XML document (JUCE's default text format). */
    static juce::Result writeXml (const juce::File& file, const juce::XmlElement& xml);

    /** The tree in juce::ValueTree's binary encoding. */
    static juce::Result writeTree (const juce::File& file, const juce::ValueTree& tree);

    /** The file a write to this path replaces: the path itself, or where its links lead. */
    static juce::File resolveLinks (const juce::File& file);

    /** The path itself for a file in the owned folder, resolveLinks otherwise. */
    static juce::File resolveTarget (const juce::File& file);

    /** The application-data folder, "marvessa/Velunor 2" in the user's application-data folder:
        every file the program keeps for itself lies in it. */
    static juce::File getOwnedFolder();

    /** True for a path inside the owned folder (by its name: links are not followed). */
    static bool isInOwnedFolder (const juce::File& file);

    /** For writers that append or open a file in place (a log): removes a link, FIFO, device
        node or socket standing at a path in the owned folder, so that what is opened there next
        is a regular file of the program's own. A regular file, a folder and any path outside the
        owned folder stay. False when something had to go and could not be removed. */
    static bool removeForeignEntry (const juce::File& file);

private:
    StoredFileWriter() = delete;
};
