#pragma once

#include "model/SnapshotListBase.h"

/** The snapshot list of one signal chain, which creates it, owns it and hands it out through
    ProcessorWithSnapshot::getSnapshotList. Its tree is "ChainSnapshotList".

    This is its first form: the list with the dialogs and the active snapshot of the base, and
    an empty "ChainSnapshotList" tree. Chain snapshots themselves (one plug-in snapshot per
    plug-in of the chain) arrive with the chain snapshot work; until then no snapshot is made and
    reading a tree only empties the list.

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

    /** "ChainSnapshotList" without children. */
    juce::ValueTree toValueTree() const override;

    /** A valid tree empties the list (and its active snapshot) and broadcasts once. */
    void fromValueTree (juce::ValueTree tree, bool readSnapshotIds) override;

    /** None yet. */
    std::unique_ptr<SnapshotBase> createSnapshot() override   { return {}; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSnapshotsList)
};
