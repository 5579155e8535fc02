#pragma once

#include "engine/ChainTreeIds.h"
#include "model/PluginTreeIds.h"
#include "storage/StoredChannelLayout.h"

/** The rules StoredChainCheck applies to a stored chain, written once for the two forms a chain
    is read in: a juce::ValueTree (a project's "Chain" child) and the juce::XmlElement of a
    "*.chain" file, checked before it becomes a tree. Access is a struct of static functions
    over its Node type (see XmlChainAccess); depends on juce_core alone.
*/
namespace StoredChainRules
{
    inline juce::String shortText (const juce::var& value)
    {
        const auto text = value.toString();
        return (text.length() > 24 ? text.substring (0, 24) + "..." : text).quoted();
    }

    /** True for a whole number (or its text) above limit, infinity too; NaN is not above. */
    inline bool isNumberAbove (const juce::var& value, int limit)
    {
        if (value.isInt() || value.isInt64())
            return (juce::int64) value > limit;

        if (value.isDouble())
            return (double) value > (double) limit;

        if (value.isString())
        {
            const auto digits = value.toString().trim();
            return digits.isNotEmpty() && digits.containsOnly ("0123456789")
                && (digits.length() > 12 || digits.getLargeIntValue() > limit);
        }

        return false;
    }

    template <typename Access>
    void limitCount (typename Access::Node node, const juce::Identifier& key, int maxChannels,
                     const juce::String& where, juce::StringArray& problems)
    {
        if (! Access::has (node, key))
            return;

        const auto value = Access::get (node, key);
        int count = 0;

        if (StoredChannelLayout::readChannelCount (value, maxChannels, count))
            return;

        // A number that is only too large keeps as many channels as there can be.
        if (isNumberAbove (value, maxChannels))
        {
            Access::set (node, key, maxChannels);
            problems.add (where + ": " + key.toString() + " " + shortText (value) + " is more than "
                          + juce::String (maxChannels) + " channels; " + juce::String (maxChannels) + " are used.");
        }
        else
        {
            Access::remove (node, key);
            problems.add (where + ": " + key.toString() + " " + shortText (value) + " is not a channel count and was ignored.");
        }
    }

    template <typename Access>
    void limitArrangement (typename Access::Node node, const juce::Identifier& key, int maxChannels,
                           const juce::String& where, juce::StringArray& problems)
    {
        if (! Access::has (node, key))
            return;

        const auto value = Access::get (node, key);

        if (StoredChannelLayout::isUsableArrangement (value.toString(), maxChannels))
            return;

        Access::remove (node, key);
        problems.add (where + ": the bus configuration " + key.toString() + " " + shortText (value)
                      + " names more than " + juce::String (maxChannels) + " channels or a channel beyond it and was ignored.");
    }

    /** The whole check; returns one line per change, for the user. */
    template <typename Access>
    juce::StringArray limitChannels (typename Access::Node chain, int maxChannels)
    {
        juce::StringArray problems;

        if (! Access::isValid (chain))
            return problems;

        const auto settings = Access::child (chain, ChainTree::chainSettings);

        if (Access::isValid (settings))
        {
            for (auto* key : { &ChainSettingsTree::inputCount, &ChainSettingsTree::outputCount, &ChainSettingsTree::sideChainCount,
                               &ChainSettingsTree::auxCount, &ChainSettingsTree::legacyCount })
                limitCount<Access> (settings, *key, maxChannels, "The chain", problems);

            for (auto* key : { &ChainSettingsTree::inputConfig, &ChainSettingsTree::outputConfig })
                limitArrangement<Access> (settings, *key, maxChannels, "The chain", problems);
        }

        Access::forEachChild (Access::child (chain, ChainTree::chainPlugins), [&] (typename Access::Node plugin)
        {
            auto name = Access::get (plugin, PluginTree::pluginTypeName).toString();

            if (name.isEmpty())
                name = "a plug-in";

            Access::forEachChild (Access::child (plugin, PluginBusTree::bussesLayout), [&] (typename Access::Node busses)
            {
                Access::forEachChild (busses, [&] (typename Access::Node bus)
                {
                    limitCount<Access> (bus, PluginBusTree::channelCount, maxChannels, name, problems);
                    limitArrangement<Access> (bus, PluginBusTree::busLayoutName, maxChannels, name, problems);
                });
            });
        });

        return problems;
    }

    /** A "*.chain" file's elements, as juce::ValueTree::fromXml reads them: attributes are
        properties (as text), child elements children. */
    struct XmlChainAccess
    {
        using Node = juce::XmlElement*;

        static bool isValid (Node node)                                      { return node != nullptr; }
        static Node child (Node node, const juce::Identifier& type)          { return node != nullptr ? node->getChildByName (type.toString()) : nullptr; }
        static bool has (Node node, const juce::Identifier& key)             { return node != nullptr && node->hasAttribute (key.toString()); }
        static juce::var get (Node node, const juce::Identifier& key)        { return node != nullptr ? juce::var (node->getStringAttribute (key.toString())) : juce::var(); }
        static void set (Node node, const juce::Identifier& key, int value)  { node->setAttribute (key, value); }
        static void remove (Node node, const juce::Identifier& key)          { node->removeAttribute (key); }

        template <typename Function>
        static void forEachChild (Node node, Function&& function)
        {
            if (node != nullptr)
                for (auto* element : node->getChildIterator())
                    function (element);
        }
    };
}
