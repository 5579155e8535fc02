// The XML way in: any bytes end in a checked document or a reason, never a crash, a hang or a
// runaway allocation; a document the check accepts is one JUCE builds, nested within the limit.
#include "storage/PlainXmlParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    int depthOf (const juce::XmlElement& root)
    {
        std::vector<std::pair<const juce::XmlElement*, int>> open { { &root, 1 } };
        int deepest = 0;

        while (! open.empty())
        {
            const auto [element, depth] = open.back();
            open.pop_back();
            deepest = juce::jmax (deepest, depth);

            for (auto* child : element->getChildIterator())
                if (! child->isTextElement())
                    open.push_back ({ child, depth + 1 });
        }

        return deepest;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    PlainXmlParser::Limits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 16;
    limits.maxElements = 2000;
    limits.maxAttributes = 4000;
    limits.maxDistinctNames = 256;

    juce::String error;
    const auto xml = PlainXmlParser::parse (data, size, error, limits);

    if ((xml == nullptr) == error.isEmpty())
        __builtin_trap();   // a document and a reason, or neither

    if (xml != nullptr && depthOf (*xml) > limits.maxDepth)
        __builtin_trap();

    return 0;
}
