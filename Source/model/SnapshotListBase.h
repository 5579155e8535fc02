#pragma once

#include "model/SnapshotBase.h"

#include <memory>

/** The snapshot list of one processor (a plug-in or a chain): the snapshots it owns, the one that
    was last added, recalled or updated (the active snapshot), and the dialogs of the snapshot
    panel (new, rename, delete, load from file).

    The list is sorted by name, ignoring case, after a snapshot is added by name, deleted or
    renamed; snapshots added by copy, from a file or from a tree are appended and stay in place
    until the next sort. Every change is broadcast (asynchronously, juce::ChangeBroadcaster).

    Dialogs go through ModalPrompts. Message thread only.
*/
class SnapshotListBase : public juce::ChangeBroadcaster
{
public:
    /** owner is the processor that owns the list; it must outlive the list. */
    explicit SnapshotListBase (VnProcessorBase& owner);

    /** Deletes every snapshot. */
    ~SnapshotListBase() override;

    //==============================================================================
    /** Appends a copy of a snapshot of another list (a snapshot dragged onto this processor). */
    virtual void addCopyOfSnapshot (SnapshotBase* source) = 0;

    /** Stores the owner's state into the snapshot at index and makes it the active one.
        Returns false for an index out of range and when the user declined the confirmation
        (the snapshot is unchanged then, but still becomes the active one). */
    virtual bool updateSnapshot (int index, bool askConfirmation);

    /** Stores the owner's state as a new snapshot, which becomes the active one. An empty name
        asks the user for one ("New Snapshot", proposed "Snapshot N"); cancelling adds nothing. */
    virtual void addNewSnapshot (juce::String snapshotName);

    /** Asks for a file and saves the snapshot at index into it. */
    virtual void saveSnapshotToFile (int index) = 0;

    /** Adds the snapshot stored in a file. */
    virtual void loadSnapshotFile (const juce::File& file) = 0;

    virtual juce::ValueTree toValueTree() const = 0;

    /** Replaces the snapshots by those of the tree (an invalid tree changes nothing). */
    virtual void fromValueTree (juce::ValueTree tree, bool readSnapshotIds) = 0;

    /** A new, empty snapshot of the list's kind. */
    virtual std::unique_ptr<SnapshotBase> createSnapshot() = 0;

    //==============================================================================
    int getNumSnapshots() const noexcept   { return snapshots.size(); }

    /** Null out of range. */
    SnapshotBase* getSnapshot (int index) const noexcept   { return snapshots[index]; }

    /** The first snapshot with that id, or null. */
    SnapshotBase* getSnapshotById (int id) const noexcept;

    SnapshotBase* getActiveSnapshot() const noexcept   { return activeSnapshot; }

    /** -1 when there is no active snapshot. */
    int getActiveSnapshotIndex() const noexcept;

    /** Makes a member of the list the active snapshot; anything else leaves none. Broadcasts. */
    void setActiveSnapshot (SnapshotBase* snapshot);

    /** Recalls the snapshot at index onto the owner and makes it active (out of range: none is
        active); stops a cue still driving the owner. Broadcasts. */
    void recallSnapshot (int index, bool loadChunk);

    /** Updates the active snapshot, asking for confirmation. */
    void updateActiveSnapshot();

    /** Asks for a new name ("Rename Snapshot"); then, also when cancelled, sorts and broadcasts. */
    void renameSnapshot (int index);
    void renameActiveSnapshot();

    /** Asks "Delete Plugin Snapshot" and deletes the snapshot on OK; then sorts and broadcasts
        (nothing on Cancel). */
    void deleteSnapshot (int index);

    /** Asks for a "*.snp2" file ("Load Snapshot From File") and loads it. */
    void loadSnapshotFromFile();

    /** Orders by name, ignoring case. */
    int compareElements (SnapshotBase* a, SnapshotBase* b) const;

protected:
    /** Sorts by name (not stable). */
    void sortSnapshots();

    /** Deletes every snapshot; the active snapshot is cleared first. */
    void clearSnapshots();

    /** Gives a snapshot that came from a file or a stored list a fresh id when its own is not
        positive or another snapshot of this list has it. */
    void giveFreeSnapshotId (SnapshotBase& snapshot) const;

    juce::OwnedArray<SnapshotBase> snapshots;
    VnProcessorBase& owner;
    SnapshotBase* activeSnapshot = nullptr;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (SnapshotListBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotListBase)
};
