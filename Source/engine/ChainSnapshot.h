#pragma once

#include "model/PluginSnapshot.h"
#include "model/SnapshotBase.h"

/** One stored state of a signal chain: a plug-in snapshot of every plug-in the chain held when it
    was stored, each tagged with that plug-in's processor id. A recall gives every plug-in still in
    the chain the stored snapshot with its id; the chain's plug-in order is left alone.

    Its tree is "ChainSnapshot" ("name", "uId", "updateTime", "pluginTypeId" "chain",
    "loadedPreset" 0) with the child "PluginSnapshot" holding the plug-in snapshot trees.

    Chain snapshots are always valid, are not faded and have no parameter values of their own.
    Message thread only.
*/
class ChainSnapshot final : public SnapshotBase
{
public:
    ChainSnapshot();
    ~ChainSnapshot() override;

    //==============================================================================
    /** A chain snapshot stays valid. */
    void updateValidity (VnProcessorBase*) override {}

    /** Replaces the plug-in snapshots by one per plug-in of the chain, in chain order. Never asks
        and never broadcasts; the snapshot's time and processor id stay as they were. Returns false,
        and changes nothing, for a processor that is not a chain. */
    bool store (VnProcessorBase* processor, bool askConfirmation, bool notify) override;

    /** For each plug-in of the chain, in chain order, recalls every stored plug-in snapshot with
        that plug-in's processor id. Nothing for a processor that is not a chain. */
    void recall (VnProcessorBase* processor, bool loadChunk, const juce::HashMap<int, bool>* heldParameters) override;

    juce::ValueTree toValueTree() const override;

    /** Appends the plug-in snapshots of the tree; a tree of another type changes nothing. */
    void fromValueTree (juce::ValueTree tree, bool readSnapshotId) override;

    /** Chain snapshots are not faded. */
    void applyParameterSteps (VnProcessorBase*, juce::Array<float>, const juce::HashMap<int, bool>*) override {}

    int getNumValues() const override           { return 0; }
    double getValue (int) const override        { return 0.0; }

    //==============================================================================
    int getNumPluginSnapshots() const noexcept                     { return pluginSnapshots.size(); }
    PluginSnapshot* getPluginSnapshot (int index) const noexcept   { return pluginSnapshots[index]; }

    /** Gives every plug-in snapshot whose processor id is a key of oldToNew the mapped id (after a
        chain was copied or loaded with new plug-in ids). Returns the number of snapshots changed. */
    int remapProcessorIds (const juce::HashMap<int, int>& oldToNew);

private:
    juce::OwnedArray<PluginSnapshot> pluginSnapshots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSnapshot)
};
