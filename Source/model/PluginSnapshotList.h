#pragma once

#include "model/PluginSnapshot.h"
#include "model/SnapshotListBase.h"

/** The snapshot list of one plug-in container, which creates it, owns it and hands it out
    through ProcessorWithSnapshot::getSnapshotList. Its tree is "PluginSnapshotList" with one
    "PluginSnapshot" child per snapshot, in list order.

    Message thread only.
*/
class PluginSnapshotList final : public SnapshotListBase
{
public:
    explicit PluginSnapshotList (VnProcessorBase& owner);
    ~PluginSnapshotList() override;

    /** Appends a copy (with a fresh id) of a plug-in snapshot of the same plug-in type; another
        type is refused with "Wrong Snapshot Type". A snapshot of this list is not copied. */
    void addCopyOfSnapshot (SnapshotBase* source) override;

    /** Asks for a file ("Save Snapshot To File", "*.snp2") and writes the snapshot at index into
        it; a failed write is reported. */
    void saveSnapshotToFile (int index) override;

    /** Appends the snapshot of a "*.snp2" file, with the id stored in the file. A file that
        cannot be read is refused with a message; one of another plug-in type is loaded only when
        the user agrees ("Wrong snapshot type"). */
    void loadSnapshotFile (const juce::File& file) override;

    juce::ValueTree toValueTree() const override;

    /** Replaces every snapshot by the "PluginSnapshot" children of the tree, in stored order; a
        repeated id is replaced by a fresh one. The active snapshot is cleared. One broadcast. */
    void fromValueTree (juce::ValueTree tree, bool readSnapshotIds) override;

    std::unique_ptr<SnapshotBase> createSnapshot() override;

    /** Revalidates every snapshot against the processor's plug-in type. */
    void updateValidity (VnProcessorBase* processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotList)
};
