#pragma once

#include <juce_core/juce_core.h>

/** The bounds a binary tree is read within (TreeDataDecoder, TreeDataReader). */
struct TreeDataLimits
{
    juce::int64 maxBytes = 256 * 1024 * 1024;
    int maxDepth = 64;              ///< nodes and nested arrays
    int maxNodes = 1000000;
    int maxProperties = 16000000;   ///< properties and array elements, all nodes together
    int maxPropertiesPerNode = 65536;
    int maxDistinctNames = 32768;   ///< see PlainXmlLimits::maxDistinctNames
    juce::int64 maxPropertySearchSteps = (juce::int64) 1 << 31;
};

/** Walks juce::ValueTree's binary encoding (what juce::ValueTree::writeToStream writes) and hands
    each node and property to a Builder, with a bound on everything it reads.

    Every count is checked against the bytes that are left and against the limits before
    anything is allocated, so the memory taken stays proportional to the data and bounded by
    the limits; the property-search budget (n * (n - 1) / 2 steps for a node of n properties)
    bounds the time a builder that searches a node's properties on every addition (as
    juce::ValueTree does) spends. Refused: a node or property without a name, counts that the
    remaining bytes cannot hold, text that is not UTF-8, and anything over the limits. Bytes
    after the tree are ignored, as juce::ValueTree::readFromStream ignores them.

    Any thread; depends on juce_core alone (TreeDataReader builds juce::ValueTrees with it).
*/
class TreeDataDecoder final
{
public:
    /** Receives the tree as it is read: beginNode, its properties, its children (each a
        beginNode ... endNode of its own), endNode. A decode that fails stops anywhere in
        between; the builder then throws away what it has. */
    class Builder
    {
    public:
        virtual ~Builder() = default;
        virtual void beginNode (const juce::Identifier& type) = 0;
        virtual void addProperty (const juce::Identifier& name, juce::var value) = 0;
        virtual void endNode() = 0;
    };

    /** Empty when the data holds a tree within the limits (handed to the builder), the reason
        otherwise. */
    static juce::String decode (const void* data, size_t numBytes, Builder& builder, const TreeDataLimits& limits);

    /** The root node's type and properties alone: beginNode, the properties, endNode. The data
        may end after the last property (the start of a file), and what follows is not looked at,
        so a damaged or huge rest of the tree does not matter. Empty when they were read, the
        reason otherwise (also when the data ends before the last property). */
    static juce::String decodeRootProperties (const void* data, size_t numBytes, Builder& builder,
                                              const TreeDataLimits& limits);

private:
    TreeDataDecoder() = delete;
};
