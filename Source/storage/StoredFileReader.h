#pragma once

#include "storage/PlainXmlParser.h"
#include "storage/RegularFileReader.h"
#include "storage/TreeDataReader.h"

/** The one way in for every file the program reads: a regular file of bounded size
    (RegularFileReader), read as plain XML (PlainXmlParser) or as a binary tree (TreeDataReader).

    Each call returns the document, or nothing and a message for the user in error that names
    the file and the reason. What the document holds is for the caller to check before the model
    sees it. Any thread.
*/
class StoredFileReader final
{
public:
    /** The document element of an XML file. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::String& error,
                                                      const PlainXmlParser::Limits& limits = {});

    /** An XML file as a juce::ValueTree (juce::ValueTree::fromXml of its document element). */
    static juce::ValueTree readXmlTree (const juce::File& file, juce::String& error,
                                        const PlainXmlParser::Limits& limits = {});

    /** A file in juce::ValueTree's binary encoding. */
    static juce::ValueTree readTree (const juce::File& file, juce::String& error,
                                     const TreeDataReader::Limits& limits = {});

    /** The root node of a file in juce::ValueTree's binary encoding with its properties and
        without its children, read from the start of the file alone: at most maxRootBytes are
        read, however long the file is, and nothing after the root's properties is looked at. */
    static juce::ValueTree readTreeRoot (const juce::File& file, juce::String& error,
                                         juce::int64 maxRootBytes = 1024 * 1024);

    /** Plain XML from text (a setting's value, a message), without a file. */
    static std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String& error,
                                                           const PlainXmlParser::Limits& limits = {});

private:
    StoredFileReader() = delete;
};
