#include "cues/GlobalSnapshotList.h"

GlobalSnapshotList::GlobalSnapshotList (DataModule* root, UiComponent* ui)
    : dataModule (root),
      uiComponent (ui)
{
}

GlobalSnapshotList::~GlobalSnapshotList() = default;

void GlobalSnapshotList::addListener (GlobalSnapshotListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void GlobalSnapshotList::removeListener (GlobalSnapshotListener* listener)
{
    listeners.remove (listener);
}

void GlobalSnapshotList::clear()
{
    listeners.call ([] (GlobalSnapshotListener& l) { l.snapshotsCleared(); });
}
