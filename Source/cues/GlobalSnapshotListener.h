#pragma once

#include <juce_core/juce_core.h>

class GlobalSnapshot;

/** Observes the global snapshot list. Every call arrives on the message thread. */
class GlobalSnapshotListener
{
public:
    /** A snapshot was appended to the list. */
    virtual void snapshotAdded (GlobalSnapshot*) {}

    /** The snapshot is about to be removed and deleted; it is still alive during the call. */
    virtual void snapshotRemoved (GlobalSnapshot* snapshot) = 0;

    /** The list or one of its snapshots changed. */
    virtual void snapshotChanged() = 0;

    /** Every snapshot was removed. */
    virtual void snapshotsCleared() = 0;

    /** The snapshot was recalled and is now the active one; index is -1 when the list does not
        hold it (the project's last-state snapshot). */
    virtual void snapshotRecalled (GlobalSnapshot* snapshot, int index) = 0;

    /** A snapshot moved within the list. */
    virtual void snapshotMoved() {}

    /** A snapshot got a new name, or (after a delete) the place it left is named by default. */
    virtual void snapshotRenamed (int /*snapshotId*/, int /*index*/, juce::String /*name*/) {}

    /** A snapshot was stored again. */
    virtual void snapshotUpdated (int /*snapshotId*/) {}

    virtual ~GlobalSnapshotListener() = default;
};
