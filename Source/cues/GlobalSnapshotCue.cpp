/*
 * Plays a snapshot recall as a cue action in phases: the start looks the snapshot up by its stored
 * id and prepares a fade, the ticks then move the plug-in parameters step by step, and the last
 * tick recalls the whole snapshot through the list. Only the id is saved; the weak reference found
 * at the start carries the run, so startAction has to come before tickAction.
 */
#include "cues/GlobalSnapshotCue.h"

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

#include <limits>

GlobalSnapshotCue::GlobalSnapshotCue()
    : CueAction (CueTypeIds::globalSnapshot)
{
}

GlobalSnapshotCue::~GlobalSnapshotCue() = default;

std::unique_ptr<Cue> GlobalSnapshotCue::clone() const
{
    auto copy = std::make_unique<GlobalSnapshotCue>();
    copyTo (*copy);
    return copy;
}

void GlobalSnapshotCue::setGlobalSnapshot (GlobalSnapshot* newSnapshot, bool notify)
{
    if (newSnapshot != nullptr)
    {
        globalSnapshotId = (int) newSnapshot->getId();
        setDefaultName (newSnapshot->getName());
    }
    else
    {
        globalSnapshotId = 0;
    }

    if (notify)
        sendChangeMessage();
}

void GlobalSnapshotCue::resetAction()
{
    // Only the run state: the firing calls this under the cue-list manager's lock, and the fade
    // is prepared once, from the values at the first action step (startAction).
    CueAction::resetAction();
}

void GlobalSnapshotCue::startAction (DataModule* dataModule)
{
    model = dataModule;
    auto* list = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
    snapshot = list != nullptr ? list->getSnapshotById (globalSnapshotId) : nullptr;

    if (auto* stored = snapshot.get())
    {
        // The fade time is 64-bit and prepareFade takes an int: a negative time becomes 0, and one
        // above 2147483647 stops there instead of wrapping.
        stored->prepareFade ((int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), getFadeTime()));
        stored->claimProcessors (this);
    }
}

bool GlobalSnapshotCue::tickAction (CueListManager*, DataModule* dataModule)
{
    auto* stored = snapshot.get();

    if (stored == nullptr)
        return true;

    const auto fade = getFadeTime();

    // With a fade of 12, the ticks at 0, 5 and 10 step and the fourth, at 15, recalls; a fade of 0
    // recalls on the first tick.
    if (fade != 0 && elapsedAction.load() < fade)
    {
        elapsedAction += 5;
        stored->fadeStep();
        return false;
    }

    if (dataModule == nullptr)
        dataModule = model;

    if (auto* list = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr)
        list->recallSnapshotById ((int) stored->getId());

    // The recall may have taken the snapshot away (a listener deleting it).
    if (auto* still = snapshot.get())
        still->claimProcessors (nullptr);

    return true;
}

void GlobalSnapshotCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::globalSnapshotId, CueIds::storeId (globalSnapshotId), nullptr);
}

void GlobalSnapshotCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    globalSnapshotId = CueIds::readId (tree, CueIds::globalSnapshotId);
}
