#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/FailedPluginEntry.h"
#include "model/ProcessorAddRemoveListener.h"
#include "model/ProcessorSelectionListener.h"

#include <functional>
#include <memory>

class ChainManager;
class DataModule;
class PluginContainer;
class PluginSettingsClipboard;
class ProcessorChain;
class ProjectLoadLogger;
class VnProcessorBase;

/** Owns every processor of the project and answers lookups by processor id for the whole
    program.

    It creates hosted plug-in nodes from plug-in descriptions, gives them processor ids and puts
    them into the router or a chain; loads them from stored trees (a plug-in that cannot be
    created becomes a placeholder, recorded for the missing-plug-ins view); duplicates, replaces
    and removes them; and hands their settings to files and the clipboard. It owns the
    ChainManager; chains are processors too and appear in the processor list, while the plug-in
    list holds every hosted plug-in, standalone and inside chains.

    Only plug-in types of the catalogue's known list are ever handed to a plug-in format: a stored
    type is resolved through the catalogue, and a type it does not know gets the placeholder
    without any attempt to load it.

    Message thread only. The audio thread reaches containers only through the router's graph and
    the chains, which hold their own std::shared_ptr.
*/
class ProcessorManager final : public ProcessorAddRemoveListener,
                               public ProcessorSelectionListener
{
public:
    explicit ProcessorManager (DataModule* dataModule);
    ~ProcessorManager() override;

    //==============================================================================
    // Creation and loading

    /** A container for the description, appended to the plug-in and processor lists; empty when
        no instance could be created. With allowPlaceholder, a plug-in that cannot be created
        gets a placeholder (marked as such) and error reads "Plugin could not be loaded: " and
        the reason. */
    std::shared_ptr<PluginContainer> createPluginContainer (const juce::PluginDescription& description,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error, bool allowPlaceholder);

    /** Creates a plug-in at the audio device's rate and block size, standalone (a router node
        under its id) or, with a chain, marked as part of it (the caller inserts it). A processor
        id of 0 asks for a new id: such a new plug-in is resumed and the listeners hear
        newProcessorCreated; one created with a given id stays suspended for its caller to
        resume. Every listener hears processorAdded. Empty on failure; getLastError says why. */
    std::shared_ptr<PluginContainer> createPlugin (const juce::PluginDescription& description,
                                                   unsigned int processorId,
                                                   ProcessorChain* chain,
                                                   bool allowPlaceholder);

    /** Tells the user that the plug-in could not be created ("Error loading plugin"), with
        getLastError and whether its file is missing. */
    void showLoadError (const juce::PluginDescription& description) const;

    /** Opens the plug-in chooser at the screen area; the chosen type goes to addPluginFromMenu. */
    void showAddPluginMenu (juce::Rectangle<int> screenArea);

    /** A new standalone plug-in with a new id, no placeholder; a failure shows "Error loading
        plugin". */
    std::shared_ptr<PluginContainer> addPluginFromMenu (const juce::PluginDescription& description);

    /** Loads a plug-in from its stored tree ("pluginTypeId", "pluginTypeName", "pluginUid",
        settings, "bussesLayout"). With keepStoredId the stored id is used unless it is not a
        valid id or another processor has it; a valid id that was taken is noted with the new
        one (findRestoredProcessorId). With a load log the step is logged first and may
        be skipped (empty result); a placeholder is recorded in the log. */
    std::shared_ptr<PluginContainer> loadPlugin (const juce::ValueTree& tree, bool restoreBusLayout,
                                                 bool keepStoredId, ProcessorChain* chain,
                                                 ProjectLoadLogger* log);

    /** Forgets the stored ids that the plug-ins and chains of the last load could not have (see
        findRestoredProcessorId); a project load starts and ends with it, so that nothing read
        later is taken for a stored id. */
    void clearRestoredIdChanges();

    /** The id that the processor stored under storedId has after the load: the new id of a
        plug-in (loadPlugin with keepStoredId) or a chain (ChainManager::getRestoredIdChanges)
        whose valid stored id was taken when it was loaded; storedId itself otherwise. What
        names a processor by its stored id (controller assignments, cues, global snapshots, the
        routing of the last state) follows it this way. */
    int findRestoredProcessorId (int storedId) const;

    /** True when findRestoredProcessorId moves any id. */
    bool hasRestoredIdChanges() const;

    /** A copy with a new id, the source's settings and snapshots: standalone and resumed for a
        standalone source (with its bus layout), appended to the chain for one inside a chain.
        chainId 0 means the source's own chain. Empty when there is no such plug-in. */
    std::shared_ptr<PluginContainer> duplicatePlugin (int processorId, int chainId);

    /** Opens the plug-in chooser at the screen area; the chosen type replaces the plug-in. */
    void showReplacePluginMenu (int processorId, juce::Rectangle<int> screenArea);

    /** Replaces the plug-in by one of another type that keeps its processor id, name, processing
        state, MIDI properties and its routing or chain position. The new instance is created
        first: when that fails, the old plug-in stays as it was, the user is told, and the result
        is empty. */
    std::shared_ptr<PluginContainer> replacePlugin (int processorId, const juce::PluginDescription& description);

    /** Swaps every placeholder made for the entry's type (same file or identifier and descriptive
        name) for a new instance of newDescription, which receives the placeholder's state chunk.
        onReplaced hears the id of every container swapped. A type that cannot be created leaves
        the placeholders as they are. */
    void replacePluginInstances (const FailedPluginEntry& entry, const juce::PluginDescription& newDescription,
                                 std::function<void (int processorId)> onReplaced);

    /** Why the last creation failed or fell back to a placeholder. */
    const juce::String& getLastError() const noexcept   { return lastError; }

    /** Appends "Plugins" (one "Plugin" per standalone plug-in, in list order) and "Chains"
        (the chain manager's, with the chains' own plug-ins) to a project's root tree. */
    void savePluginsAndChains (juce::ValueTree& root);

    //==============================================================================
    // Removal

    /** Stops the container's controller feedback, tells the listeners (processorRemoved), takes
        it out of both lists and then out of its chain or router node. */
    void removePlugin (std::shared_ptr<PluginContainer> container);
    void removePluginById (int processorId);

    /** Asks "Remove plugin?" for the plug-in with that id and removes it on Yes. Chains are not
        affected. */
    void removeProcessorWithConfirmation (int processorId);

    /** Removes the last plug-in until none is left. */
    void removeAllPlugins();

    //==============================================================================
    // Settings files (PluginSettingsFile) and the clipboard (PluginSettingsClipboard) of the
    // plug-in with that id; nothing (false) without such a plug-in.

    /** Asks for an "*.xml" file and writes the plug-in's settings into it. */
    void exportPluginSettings (int processorId);

    /** Writes the plug-in's current parameters and state as the XML form of a "PluginSnapshot"
        tree. False when there is no such plug-in or the file could not be written. */
    bool writePluginSettingsFile (int processorId, const juce::File& file);

    /** Asks for an "*.xml" file and reads it into the plug-in. */
    void importPluginSettings (int processorId);

    /** Recalls the "PluginSnapshot" in the XML file on the plug-in, with its state chunk. A file
        that is not such XML changes nothing (false). */
    bool readPluginSettingsFile (int processorId, const juce::File& file);

    void copyPluginSettings (int processorId);
    void pastePluginSettings (int processorId);
    bool hasCopiedSettings() const noexcept;

    //==============================================================================
    // Lookups

    /** The first plug-in with that id, empty when none (also for a chain's id). */
    std::shared_ptr<PluginContainer> getPluginById (int processorId) const;

    /** The first processor (plug-in or chain) with that id, empty when none. */
    std::shared_ptr<VnProcessorBase> getProcessorById (int processorId) const;

    /** The same lookup as getProcessorById. */
    std::shared_ptr<VnProcessorBase> getProcessorForId (int processorId) const   { return getProcessorById (processorId); }

    std::shared_ptr<PluginContainer> getPlugin (int index) const   { return plugins[index]; }
    const juce::Array<std::shared_ptr<PluginContainer>>& getPlugins() const noexcept     { return plugins; }
    int getNumPlugins() const noexcept                                                  { return plugins.size(); }
    const juce::Array<std::shared_ptr<VnProcessorBase>>& getProcessors() const noexcept  { return processors; }
    int getNumProcessors() const noexcept                                               { return processors.size(); }

    ChainManager* getChainManager() const noexcept   { return chainManager.get(); }

    /** True when any processor, plug-in or chain, has the id. */
    bool isProcessorIdUsed (int processorId) const;

    /** The processor's isolate flag; false when there is none. */
    bool isProcessorIsolated (int processorId) const;

    /** The plug-ins, in list order, whose controllable type is that text. */
    juce::Array<PluginContainer*> getPluginsByControllableType (const juce::String& type) const;

    /** The id of the next or previous plug-in in creation order, or for a chain of the next or
        previous chain in chain order; 0 when there is none. */
    int getNextProcessorId (int processorId) const;
    int getPreviousProcessorId (int processorId) const;

    //==============================================================================
    // Whole-project operations

    /** Every plug-in ends its held notes in its next block ("MIDI Panic"). */
    void releaseAllHeldNotes();

    /** Every processor clears its clip flags. */
    void resetAllMeters();

    /** Every processor's own listen flag becomes (on and its id equals processorId), so that at
        most one processor listens. */
    void setListenExclusive (int processorId, bool on);

    /** For a plug-in inside a chain, every other plug-in of that chain gets the MIDI mute state;
        otherwise every other processor not inside a chain does. Controller feedback is sent,
        nothing is exclusive again. Nothing when no processor has the id. */
    void setMidiMuteOfOthers (int processorId, bool mute);

    /** Sets one processing parameter (12288 to 12296, and 12320 for the plug-in window) of the
        processor: switches take the value as bool, or with toggle the negation of their current
        state; gains take the value as a linear gain. Nothing for other ids or no processor. */
    void setProcessorParameter (int processorId, int parameterId, const juce::var& value, bool toggle, bool feedback);

    //==============================================================================
    /** Null is ignored; a listener is added once. Listeners are told from the last registered
        to the first. */
    void addProcessorListener (ProcessorAddRemoveListener* listener);
    void removeProcessorListener (ProcessorAddRemoveListener* listener);
    int getNumProcessorListeners() const noexcept   { return listeners.size(); }

    //==============================================================================
    /** From the chain manager: a new chain joins the processor list. */
    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;

    /** From the chain manager: every processor entry with the chain's id leaves the list. */
    void processorRemoved (VnProcessorBase* processor) override;

    /** From the selection set: the processor's selected flag follows. Unknown ids are ignored. */
    void processorSelected (unsigned int processorId) override;
    void processorDeselected (unsigned int processorId) override;

private:
    /** A container for the description, not yet in any list. With tryLoading false the catalogue
        is not asked at all and the placeholder is made directly (error holds the reason). */
    std::shared_ptr<PluginContainer> makeContainer (const juce::PluginDescription& description,
                                                    double sampleRate, int blockSize, juce::String& error,
                                                    bool allowPlaceholder, bool tryLoading);

    /** Steps of createPlugin after the container exists: lists, recent plug-ins, id, chain or
        router node, resume and notifications. */
    void registerNewPlugin (const std::shared_ptr<PluginContainer>& container, unsigned int processorId, ProcessorChain* chain);

    std::shared_ptr<PluginContainer> createPluginResolved (const juce::PluginDescription& description,
                                                           unsigned int processorId, ProcessorChain* chain,
                                                           bool allowPlaceholder, bool tryLoading);

    int getAdjacentProcessorId (int processorId, int step) const;
    double getDeviceSampleRate() const;
    int getDeviceBlockSize() const;

    DataModule* dataModule = nullptr;
    std::unique_ptr<ChainManager> chainManager;
    juce::Array<std::shared_ptr<VnProcessorBase>> processors;
    juce::Array<std::shared_ptr<PluginContainer>> plugins;
    juce::ListenerList<ProcessorAddRemoveListener> listeners;
    std::unique_ptr<PluginSettingsClipboard> settingsClipboard;
    juce::String lastError;
    juce::HashMap<int, int> restoredPluginIds;   // stored id -> the id the plug-in got

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorManager)
};
