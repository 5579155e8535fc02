/*
 * Copies the program's state out into value trees and plain state structs, puts such data back in,
 * and turns the model's notifications into calls on one listener. The managers are looked up
 * through dataModule when a call needs them, and a null one makes the call do nothing or return an
 * empty or default result. Reading and applying work without a listener; notifications need
 * setListener first, since the listener pointer also records whether the registrations exist. The
 * applyingSnapshots flag links loading to notifying: while a received snapshot list is being
 * loaded, changes to that list are not passed on.
 */
#include "project/DataModuleSyncModel.h"

#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/PatchContainer.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "project/SyncEnvelope.h"

namespace
{
    const juce::Identifier syncProjectDataType = SyncEnvelope::getTypeName (SyncEnvelope::Type::projectData);
    const juce::Identifier syncRoutingType = SyncEnvelope::getTypeName (SyncEnvelope::Type::routing);
    // The two child names are shared by writeRouting, which creates the children, and
    // applyRouting, which looks them up. If the sending and the receiving program disagree on the
    // text, the child is not found and that patch is skipped.
    const juce::Identifier syncAudioPatchType { "AudioPatch" };
    const juce::Identifier syncMidiPatchType { "MidiPatch" };
    const juce::Identifier syncSnapshotsChangedType = SyncEnvelope::getTypeName (SyncEnvelope::Type::globalSnapshotChanged);
}

DataModuleSyncModel::DataModuleSyncModel (DataModule& d) : dataModule (d) {}

DataModuleSyncModel::~DataModuleSyncModel()
{
    // Unregistering goes through dataModule's managers, so the DataModule must outlive this
    // object.
    unregisterAll();
}

void DataModuleSyncModel::setListener (Listener* newListener)
{
    // Must run before the new pointer is stored: unregisterAll uses the old pointer to tell
    // whether there is anything to remove, and sets it to null at the end. Passing the same
    // listener again therefore renews every registration.
    unregisterAll();
    listener = newListener;

    if (listener != nullptr)
        registerAll();
}

void DataModuleSyncModel::registerAll()
{
    if (auto* projectManager = dataModule.getProjectManager())
        projectManager->addProjectFileListener (this);

    if (auto* audioCore = dataModule.getAudioCore())
    {
        audioCore->getRouter().addGraphStructureListener (this);
        audioCore->getGraphProcessor().addChangeListener (this);
    }

    if (auto* processorManager = dataModule.getProcessorManager())
    {
        processorManager->addProcessorListener (this);
        processorManager->getChainManager()->addListener (this);

        // Processors and chains that exist already are picked up here; the ones that come later
        // arrive through processorAdded.
        for (const auto& processor : processorManager->getProcessors())
            listenTo (processor.get());

        auto* chains = processorManager->getChainManager();

        for (int i = 0; i < chains->getNumChains(); ++i)
            listenTo (chains->getChain (i));
    }

    if (auto* cueLists = dataModule.getCueListManager())
    {
        cueLists->addChangeListener (this);
        cueLists->addListener (this);
    }

    // Remembered so that unregisterAll can tell whether the model still has the list that was
    // registered with.
    snapshotListHeard = dataModule.getGlobalSnapshotList();

    if (snapshotListHeard != nullptr)
        snapshotListHeard->addListener (this);
}

void DataModuleSyncModel::unregisterAll()
{
    // No listener means registerAll has not run since the last removal, so a second call, such as
    // the destructor's after setListener (nullptr), ends here.
    if (listener == nullptr)
        return;

    if (auto* projectManager = dataModule.getProjectManager())
        projectManager->removeProjectFileListener (this);

    if (auto* audioCore = dataModule.getAudioCore())
    {
        audioCore->getRouter().removeGraphStructureListener (this);
        audioCore->getGraphProcessor().removeChangeListener (this);
    }

    if (auto* processorManager = dataModule.getProcessorManager())
    {
        processorManager->removeProcessorListener (this);
        processorManager->getChainManager()->removeListener (this);
    }

    // The set holds plain pointers and each is dereferenced here, so a processor must leave the
    // set before it is destroyed. processorRemoved takes care of that.
    for (auto* processor : listened)
        processor->removeProcessorListener (this);

    listened.clear();

    if (auto* cueLists = dataModule.getCueListManager())
    {
        cueLists->removeChangeListener (this);
        cueLists->removeListener (this);
    }

    // The remembered pointer is compared before it is used: if the model has another list by now,
    // the old one may be gone and must not be touched.
    if (snapshotListHeard != nullptr && snapshotListHeard == dataModule.getGlobalSnapshotList())
        snapshotListHeard->removeListener (this);

    snapshotListHeard = nullptr;
    listener = nullptr;
}

