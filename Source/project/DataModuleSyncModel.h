/*
 * Declares the adapter that stands between the session syncer and the program's model. Requests
 * come in through the public SyncModel overrides, and notifications come in through privately
 * inherited listener interfaces, so only this class can hand itself out as one of those listeners.
 * Both directions share the DataModule reference, while the private fields keep track of what is
 * registered and whether a snapshot load is in progress.
 */
#pragma once

#include "cues/CueListListener.h"
#include "cues/GlobalSnapshotListener.h"
#include "engine/GraphStructureListener.h"
#include "model/ProcessorAddRemoveListener.h"
#include "model/vnProcessorListener.h"
#include "project/ProjectFileListener.h"
#include "project/SyncModel.h"

#include <juce_events/juce_events.h>

#include <set>

class DataModule;
class GlobalSnapshotList;
class VnProcessorBase;

/** The session syncer's view of the program's model: reads and applies through the model
    root's managers, and passes the model's notifications on to the syncer.

    setListener makes every registration (project load state, router, processor and chain
    managers, each processor, the transport, the cue lists, the global snapshots); setListener
    (nullptr) and the destructor remove every one of them.

    Message thread only.
*/
class DataModuleSyncModel final : public SyncModel,
                                  private ProcessorAddRemoveListener,
                                  private vnProcessorListener,
                                  private AudioEngine::GraphStructureListener,
                                  private juce::ChangeListener,
                                  private CueListListener,
                                  private GlobalSnapshotListener,
                                  private ProjectFileListener
{
public:
    // Only stores the reference; nothing is registered until setListener is called with a
    // listener.
    explicit DataModuleSyncModel (DataModule& dataModule);
    ~DataModuleSyncModel() override;

    void setListener (Listener* newListener) override;

    bool isProjectIdle() const override;
    juce::ValueTree writeProject() override;
    void loadProject (const juce::ValueTree& projectData) override;
    bool readProcessorState (int processorId, ProcessorState& state) const override;
    void applyProcessorState (const ProcessorState& state) override;
    TransportState readTransport() const override;
    void applyTransport (const TransportState& state) override;
    bool readNextCue (juce::int64& listUid, juce::int64& cueUid) const override;
    void applyNextCue (juce::int64 listUid, juce::int64 cueUid) override;
    juce::ValueTree writeRouting() const override;
    void applyRouting (const juce::ValueTree& routing) override;
    juce::ValueTree writeGlobalSnapshots() const override;
    void loadGlobalSnapshots (const juce::ValueTree& snapshots) override;
    void recallGlobalSnapshot (int snapshotId) override;
    // Not a plain read: it clears the changed flags of the plug-ins it reports.
    std::vector<std::pair<int, std::vector<float>>> takeChangedPluginParameters() override;
    void applyPluginParameters (int processorId, const std::vector<float>& values) override;

private:
    // Expects the listener to be set already and no registration to be in place, which setListener
    // ensures by calling unregisterAll first.
    void registerAll();
    void unregisterAll();
    std::shared_ptr<VnProcessorBase> findProcessor (int processorId) const;
    void listenTo (VnProcessorBase* processor);

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;
    void processorRemoved (VnProcessorBase* processor) override;

    // vnProcessorListener
    void processorChanged (VnProcessorBase*) override {}
    void processorStructureChanged (VnProcessorBase*, int) override;
    void processorNameChanged (VnProcessorBase* processor) override;
    void processorStateChanged (VnProcessorBase* processor) override;
    void processorGainChanged (VnProcessorBase* processor) override;

    void graphStructureChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void cueListChanged (int changeCode, int uid) override;

    // GlobalSnapshotListener
    void snapshotAdded (GlobalSnapshot*) override;
    void snapshotRemoved (GlobalSnapshot*) override;
    void snapshotChanged() override;
    void snapshotsCleared() override;
    void snapshotRecalled (GlobalSnapshot* snapshot, int index) override;

    // ProjectFileListener
    void projectLoaded (Project&) override;
    void projectClosed() override;

    // Not owned, and used by the destructor, so it must live longer than this object.
    DataModule& dataModule;
    // Not owned. Non-null exactly while registrations are in place, apart from the moments inside
    // setListener and unregisterAll when they are being changed.
    Listener* listener = nullptr;
    // The processors and chains this object is registered with, not owned. An entry must be erased
    // before its processor is destroyed, because unregisterAll calls each one.
    std::set<VnProcessorBase*> listened;
    // The list registered with, not owned; it is compared with the model's present list before
    // being used for removal.
    GlobalSnapshotList* snapshotListHeard = nullptr;
    // True only during loadGlobalSnapshots, to hold back globalSnapshotsChanged.
    bool applyingSnapshots = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataModuleSyncModel)
};
