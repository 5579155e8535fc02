/*
 * Stores and recalls a chain's state by delegating to one PluginSnapshot per plug-in, matched by
 * processor id and not by position. store rebuilds the set from the live chain, recall hands each
 * snapshot to the plug-in with its id, and the tree methods nest the plug-in trees under one
 * child. Since the ids are the only link to the plug-ins, remapProcessorIds has to run when a
 * chain's plug-ins get new ones, or recall finds no match.
 */
#include "engine/ChainSnapshot.h"

#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "storage/StoredNumber.h"

namespace ChainSnapshotTree
{
    static const juce::Identifier type ("ChainSnapshot");
    static const juce::Identifier name ("name");
    static const juce::Identifier uId ("uId");
    static const juce::Identifier updateTime ("updateTime");
    static const juce::Identifier pluginTypeId ("pluginTypeId");
    static const juce::Identifier loadedPreset ("loadedPreset");
    static const juce::Identifier snapshotIdTag ("SnapshotIdTag");   // read, never written
    static const juce::Identifier pluginSnapshots ("PluginSnapshot");
}

ChainSnapshot::ChainSnapshot() = default;
ChainSnapshot::~ChainSnapshot() = default;

//==============================================================================
bool ChainSnapshot::store (VnProcessorBase* processor, bool, bool)
{
    auto* chain = dynamic_cast<ProcessorChain*> (processor);

    // Another processor leaves what was stored as it was.
    if (chain == nullptr)
        return false;

    pluginSnapshots.clear();

    for (int i = 0; i < chain->getNumPlugins(); ++i)
    {
        if (auto container = chain->getPlugin (i))
        {
            // The unique_ptr owns the snapshot until the OwnedArray takes it over, so nothing
            // leaks if storing throws.
            auto snapshot = std::make_unique<PluginSnapshot>();
            snapshot->store (container.get(), false, false);
            pluginSnapshots.add (snapshot.release());
        }
    }

    return true;
}

void ChainSnapshot::recall (VnProcessorBase* processor, bool loadChunk, const juce::HashMap<int, bool>*)
{
    auto* chain = dynamic_cast<ProcessorChain*> (processor);

    if (chain == nullptr)
        return;

    // A copy: a recall tells listeners, which must not change the list under the loop.
    const auto plugins = chain->getPlugins();

    for (auto& container : plugins)
    {
        if (container == nullptr)
            continue;

        const auto id = container->getProcessorId();

        // The search does not stop at the first match: if two snapshots carry the same id, both
        // are recalled and the later one has the last word. A plug-in without a match is left
        // untouched.
        for (auto* snapshot : pluginSnapshots)
            if (snapshot->getProcessorId() == id)
                snapshot->recall (container.get(), loadChunk, nullptr);
    }
}

//==============================================================================
juce::ValueTree ChainSnapshot::toValueTree() const
{
    juce::ValueTree tree (ChainSnapshotTree::type);
    tree.setProperty (ChainSnapshotTree::name, name, nullptr);
    tree.setProperty (ChainSnapshotTree::uId, (juce::int64) (juce::uint32) snapshotId, nullptr);
    tree.setProperty (ChainSnapshotTree::updateTime, updateTime.toMilliseconds(), nullptr);
    tree.setProperty (ChainSnapshotTree::pluginTypeId, "chain", nullptr);
    tree.setProperty (ChainSnapshotTree::loadedPreset, 0, nullptr);

    juce::ValueTree children (ChainSnapshotTree::pluginSnapshots);

    for (auto* snapshot : pluginSnapshots)
        children.appendChild (snapshot->toValueTree(), nullptr);

    tree.appendChild (children, nullptr);
    return tree;
}

void ChainSnapshot::fromValueTree (juce::ValueTree tree, bool readSnapshotId)
{
    if (! tree.isValid() || ! tree.hasType (ChainSnapshotTree::type))
        return;

    name = tree.getProperty (ChainSnapshotTree::name).toString();
    // Read through its text, so the milliseconds arrive whole whether the property holds a 64-bit
    // number or, after a trip through XML, a string. A missing property gives 0, the epoch.
    updateTime = juce::Time (tree.getProperty (ChainSnapshotTree::updateTime).toString().getLargeIntValue());

    const auto children = tree.getChildWithName (ChainSnapshotTree::pluginSnapshots);

    // These are added behind any snapshots already held, so the result equals the tree only for a
    // new object, which is what ChainSnapshotsList reads into.
    for (const auto& child : children)
    {
        auto snapshot = std::make_unique<PluginSnapshot>();
        snapshot->fromValueTree (child, readSnapshotId);
        pluginSnapshots.add (snapshot.release());
    }

    processorId = StoredNumber::readId32 (tree.getProperty (ChainSnapshotTree::snapshotIdTag, 0), 0);

    if (readSnapshotId)
        snapshotId = StoredNumber::readId32 (tree.getProperty (ChainSnapshotTree::uId), 0);
}

//==============================================================================
int ChainSnapshot::remapProcessorIds (const juce::HashMap<int, int>& oldToNew)
{
    int changed = 0;

    for (int i = 0; i < pluginSnapshots.size(); ++i)
    {
        auto* snapshot = pluginSnapshots.getUnchecked (i);
        const auto oldId = snapshot->getProcessorId();

        // The contains test is needed because a HashMap returns 0 for a missing key, which would
        // give unlisted snapshots the id 0. With 5 to 9 and 7 to 7 in the map, 5 becomes 9, while
        // 7 and an unlisted 8 stay and are not counted. Each snapshot is looked up once, so a map
        // that swaps two ids works too.
        if (! oldToNew.contains (oldId) || oldToNew[oldId] == oldId)
            continue;

        // The plug-in snapshot's processor id is only set by its own store and tree reading: the
        // copy is read back from its tree with the new id, keeping everything else.
        auto tree = snapshot->toValueTree();
        tree.setProperty (ChainSnapshotTree::snapshotIdTag, (juce::int64) (juce::uint32) oldToNew[oldId], nullptr);

        auto remapped = std::make_unique<PluginSnapshot>();
        remapped->fromValueTree (tree, true);
        // Puts the snapshot's own id back, whatever the tree reading made of it.
        remapped->setSnapshotId (snapshot->getSnapshotId());
        // Deletes the old snapshot, so everything needed from it must be read before this, and
        // pointers obtained earlier from getPluginSnapshot are no longer valid for this index.
        pluginSnapshots.set (i, remapped.release(), true);
        ++changed;
    }

    return changed;
}
