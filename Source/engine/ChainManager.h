#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ChainSettings.h"
#include "model/ProcessorAddRemoveListener.h"

#include <functional>
#include <memory>

class DataModule;
class ProcessorChain;
class ProjectLoadLogger;
namespace AudioEngine { class Router; }

/** Owns the project's signal chains: creates them (from the new-chain dialog, from stored chain
    trees, as duplicates), puts them into the router as nodes, keeps their chain-view order dense,
    removes them, stores and restores them in the project tree, aligns time-align groups and
    offers the chain's context menu and settings dialog. Listeners hear of chains coming and going.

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
    int getNumListeners() const noexcept   { return addRemoveListeners.size(); }

    //==============================================================================
    int getNumChains() const noexcept   { return chainList.size(); }

    /** The chain at that index, null when out of range. */
    ProcessorChain* getChain (int index) const;

    /** The chain at that index, empty when out of range. */
    std::shared_ptr<ProcessorChain> getChainPtr (int index) const;

    /** The first chain with that processor id, empty when none. */
    std::shared_ptr<ProcessorChain> getChainForNodeId (int processorId) const;

    /** The first chain whose name is exactly that (case-sensitive), empty when none. */
    std::shared_ptr<ProcessorChain> getChainByName (const juce::String& name) const;

    /** The first chain with that chain-view order, empty when none. */
    std::shared_ptr<ProcessorChain> getChainAtOrder (int order) const;

    /** The chain after (before) the one with the id in chain-view order, wrapping to the first
        (last) chain of the list. With fewer than two chains the id itself; 0 when no chain has
        the id. */
    int getNextChainId (int processorId) const;
    int getPreviousChainId (int processorId) const;

    /** Gives every chain of the time-align group that is in delay mode 1 the delay that lines it
        up with the group: the group's largest plug-in latency minus its own. */
    void alignAdcGroup (int group);

    //==============================================================================
    /** A new chain at the audio core's rate and block size, appended with the next order, added
        to the router and announced; with restore the tree is read into it. With keepStoredId the
        tree's id is used when it is a positive 32-bit id that no processor, chain or router node
        has; otherwise the chain keeps a new id (a taken valid id is noted in
        getRestoredIdChanges until the next restoreChains). Never empty. */
    std::shared_ptr<ProcessorChain> createChain (const juce::String& name, bool restoreState,
                                                 const juce::ValueTree& tree, bool keepStoredId,
                                                 ProjectLoadLogger* log);

    /** Opens the chain settings dialog for new chains; its OK creates them. */
    void userAddNewChain();

    /** Creates the chains the new-chain dialog asked for, named base or "base i", patched side
        by side from the first input and output channels. */
    void addChainsFromSettings (ChainSettings settings);

    /** Connects the chain's main input from the source (from firstIn on) and its main output to
        the destination (from firstOut on); -1 leaves a side unpatched. */
    void patchChainIo (ProcessorChain* chain, int sourceNodeId, int destinationNodeId, int firstIn, int firstOut);

    /** The settings dialog of an existing chain; nothing when no chain has the id. */
    void showChainSettings (int chainId);

    /** The chain's context menu (the add-plug-in item only with an anchor). */
    void showChainMenu (ProcessorChain* chain, juce::Component* anchor);

    //==============================================================================
    /** Asks first when ask is set; then takes the chain out of the selection, the list and the
        router, removes its plug-ins and closes up the chain-view orders. */
    void removeChain (ProcessorChain* chain, bool ask);

    /** Removes every chain without asking (when the project is cleared), then broadcasts one
        change. */
    void removeAllChains();

    /** A copy named name + "Copy" with a new id, the next order, the same settings, plug-ins and
        snapshots. The copy is built (plug-ins instantiated) before it enters the list and the
        router, so the audio keeps running meanwhile. */
    std::shared_ptr<ProcessorChain> duplicateChain (ProcessorChain* chain);

    //==============================================================================
    /** Replaces the tree's children with one "Chain" child per chain, in list order. */
    void storeChains (juce::ValueTree& tree);

    /** Creates one chain per child, each checked first (StoredChainCheck). A chain keeps its
        stored id when that is a positive 32-bit id no processor, chain or router node has;
        otherwise it gets a new one (see getRestoredIdChanges). No child is skipped below the
        limit of maxChainsPerProject chains in all; what was
        changed is logged and shown ("Signal chains", unless the log's load is silent or the
        setting "silentProjectLoad" is on). */
    void restoreChains (const juce::ValueTree& tree, ProjectLoadLogger* log);

    /** The chains of the last restoreChains that did not get their stored id although it was a
        valid one: stored id to the id the chain has, for whatever else refers to the chain by
        its stored id (routing, global snapshots) to follow. Kept until the next restoreChains
        or clearRestoredIdChanges. */
    const juce::HashMap<int, int>& getRestoredIdChanges() const noexcept   { return restoredIdChanges; }

    /** Forgets them (the project load that needed them is over). */
    void clearRestoredIdChanges()   { restoredIdChanges.clear(); }

    /** The most chains restoreChains makes; the stored chains after them are left out and named
        in getLastLoadCuts. A show has a few dozen chains; each chain is a router node, a graph
        node and a row of the chain view, and entering one searches the others. */
    static constexpr int maxChainsPerProject = 256;

    /** What the last restoreChains left out; empty when nothing was. */
    const juce::StringArray& getLastLoadCuts() const noexcept   { return lastLoadCuts; }

    //==============================================================================
    /** Appends an existing chain and tells the listeners (processorAdded); it is not added to
        the router. Nothing for an empty pointer or a chain already in the list. */
    void addChain (std::shared_ptr<ProcessorChain> chain);

    //==============================================================================
    /** Shows the chain settings dialog: the initial settings, the mode (0 edit, 1 new chains)
        and what to call with the edited settings on OK (nothing is called on cancel). */
    using SettingsDialog = std::function<void (const ChainSettings& initial, int mode,
                                               std::function<void (ChainSettings)> onOk)>;

    /** Replaces the dialog of this chain manager (the program's main content installs the
        "Chain Settings" dialog on the chain manager of its model and takes it off again before
        it goes; tests answer in place of the user). Without one, the dialog commands do nothing. */
    void setSettingsDialog (SettingsDialog dialog);

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    std::shared_ptr<ProcessorChain> makeChain (const juce::String& name);
    void enterChain (std::shared_ptr<ProcessorChain> chain);
    AudioEngine::Router* getRouter() const;

    juce::Array<std::shared_ptr<ProcessorChain>> chainList;
    DataModule* dataModule = nullptr;
    juce::ListenerList<ProcessorAddRemoveListener> addRemoveListeners;
    juce::HashMap<int, int> restoredIdChanges;
    juce::StringArray lastLoadCuts;
    SettingsDialog settingsDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainManager)
};