void DataModuleSyncModel::listenTo (VnProcessorBase* processor)
{
    // insert reports whether the pointer was new, so a processor reached twice, once by the loops
    // in registerAll and once by processorAdded, is registered with only once.
    if (processor != nullptr && listened.insert (processor).second)
        processor->addProcessorListener (this);
}

std::shared_ptr<VnProcessorBase> DataModuleSyncModel::findProcessor (int processorId) const
{
    auto* processorManager = dataModule.getProcessorManager();

    if (processorManager == nullptr)
        return {};

    // Ids of processors and of chains are looked up through the same call: processors first, then
    // the chain with that node id. The shared pointer returned keeps the object alive while the
    // caller works on it.
    if (auto processor = processorManager->getProcessorById (processorId))
        return processor;

    return processorManager->getChainManager()->getChainForNodeId (processorId);
}

//==============================================================================
bool DataModuleSyncModel::isProjectIdle() const
{
    auto* projectManager = dataModule.getProjectManager();
    // Without a project manager nothing can be loading, so that counts as idle.
    return projectManager == nullptr || projectManager->getProject().getLoadState() == Project::idle;
}

juce::ValueTree DataModuleSyncModel::writeProject()
{
    juce::ValueTree root (syncProjectDataType);

    // Without a project manager the result is a valid tree that has only its type and no content.
    if (auto* projectManager = dataModule.getProjectManager())
        projectManager->getProject().writeState (root);

    return root;
}

void DataModuleSyncModel::loadProject (const juce::ValueTree& projectData)
{
    auto* projectManager = dataModule.getProjectManager();

    if (projectManager == nullptr)
        return;

    // The data arrives under the sync message's type, while the loader is given a tree of the
    // project file's type. The content is therefore copied under a new root, which also leaves the
    // caller's tree unchanged.
    juce::ValueTree root (Project::projectFileType);
    root.copyPropertiesAndChildrenFrom (projectData, nullptr);

    // The project loader creates only plug-ins of this machine's known list; others become
    // placeholders that keep what the primary stored.
    if (projectManager->closeProject (false))
        projectManager->getProject().loadProject (root, true);
}

bool DataModuleSyncModel::readProcessorState (int processorId, ProcessorState& state) const
{
    auto processor = findProcessor (processorId);

    // On false the caller's state has not been touched, since every field is written after this
    // check.
    if (processor == nullptr)
        return false;

    state.id = processor->getProcessorId();
    state.enabled = processor->isProcessingEnabled();
    state.bypassed = processor->isBypassed();
    state.audioMute = processor->isAudioMuted();
    state.midiMute = processor->isMidiMuted();
    state.name = processor->getName();
    state.inGain = processor->getInputGain();
    state.outGain = processor->getOutputGain();
    return true;
}

void DataModuleSyncModel::applyProcessorState (const ProcessorState& state)
{
    auto processor = findProcessor (state.id);

    // An id that is unknown here is ignored, for example when the processor was removed before its
    // state arrived.
    if (processor == nullptr)
        return;

    processor->setProcessingEnabled (state.enabled, false);
    processor->setBypassed (state.bypassed, false);
    processor->setAudioMute (state.audioMute, false);
    processor->setMidiMute (state.midiMute, false, false);
    processor->setName (state.name, false);
    processor->setInputGain ((float) state.inGain, false);
    processor->setOutputGain ((float) state.outGain, false);
}

SyncModel::TransportState DataModuleSyncModel::readTransport() const
{
    TransportState state;

    if (auto* audioCore = dataModule.getAudioCore())
    {
        const auto& graph = audioCore->getGraphProcessor();
        state.tempo = graph.getTempo();
        state.playing = graph.isPlaying();
        state.numerator = graph.getTimeSigNumerator();
        state.denominator = graph.getTimeSigDenominator();
    }

    return state;
}

// Tempo and time signature are set before the transport is started, so playback begins with the
// new values. Start and stop are called only on a difference: a state with playing true that
// reaches a running graph changes the tempo and does not start it again.
void DataModuleSyncModel::applyTransport (const TransportState& state)
{
    auto* audioCore = dataModule.getAudioCore();

    if (audioCore == nullptr)
        return;

    auto& graph = audioCore->getGraphProcessor();
    graph.setTempoAndTimeSignature (state.tempo, state.numerator, state.denominator);

    if (state.playing && ! graph.isPlaying())
        graph.startTransport();
    else if (! state.playing && graph.isPlaying())
        graph.stopTransport();
}

