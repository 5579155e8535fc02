/*
 * Supplies the chain-specific parts of a snapshot list: creating ChainSnapshot objects, writing
 * and reading them as a tree, and passing new processor ids down to them. Reading replaces the
 * whole list, and changes are announced once at the end.
 */
#include "engine/ChainSnapshotsList.h"

namespace ChainSnapshotListTree
{
    static const juce::Identifier type ("ChainSnapshotList");
    static const juce::Identifier snapshot ("ChainSnapshot");
}

ChainSnapshotsList::ChainSnapshotsList (VnProcessorBase& listOwner)
    : SnapshotListBase (listOwner)
{
}

ChainSnapshotsList::~ChainSnapshotsList() = default;

std::unique_ptr<SnapshotBase> ChainSnapshotsList::createSnapshot()
{
    return std::make_unique<ChainSnapshot>();
}

juce::ValueTree ChainSnapshotsList::toValueTree() const
{
    juce::ValueTree tree (ChainSnapshotListTree::type);

    for (auto* snapshot : snapshots)
        tree.appendChild (snapshot->toValueTree(), nullptr);

    return tree;
}

void ChainSnapshotsList::fromValueTree (juce::ValueTree tree, bool readSnapshotIds)
{
    if (! tree.isValid())
        return;

    // Also clears the active snapshot, which must never point at a deleted one.
    clearSnapshots();

    for (const auto& child : tree)
    {
        if (! child.hasType (ChainSnapshotListTree::snapshot))
            continue;

        auto snapshot = std::make_unique<ChainSnapshot>();
        snapshot->fromValueTree (child, readSnapshotIds);
        // Settled before the snapshot joins the list, so its own entry cannot count as another
        // user of the id.
        giveFreeSnapshotId (*snapshot);
        snapshots.add (snapshot.release());
    }

    // Also sent when the tree had no usable child, since the list has been emptied by then.
    sendChangeMessage();
}

int ChainSnapshotsList::remapProcessorIds (const juce::HashMap<int, int>& oldToNew)
{
    int changed = 0;

    // The base list holds SnapshotBase pointers, and remapProcessorIds exists only on
    // ChainSnapshot.
    for (auto* snapshot : snapshots)
        if (auto* chainSnapshot = dynamic_cast<ChainSnapshot*> (snapshot))
            changed += chainSnapshot->remapProcessorIds (oldToNew);

    if (changed > 0)
        sendChangeMessage();

    return changed;
}
