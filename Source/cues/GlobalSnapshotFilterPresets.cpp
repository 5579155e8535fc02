/*
 * Turns global snapshot filters into a single XML file and back. Writing gathers one node per
 * filter from GlobalSnapshotFilter::saveToValueTree, passes it through toFileForm and gives the
 * finished tree to StoredFileWriter; reading goes the opposite way, with fromFileForm ahead of
 * loadFromValueTree. The two conversions have to stay mirror images of each other, and both work
 * on copies, so a caller's tree is not altered. Nothing is remembered between calls.
 */
#include "cues/GlobalSnapshotFilterPresets.h"

#include "services/AppDataFiles.h"
#include "services/SettingsStore.h"
#include "cues/GlobalSnapshotFilter.h"
#include "storage/StoredFileWriter.h"

namespace FilterPresetIds
{
    static const juce::Identifier presets ("GlobalSnapshotFilterPresets");
    static const juce::Identifier filter ("GlobalSnapshotFilter");
    static const juce::Identifier pluginFilter ("PluginFilter");
    static const juce::Identifier processor ("Processor");
    static const juce::Identifier id ("id");
    static const juce::Identifier filtered ("filtered");
}

juce::File GlobalSnapshotFilterPresets::getDefaultFile()
{
    return getAppDataFile ("filterPresets.xml");
}

void GlobalSnapshotFilterPresets::read (const juce::File& file, GlobalSnapshotFilter* defaultFilter,
                                        juce::OwnedArray<GlobalSnapshotFilter>& presets)
{
    auto xml = AppDataFiles::readXml (file, {});

    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto node = fromFileForm (tree.getChild (i));

        // Position alone decides which filter is the default. The node is used up here even with
        // no defaultFilter to fill, so it does not slip in among the presets.
        if (i == 0)
        {
            if (defaultFilter != nullptr)
                defaultFilter->loadFromValueTree (node);

            continue;
        }

        auto preset = std::make_unique<GlobalSnapshotFilter>();
        preset->loadFromValueTree (node);
        presets.add (preset.release());
    }
}

juce::Result GlobalSnapshotFilterPresets::write (const juce::File& file, const GlobalSnapshotFilter* defaultFilter,
                                                 const juce::OwnedArray<GlobalSnapshotFilter>& presets)
{
    juce::ValueTree tree (FilterPresetIds::presets);

    const auto addFilter = [&tree] (const GlobalSnapshotFilter& filter)
    {
        juce::ValueTree node (FilterPresetIds::filter);
        filter.saveToValueTree (node);
        // toFileForm returns a fresh copy without a parent, which is what appendChild needs.
        tree.appendChild (toFileForm (node), nullptr);
    };

    if (defaultFilter != nullptr)
        addFilter (*defaultFilter);

    for (auto* preset : presets)
        addFilter (*preset);

    const auto xml = tree.createXml();
    jassert (xml != nullptr);   // a valid tree always makes an element
    return StoredFileWriter::writeXml (file, *xml);
}

//==============================================================================
juce::ValueTree GlobalSnapshotFilterPresets::toFileForm (const juce::ValueTree& filterNode)
{
    auto result = filterNode.createCopy();

    // The loop variable is a handle that shares its data with result, so edits made through it
    // reach the returned tree.
    for (auto switches : result)
    {
        auto plugins = switches.getChildWithName (FilterPresetIds::pluginFilter);

        if (! plugins.isValid())
            continue;

        juce::ValueTree rewritten (FilterPresetIds::pluginFilter);

        // A property "12" that is true becomes a "Processor" child with id "12" and filtered 1;
        // one that is false gets filtered 0.
        for (int i = 0; i < plugins.getNumProperties(); ++i)
        {
            const auto key = plugins.getPropertyName (i);
            juce::ValueTree entry (FilterPresetIds::processor);
            entry.setProperty (FilterPresetIds::id, key.toString(), nullptr);
            entry.setProperty (FilterPresetIds::filtered, (bool) plugins[key] ? 1 : 0, nullptr);
            rewritten.appendChild (entry, nullptr);
        }

        switches.removeChild (plugins, nullptr);
        switches.appendChild (rewritten, nullptr);
    }

    return result;
}

juce::ValueTree GlobalSnapshotFilterPresets::fromFileForm (const juce::ValueTree& fileNode)
{
    auto result = fileNode.createCopy();

    for (auto switches : result)
    {
        auto plugins = switches.getChildWithName (FilterPresetIds::pluginFilter);

        if (! plugins.isValid())
            continue;

        // Runs backwards because entries are removed on the way. When two entries carry the same
        // id, the upper one is therefore set last and wins.
        for (int i = plugins.getNumChildren(); --i >= 0;)
        {
            const auto entry = plugins.getChild (i);

            if (! entry.hasType (FilterPresetIds::processor))
                continue;

            const auto id = entry[FilterPresetIds::id].toString().trim();

            // containsOnly accepts an empty string, which could not name a property, so that is
            // tested separately. " 12" is trimmed and becomes a switch; "12a" and "-3" do not.
            if (id.isNotEmpty() && id.containsOnly ("0123456789"))
                plugins.setProperty (id, (bool) entry[FilterPresetIds::filtered], nullptr);

            plugins.removeChild (i, nullptr);
        }
    }

    return result;
}
