/*
 * Holds one picture of the session (processor settings, patches, tempo and transport, controller
 * map, workspace layout) and moves it between the live model and a ValueTree. store() reads the
 * live model without regard to the filter, while apply() writes back and leaves alone whatever the
 * filter includes. States name processors by id and not by pointer, so recall and fade look each
 * one up again, and a change of ids has to go through remapProcessorIds(). For a fade,
 * prepareFade() computes the steps and must run before fadeStep(), which only hands them on.
 */
#include "cues/GlobalSnapshot.h"

#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ViewSet.h"
#include "model/WorkspaceHost.h"

#include <cmath>
#include <limits>
#include "storage/StoredNumber.h"

namespace GlobalSnapshotKeys
{
    // These names are the stored format: renaming one makes loadFromValueTree() miss the value in
    // trees already written and fall back to its default.
    static const juce::Identifier id ("GSid");
    static const juce::Identifier name ("GSname");
    static const juce::Identifier updateTime ("GSupdateTime");
    static const juce::Identifier workspace ("Workspace");
    static const juce::Identifier midiPatch ("MidiPatch");
    static const juce::Identifier audioPatch ("AudioPatch");
    static const juce::Identifier controllerMapId ("ControllerMapId");
    static const juce::Identifier tempoAndSync ("TempoAndSync");
    static const juce::Identifier tempo ("Tempo");
    static const juce::Identifier playing ("Playing");
    static const juce::Identifier midiClockActive ("MidiClockActive");
    static const juce::Identifier timeSigNum ("TimeSigNum");
    static const juce::Identifier timeSigDenum ("TimeSigDenum");
    static const juce::Identifier chains ("Chains");
    static const juce::Identifier chain ("Chain");
    static const juce::Identifier chainId ("ChainId");
    static const juce::Identifier plugins ("Plugins");
    static const juce::Identifier plugin ("Plugin");
    static const juce::Identifier pluginId ("PluginId");
    static const juce::Identifier filter ("GlobalSnapshotFilter");
}

namespace
{
    /** The low 32 bits of a stored id, which is written as an int64 holding the unsigned value. */
    juce::uint32 readStoredSnapshotUnsigned (const juce::var& value)
    {
        return (juce::uint32) StoredNumber::readId32 (value, 0);
    }
}

//==============================================================================
GlobalSnapshot::GlobalSnapshot (DataModule& model, GlobalSnapshotList* owningList)
    : dataModule (model),
      snapshotId ((juce::uint32) juce::Random::getSystemRandom().nextInt()),
      updateTime (juce::Time::getCurrentTime()),
      list (owningList),
      workspaceTree (GlobalSnapshotKeys::workspace)
{
    filter.setOwner (this);
    filter.setUndoManager (model.getContext().undoManager);
}

GlobalSnapshot::~GlobalSnapshot()
{
    // Makes weak references to this snapshot read null before its members are destroyed.
    masterReference.clear();
}

int GlobalSnapshot::getIndex() const
{
    return list != nullptr ? list->indexOf (this) : -1;
}

//==============================================================================
void GlobalSnapshot::store()
{
    updateTime = juce::Time::getCurrentTime();

    // The old layout goes in and the captured one comes out; without a host the earlier layout is
    // kept.
    if (auto* host = dataModule.getWorkspaceHost())
        workspaceTree = host->captureWorkspace (workspaceTree);

    pruneMissingProcessors();

    auto* processors = dataModule.getProcessorManager();
    auto* audioCore = dataModule.getAudioCore();

    if (processors != nullptr)
    {
        for (auto& plugin : processors->getPlugins())
        {
            if (plugin == nullptr)
                continue;

            const int id = plugin->getProcessorId();
            PluginState* state = nullptr;

            // A plug-in that has a state gets it overwritten, and only one without gets a new
            // entry, so storing again adds no second state for the same id. The filter plays no
            // part here, so it can be changed later without storing again.
            for (auto* s : pluginStates)
                if (s->pluginId == id)
                    state = s;

            if (state == nullptr)
                state = pluginStates.add (new PluginState());

            state->pluginId = id;
            state->settings.captureFrom (plugin.get());
        }

        if (auto* chains = processors->getChainManager())
        {
            for (int i = 0; i < chains->getNumChains(); ++i)
            {
                auto chain = chains->getChainPtr (i);

                if (chain == nullptr)
                    continue;

                const int id = chain->getProcessorId();
                ChainState* state = nullptr;

                for (auto* s : chainStates)
                    if (s->chainId == id)
                        state = s;

                if (state == nullptr)
                    state = chainStates.add (new ChainState());

                state->chainId = id;
                state->settings.captureFrom (chain.get());
            }
        }
    }

    // Without an audio core the patches keep what the last store or load gave them, and so do the
    // tempo and transport values below.
    if (audioCore != nullptr)
    {
        auto& router = audioCore->getRouter();
        router.getAudioConnections (audioPatch);
        router.getMidiConnections (midiPatch);
    }

    if (auto* controllers = dataModule.getControllerManager())
        controllerMapId = controllers->getActiveMapId();

    if (audioCore != nullptr)
    {
        auto& graph = audioCore->getGraphProcessor();
        midiClockActive = audioCore->isMidiClockSyncActive();
        playing = audioCore->isTransportPlaying();
        timeSigDenominator = graph.getTimeSigDenominator();
        timeSigNumerator = graph.getTimeSigNumerator();
        tempo = graph.getTempo();
    }

    sendChangeMessage();
}

