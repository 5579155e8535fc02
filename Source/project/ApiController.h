#pragma once

#include "control/LtcTimecode.h"
#include "model/DataModule.h"

#include <memory>
#include <vector>

class CueListListener;
class ProjectDataListener;
class ProjectFileListener;
class CueListManager;
class GlobalSnapshot;
class GlobalSnapshotList;
class GlobalSnapshotListener;
class GraphProcessor;
class PluginContainer;
class Project;
class ProcessorAddRemoveListener;
class VnProcessorBase;
class vnProcessorListener;

namespace AudioEngine { class Router; }

/** The narrow in-process interface over the model that the parts outside the model use
    (remote control, session sync, application bar and panels).

    It holds a counted reference to the model root for its whole life. Each operation is a thin
    forward to one manager of the model root; a target that does not exist (no such list, cue,
    chain or view set) makes an action do nothing and a query return its empty value.

    Message thread only.
*/
class ApiController
{
public:
    explicit ApiController (DataModule::Ptr dataModule);
    virtual ~ApiController();

    DataModule* getDataModule() const noexcept   { return dataModule.get(); }

    /** The open project. */
    Project& getCurrentProject() const;

    /** The project file's name without extension, or "No Project". */
    juce::String getProjectName() const;

    /** Closes the open project without asking to save (its unsaved changes are dropped) and
        loads the tree. silent holds for this one load: no question and no message of the load
        itself, and the crash guard skips a step that crashed before without asking. It is never
        stored, so the user's later loads ask and report as usual. A tree that is not a project
        changes nothing: the open project stays. */
    void loadProjectFromTree (const juce::ValueTree& projectTree, bool silent);

    //==============================================================================
    // Processors. Ids are the model's processor ids; an id that no processor has gives the empty
    // value (empty pointer, empty text, false).

    /** Every plug-in container in the processor manager's order, then every chain by index. */
    std::vector<std::shared_ptr<VnProcessorBase>> getAllProcessors() const;

    /** The ids of getAllProcessors, in the same order. */
    juce::Array<juce::uint32> getAllProcessorIds() const;

    const juce::Array<std::shared_ptr<PluginContainer>>& getLoadedPlugins() const;
    std::shared_ptr<PluginContainer> getPluginById (int processorId) const;
    std::shared_ptr<VnProcessorBase> getProcessorById (int processorId) const;
    juce::String getProcessorName (int processorId) const;
    bool isProcessorIsolated (int processorId) const;

    /** Renames the processor; its listeners hear the new name. False when no processor has the
        id. */
    bool setProcessorName (int processorId, const juce::String& newName);

    /** Null listeners and absent processors are ignored; adding twice adds once. */
    void addProcessorListener (int processorId, vnProcessorListener* listener);
    void removeProcessorListener (int processorId, vnProcessorListener* listener);

    /** Told when chains are added and removed. Null and a listener already present are ignored. */
    void addChainProcessorAddRemoveListener (ProcessorAddRemoveListener* listener);

    //==============================================================================
    // Cues

    /** In the list whose list number equals the list text, the cue whose number equals the cue
        text fires without advancing; when no cue has it the list performs GO. Nothing when no
        list has the number. A failure (and the GO in place of a missing cue) comes back with
        its reason. */
    juce::Result recallCue (const juce::String& listNumber, const juce::String& cueNumber);

    /** On the selected list: an empty text performs GO, another fires the cue with that number
        without advancing; nothing when none has it (the result says why). */
    juce::Result recallCue (const juce::String& cueNumber);

    /** The label (its number, or its name when the number is empty) of the selected list's next
        cue; empty when there is none. */
    juce::String getNextCueName() const;

    /** The label of the cue fired last; empty when there is none. */
    juce::String getActiveCueName() const;

    /** Null and a listener already present are ignored. */
    void addCueListListener (CueListListener* listener);
    void removeCueListListener (CueListListener* listener);

