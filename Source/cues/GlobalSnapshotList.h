#pragma once

#include <juce_core/juce_core.h>

#include "cues/GlobalSnapshotListener.h"
#include "model/ProcessorAddRemoveListener.h"

class DataModule;
class UiComponent;

/** Owns the project's global snapshots and tells its listeners what happens to them.

    It registers its listeners and clears the list.

    Message thread only.
*/
class GlobalSnapshotList final : public ProcessorAddRemoveListener
{
public:
    GlobalSnapshotList (DataModule* dataModule, UiComponent* uiComponent);
    ~GlobalSnapshotList() override;

    /** Null and duplicates are ignored; removing during a notification is safe. */
    void addListener (GlobalSnapshotListener* listener);
    void removeListener (GlobalSnapshotListener* listener);

    /** Deletes every snapshot and trigger and tells the listeners that the list was cleared. */
    void clear();

    //==============================================================================
    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}

private:
    DataModule* dataModule = nullptr;
    UiComponent* uiComponent = nullptr;
    juce::ListenerList<GlobalSnapshotListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotList)
};