void GlobalSnapshot::apply()
{
    namespace K = GlobalSnapshotFilterKeys;

    auto* processors = dataModule.getProcessorManager();
    auto* audioCore = dataModule.getAudioCore();

    if (processors != nullptr)
    {
        // Every processor is looked up again by id, and held while its settings are applied:
        // a listener called from an earlier step may have removed it.
        if (auto* chains = processors->getChainManager())
        {
            for (auto* state : chainStates)
            {
                // Being in the filter means being left out: a processor the filter includes is
                // skipped, and the property tests below read the same way.
                if (filter.isProcessorIncluded (state->chainId))
                    continue;

                auto chain = chains->getChainForNodeId (state->chainId);

                // An isolated processor keeps its settings whatever the snapshot holds; fadeStep()
                // passes over isolated plug-ins too.
                if (chain == nullptr || chain->isIsolated())
                    continue;

                state->settings.applyFromGlobalSnapshot (chain.get(), filter, dataModule.getSettings());
            }
        }

        for (auto* state : pluginStates)
        {
            if (filter.isProcessorIncluded (state->pluginId))
                continue;

            auto plugin = processors->getPluginById (state->pluginId);

            if (plugin == nullptr || plugin->isIsolated())
                continue;

            state->settings.applyFromGlobalSnapshot (plugin.get(), filter);
        }
    }

    // Nothing after this point runs without an audio core, the workspace and the controller map
    // included.
    if (audioCore == nullptr)
        return;

    auto& router = audioCore->getRouter();

    if (! filter.isPropertyIncluded (K::audioPatch))
        router.applyConnections (audioPatch, &filter, false, false, false);

    if (! filter.isPropertyIncluded (K::midiPatch))
        router.applyConnections (midiPatch, &filter, false, false, false);

    // One filter property covers clock sync, transport, time signature and tempo, so they are
    // recalled together or not at all.
    if (! filter.isPropertyIncluded (K::tempoSync))
    {
        auto& graph = audioCore->getGraphProcessor();
        audioCore->setMidiClockSyncActive (midiClockActive);
        audioCore->setTransportPlaying (playing);
        graph.setTimeSigDenominator (timeSigDenominator);
        graph.setTimeSigNumerator (timeSigNumerator);
        graph.setTempo (tempo);
    }

    recallWorkspace();

    if (auto* controllers = dataModule.getControllerManager())
    {
        // With the map filtered out, the active one stays and sends its feedback again, since the
        // steps above may have changed the values behind it. Otherwise the map with the stored id
        // is made active.
        if (filter.isPropertyIncluded (K::controllerMap))
        {
            if (auto* map = controllers->getActiveMap())
                map->sendAllFeedback();
        }
        else
        {
            controllers->setActiveMapById (controllerMapId);
        }
    }

    // Sent last, when connections, tempo, workspace and controller map have been dealt with, and
    // also when the filter held back both patches.
    router.sendChangeMessage();
}

