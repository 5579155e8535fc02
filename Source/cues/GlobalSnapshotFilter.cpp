/*
 * Holds the switches that tell a recall what to leave alone, in one value tree with two child
 * lists: one keyed by kind of setting, one by processor id. A missing switch reads as not
 * included, so the recall acts on it. Edits, copies and loads of a valid tree end in tellOwner,
 * which passes the change to the list of the owning snapshot; remapProcessorIds leaves that to its
 * caller.
 */
#include "cues/GlobalSnapshotFilter.h"

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

namespace GlobalSnapshotFilterTree
{
    // The two list types are also what a loaded tree is searched for. Renaming one would leave the
    // switches of saved filters unfound, and loading would add an empty list beside them.
    static const juce::Identifier filterType ("SnapshotFilter");
    static const juce::Identifier globalFilterType ("GlobalFilter");
    static const juce::Identifier pluginFilterType ("PluginFilter");
    static const juce::Identifier name ("name");
}

const juce::Array<juce::Identifier>& GlobalSnapshotFilterKeys::all()
{
    // setAll walks this list, so a kind left out of it would not be reached by including or
    // excluding everything.
    static const juce::Array<juce::Identifier> kinds { pluginSettings, chainSettings, chainName, chainOrder,
                                                       chainEffectType, bypassProcessing, pluginGain, midiMute,
                                                       audioMute, midiPatch, audioPatch, midiModifiers, midiFilter,
                                                       midiKeyZone, controllerMap, workspace, viewSet, tempoSync,
                                                       pluginProgramChunk };
    return kinds;
}

namespace
{
    /** The kinds a category sets, in the order they are set; empty for an unknown name. */
    juce::Array<juce::Identifier> filterKindsOfCategory (const juce::Identifier& category)
    {
        using namespace GlobalSnapshotFilterKeys;

        if (category == signalChainsCategory)     return { chainSettings, chainOrder, chainName };
        if (category == midiCategory)             return { midiModifiers, midiFilter, midiKeyZone };
        if (category == controllerMapsCategory)   return { controllerMap };
        if (category == routingCategory)          return { audioPatch, midiPatch };

        return {};
    }

    // Gives the property name under which a processor's switch is stored: id 42 becomes "42".
    // Reads and writes have to use the same text, or a switch would not be found again.
    juce::Identifier filterKeyOfProcessor (int processorId)
    {
        // Ids are never negative; the decimal text has no sign and no leading zeros.
        return juce::Identifier (juce::String ((juce::uint32) processorId));
    }
}

GlobalSnapshotFilter::GlobalSnapshotFilter()
    : filterTree (GlobalSnapshotFilterTree::filterType)
{
    // Both lists exist from the start because the setters write nothing when theirs is missing.
    filterTree.appendChild (juce::ValueTree (GlobalSnapshotFilterTree::globalFilterType), nullptr);
    filterTree.appendChild (juce::ValueTree (GlobalSnapshotFilterTree::pluginFilterType), nullptr);
}

GlobalSnapshotFilter::~GlobalSnapshotFilter() = default;

void GlobalSnapshotFilter::setOwner (GlobalSnapshot* snapshot)
{
    owner = snapshot;
}

//==============================================================================
bool GlobalSnapshotFilter::isPropertyIncluded (const juce::Identifier& propertyKey) const
{
    const auto global = filterTree.getChildWithName (GlobalSnapshotFilterTree::globalFilterType);

    if (! global.isValid() || ! propertyKey.isValid())
        return false;

    return (bool) global.getProperty (propertyKey, false);
}

void GlobalSnapshotFilter::setPropertyIncluded (const juce::Identifier& propertyKey, bool included)
{
    auto global = filterTree.getChildWithName (GlobalSnapshotFilterTree::globalFilterType);

    if (global.isValid() && propertyKey.isValid())
        global.setProperty (propertyKey, included, undoManager);

    tellOwner();
}

bool GlobalSnapshotFilter::isProcessorIncluded (int processorId) const
{
    const auto plugins = filterTree.getChildWithName (GlobalSnapshotFilterTree::pluginFilterType);

    if (! plugins.isValid() || plugins.getNumProperties() == 0)
        return false;

    return (bool) plugins.getProperty (filterKeyOfProcessor (processorId), false);
}

void GlobalSnapshotFilter::setProcessorIncluded (int processorId, bool included)
{
    auto plugins = filterTree.getChildWithName (GlobalSnapshotFilterTree::pluginFilterType);

    if (plugins.isValid())
        plugins.setProperty (filterKeyOfProcessor (processorId), included, undoManager);

    tellOwner();
}

