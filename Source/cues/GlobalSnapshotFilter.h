#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class DataModule;
class GlobalSnapshot;

/** The kinds of setting a global snapshot filter can hold back ("GlobalFilter" properties), in
    the order includeAll and excludeAll write them, and the category names that group them. */
namespace GlobalSnapshotFilterKeys
{
    static const juce::Identifier pluginSettings ("pluginSettings");
    static const juce::Identifier chainSettings ("chainSettings");
    static const juce::Identifier chainName ("chainName");
    static const juce::Identifier chainOrder ("chainOrder");
    static const juce::Identifier chainEffectType ("chainEffectType");
    static const juce::Identifier bypassProcessing ("bypassProcessing");
    static const juce::Identifier pluginGain ("pluginGain");
    static const juce::Identifier midiMute ("midiMute");
    static const juce::Identifier audioMute ("audioMute");
    static const juce::Identifier midiPatch ("midiPatch");
    static const juce::Identifier audioPatch ("audioPatch");
    static const juce::Identifier midiModifiers ("midiModifers");
    static const juce::Identifier midiFilter ("midiFilter");
    static const juce::Identifier midiKeyZone ("midiKeyZone");
    static const juce::Identifier controllerMap ("controllerMap");
    static const juce::Identifier workspace ("workspace");
    static const juce::Identifier viewSet ("viewSet");
    static const juce::Identifier tempoSync ("tempoSync");
    static const juce::Identifier pluginProgramChunk ("pluginProgramChunk");

    /** Every kind, in the order above. */
    const juce::Array<juce::Identifier>& all();

    static const juce::Identifier signalChainsCategory ("SignalChains");
    static const juce::Identifier midiCategory ("MIDI");
    static const juce::Identifier controllerMapsCategory ("Controllermaps");
    static const juce::Identifier routingCategory ("Routing");
}

/** What a global snapshot recall leaves alone: switches per kind of setting ("GlobalFilter",
    property key -> bool) and per processor ("PluginFilter", the processor id as decimal text ->
    bool), in the tree "SnapshotFilter". A switch that is on includes that part in the filter,
    and a recall does not touch what the filter includes.

    Edits made by the user (single switches, categories, all on or all off) go through the
    undo manager given to the filter (the model's, for a snapshot's filter); after each, the owning snapshot is told, which makes its list
    call snapshotChanged on its listeners. Copying and loading write without undo.

    Message thread only.
*/
class GlobalSnapshotFilter final
{
public:
    /** A filter that includes nothing: "SnapshotFilter" with the empty children "GlobalFilter"
        and "PluginFilter"; no owner, empty name. */
    GlobalSnapshotFilter();
    ~GlobalSnapshotFilter();

    /** The snapshot told about changes; null for none. */
    void setOwner (GlobalSnapshot* snapshot);

    /** The undo manager that edits go through; null: edits are not undoable. */
    void setUndoManager (juce::UndoManager* manager) noexcept   { undoManager = manager; }

    //==============================================================================
    /** True when the filter holds that kind of setting back (the recall skips it); false when
        the "GlobalFilter" child or the key is missing. */
    bool isPropertyIncluded (const juce::Identifier& propertyKey) const;

    /** Sets the switch through the undo manager, then tells the owner. */
    void setPropertyIncluded (const juce::Identifier& propertyKey, bool included);

    /** True when the filter holds that processor back (the recall leaves its settings and the
        routing from and to it alone); false when there is no entry. */
    bool isProcessorIncluded (int processorId) const;

    /** Sets the processor's switch through the undo manager, then tells the owner. */
    void setProcessorIncluded (int processorId, bool included);

    /** Sets every kind of a category ("SignalChains", "MIDI", "Controllermaps", "Routing") and
        tells the owner once more at the end; any other name sets nothing. */
    void setCategoryIncluded (const juce::Identifier& category, bool included);

    /** 0 when none of the category's kinds is included, 2 when all are, 1 otherwise;
        "Controllermaps" and unknown names give 0. */
    int getCategoryState (const juce::Identifier& category) const;

    /** Every kind and every processor of the model (plug-ins, then chains) included or not. */
    void includeAll (DataModule& model);
    void excludeAll (DataModule& model);

    /** Every processor's switch moves to the id newIdOf gives it (no undo, nobody told): a load
        whose processors could not all keep their stored ids. */
    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf);

    /** The switches become a deep copy of the other's (no undo); the name stays. */
    void copyFrom (const GlobalSnapshotFilter& other);

    const juce::String& getName() const noexcept     { return name; }
    void setName (const juce::String& newName)       { name = newName; }

    //==============================================================================
    /** Sets "name" on target and adds a deep copy of the switches as its first child. */
    void saveToValueTree (juce::ValueTree target) const;

    /** Reads a tree written by saveToValueTree: the name ("Filter" when missing) and the
        switches from its first child. An invalid tree changes nothing. */
    void loadFromValueTree (const juce::ValueTree& saved);

    /** The switches (shared, not a copy). */
    juce::ValueTree getFilterTree() const   { return filterTree; }

private:
    void setAll (DataModule& model, bool included);
    void tellOwner();

    juce::WeakReference<GlobalSnapshot> owner;
    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree filterTree;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotFilter)
};
