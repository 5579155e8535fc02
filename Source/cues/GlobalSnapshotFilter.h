#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What a global snapshot recall leaves alone: switches per kind of setting ("GlobalFilter",
    property key -> bool) and per processor ("PluginFilter", the processor id as decimal text ->
    bool), in the tree "SnapshotFilter". A switch that is on includes that part in the filter,
    and a recall does not touch what the filter includes.

    The routing and the settings containers ask its two queries.

    Message thread only.
*/
class GlobalSnapshotFilter final
{
public:
    /** A filter that includes nothing: "SnapshotFilter" with the empty children "GlobalFilter"
        and "PluginFilter". */
    GlobalSnapshotFilter();
    ~GlobalSnapshotFilter();

    /** True when the filter holds that kind of setting back (the recall skips it); false when
        the "GlobalFilter" child or the key is missing. */
    bool isPropertyIncluded (const juce::Identifier& propertyKey) const;

    /** True when the filter holds that processor back (the recall leaves its settings and the
        routing from and to it alone); false when there is no entry. */
    bool isProcessorIncluded (int processorId) const;

    /** The switches (shared, not a copy). */
    juce::ValueTree getFilterTree() const   { return filterTree; }

private:
    juce::ValueTree filterTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotFilter)
};
