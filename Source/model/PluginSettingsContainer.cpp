/*
 * Moves a hosted plug-in's settings between a live container, this object and a value tree.
 * Capturing or reading a tree fills the members; applying or writing uses them, so one of the
 * first two comes before either of the last two. The processor part goes through the base class,
 * and the plug-in part is skipped when the processor is not a plug-in container.
 */
#include "model/PluginSettingsContainer.h"

#include "cues/GlobalSnapshotFilter.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshotList.h"

namespace PluginSettingsTree
{
    static const juce::Identifier plugin ("Plugin");
    static const juce::Identifier snapshot ("PluginSnapshot");
    static const juce::Identifier snapshotList ("PluginSnapshotList");
    static const juce::Identifier useMinimalView ("useMinimalView");
}

namespace PluginFilterKeys = GlobalSnapshotFilterKeys;

PluginSettingsContainer::PluginSettingsContainer() = default;

PluginSettingsContainer::PluginSettingsContainer (PluginContainer* container)
    : PluginSettingsContainer()
{
    captureFrom (container);
}

PluginSettingsContainer::~PluginSettingsContainer() = default;

// Null for a null processor as well as for one of another type, so callers need a single check.
PluginContainer* PluginSettingsContainer::asPluginContainer (VnProcessorBase* processor) noexcept
{
    return dynamic_cast<PluginContainer*> (processor);
}

//==============================================================================
void PluginSettingsContainer::writeToValueTree (juce::ValueTree parent) const
{
    processorSettingsContainer::writeToValueTree (parent);

    juce::ValueTree pluginTree (PluginSettingsTree::plugin);
    // A tree node can have only one parent, so copies are appended: the members stay unattached
    // and this const method can write them again into another parent.
    pluginTree.appendChild (keptSnapshotTree.isValid() ? keptSnapshotTree.createCopy() : snapshot.toValueTree(), nullptr);

    if (snapshotListTree.isValid())
        pluginTree.appendChild (snapshotListTree.createCopy(), nullptr);

    pluginTree.setProperty (PluginSettingsTree::useMinimalView, useMinimalView, nullptr);
    parent.appendChild (pluginTree, nullptr);
}

void PluginSettingsContainer::readPluginFromValueTree (juce::ValueTree parent)
{
    readFromValueTree (parent);
    // A tree kept from an earlier capture would otherwise be written in place of the snapshot read
    // below.
    keptSnapshotTree = {};

    const auto pluginTree = parent.getChildWithName (PluginSettingsTree::plugin);

    if (! pluginTree.isValid())
        return;

    snapshot.fromValueTree (pluginTree.getChildWithName (PluginSettingsTree::snapshot), true);

    const auto listTree = pluginTree.getChildWithName (PluginSettingsTree::snapshotList);

    if (listTree.isValid())
        snapshotListTree = listTree.createCopy();

    useMinimalView = (bool) pluginTree.getProperty (PluginSettingsTree::useMinimalView, false);
}

// Invalid when either level is missing, since looking up a child of an invalid tree gives an
// invalid tree. The result shares its data with parent and is not a copy.
juce::ValueTree PluginSettingsContainer::findStoredSnapshot (const juce::ValueTree& parent)
{
    return parent.getChildWithName (PluginSettingsTree::plugin).getChildWithName (PluginSettingsTree::snapshot);
}

//==============================================================================
void PluginSettingsContainer::captureFrom (VnProcessorBase* processor)
{
    processorSettingsContainer::captureFrom (processor);

    auto* container = asPluginContainer (processor);
    keptSnapshotTree = {};

    if (container == nullptr)
        return;

    snapshot.store (container, false, false);
    keptSnapshotTree = container->getKeptPluginState();

    // Replaces what store just took from the placeholder, so that a recall from this object also
    // uses the kept state.
    if (keptSnapshotTree.isValid())
        snapshot.fromValueTree (keptSnapshotTree, true);

    snapshotListTree = container->getPluginSnapshotList().toValueTree().createCopy();
    useMinimalView = container->getUseMinimalView();
}

// Without identity an isolated plug-in stays isolated, so the recall leaves its parameters and
// chunk alone while the snapshot list and the minimal view are still applied.
void PluginSettingsContainer::applyTo (VnProcessorBase* processor, bool withIdentity)
{
    auto* container = asPluginContainer (processor);

    if (container == nullptr)
    {
        processorSettingsContainer::applyTo (processor, withIdentity);
        return;
    }

    // A snapshot recall leaves an isolated processor alone, but a plug-in being loaded must get
    // its stored parameters and chunk: with identity, isolate is set after the recall.
    if (withIdentity)
    {
        applyIdentity (container);

        if (container->isIsolated())
            container->setIsolated (false, false);
    }

    const GlobalSnapshotFilter holdsNothingBack;
    applyFiltered (container, holdsNothingBack, false);

    container->getPluginSnapshotList().fromValueTree (snapshotListTree, withIdentity);
    snapshot.recall (container, true, nullptr);
    container->setUseMinimalView (useMinimalView);

    if (withIdentity)
        container->setIsolated (state.isolate, true);
}

void PluginSettingsContainer::applyFromGlobalSnapshot (VnProcessorBase* processor, const GlobalSnapshotFilter& filter)
{
    auto* container = asPluginContainer (processor);

    if (container == nullptr)
        return;

    // An included property is one held back. With only the chunk key in the filter, loadChunk is
    // false and just the parameter values are set; with the settings key there is no recall, so
    // the chunk key no longer matters.
    if (! filter.isPropertyIncluded (PluginFilterKeys::pluginSettings))
        snapshot.recall (container, ! filter.isPropertyIncluded (PluginFilterKeys::pluginProgramChunk), nullptr);

    applyFiltered (container, filter, false);
}
