#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Writes a file so that a failure leaves the old one as it was.

    The content goes to a temporary file beside the target, which then replaces the target. A
    target that is a link is followed (to at most 32 links), so the file it points to is replaced
    and the link stays; a folder standing at the target's path is never touched (juce::File's
    move would delete an empty one): the write fails with a message instead.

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

private:
    StoredFileWriter() = delete;
};