    CueListManager& getCueListManager() const;

    //==============================================================================
    // View sets and chains

    /** The view set at that index (from 0, clamped to the list) becomes current. */
    virtual void recallViewSet (int index);

    /** "ViewSetsStructure" with one "ViewSet" child ("name", "id", "index") per view set, in
        order; an empty "ViewSetsStructure" while there is no user interface. */
    juce::ValueTree getViewSetsStructure() const;

    /** Selects, in the user interface, the chain with that chain order; nothing when none. */
    void selectChain (int chainOrder);

    /** Selects the first chain with exactly that name; nothing when none. */
    void selectChainByName (const juce::String& name);

    //==============================================================================
    // Tempo, transport and load

    /** Values that are not finite and above 0 leave the tempo unchanged; the tempo-and-transport
        change is broadcast either way. */
    void setTempo (double bpm);
    double getTempo() const;

    /** The broadcaster that announces every tempo and transport change. */
    void addTransportListener (juce::ChangeListener* listener);
    void removeTransportListener (juce::ChangeListener* listener);

    /** The project manager's listeners: null and a listener already present are ignored. */
    void addProjectDataListener (ProjectDataListener* listener);
    void addProjectFileListener (ProjectFileListener* listener);
    void removeProjectFileListener (ProjectFileListener* listener);

    /** The timecode reader's listeners: null and a listener already present are ignored. */
    void addTimecodeListener (LtcTimecode::Listener* listener);
    void removeTimecodeListener (LtcTimecode::Listener* listener);

    GraphProcessor& getGraphProcessor() const;
    AudioEngine::Router& getRouter() const;

    /** The processing load of the audio callback, as a fraction (0 to 1). */
    virtual double getProcessingLoad() const;

    /** Dropouts since the last resetProcessingStats. */
    int getDropoutCount() const;

    /** Clears the load peak; the current dropout count becomes the new zero. */
    void resetProcessingStats();

    //==============================================================================
    // Audio device

    /** The open device's block size and rate; 512 samples and 48000 Hz without a device. */
    int getBufferSize() const;
    double getSampleRate() const;

    /** What the open device offers; empty without a device. */
    juce::Array<int> getAvailableBufferSizes() const;
    juce::Array<double> getAvailableSampleRates() const;

    /** True when the open device took the new value. */
    bool setBufferSize (int samples);
    bool setSampleRate (double hz);

    //==============================================================================
    // Global snapshots. Each call forwards to the model's global snapshot list and does nothing
    // (or answers 0 or null) while there is none or when the target is absent.

    /** The model's global snapshot list; null before the main content attached itself. */
    GlobalSnapshotList* getGlobalSnapshotList() const noexcept;

    /** Recalls the snapshot at that index; nothing out of range. */
    void recallGlobalSnapshot (int index);

    /** Recalls the snapshot with that id; nothing when none has it. */
    void recallGlobalSnapshotWithId (int snapshotId);

    /** Recalls the first snapshot with exactly that name; nothing when none has it. */
    void recallGlobalSnapshotByName (const juce::String& name);

    /** Creates a snapshot of the current state without asking for a name: an empty name
        becomes "Snapshot " + (number of snapshots + 1). */
    void newGlobalSnapshot (const juce::String& name);

    /** Stores the first snapshot with that name again; nothing when none has it. */
    void updateGlobalSnapshot (const juce::String& name);

    /** Stores the active snapshot again; nothing when none is active. */
    void updateActiveGlobalSnapshot();

    int getNumGlobalSnapshots() const;

    /** The snapshot at that index; null out of range. */
    GlobalSnapshot* getSnapshot (int index) const;

    /** Null and listeners already added are ignored. */
    void addGlobalSnapshotListener (GlobalSnapshotListener* listener);
    void removeGlobalSnapshotListener (GlobalSnapshotListener* listener);

private:
    DataModule::Ptr dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApiController)
};
