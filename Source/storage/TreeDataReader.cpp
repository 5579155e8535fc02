/*
 * Assembles a juce::ValueTree from the decoder's calls. ValueTreeBuilder keeps a stack of the
 * nodes still open: properties go to the top one, and a node that ends is attached to the one
 * beneath it or becomes root. Both read functions return the tree only when the decoder reports no
 * error; otherwise the result is an invalid tree.
 */
#include "storage/TreeDataReader.h"

#include <vector>

namespace
{
    /** Builds the juce::ValueTree, one open node per level. */
    class ValueTreeBuilder final : public TreeDataDecoder::Builder
    {
    public:
        void beginNode (const juce::Identifier& type) override
        {
            open.emplace_back (type);
        }

        void addProperty (const juce::Identifier& name, juce::var value) override
        {
            // A name repeated within a node overwrites the earlier value.
            open.back().setProperty (name, std::move (value), nullptr);
        }

        void endNode() override
        {
            // A juce::ValueTree is a handle to a shared node, so this copy keeps the node alive
            // after the pop.
            auto node = open.back();
            open.pop_back();

            if (open.empty())
                root = node;
            else
                open.back().appendChild (node, nullptr);
        }

        juce::ValueTree root;

    private:
        std::vector<juce::ValueTree> open;
    };
}

juce::ValueTree TreeDataReader::read (const void* data, size_t numBytes, juce::String& error, const Limits& limits)
{
    ValueTreeBuilder builder;
    error = TreeDataDecoder::decode (data, numBytes, builder, limits);
    return error.isEmpty() ? builder.root : juce::ValueTree();
}

juce::ValueTree TreeDataReader::readRootProperties (const void* data, size_t numBytes, juce::String& error,
                                                    const Limits& limits)
{
    ValueTreeBuilder builder;
    error = TreeDataDecoder::decodeRootProperties (data, numBytes, builder, limits);
    return error.isEmpty() ? builder.root : juce::ValueTree();
}
