#pragma once

#include <juce_events/juce_events.h>

#include "cues/GlobalSnapshotFilter.h"
#include "engine/ChainSettingsContainer.h"
#include "engine/PatchContainer.h"
#include "model/PluginSettingsContainer.h"

#include <functional>

class Cue;
class DataModule;
class GlobalSnapshotList;
class VnProcessorBase;

/** The state of the whole rig at one moment: every plug-in's parameters, state chunk and
    settings, every chain's settings and plug-in order, the audio and MIDI routing, tempo,
    time signature, transport and MIDI clock sync, and the active controller map. A recall
    applies it back through the snapshot's own filter, leaving alone what the filter includes
    and every isolated processor.

    The list owns its snapshots; the project keeps one more without a list (its last state).
    Cues, triggers and the list refer to a snapshot through juce::WeakReference.

    The window layout is held as a stored workspace ("Workspace"): store captures it and apply
    recalls it, with or without its view set as the filter's "workspace" and "viewSet" switches
    say, through the main content (WorkspaceHost). A model without main content keeps the stored
    tree as it was read and writes it back unchanged.

    Message thread only.
*/
class GlobalSnapshot final : public juce::ChangeBroadcaster
{
public:
    /** One chain's stored settings. */
    struct ChainState
    {
        int chainId = 0;
        ChainSettingsContainer settings;
    };

    /** One plug-in's stored settings with its parameter values and state chunk; fadeSteps holds
        one step per hosted parameter while a fade runs. */
    struct PluginState
    {
        int pluginId = 0;
        PluginSettingsContainer settings;
        juce::Array<float> fadeSteps;
    };

    /** An empty snapshot with a new random id, owned by list (or by nobody: null). */
    GlobalSnapshot (DataModule& model, GlobalSnapshotList* list);
    ~GlobalSnapshot() override;

    //==============================================================================
    /** Captures the current state of the rig, then broadcasts a change. */
    void store();

    /** Recalls the stored state through the filter, then makes the router broadcast a change. */
    void apply();

    /** Asks the model's global snapshot list to recall this snapshot (apply, make it active,
        tell the listeners). */
    void recall();

    //==============================================================================
    /** Prepares a fade over fadeTimeMs, in steps of one 5 ms tick: every parameter the filter
        lets through gets the step that brings it from its current to its stored value. A
        parameter without a stored value (a plug-in that gained parameters since the store)
        gets no step and keeps its value. */
    void prepareFade (int fadeTimeMs);

    /** One tick of the fade: each prepared step is added, never past the stored value.
        Isolated plug-ins are left alone. */
    void fadeStep();

    /** Tells every plug-in the filter lets through that cue now drives it (null releases them). */
    void claimProcessors (Cue* cue);

    //==============================================================================
    juce::uint32 getId() const noexcept                   { return snapshotId; }
    const juce::String& getName() const noexcept          { return name; }
    void setName (const juce::String& newName)            { name = newName; }
    juce::Time getUpdateTime() const noexcept             { return updateTime; }
    bool isActive() const noexcept                        { return active; }
    void setActive (bool isNowActive) noexcept            { active = isNowActive; }

    GlobalSnapshotFilter& getFilter() noexcept            { return filter; }
    const GlobalSnapshotFilter& getFilter() const noexcept { return filter; }

    /** Copies the other filter's switches into this snapshot's own filter. */
    void setFilter (const GlobalSnapshotFilter& other)    { filter.copyFrom (other); }

    /** The owning list; null for a snapshot without one. */
    GlobalSnapshotList* getList() const noexcept          { return list; }

    /** The position in the owning list; -1 when the list does not hold it. */
    int getIndex() const;

    //==============================================================================
    void saveToValueTree (juce::ValueTree tree) const;

    /** Reads a tree written by saveToValueTree; an invalid tree changes nothing, missing parts
        read as their defaults. Afterwards the owning list tells its listeners snapshotChanged. */
    void loadFromValueTree (const juce::ValueTree& tree);

    //==============================================================================
    /** True when a plug-in or chain state has the processor's id, or a chain's stored order
        lists it; false for null. */
    bool hasStateForProcessor (const VnProcessorBase* processor) const;

    /** Drops every chain and plug-in state of that processor. */
    void removeProcessorStates (const VnProcessorBase* processor);

    /** Drops the states of processors that no longer exist. */
    void pruneMissingProcessors();

    /** Whatever the snapshot names by processor id (chain and plug-in states, a chain's plug-in
        order, the audio and MIDI routing, the filter's processor switches, the plug-ins of the
        stored layout's view set) takes the id that newIdOf gives. loadFromValueTree does this
        itself for the processors whose stored ids the last load could not give back
        (ProcessorManager::findRestoredProcessorId). */
    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf);

    //==============================================================================
    const juce::OwnedArray<ChainState>& getChainStates() const noexcept    { return chainStates; }
    const juce::OwnedArray<PluginState>& getPluginStates() const noexcept  { return pluginStates; }
    const PatchContainer& getAudioPatch() const noexcept                   { return audioPatch; }
    const PatchContainer& getMidiPatch() const noexcept                    { return midiPatch; }
    double getTempo() const noexcept                                       { return tempo; }
    int getTimeSigNumerator() const noexcept                               { return timeSigNumerator; }
    int getTimeSigDenominator() const noexcept                             { return timeSigDenominator; }
    bool isPlaying() const noexcept                                        { return playing; }

    /** The stored window layout, a "Workspace" tree. */
    const juce::ValueTree& getWorkspaceTree() const noexcept                { return workspaceTree; }

private:
    void removeStatesOf (int processorId);
    void recallWorkspace();

    DataModule& dataModule;
    GlobalSnapshotFilter filter;
    juce::uint32 snapshotId = 0;
    juce::String name;
    juce::Time updateTime;
    bool active = false;
    GlobalSnapshotList* list = nullptr;
    juce::ValueTree workspaceTree;
    PatchContainer midiPatch;
    PatchContainer audioPatch;
    bool playing = false;
    bool midiClockActive = false;
    double tempo = 0.0;
    int timeSigNumerator = 0;
    int timeSigDenominator = 0;
    juce::OwnedArray<ChainState> chainStates;
    juce::OwnedArray<PluginState> pluginStates;
    juce::uint32 controllerMapId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshot)
    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalSnapshot)
};