void GlobalSnapshot::recallWorkspace()
{
    namespace K = GlobalSnapshotFilterKeys;

    auto* host = dataModule.getWorkspaceHost();

    // A layout that was never captured (a snapshot stored without a user interface, or written
    // by a version that kept none) holds none of the workspace's parts: nothing to recall.
    if (host == nullptr || workspaceTree.getNumChildren() == 0)
        return;

    // The two filter properties give four cases: neither set recalls the layout with its view set,
    // viewSet alone recalls the layout without it, workspace alone recalls just the view set, and
    // both together recall nothing.
    const bool withViewSet = ! filter.isPropertyIncluded (K::viewSet);

    if (! filter.isPropertyIncluded (K::workspace))
        host->recallWorkspace (workspaceTree, withViewSet);
    else if (withViewSet)
        host->recallWorkspaceViewSet (workspaceTree);
}

void GlobalSnapshot::recall()
{
    // Goes through the model's snapshot list and not straight to apply(), so without a list
    // nothing is recalled.
    if (auto* snapshots = dataModule.getGlobalSnapshotList())
        snapshots->recallSnapshot (this);
}

//==============================================================================
void GlobalSnapshot::prepareFade (int fadeTimeMs)
{
    auto* processors = dataModule.getProcessorManager();

    if (processors == nullptr)
        return;

    // The number of 5 ms ticks in the fade; a fade shorter than one tick lands at its first.
    const int ticks = juce::jmax (1, fadeTimeMs / 5);
    // NaN marks a parameter the fade must not move. It is distinct from 0, the step of a parameter
    // already at its target.
    constexpr float leaveAlone = std::numeric_limits<float>::quiet_NaN();

    for (auto* state : pluginStates)
    {
        // Cleared before the tests below, so that a plug-in now filtered out or gone keeps no
        // steps from an earlier fade; fadeStep() takes an empty array as nothing to do.
        state->fadeSteps.clearQuick();

        if (filter.isProcessorIncluded (state->pluginId))
            continue;

        auto plugin = processors->getPluginById (state->pluginId);

        if (plugin == nullptr)
            continue;

        const auto& parameters = plugin->getPluginParameters();
        const auto& stored = state->settings.getSnapshot();
        // One entry for each live parameter, so that index i means the same parameter in the
        // steps, the stored values and getPluginParameters().
        state->fadeSteps.resize (parameters.size());

        for (int i = 0; i < parameters.size(); ++i)
        {
            // A parameter beyond the stored values (the plug-in gained parameters) or whose
            // stored value was unusable is left where it is.
            const double target = i < stored.getNumValues() ? stored.getValue (i) : std::nan ("");
            auto* parameter = parameters.getUnchecked (i);

            if (parameter == nullptr || ! std::isfinite (target))
            {
                state->fadeSteps.set (i, leaveAlone);
                continue;
            }

            const float s = (float) target;
            const float c = parameter->getValue();
            // A parameter at 0.2 with a stored 0.7 and a fade of 1000 ms gets 0.5 / 200 = 0.0025
            // per tick. The step is fixed here from the value of the moment, and fadeStep() does
            // not compute it anew.
            state->fadeSteps.set (i, s == c ? 0.0f : (s - c) / (float) ticks);
        }
    }
}

void GlobalSnapshot::fadeStep()
{
    auto* processors = dataModule.getProcessorManager();

    if (processors == nullptr)
        return;

    for (auto* state : pluginStates)
    {
        // Filter and isolation are tested on each tick, so a plug-in filtered out or isolated in
        // mid-fade stops where it is. No ticks are counted here: the caller must stop after the
        // number prepareFade() divided by, as further calls hand out the same steps again.
        if (state->fadeSteps.isEmpty() || filter.isProcessorIncluded (state->pluginId))
            continue;

        auto plugin = processors->getPluginById (state->pluginId);

        if (plugin == nullptr || plugin->isIsolated())
            continue;

        state->settings.getSnapshot().applyParameterSteps (plugin.get(), state->fadeSteps, nullptr);
    }
}

void GlobalSnapshot::claimProcessors (Cue* cue)
{
    auto* processors = dataModule.getProcessorManager();

    if (processors == nullptr)
        return;

    for (auto* state : pluginStates)
    {
        // Isolated plug-ins get the cue too, although apply() and fadeStep() skip them; chains get
        // none.
        if (filter.isProcessorIncluded (state->pluginId))
            continue;

        if (auto plugin = processors->getPluginById (state->pluginId))
            plugin->setTriggeringCue (cue);
    }
}

