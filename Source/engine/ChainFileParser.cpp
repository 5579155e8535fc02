#include "engine/ChainFileParser.h"

#include "engine/StoredChainRules.h"

std::unique_ptr<juce::XmlElement> ChainFileParser::parse (const void* data, size_t numBytes, int maxChannels,
                                                          juce::String& error, juce::StringArray& changes,
                                                          const PlainXmlParser::Limits& limits)
{
    changes.clear();
    auto xml = PlainXmlParser::parse (data, numBytes, error, limits);

    if (xml == nullptr)
        return {};

    // Any root type is read, but a document with none of the chain's parts is some other file:
    // loading it would only empty the chain.
    if (xml->getChildByName (ChainTree::chainSettings.toString()) == nullptr
         && xml->getChildByName (ChainTree::chainPlugins.toString()) == nullptr
         && xml->getChildByName (ChainTree::chainSnapshotList.toString()) == nullptr)
    {
        error = "it holds none of a chain's parts";
        return {};
    }

    changes = StoredChainRules::limitChannels<StoredChainRules::XmlChainAccess> (xml.get(), maxChannels);
    return xml;
}
