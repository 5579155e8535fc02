// The binary tree reader: any bytes end in a tree within the limits or a reason, never a crash,
// a hang or a runaway allocation; a tree read is handed over whole (every node opened is closed).
#include "storage/TreeDataDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    /** Keeps what it is given, as a tree builder would, and checks the order of the calls. */
    class CheckingBuilder final : public TreeDataDecoder::Builder
    {
    public:
        void beginNode (const juce::Identifier& type) override
        {
            if (finished || type.isNull())
                __builtin_trap();

            open.emplace_back();
            ++numNodes;
        }

        void addProperty (const juce::Identifier& name, juce::var value) override
        {
            if (open.empty() || name.isNull())
                __builtin_trap();

            open.back().set (name, std::move (value));
        }

        void endNode() override
        {
            if (open.empty())
                __builtin_trap();

            open.pop_back();
            finished = open.empty();
        }

        std::vector<juce::NamedValueSet> open;
        int numNodes = 0;
        bool finished = false;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    TreeDataLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 12;
    limits.maxNodes = 256;
    limits.maxProperties = 1024;
    limits.maxPropertiesPerNode = 128;
    limits.maxDistinctNames = 256;
    limits.maxPropertySearchSteps = 20000;

    CheckingBuilder builder;
    const auto error = TreeDataDecoder::decode (data, size, builder, limits);

    if (error.isEmpty() && (! builder.finished || builder.numNodes > limits.maxNodes))
        __builtin_trap();

    return 0;
}
