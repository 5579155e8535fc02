// The chain loader up to the model: any bytes end in a checked chain document or a reason; in a
// document it returns every channel count and bus configuration is one the audio core supports
// (checking it again changes nothing).
#include "engine/ChainFileParser.h"
#include "engine/StoredChainRules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr int maxChannels = 256;   // the audio core's

    PlainXmlParser::Limits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 16;
    limits.maxElements = 2000;
    limits.maxAttributes = 4000;
    limits.maxDistinctNames = 256;

    juce::String error;
    juce::StringArray changes;
    const auto xml = ChainFileParser::parse (data, size, maxChannels, error, changes, limits);

    if ((xml == nullptr) == error.isEmpty())
        __builtin_trap();

    if (xml != nullptr
         && ! StoredChainRules::limitChannels<StoredChainRules::XmlChainAccess> (xml.get(), maxChannels).isEmpty())
        __builtin_trap();

    return 0;
}
