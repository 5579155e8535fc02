#pragma once

#include "storage/PlainXmlParser.h"

/** Reads the bytes of a "*.chain" file up to the point where the model takes over: plain XML
    (PlainXmlParser), a document that holds at least one of a chain's parts (settings, plug-ins,
    snapshots), and channel counts, bus configurations and discrete channels within what the
    audio core supports (StoredChainRules; each change is listed for the user).

    Any thread; depends on juce_core alone.
*/
class ChainFileParser final
{
public:
    /** The checked document element, or nullptr and the reason in error. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maxChannels,
                                                    juce::String& error, juce::StringArray& changes,
                                                    const PlainXmlParser::Limits& limits = {});

private:
    ChainFileParser() = delete;
};
