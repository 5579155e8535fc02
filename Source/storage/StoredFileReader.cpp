/*
 * Turns stored files into XML elements or value trees in two steps: RegularFileReader fetches the
 * bytes under a size limit, then PlainXmlParser or TreeDataReader interprets them. A failed read
 * passes on its own message, which already names the file, while a parser's bare reason is first
 * wrapped with the path. An empty result therefore comes with an error the caller can show.
 */
#include "storage/StoredFileReader.h"

namespace
{
    juce::String describeProblem (const juce::File& file, const juce::String& reason)
    {
        return "The file " + file.getFullPathName().quoted() + " could not be read: " + reason + ".";
    }

    bool readBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, juce::String& error)
    {
        const auto result = RegularFileReader::read (file, maxBytes, data);

        // Touches error only on failure, so callers clear it first and a message from an earlier
        // call can't survive a success.
        if (! result.wasOk())
            error = result.message;

        return result.wasOk();
    }
}

std::unique_ptr<juce::XmlElement> StoredFileReader::readXml (const juce::File& file, juce::String& error,
                                                             const PlainXmlParser::Limits& limits)
{
    error.clear();
    juce::MemoryBlock data;

    if (! readBytes (file, limits.maxBytes, data, error))
        return {};

    juce::String reason;
    auto xml = PlainXmlParser::parse (data.getData(), data.getSize(), reason, limits);

    if (xml == nullptr)
        error = describeProblem (file, reason);

    return xml;
}

juce::ValueTree StoredFileReader::readXmlTree (const juce::File& file, juce::String& error,
                                               const PlainXmlParser::Limits& limits)
{
    // On null, readXml has already filled error; otherwise the element lives until the tree has
    // been built from it.
    if (const auto xml = readXml (file, error, limits))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

juce::ValueTree StoredFileReader::readTree (const juce::File& file, juce::String& error,
                                            const TreeDataReader::Limits& limits)
{
    error.clear();
    juce::MemoryBlock data;

    if (! readBytes (file, limits.maxBytes, data, error))
        return {};

    juce::String reason;
    auto tree = TreeDataReader::read (data.getData(), data.getSize(), reason, limits);

    if (! tree.isValid())
        error = describeProblem (file, reason);

    return tree;
}

juce::ValueTree StoredFileReader::readTreeRoot (const juce::File& file, juce::String& error, juce::int64 maxRootBytes)
{
    error.clear();

    // The root's properties come first and are short in every file this program writes: a
    // small start is read first, and only when they run past it the start up to the limit.
    constexpr juce::int64 firstBytes = 64 * 1024;
    juce::String reason;

    // Runs at most twice, each pass rereading from the start. With a maxRootBytes of 1048576 it
    // tries 65536 bytes, then 1048576; with 10000, jmin picks 10000 and the first pass is the
    // last.
    for (auto numBytes = juce::jmin (firstBytes, maxRootBytes);; numBytes = maxRootBytes)
    {
        juce::MemoryBlock data;
        const auto result = RegularFileReader::readStart (file, numBytes, data);

        if (! result.wasOk())
        {
            error = result.message;
            return {};
        }

        auto root = TreeDataReader::readRootProperties (data.getData(), data.getSize(), reason);

        // A root found in the short start ends the search, so the rest of a long file is not read.
        if (root.isValid())
            return root;

        // The whole file was there, or as much as may be read: the reason stands.
        if ((juce::int64) data.getSize() < numBytes || numBytes >= maxRootBytes)
            break;
    }

    error = describeProblem (file, reason);
    return {};
}

std::unique_ptr<juce::XmlElement> StoredFileReader::parseXmlText (const juce::String& text, juce::String& error,
                                                                  const PlainXmlParser::Limits& limits)
{
    // There is no file to name here, so the parser's reason reaches the caller without a path.
    return PlainXmlParser::parse (text, error, limits);
}
