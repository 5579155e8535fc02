#pragma once

#include "engine/ChainSnapshot.h"
#include "model/SnapshotListBase.h"

/** The snapshot list of one signal chain, which creates it, owns it and hands it out through
    ProcessorWithSnapshot::getSnapshotList. Its tree is "ChainSnapshotList" with one
    "ChainSnapshot" child per snapshot, in list order.

    Chain snapshots are not copied between lists and have no files.

    Message thread only.
*/
class ChainSnapshotsList final : public SnapshotListBase
{
public:
    explicit ChainSnapshotsList (VnProcessorBase& owner);
    ~ChainSnapshotsList() override;

    /** Chain snapshots are not copied between lists. */
    void addCopyOfSnapshot (SnapshotBase*) override {}

    /** Chain snapshots have no files. */
    void saveSnapshotToFile (int) override {}
    void loadSnapshotFile (const juce::File&) override {}

    juce::ValueTree toValueTree() const override;

    /** A valid tree replaces every snapshot (and clears the active one) by its "ChainSnapshot"
        children, in stored order; other children are skipped. One broadcast. */
    void fromValueTree (juce::ValueTree tree, bool readSnapshotIds) override;

    /** A new, empty ChainSnapshot. */
    std::unique_ptr<SnapshotBase> createSnapshot() override;

    /** After the chain's plug-ins got new processor ids (a duplicated chain, a chain loaded from
        a file): every stored plug-in snapshot whose id is a key of oldToNew takes the mapped id,
        so the chain snapshots recall onto the new plug-ins. Ids without an entry stay as they
        are. Returns the number of plug-in snapshots changed; broadcasts when there were any. */
    int remapProcessorIds (const juce::HashMap<int, int>& oldToNew);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSnapshotsList)
};
