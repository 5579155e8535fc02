/*
 * Drives a hosted plug-in's parameters to a stored snapshot, in one recall or by equal steps.
 * startAction has to come first: it turns the stored ids into weak references to plug-in and
 * snapshot, has resetAction work out one increment per parameter, and makes the snapshot the
 * active one of its list. tickAction then adds those increments while the elapsed time is below
 * the fade time, and returns true once the cue is done. The filter map goes along with each recall
 * and step, so filtered parameters stay put.
 */
#include "cues/PluginSnapshotCue.h"

#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/SnapshotBase.h"
#include "model/SnapshotListBase.h"

#include <cmath>

PluginSnapshotCue::PluginSnapshotCue()
    : PluginCueAction (CueTypeIds::pluginSnapshot)
{
    setName ("Plugin Snapshot Action");
}

PluginSnapshotCue::~PluginSnapshotCue() = default;

std::unique_ptr<Cue> PluginSnapshotCue::clone() const
{
    auto copy = std::make_unique<PluginSnapshotCue>();
    copyTo (*copy);
    return copy;
}

void PluginSnapshotCue::setSnapshot (SnapshotBase* newSnapshot, bool notify)
{
    // The weak reference serves the default name and filterAllParameters; the id is what gets
    // saved and looked up again at the start. The two have to change together.
    snapshot = newSnapshot;
    snapshotId = newSnapshot != nullptr ? newSnapshot->getSnapshotId() : 0;
    updateDefaultName();

    if (notify)
        sendChangeMessage();
}

void PluginSnapshotCue::setLoadChunks (bool shouldLoadChunks, bool notify)
{
    loadChunks = shouldLoadChunks;

    if (notify)
        sendChangeMessage();
}

void PluginSnapshotCue::setParameterFiltered (int parameterIndex, bool filtered)
{
    filter.set (parameterIndex, filtered);
    sendChangeMessage();
}

bool PluginSnapshotCue::isParameterFiltered (int parameterIndex) const
{
    return filter.contains (parameterIndex) && filter[parameterIndex];
}

void PluginSnapshotCue::clearParameterFilter()
{
    filter.clear();
    sendChangeMessage();
}

void PluginSnapshotCue::filterAllParameters()
{
    // Snapshot values are indexed like the plug-in's parameters, so value i filters parameter i.
    // Entries at or above the snapshot's count stay as they were.
    if (auto* stored = snapshot.get())
        for (int i = 0; i < stored->getNumValues(); ++i)
            filter.set (i, true);

    sendChangeMessage();
}

void PluginSnapshotCue::updateDefaultName()
{
    auto* stored = snapshot.get();
    auto* target = getTarget();

    // Needs a live snapshot and a target found at a start; with either missing, the earlier
    // default name stays.
    if (stored != nullptr && target != nullptr)
        setDefaultName ("Recall " + stored->getName() + " on " + target->getName());
}

VnProcessorBase* PluginSnapshotCue::getContainer() const
{
    return container.get();
}

void PluginSnapshotCue::resetAction()
{
    PluginCueAction::resetAction();
    // Emptied before the checks, so a missing target or snapshot leaves no increments of an
    // earlier run behind.
    increments.clearQuick();

    auto* stored = snapshot.get();
    auto* target = getTarget();

    if (stored == nullptr || target == nullptr)
        return;

    const auto& parameters = target->getHostedParameters();
    increments.insertMultiple (0, 0.0f, parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        // A parameter the snapshot holds no value for (the plug-in gained it since the store)
        // keeps its value: no step toward a made-up 0.
        if (i >= stored->getNumValues() || std::isnan (stored->getValue (i)))
            continue;

        increments.set (i, (float) getRampStep (stored->getValue (i), (double) parameters.getUnchecked (i)->getValue()));
    }
}

