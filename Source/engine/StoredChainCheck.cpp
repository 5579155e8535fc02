#include "engine/StoredChainCheck.h"

#include "engine/ChainTreeIds.h"
#include "model/PluginTreeIds.h"
#include "storage/StoredChannelLayout.h"

namespace
{
    juce::String shortText (const juce::var& value)
    {
        const auto text = value.toString();
        return (text.length() > 24 ? text.substring (0, 24) + "..." : text).quoted();
    }

    bool isNumberAbove (const juce::var& value, int limit)
    {
        if (value.isInt() || value.isInt64())
            return (juce::int64) value > limit;

        if (value.isDouble())
            return (double) value > (double) limit;   // infinity too; NaN is not above

        if (value.isString())
        {
            const auto digits = value.toString().trim();
            return digits.isNotEmpty() && digits.containsOnly ("0123456789")
                && (digits.length() > 12 || digits.getLargeIntValue() > limit);
        }

        return false;
    }

    void limitCount (juce::ValueTree tree, const juce::Identifier& key, int maxChannels,
                     const juce::String& where, juce::StringArray& problems)
    {
        if (! tree.hasProperty (key))
            return;

        const auto value = tree.getProperty (key);
        int count = 0;

        if (StoredChannelLayout::readChannelCount (value, maxChannels, count))
            return;

        // A number that is only too large keeps as many channels as there can be.
        if (isNumberAbove (value, maxChannels))
        {
            tree.setProperty (key, maxChannels, nullptr);
            problems.add (where + ": " + key.toString() + " " + shortText (value) + " is more than "
                          + juce::String (maxChannels) + " channels; " + juce::String (maxChannels) + " are used.");
        }
        else
        {
            tree.removeProperty (key, nullptr);
            problems.add (where + ": " + key.toString() + " " + shortText (value) + " is not a channel count and was ignored.");
        }
    }

    void limitArrangement (juce::ValueTree tree, const juce::Identifier& key, int maxChannels,
                           const juce::String& where, juce::StringArray& problems)
    {
        if (! tree.hasProperty (key))
            return;

        const auto value = tree.getProperty (key);

        if (StoredChannelLayout::isUsableArrangement (value.toString(), maxChannels))
            return;

        tree.removeProperty (key, nullptr);
        problems.add (where + ": the bus configuration " + key.toString() + " " + shortText (value)
                      + " names more than " + juce::String (maxChannels) + " channels or a channel beyond it and was ignored.");
    }

    void limitPluginBuses (const juce::ValueTree& plugin, int maxChannels, juce::StringArray& problems)
    {
        const auto layout = plugin.getChildWithName (PluginTree::bussesLayout);
        auto name = plugin.getProperty (PluginTree::pluginTypeName).toString();

        if (name.isEmpty())
            name = "a plug-in";

        for (const auto& busses : layout)
        {
            for (const auto& bus : busses)
            {
                limitCount (bus, PluginBusTree::channelCount, maxChannels, name, problems);
                limitArrangement (bus, PluginBusTree::busLayoutName, maxChannels, name, problems);
            }
        }
    }
}

juce::StringArray StoredChainCheck::limitChannels (juce::ValueTree chainTree, int maxChannels)
{
    juce::StringArray problems;

    if (! chainTree.isValid())
        return problems;

    const auto settings = chainTree.getChildWithName (ChainTree::chainSettings);

    if (settings.isValid())
    {
        for (auto* key : { &ChainSettingsTree::inputCount, &ChainSettingsTree::outputCount, &ChainSettingsTree::sideChainCount,
                           &ChainSettingsTree::auxCount, &ChainSettingsTree::legacyCount })
            limitCount (settings, *key, maxChannels, "The chain", problems);

        for (auto* key : { &ChainSettingsTree::inputConfig, &ChainSettingsTree::outputConfig })
            limitArrangement (settings, *key, maxChannels, "The chain", problems);
    }

    for (const auto& plugin : chainTree.getChildWithName (ChainTree::chainPlugins))
        limitPluginBuses (plugin, maxChannels, problems);

    return problems;
}