void GlobalSnapshotFilter::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    auto plugins = filterTree.getChildWithName (GlobalSnapshotFilterTree::pluginFilterType);

    if (! plugins.isValid() || plugins.getNumProperties() == 0)
        return;

    // The new list is built aside because ids may trade places: with 5 becoming 7 and 7 becoming
    // 5, renaming in place would overwrite one switch before it was read. If two ids end on the
    // same new one, the later entry wins.
    juce::NamedValueSet remapped;
    bool changed = false;

    for (int i = 0; i < plugins.getNumProperties(); ++i)
    {
        const auto key = plugins.getPropertyName (i);
        const auto text = key.toString();

        // Only keys that are whole decimal numbers name a processor; others stay as they are.
        if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
        {
            remapped.set (key, plugins.getProperty (key));
            continue;
        }

        // Reverses filterKeyOfProcessor by way of the unsigned type; the ten digits allowed above
        // are the length of 4294967295, its largest value.
        const auto id = (int) (juce::uint32) text.getLargeIntValue();
        const auto newId = newIdOf (id);
        changed = changed || newId != id;
        remapped.set (newId != id ? filterKeyOfProcessor (newId) : key, plugins.getProperty (key));
    }

    if (! changed)
        return;

    // The old keys have to go first, or a renamed switch would stay under its former id as well.
    // The null undo manager keeps the remap out of the undo history.
    plugins.removeAllProperties (nullptr);

    for (const auto& entry : remapped)
        plugins.setProperty (entry.name, entry.value, nullptr);
}

void GlobalSnapshotFilter::setCategoryIncluded (const juce::Identifier& category, bool included)
{
    for (auto& kind : filterKindsOfCategory (category))
        setPropertyIncluded (kind, included);

    tellOwner();
}

int GlobalSnapshotFilter::getCategoryState (const juce::Identifier& category) const
{
    if (category == GlobalSnapshotFilterKeys::controllerMapsCategory)
        return 0;

    const auto kinds = filterKindsOfCategory (category);

    if (kinds.isEmpty())
        return 0;

    int included = 0;

    for (auto& kind : kinds)
        if (isPropertyIncluded (kind))
            ++included;

    // 0 is none, 1 some, 2 all: with two of the three MIDI kinds on, included is 2 and
    // kinds.size() is 3, which gives 1.
    return included == 0 ? 0 : (included == kinds.size() ? 2 : 1);
}

void GlobalSnapshotFilter::includeAll (DataModule& model)   { setAll (model, true); }
void GlobalSnapshotFilter::excludeAll (DataModule& model)   { setAll (model, false); }

// Sets every kind, then the processors now in the model; plug-ins and chains share the one id
// list. Switches for ids the model does not hold keep their value. The kinds are written straight
// to the tree and send no notice of their own, while each processor set sends one before the final
// notice.
void GlobalSnapshotFilter::setAll (DataModule& model, bool included)
{
    auto global = filterTree.getChildWithName (GlobalSnapshotFilterTree::globalFilterType);

    if (global.isValid())
        for (auto& kind : GlobalSnapshotFilterKeys::all())
            global.setProperty (kind, included, undoManager);

    if (auto* processors = model.getProcessorManager())
    {
        for (auto& plugin : processors->getPlugins())
            if (plugin != nullptr)
                setProcessorIncluded (plugin->getProcessorId(), included);

        if (auto* chains = processors->getChainManager())
            for (int i = 0; i < chains->getNumChains(); ++i)
                if (auto* chain = chains->getChain (i))
                    setProcessorIncluded (chain->getProcessorId(), included);
    }

    tellOwner();
}

void GlobalSnapshotFilter::copyFrom (const GlobalSnapshotFilter& other)
{
    // A ValueTree is a handle to shared data, so without createCopy an edit in one filter would
    // show in the other.
    if (&other != this)
        filterTree = other.filterTree.createCopy();

    tellOwner();
}

//==============================================================================
void GlobalSnapshotFilter::saveToValueTree (juce::ValueTree target) const
{
    if (! target.isValid())
        return;

    target.setProperty (GlobalSnapshotFilterTree::name, name, nullptr);
    // Goes in at index 0 because loading reads the switches from the first child; it is a copy
    // since a tree can have only one parent.
    target.addChild (filterTree.createCopy(), 0, nullptr);
}

void GlobalSnapshotFilter::loadFromValueTree (const juce::ValueTree& saved)
{
    if (! saved.isValid())
        return;

    name = saved.getProperty (GlobalSnapshotFilterTree::name, "Filter").toString();

    // A saved filter without a child keeps the switches it had: an empty tree would read as
    // "nothing included" and silently let a recall overwrite everything.
    const auto first = saved.getChild (0);

    if (first.isValid())
        filterTree = first.createCopy();

    // A damaged tree may lack the two lists: they are added empty (nothing included, as before),
    // so that the filter still takes edits.
    for (const auto& type : { GlobalSnapshotFilterTree::globalFilterType, GlobalSnapshotFilterTree::pluginFilterType })
        if (! filterTree.getChildWithName (type).isValid())
            filterTree.appendChild (juce::ValueTree (type), nullptr);

    tellOwner();
}

// Does nothing for a filter without an owner, or whose snapshot belongs to no list, such as the
// project's last state.
void GlobalSnapshotFilter::tellOwner()
{
    if (auto* snapshot = owner.get())
        if (auto* list = snapshot->getList())
            list->notifySnapshotChanged (*snapshot);
}
