#pragma once

#include <juce_core/juce_core.h>

#include "model/ProcessorAddRemoveListener.h"

#include <memory>

class ChainManager;
class DataModule;
class VnProcessorBase;

/** Owns every processor of the project and answers lookups by processor id for the whole
    program. It owns the ChainManager; chains are processors too and appear in the processor
    list, while the plug-in list holds the hosted plug-ins, standalone and inside chains.

    This is its first form: adding and removing plug-ins, the lookups, the listen and exclusive
    MIDI-mute fan-outs and the listener registration. Creating plug-ins from descriptions and
    stored trees, duplicating, replacing and the settings clipboard arrive with the plug-in work.

    Message thread only.
*/
class ProcessorManager final : public ProcessorAddRemoveListener
{
public:
    explicit ProcessorManager (DataModule* dataModule);
    ~ProcessorManager() override;

    //==============================================================================
    /** Takes a new plug-in into the manager: it joins the plug-in and processor lists and, when
        it is not inside a chain, becomes a router node under its id; then every listener hears
        processorAdded. Nothing for an empty pointer or one already held. */
    void addPlugin (std::shared_ptr<VnProcessorBase> plugin);

    /** Every listener hears processorRemoved while the plug-in is still held; then it leaves
        both lists and, when it is not inside a chain, its router node. Nothing for an empty
        pointer. */
    void removePlugin (std::shared_ptr<VnProcessorBase> plugin);
    void removePluginById (int processorId);

    /** Removes the last plug-in until none is left. */
    void removeAllPlugins();

    //==============================================================================
    /** The first plug-in with that id, empty when none (also for a chain's id). */
    std::shared_ptr<VnProcessorBase> getPluginById (int processorId) const;

    /** The first processor (plug-in or chain) with that id, empty when none. */
    std::shared_ptr<VnProcessorBase> getProcessorById (int processorId) const;

    /** The same lookup as getProcessorById. */
    std::shared_ptr<VnProcessorBase> getProcessorForId (int processorId) const   { return getProcessorById (processorId); }

    std::shared_ptr<VnProcessorBase> getPlugin (int index) const   { return plugins[index]; }
    const juce::Array<std::shared_ptr<VnProcessorBase>>& getPlugins() const noexcept      { return plugins; }
    int getNumPlugins() const noexcept                                                   { return plugins.size(); }
    const juce::Array<std::shared_ptr<VnProcessorBase>>& getProcessors() const noexcept   { return processors; }
    int getNumProcessors() const noexcept                                                { return processors.size(); }

    ChainManager* getChainManager() const noexcept   { return chainManager.get(); }

    /** True when any processor, plug-in or chain, has the id. */
    bool isProcessorIdUsed (int processorId) const;

    /** The id of the next or previous plug-in in creation order, or for a chain of the next or
        previous chain in chain order; 0 when there is none. */
    int getNextProcessorId (int processorId) const;
    int getPreviousProcessorId (int processorId) const;

    //==============================================================================
    /** Every processor's own listen flag becomes (on and its id equals processorId), so that at
        most one processor listens. */
    void setListenExclusive (int processorId, bool on);

    /** For a plug-in inside a chain, every other plug-in of that chain gets the MIDI mute state;
        otherwise every other processor not inside a chain does. Controller feedback is sent,
        nothing is exclusive again. Nothing when no processor has the id. */
    void setMidiMuteOfOthers (int processorId, bool mute);

    //==============================================================================
    /** Null is ignored; a listener is added once. Listeners are told from the last registered
        to the first. */
    void addProcessorListener (ProcessorAddRemoveListener* listener);
    void removeProcessorListener (ProcessorAddRemoveListener* listener);

    //==============================================================================
    /** From the chain manager: a new chain joins the processor list. */
    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;

    /** From the chain manager: every processor entry with the chain's id leaves the list. */
    void processorRemoved (VnProcessorBase* processor) override;

private:
    int getAdjacentProcessorId (int processorId, int step) const;

    DataModule* dataModule = nullptr;
    std::unique_ptr<ChainManager> chainManager;
    juce::Array<std::shared_ptr<VnProcessorBase>> processors;
    juce::Array<std::shared_ptr<VnProcessorBase>> plugins;
    juce::ListenerList<ProcessorAddRemoveListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorManager)
};