// False means that no cue list is selected, and both uids are left as they were. True with a
// cueUid of 0 means that the selected list has no next cue.
bool DataModuleSyncModel::readNextCue (juce::int64& listUid, juce::int64& cueUid) const
{
    auto* cueLists = dataModule.getCueListManager();
    auto* list = cueLists != nullptr ? cueLists->getSelectedCueList() : nullptr;

    if (list == nullptr)
        return false;

    listUid = list->getUid();
    auto* next = list->getNextCue();
    cueUid = next != nullptr ? next->getUid() : 0;
    return true;
}

void DataModuleSyncModel::applyNextCue (juce::int64 listUid, juce::int64 cueUid)
{
    auto* cueLists = dataModule.getCueListManager();
    auto* list = cueLists != nullptr ? cueLists->getCueListByUid ((int) listUid) : nullptr;

    if (list == nullptr)
        return;

    // The list is selected only if it is not selected yet, so a repeated message does not cause
    // another selection.
    if (cueLists->getSelectedCueList() != list)
        cueLists->setSelectedCueList (list, true);

    // Reverses the coding of readNextCue: 0 stands for no next cue and clears it, any other value
    // is looked up in the list.
    list->setNextCue (cueUid != 0 ? list->findCueByUid ((int) cueUid) : nullptr);
}

juce::ValueTree DataModuleSyncModel::writeRouting() const
{
    auto* audioCore = dataModule.getAudioCore();

    // An invalid tree tells the caller that there is no router to read, unlike a routing tree with
    // two empty patches.
    if (audioCore == nullptr)
        return {};

    PatchContainer audio, midi;
    audioCore->getRouter().getAudioConnections (audio);
    audioCore->getRouter().getMidiConnections (midi);

    juce::ValueTree routing (syncRoutingType), audioTree (syncAudioPatchType), midiTree (syncMidiPatchType);
    audio.writeToValueTree (audioTree);
    midi.writeToValueTree (midiTree);
    routing.appendChild (audioTree, nullptr);
    routing.appendChild (midiTree, nullptr);
    return routing;
}

void DataModuleSyncModel::applyRouting (const juce::ValueTree& routing)
{
    auto* audioCore = dataModule.getAudioCore();

    if (audioCore == nullptr)
        return;

    // Audio and MIDI are applied independently. A missing child leaves the connections of that
    // kind alone, whereas a child that is present but empty is still applied, as an empty patch.
    for (const auto& type : { syncAudioPatchType, syncMidiPatchType })
    {
        const auto child = routing.getChildWithName (type);

        if (! child.isValid())
            continue;

        PatchContainer patch;
        patch.restoreFromValueTree (child);
        audioCore->getRouter().applyConnections (patch, nullptr, true, true, false);
    }
}

juce::ValueTree DataModuleSyncModel::writeGlobalSnapshots() const
{
    juce::ValueTree tree (syncSnapshotsChangedType);

    if (auto* snapshots = dataModule.getGlobalSnapshotList())
        snapshots->saveToValueTree (tree);

    return tree;
}

void DataModuleSyncModel::loadGlobalSnapshots (const juce::ValueTree& tree)
{
    auto* snapshots = dataModule.getGlobalSnapshotList();

    if (snapshots == nullptr)
        return;

    // Clearing and refilling the list can raise snapshot notifications, which would be reported as
    // changes made here and could send the list back where it came from. The setter restores the
    // flag on return, also when an exception is thrown.
    const juce::ScopedValueSetter<bool> applying (applyingSnapshots, true);
    snapshots->clear();
    snapshots->loadFromValueTree (tree);
}

void DataModuleSyncModel::recallGlobalSnapshot (int snapshotId)
{
    // The applyingSnapshots flag is not set here, so a recall made through this method is reported
    // by snapshotRecalled like any other.
    if (auto* snapshots = dataModule.getGlobalSnapshotList())
        snapshots->recallSnapshotById (snapshotId);
}

