/*
 * Runs the shared chain rules on a juce::ValueTree by supplying the accessors they are templated
 * on, so the tree passed in is edited directly.
 */
#include "engine/StoredChainCheck.h"

#include "engine/StoredChainRules.h"

namespace
{
    struct ValueTreeChainAccess
    {
        using Node = juce::ValueTree;

        static bool isValid (const Node& node)                                     { return node.isValid(); }
        static Node child (const Node& node, const juce::Identifier& type)         { return node.getChildWithName (type); }
        static bool has (const Node& node, const juce::Identifier& key)            { return node.hasProperty (key); }
        static juce::var get (const Node& node, const juce::Identifier& key)       { return node.getProperty (key); }
        // A ValueTree is a handle to shared data, so the by-value node still changes the caller's
        // tree; the null undo manager keeps the edit out of any undo history.
        static void set (Node node, const juce::Identifier& key, int value)        { node.setProperty (key, value, nullptr); }
        static void remove (Node node, const juce::Identifier& key)                { node.removeProperty (key, nullptr); }

        template <typename Function>
        static void forEachChild (const Node& node, Function&& function)
        {
            // An invalid tree has no children, so a missing list visits nothing.
            for (const auto& child : node)
                function (child);
        }
    };
}

juce::StringArray StoredChainCheck::limitChannels (juce::ValueTree chainTree, int maxChannels)
{
    return StoredChainRules::limitChannels<ValueTreeChainAccess> (chainTree, maxChannels);
}