void PluginSnapshotCue::startAction (DataModule* dataModule)
{
    // Cleared first, so that when a lookup below fails the next tickAction finds null and ends at
    // once.
    container = nullptr;
    snapshot = nullptr;

    auto* manager = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
    auto plugin = manager != nullptr ? manager->getPluginById (getPluginId()) : nullptr;

    if (plugin == nullptr)
        return;

    container = plugin.get();

    auto* list = plugin->getSnapshotList();
    auto* found = list != nullptr ? list->getSnapshotById (snapshotId) : nullptr;
    snapshot = found;

    if (found == nullptr)
        return;

    // The snapshot reference must be set by now: resetAction reads it and would otherwise leave
    // the increments empty.
    resetAction();
    plugin->setTriggeringCue (this);
    list->setActiveSnapshot (found);
}

bool PluginSnapshotCue::tickAction (CueListManager*, DataModule*)
{
    auto* target = getTarget();
    auto* stored = snapshot.get();
    auto* plugin = dynamic_cast<PluginContainer*> (getContainer());

    if (target == nullptr || stored == nullptr || plugin == nullptr || target->isIsolated())
        return true;

    const auto fade = getFadeTime();

    if (fade == 0)
    {
        stored->recall (plugin, loadChunks, &filter);
        plugin->setTriggeringCue (nullptr);
        return true;
    }

    if (elapsedAction.load() < fade)
    {
        // With a fade time of 20, four ticks bring the elapsed time to 5, 10, 15 and 20 and each
        // applies one step; the fifth tick no longer enters this block and finishes the cue below.
        elapsedAction += 5;
        stored->applyParameterSteps (plugin, increments, &filter);

        auto* list = plugin->getSnapshotList();
        // startAction made this snapshot the active one, so a different active snapshot means
        // something else was recalled since, and the fade ends.
        return list == nullptr || list->getActiveSnapshot() != stored;
    }

    // The steps move parameters alone, so the chunk is restored once, after the last of them.
    // Without loadChunks the parameters stay where the last step put them.
    if (loadChunks)
        stored->recall (plugin, true, &filter);

    plugin->setTriggeringCue (nullptr);
    return true;
}

void PluginSnapshotCue::save (juce::ValueTree& tree) const
{
    PluginCueAction::save (tree);
    tree.setProperty (CueIds::snapshotId, CueIds::storeId (snapshotId), nullptr);
    tree.setProperty (CueIds::version, "2.0", nullptr);
    tree.setProperty (CueIds::loadChunks, loadChunks, nullptr);

    juce::ValueTree filterTree (CueIds::snapshotFilter);

    for (juce::HashMap<int, bool>::Iterator entry (filter); entry.next();)
    {
        juce::ValueTree item (CueIds::filter);
        item.setProperty (CueIds::filterId, entry.getKey(), nullptr);
        item.setProperty (CueIds::filterState, entry.getValue(), nullptr);
        filterTree.appendChild (item, nullptr);
    }

    tree.appendChild (filterTree, nullptr);
}

void PluginSnapshotCue::load (const juce::ValueTree& tree, bool newUid)
{
    PluginCueAction::load (tree, newUid);

    const auto storedVersion = tree.getProperty (CueIds::version, "1.0").toString();
    snapshotId = CueIds::readId (tree, CueIds::snapshotId);
    // A reference from before the load may belong to another id; the next startAction looks the
    // new id up.
    snapshot = nullptr;
    loadChunks = (bool) tree.getProperty (CueIds::loadChunks, true);

    const auto filterTree = tree.getChildWithName (CueIds::snapshotFilter);

    // Without a filter child the present filter stays; with one it is replaced as a whole.
    if (filterTree.isValid())
    {
        filter.clear();

        for (const auto& item : filterTree)
            filter.set ((int) item.getProperty (CueIds::filterId, 0), (bool) item.getProperty (CueIds::filterState, false));
    }

    // A tree without a version counts as 1.0. There a single filtered parameter is enough to turn
    // chunk loading on, even over a stored false.
    if (storedVersion == "1.0")
    {
        for (juce::HashMap<int, bool>::Iterator entry (filter); entry.next();)
        {
            if (entry.getValue())
            {
                loadChunks = true;
                break;
            }
        }
    }
}
