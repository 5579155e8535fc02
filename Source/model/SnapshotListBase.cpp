/*
 * Carries out the edits of one processor's snapshot list and the prompts that go with them. The
 * active snapshot is a plain pointer into the owned array, so code that deletes snapshots has to
 * clear it before the object goes. A prompt can outlive the list or a snapshot, which is why those
 * objects are handed to ModalPrompts and members are left alone once the list is gone. Adding,
 * renaming and deleting end with a sort, which can shift indices, and then one change message; the
 * snapshots themselves are told not to notify.
 */
#include "model/SnapshotListBase.h"

#include "services/ModalPrompts.h"
#include "cues/Cue.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

namespace SnapshotListTexts
{
    static const juce::String nameLabel ("Snapshot Name:");
}

SnapshotListBase::SnapshotListBase (VnProcessorBase& ownerProcessor)
    : owner (ownerProcessor)
{
}

SnapshotListBase::~SnapshotListBase()
{
    activeSnapshot = nullptr;
    snapshots.clear();
}

//==============================================================================
bool SnapshotListBase::updateSnapshot (int index, bool askConfirmation)
{
    auto* snapshot = snapshots[index];

    if (snapshot == nullptr)
        return false;

    // The snapshot may ask first: the processor with this list, or the snapshot, may go meanwhile.
    const ModalPrompts::Watched list (this), asked (snapshot);
    const bool stored = snapshot->store (&owner, askConfirmation, false);

    // Checked before any member is touched: the list may no longer exist, and a deleted snapshot
    // must not become the active one.
    if (list.isGone() || asked.isGone())
        return false;

    activeSnapshot = snapshot;
    return stored;
}

void SnapshotListBase::addNewSnapshot (juce::String snapshotName)
{
    if (snapshotName.isEmpty())
    {
        // The number follows the count, so a list of three proposes "Snapshot 4", whether or not
        // that name is already used.
        snapshotName = "Snapshot " + juce::String (snapshots.size() + 1);

        if (! ModalPrompts::askForName ({ this }, "New Snapshot", SnapshotListTexts::nameLabel, snapshotName))
            return;
    }

    auto snapshot = createSnapshot();

    if (snapshot == nullptr)
        return;

    snapshot->store (&owner, false, false);
    snapshot->setName (snapshotName, false);

    // The array takes ownership and returns the raw pointer, which stays valid through the sort
    // because only pointers are moved.
    activeSnapshot = snapshots.add (snapshot.release());
    sortSnapshots();
    sendChangeMessage();
}

//==============================================================================
SnapshotBase* SnapshotListBase::getSnapshotById (int id) const noexcept
{
    for (auto* snapshot : snapshots)
        if (snapshot->getSnapshotId() == id)
            return snapshot;

    return nullptr;
}

int SnapshotListBase::getActiveSnapshotIndex() const noexcept
{
    return activeSnapshot != nullptr ? snapshots.indexOf (activeSnapshot) : -1;
}

void SnapshotListBase::setActiveSnapshot (SnapshotBase* snapshot)
{
    // The search compares addresses only, so a snapshot of another list is turned into null
    // without being read.
    activeSnapshot = snapshot != nullptr && snapshots.contains (snapshot) ? snapshot : nullptr;
    sendChangeMessage();
}

void SnapshotListBase::recallSnapshot (int index, bool loadChunk)
{
    if (auto* snapshot = snapshots[index])
    {
        snapshot->recall (&owner, loadChunk, nullptr);
        activeSnapshot = snapshot;

        // A cue still fading this processor toward another snapshot stops.
        if (auto* cue = owner.getTriggeringCue())
            cue->cancel();
    }
    else
    {
        activeSnapshot = nullptr;
    }

    sendChangeMessage();
}

void SnapshotListBase::updateActiveSnapshot()
{
    if (activeSnapshot != nullptr)
        updateSnapshot (getActiveSnapshotIndex(), true);
}

void SnapshotListBase::renameSnapshot (int index)
{
    if (auto* snapshot = snapshots[index])
    {
        // The processor with this list may go while the box is open: then nothing is touched.
        const ModalPrompts::Watched list (this);
        auto newName = snapshot->getName();

        if (ModalPrompts::askForName ({ this, snapshot }, "Rename Snapshot", SnapshotListTexts::nameLabel, newName))
            snapshot->setName (newName, false);

        // A false answer does not tell a cancelled prompt from a vanished list, and only the
        // former may go on to the sort.
        if (list.isGone())
            return;
    }

    sortSnapshots();
    sendChangeMessage();
}

void SnapshotListBase::renameActiveSnapshot()
{
    if (activeSnapshot != nullptr)
        renameSnapshot (getActiveSnapshotIndex());
}

void SnapshotListBase::deleteSnapshot (int index)
{
    if (auto* snapshot = snapshots[index])
    {
        if (! ModalPrompts::showOkCancel ({ this, snapshot }, "Delete Plugin Snapshot",
                                          "Do you want to delete the Plugin Snapshot " + snapshot->getName() + "?"))
            return;

        // Cleared first, since removeObject deletes the snapshot and would leave this pointer
        // dangling.
        if (snapshot == activeSnapshot)
            activeSnapshot = nullptr;

        // Removed by object, because the index may have shifted while the box was open.
        snapshots.removeObject (snapshot);
    }

    sortSnapshots();
    sendChangeMessage();
}

void SnapshotListBase::loadSnapshotFromFile()
{
    const auto file = ModalPrompts::chooseFileToOpen ({ this }, "Load Snapshot From File", {}, "*.snp2");

    if (file != juce::File())
        loadSnapshotFile (file);
}

//==============================================================================
int SnapshotListBase::compareElements (SnapshotBase* a, SnapshotBase* b) const
{
    return a->getName().compareIgnoreCase (b->getName());
}

void SnapshotListBase::sortSnapshots()
{
    // The list is its own comparator through compareElements; false lets snapshots with equal
    // names change places.
    snapshots.sort (*this, false);
}

void SnapshotListBase::clearSnapshots()
{
    activeSnapshot = nullptr;
    snapshots.clear();
}

void SnapshotListBase::giveFreeSnapshotId (SnapshotBase& snapshot) const
{
    // The snapshot must not be in the list yet: it would find itself under every new id and the
    // loop would never end.
    while (snapshot.getSnapshotId() <= 0 || getSnapshotById (snapshot.getSnapshotId()) != nullptr)
        snapshot.setSnapshotId (newProcessorId());
}