std::vector<std::pair<int, std::vector<float>>> DataModuleSyncModel::takeChangedPluginParameters()
{
    std::vector<std::pair<int, std::vector<float>>> changed;

    if (auto* processorManager = dataModule.getProcessorManager())
    {
        for (const auto& container : processorManager->getPlugins())
        {
            // Fetching also clears the container's flag, so a change is handed out once: a second
            // call with no change in between returns nothing for this plug-in. The caller must not
            // drop the result.
            if (container == nullptr || ! container->fetchAndClearParametersChanged())
                continue;

            std::vector<float> values;

            if (auto* instance = container->getPluginInstance())
                for (auto* parameter : instance->getParameters())
                    values.push_back (parameter->getValue());

            // All values of the plug-in are sent, in parameter order, even if only one changed. A
            // container without an instance is still listed, with an empty vector.
            changed.emplace_back (container->getProcessorId(), std::move (values));
        }
    }

    return changed;
}

void DataModuleSyncModel::applyPluginParameters (int processorId, const std::vector<float>& values)
{
    auto* processorManager = dataModule.getProcessorManager();
    auto container = processorManager != nullptr ? processorManager->getPluginById (processorId) : nullptr;
    auto* instance = container != nullptr ? container->getPluginInstance() : nullptr;

    if (instance == nullptr)
        return;

    const auto& parameters = instance->getParameters();

    // Values are matched to parameters by index and the shorter side ends the loop: 3 values for a
    // plug-in with 5 parameters set the first 3. setValue does not call the parameter's listeners,
    // as setValueNotifyingHost would.
    for (size_t i = 0; i < values.size() && (int) i < parameters.size(); ++i)
        parameters[(int) i]->setValue (values[i]);
}

//==============================================================================
void DataModuleSyncModel::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor == nullptr)
        return;

    // Registered before the listener hears of the processor, so changes that the listener causes
    // in reply are already heard.
    listenTo (processor.get());

    if (listener != nullptr)
        listener->processorAdded (processor->getProcessorId());
}

void DataModuleSyncModel::processorRemoved (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Erasing by pointer first keeps unregisterAll from using a processor that is gone. The
    // processor itself must still exist during this call, because its id is read below.
    if (listened.erase (processor) > 0)
        processor->removeProcessorListener (this);

    if (listener != nullptr)
        listener->processorRemoved (processor->getProcessorId());
}

void DataModuleSyncModel::processorStructureChanged (VnProcessorBase*, int)
{
    if (listener != nullptr)
        listener->processorStructureChanged();
}

// Name and gains travel in the same ProcessorState as the switches, so these changes are all
// reported as one kind.
void DataModuleSyncModel::processorNameChanged (VnProcessorBase* processor)    { processorStateChanged (processor); }
void DataModuleSyncModel::processorGainChanged (VnProcessorBase* processor)    { processorStateChanged (processor); }

void DataModuleSyncModel::processorStateChanged (VnProcessorBase* processor)
{
    if (listener != nullptr && processor != nullptr)
        listener->processorStateChanged (processor->getProcessorId());
}

void DataModuleSyncModel::graphStructureChanged()
{
    if (listener != nullptr)
        listener->routingChanged();
}

void DataModuleSyncModel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (listener == nullptr)
        return;

    // Registrations exist with two broadcasters only, the cue list manager and the graph
    // processor, so whatever is not the first is the transport. Registering with a third would
    // need its own branch here.
    if (source == dataModule.getCueListManager())
        listener->cueListsChanged();
    else
        listener->transportChanged();
}

void DataModuleSyncModel::cueListChanged (int changeCode, int)
{
    // A fired cue moves the next cue without a next-cue notification of its own.
    if (listener != nullptr && (changeCode == CueListListener::nextCueChanged || changeCode == CueListListener::cueFired))
        listener->nextCueChanged();
}

void DataModuleSyncModel::snapshotAdded (GlobalSnapshot*)      { snapshotChanged(); }
void DataModuleSyncModel::snapshotRemoved (GlobalSnapshot*)    { snapshotChanged(); }
void DataModuleSyncModel::snapshotsCleared()                   { snapshotChanged(); }

void DataModuleSyncModel::snapshotChanged()
{
    // Additions, removals and clearing all pass through this check, which is why one flag is
    // enough to silence a whole load.
    if (listener != nullptr && ! applyingSnapshots)
        listener->globalSnapshotsChanged();
}

void DataModuleSyncModel::snapshotRecalled (GlobalSnapshot* snapshot, int)
{
    if (listener != nullptr && snapshot != nullptr)
        listener->globalSnapshotRecalled ((int) snapshot->getId());
}

//==============================================================================
void DataModuleSyncModel::projectLoaded (Project&)
{
    if (listener != nullptr)
        listener->projectLoaded();
}

void DataModuleSyncModel::projectClosed()
{
    if (listener != nullptr)
        listener->projectClosed();
}