//==============================================================================
void GlobalSnapshot::saveToValueTree (juce::ValueTree tree) const
{
    namespace T = GlobalSnapshotKeys;

    // A ValueTree is a handle, so writing to this by-value parameter fills the caller's tree.
    // Children are appended, not replaced, and loadFromValueTree() reads the first of each name,
    // so the tree passed in should not hold them yet.
    if (! tree.isValid())
        return;

    // Written as int64, so that an unsigned id above the int range stays positive: 3000000000 is
    // stored as such and not as -1294967296.
    tree.setProperty (T::id, (juce::int64) snapshotId, nullptr);
    tree.setProperty (T::name, name, nullptr);
    tree.setProperty (T::updateTime, updateTime.toMilliseconds(), nullptr);

    // A ValueTree node can have only one parent, so a copy goes in and workspaceTree stays free
    // for the next save.
    tree.appendChild (workspaceTree.isValid() ? workspaceTree.createCopy() : juce::ValueTree (T::workspace), nullptr);

    juce::ValueTree midi (T::midiPatch);
    midiPatch.writeToValueTree (midi);
    tree.appendChild (midi, nullptr);

    juce::ValueTree audio (T::audioPatch);
    audioPatch.writeToValueTree (audio);
    tree.appendChild (audio, nullptr);

    tree.setProperty (T::controllerMapId, (juce::int64) controllerMapId, nullptr);

    juce::ValueTree sync (T::tempoAndSync);
    sync.setProperty (T::tempo, tempo, nullptr);
    sync.setProperty (T::playing, playing, nullptr);
    sync.setProperty (T::midiClockActive, midiClockActive, nullptr);
    sync.setProperty (T::timeSigNum, timeSigNumerator, nullptr);
    sync.setProperty (T::timeSigDenum, timeSigDenominator, nullptr);
    tree.appendChild (sync, nullptr);

    juce::ValueTree chainsTree (T::chains);

    for (auto* state : chainStates)
    {
        juce::ValueTree chainTree (T::chain);
        chainTree.setProperty (T::chainId, (juce::int64) state->chainId, nullptr);
        state->settings.writeToValueTree (chainTree);
        chainsTree.appendChild (chainTree, nullptr);
    }

    tree.appendChild (chainsTree, nullptr);

    juce::ValueTree pluginsTree (T::plugins);

    for (auto* state : pluginStates)
    {
        juce::ValueTree pluginTree (T::plugin);
        pluginTree.setProperty (T::pluginId, (juce::int64) state->pluginId, nullptr);
        state->settings.writeToValueTree (pluginTree);
        pluginsTree.appendChild (pluginTree, nullptr);
    }

    tree.appendChild (pluginsTree, nullptr);

    juce::ValueTree filterTree (T::filter);
    filter.saveToValueTree (filterTree);
    tree.appendChild (filterTree, nullptr);
}

