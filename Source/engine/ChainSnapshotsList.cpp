#include "engine/ChainSnapshotsList.h"

ChainSnapshotsList::ChainSnapshotsList (VnProcessorBase& listOwner)
    : SnapshotListBase (listOwner)
{
}

ChainSnapshotsList::~ChainSnapshotsList() = default;

juce::ValueTree ChainSnapshotsList::toValueTree() const
{
    return juce::ValueTree ("ChainSnapshotList");
}

void ChainSnapshotsList::fromValueTree (juce::ValueTree tree, bool)
{
    if (! tree.isValid())
        return;

    clearSnapshots();
    sendChangeMessage();
}
