#pragma once

#include <juce_events/juce_events.h>

#include "model/ProcessorAddRemoveListener.h"

#include <memory>

class DataModule;
class ProcessorChain;

/** Owns the project's signal chains and tells its listeners when chains come and go.

    This is its first form: the chain list, its queries and the listener registration, adding a
    chain to the list and lining up the chains of a time-align group. Creating chains from the
    dialog, their routing, order, storage and views arrive with the chain manager work.

    Message thread only.
*/
class ChainManager final : public juce::ChangeListener,
                           public juce::ChangeBroadcaster
{
public:
    explicit ChainManager (DataModule* dataModule);
    ~ChainManager() override;

    //==============================================================================
    /** Ignores null and a listener already present. */
    void addListener (ProcessorAddRemoveListener* listener);
    void removeListener (ProcessorAddRemoveListener* listener);

    //==============================================================================
    int getNumChains() const noexcept   { return chainList.size(); }

    /** The chain at that index, null when out of range. */
    ProcessorChain* getChain (int index) const;

    /** The chain at that index, empty when out of range. */
    std::shared_ptr<ProcessorChain> getChainPtr (int index) const;

    /** The first chain with that processor id, empty when none. */
    std::shared_ptr<ProcessorChain> getChainForNodeId (int processorId) const;

    /** With fewer than two chains the id itself; 0 when no chain has the id. */
    int getNextChainId (int processorId) const;
    int getPreviousChainId (int processorId) const;

    /** Gives every chain of the time-align group that is in delay mode 1 the delay that lines it
        up with the group: the group's largest plug-in latency minus its own. */
    void alignAdcGroup (int group);

    //==============================================================================
    /** Appends the chain and tells the listeners (processorAdded). Nothing for an empty pointer
        or a chain already in the list. */
    void addChain (std::shared_ptr<ProcessorChain> chain);

    /** Removes every chain without asking (when the project is cleared), then broadcasts one
        change. */
    void removeAllChains();

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    juce::Array<std::shared_ptr<ProcessorChain>> chainList;
    DataModule* dataModule = nullptr;
    juce::ListenerList<ProcessorAddRemoveListener> addRemoveListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainManager)
};