void GlobalSnapshot::loadFromValueTree (const juce::ValueTree& tree)
{
    namespace T = GlobalSnapshotKeys;

    if (! tree.isValid())
        return;

    snapshotId = readStoredSnapshotUnsigned (tree.getProperty (T::id, 0));
    name = tree.getProperty (T::name).toString();
    updateTime = juce::Time ((juce::int64) tree.getProperty (T::updateTime, 0));

    // With a main content the layout is read as a workspace; without one it is kept as it was
    // stored, so that a model without user interface writes back what it read.
    const auto storedWorkspace = tree.getChildWithName (T::workspace);

    if (! storedWorkspace.isValid())
        workspaceTree = juce::ValueTree (T::workspace);
    else if (auto* host = dataModule.getWorkspaceHost())
        workspaceTree = host->readWorkspaceTree (storedWorkspace);
    else
        workspaceTree = storedWorkspace.createCopy();

    // Both patches are cleared first, so that connections held before the load do not mix with the
    // stored ones.
    midiPatch.clear();
    midiPatch.restoreFromValueTree (tree.getChildWithName (T::midiPatch));
    audioPatch.clear();
    audioPatch.restoreFromValueTree (tree.getChildWithName (T::audioPatch));

    // A missing child gives an invalid tree, whose getProperty() returns the defaults: tempo and
    // time signature then read as 0 and both flags as off.
    const auto sync = tree.getChildWithName (T::tempoAndSync);
    tempo = (double) sync.getProperty (T::tempo, 0.0);
    playing = (bool) sync.getProperty (T::playing, false);
    midiClockActive = (bool) sync.getProperty (T::midiClockActive, false);
    timeSigNumerator = (int) sync.getProperty (T::timeSigNum, 0);
    timeSigDenominator = (int) sync.getProperty (T::timeSigDenum, 0);

    controllerMapId = readStoredSnapshotUnsigned (tree.getProperty (T::controllerMapId, 0));

    chainStates.clear();

    for (const auto& chainTree : tree.getChildWithName (T::chains))
    {
        auto* state = chainStates.add (new ChainState());
        // Unlike the snapshot id this is a signed int, widened to int64 on saving, so narrowing it
        // gives back the same value, negative ones included.
        state->chainId = (int) (juce::int64) chainTree.getProperty (T::chainId, 0);
        state->settings.readFromValueTree (chainTree);
    }

    pluginStates.clear();

    for (const auto& pluginTree : tree.getChildWithName (T::plugins))
    {
        auto* state = pluginStates.add (new PluginState());
        state->pluginId = (int) (juce::int64) pluginTree.getProperty (T::pluginId, 0);
        state->settings.readPluginFromValueTree (pluginTree);
    }

    // Unlike the parts above, a missing filter child leaves the current filter as it is.
    const auto filterTree = tree.getChildWithName (T::filter);

    if (filterTree.isValid())
        filter.loadFromValueTree (filterTree);

    // The tree names processors by the ids they were stored with; one that got a new id on load
    // is followed to it.
    if (auto* processors = dataModule.getProcessorManager(); processors != nullptr && processors->hasRestoredIdChanges())
        remapProcessorIds ([processors] (int id) { return processors->findRestoredProcessorId (id); });

    // Comes last, so that the list hears of the change when the new ids are already in place.
    if (list != nullptr)
        list->notifySnapshotChanged (*this);
}

void GlobalSnapshot::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    // Each id must pass through newIdOf once: if 5 becomes 7 and 7 becomes 9, a second pass over
    // the same data would turn the former 5 into 9. A new member that holds processor ids has to
    // be remapped here as well.
    for (auto* state : chainStates)
    {
        state->chainId = newIdOf (state->chainId);
        state->settings.remapProcessorIds (newIdOf);
    }

    for (auto* state : pluginStates)
        state->pluginId = newIdOf (state->pluginId);

    audioPatch.remapNodeIds (newIdOf);
    midiPatch.remapNodeIds (newIdOf);
    filter.remapProcessorIds (newIdOf);

    // The stored layout's view set names plug-ins too, also where it is kept as it was read.
    ViewSet::remapStoredProcessorIds (workspaceTree, newIdOf);
}

//==============================================================================
bool GlobalSnapshot::hasStateForProcessor (const VnProcessorBase* processor) const
{
    if (processor == nullptr)
        return false;

    const int id = processor->getProcessorId();

    for (auto* state : pluginStates)
        if (state->pluginId == id)
            return true;

    // A processor also counts when it only appears in a chain's stored processor order, without a
    // state of its own.
    for (auto* state : chainStates)
        if (state->chainId == id || state->settings.findProcessorOrderEntry (id))
            return true;

    return false;
}

void GlobalSnapshot::removeProcessorStates (const VnProcessorBase* processor)
{
    if (processor != nullptr)
        removeStatesOf (processor->getProcessorId());
}

void GlobalSnapshot::removeStatesOf (int processorId)
{
    // Runs backwards because a removal moves the later entries down by one, while the indices
    // still to be visited stay valid.
    for (int i = chainStates.size(); --i >= 0;)
        if (chainStates.getUnchecked (i)->chainId == processorId)
            chainStates.remove (i);

    for (int i = pluginStates.size(); --i >= 0;)
        if (pluginStates.getUnchecked (i)->pluginId == processorId)
            pluginStates.remove (i);
}

void GlobalSnapshot::pruneMissingProcessors()
{
    auto* processors = dataModule.getProcessorManager();

    // Without a processor manager no id can be looked up, so the states are kept rather than taken
    // for missing ones.
    if (processors == nullptr)
        return;

    for (int i = chainStates.size(); --i >= 0;)
        if (processors->getProcessorById (chainStates.getUnchecked (i)->chainId) == nullptr)
            chainStates.remove (i);

    for (int i = pluginStates.size(); --i >= 0;)
        if (processors->getProcessorById (pluginStates.getUnchecked (i)->pluginId) == nullptr)
            pluginStates.remove (i);
}
