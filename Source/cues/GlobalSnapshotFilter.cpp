#include "cues/GlobalSnapshotFilter.h"

namespace GlobalSnapshotFilterTree
{
    static const juce::Identifier filterType ("SnapshotFilter");
    static const juce::Identifier globalFilterType ("GlobalFilter");
    static const juce::Identifier pluginFilterType ("PluginFilter");
}

GlobalSnapshotFilter::GlobalSnapshotFilter()
    : filterTree (GlobalSnapshotFilterTree::filterType)
{
    filterTree.appendChild (juce::ValueTree (GlobalSnapshotFilterTree::globalFilterType), nullptr);
    filterTree.appendChild (juce::ValueTree (GlobalSnapshotFilterTree::pluginFilterType), nullptr);
}

GlobalSnapshotFilter::~GlobalSnapshotFilter() = default;

bool GlobalSnapshotFilter::isPropertyIncluded (const juce::Identifier& propertyKey) const
{
    const auto global = filterTree.getChildWithName (GlobalSnapshotFilterTree::globalFilterType);

    if (! global.isValid() || ! propertyKey.isValid())
        return false;

    return (bool) global.getProperty (propertyKey, false);
}

bool GlobalSnapshotFilter::isProcessorIncluded (int processorId) const
{
    const auto plugins = filterTree.getChildWithName (GlobalSnapshotFilterTree::pluginFilterType);

    if (! plugins.isValid() || plugins.getNumProperties() == 0)
        return false;

    return (bool) plugins.getProperty (juce::Identifier (juce::String (processorId)), false);
}
