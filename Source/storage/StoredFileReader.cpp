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

std::unique_ptr<juce::XmlElement> StoredFileReader::parseXmlText (const juce::String& text, juce::String& error,
                                                                  const PlainXmlParser::Limits& limits)
{
    return PlainXmlParser::parse (text, error, limits);
}
