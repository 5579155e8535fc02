/*
 * Gives code outside the model one set of calls for projects, processors, cues, view sets,
 * transport, audio device and snapshots. Every call starts at the held model root, fetches the
 * manager it needs at that moment and passes the request on, so no manager or result is cached and
 * the root pointer is the sole state. Where a lookup is tested for null, a missing target ends in
 * an empty value or no action. Where a manager is dereferenced directly, as with the project
 * manager or the audio core's graph processor, it must exist before the call.
 */
#include "project/ApiController.h"

#include "control/LTCreader.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingTimeTracker.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

namespace
{
    // Accepts null so that callers can pass a cue lookup's result straight in. A cue numbered "12"
    // and named "Storm" gives "12"; with an empty number it gives "Storm". With both empty the
    // label is empty, just as for no cue.
    juce::String cueLabelOf (const Cue* cue)
    {
        if (cue == nullptr)
            return {};

        return cue->getCueNumber().isNotEmpty() ? cue->getCueNumber() : cue->getName();
    }
}

ApiController::ApiController (DataModule::Ptr root)
    : dataModule (std::move (root))
{
    // Tests the member because root has already been moved from. jassert acts in debug builds
    // only, and the methods below dereference the root without another check, so the caller must
    // pass a non-null one.
    jassert (dataModule != nullptr);
}

// Releases the counted reference and nothing more. Listeners registered through this object are
// not removed here, so their owners must do that before they are destroyed.
ApiController::~ApiController() = default;

Project& ApiController::getCurrentProject() const
{
    return dataModule->getProjectManager()->getProject();
}

juce::String ApiController::getProjectName() const
{
    return getCurrentProject().getName();
}

void ApiController::loadProjectFromTree (const juce::ValueTree& projectTree, bool silent)
{
    // Must come before the close: once closeProject has run, the open project is gone and a
    // rejected tree could no longer leave it untouched.
    if (! Project::isProjectTree (projectTree))
        return;

    auto* projects = dataModule->getProjectManager();
    projects->closeProject (false);
    // The project is asked for again after the close instead of being held across it, so the tree
    // goes into whatever project the manager has then.
    projects->getProject().loadProject (projectTree, silent);
    // Sent last, so that listeners which read the project find the state after the load and not
    // the emptied one in between.
    projects->sendChangeMessage();
}

//==============================================================================
std::vector<std::shared_ptr<VnProcessorBase>> ApiController::getAllProcessors() const
{
    // The shared pointers keep each processor alive for as long as the caller holds the vector,
    // even if the model drops it meanwhile.
    std::vector<std::shared_ptr<VnProcessorBase>> result;
    auto* processors = dataModule->getProcessorManager();

    // Null entries are skipped here and in the chain loop, so callers such as getAllProcessorIds
    // can dereference each element. Positions therefore need not match the manager's indices: with
    // plug-ins A, null, B and one chain, B is at 1 and the chain at 2.
    for (const auto& plugin : processors->getPlugins())
        if (plugin != nullptr)
            result.push_back (plugin);

    auto* chains = processors->getChainManager();

    for (int i = 0; i < chains->getNumChains(); ++i)
        if (auto chain = chains->getChainPtr (i))
            result.push_back (chain);

    return result;
}

juce::Array<juce::uint32> ApiController::getAllProcessorIds() const
{
    juce::Array<juce::uint32> ids;

    for (const auto& processor : getAllProcessors())
        ids.add ((juce::uint32) processor->getProcessorId());

    return ids;
}

const juce::Array<std::shared_ptr<PluginContainer>>& ApiController::getLoadedPlugins() const
{
    // Hands out a reference to the array, not a snapshot of it, so take a copy before doing
    // anything that may add or remove plug-ins during a loop. Unlike getAllProcessors it filters
    // nothing, so test the entries for null.
    return dataModule->getProcessorManager()->getPlugins();
}

std::shared_ptr<PluginContainer> ApiController::getPluginById (int processorId) const
{
    return dataModule->getProcessorManager()->getPluginById (processorId);
}

std::shared_ptr<VnProcessorBase> ApiController::getProcessorById (int processorId) const
{
    return dataModule->getProcessorManager()->getProcessorById (processorId);
}

juce::String ApiController::getProcessorName (int processorId) const
{
    // Empty text comes back both for an unknown id and for a processor whose name is empty; use
    // getProcessorById to tell the two apart.
    if (auto processor = getProcessorById (processorId))
        return processor->getName();

    return {};
}

bool ApiController::isProcessorIsolated (int processorId) const
{
    return dataModule->getProcessorManager()->isProcessorIsolated (processorId);
}

bool ApiController::setProcessorName (int processorId, const juce::String& newName)
{
    if (auto processor = getProcessorById (processorId))
    {
        processor->setName (newName, true);
        // True says that the processor was found, not that the new name differs from the old one.
        return true;
    }

    return false;
}

void ApiController::addProcessorListener (int processorId, vnProcessorListener* listener)
{
    // The id is resolved once, now. A listener for an id that no processor has yet is not
    // remembered, so add it after the processor exists.
    if (listener != nullptr)
        if (auto processor = getProcessorById (processorId))
            processor->addProcessorListener (listener);
}

void ApiController::removeProcessorListener (int processorId, vnProcessorListener* listener)
{
    if (listener != nullptr)
        if (auto processor = getProcessorById (processorId))
            processor->removeProcessorListener (listener);
}

void ApiController::addChainProcessorAddRemoveListener (ProcessorAddRemoveListener* listener)
{
    dataModule->getProcessorManager()->getChainManager()->addListener (listener);
}

//==============================================================================
juce::Result ApiController::recallCue (const juce::String& listNumber, const juce::String& cueNumber)
{
    if (auto* cues = dataModule->getCueListManager())
        return cues->fireCue (listNumber, cueNumber);

    // Covers a missing manager only; an unknown list or cue number is answered by fireCue, whose
    // result is passed on unchanged.
    return juce::Result::fail ("There are no cue lists");
}

juce::Result ApiController::recallCue (const juce::String& cueNumber)
{
    // The target depends on which list is selected at the time of the call. A caller that must
    // reach a fixed list uses the form with a list number.
    if (auto* cues = dataModule->getCueListManager())
        return cues->fireCueInSelectedList (cueNumber);

    return juce::Result::fail ("There are no cue lists");
}

juce::String ApiController::getNextCueName() const
{
    // The manager, the selected list and its next cue can each be absent; the first two are tested
    // here and the third inside cueLabelOf.
    if (auto* cues = dataModule->getCueListManager())
        if (auto* list = cues->getSelectedCueList())
            return cueLabelOf (list->getNextCue());

    return {};
}

juce::String ApiController::getActiveCueName() const
{
    // Asks the manager and not the selected list, so this label and the one from getNextCueName
    // can belong to different lists.
    if (auto* cues = dataModule->getCueListManager())
        return cueLabelOf (cues->getCurrentCue());

    return {};
}

void ApiController::addCueListListener (CueListListener* listener)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->addListener (listener);
}

void ApiController::removeCueListListener (CueListListener* listener)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->removeListener (listener);
}

CueListManager& ApiController::getCueListManager() const
{
    // Dereferenced without the null test that the cue calls above make, because a reference cannot
    // express absence. Call it only when the model has a cue list manager.
    return *dataModule->getCueListManager();
}

//==============================================================================
void ApiController::recallViewSet (int index)
{
    dataModule->recallViewSet (index);
}

juce::ValueTree ApiController::getViewSetsStructure() const
{
    auto structure = dataModule->getViewSetsState();
    // An invalid tree is replaced by an empty one, so callers can loop over the children without a
    // validity test.
    return structure.isValid() ? structure : juce::ValueTree ("ViewSetsStructure");
}

void ApiController::selectChain (int chainOrder)
{
    if (auto* processors = dataModule->getProcessorManager())
        if (auto chain = processors->getChainManager()->getChainAtOrder (chainOrder))
            dataModule->selectProcessor (chain.get());
}

void ApiController::selectChainByName (const juce::String& name)
{
    if (auto* processors = dataModule->getProcessorManager())
        if (auto chain = processors->getChainManager()->getChainByName (name))
            dataModule->selectProcessor (chain.get());
}

//==============================================================================
void ApiController::setTempo (double bpm)
{
    // The tempo lives in the graph processor alone. At 120, setTempo (-5) therefore leaves
    // getTempo at 120, and a caller can read back what was accepted.
    dataModule->getAudioCore()->getGraphProcessor().setTempo (bpm);
}

double ApiController::getTempo() const
{
    return dataModule->getAudioCore()->getGraphProcessor().getTempo();
}

void ApiController::addTransportListener (juce::ChangeListener* listener)
{
    // A change callback carries only its source and no values, so the listener has to read the
    // tempo or transport state itself.
    if (listener != nullptr)
        dataModule->getAudioCore()->getGraphProcessor().addChangeListener (listener);
}

void ApiController::removeTransportListener (juce::ChangeListener* listener)
{
    dataModule->getAudioCore()->getGraphProcessor().removeChangeListener (listener);
}

void ApiController::addProjectDataListener (ProjectDataListener* listener)
{
    if (auto* manager = dataModule->getProjectManager())
        manager->addProjectDataListener (listener);
}

void ApiController::addProjectFileListener (ProjectFileListener* listener)
{
    if (auto* manager = dataModule->getProjectManager())
        manager->addProjectFileListener (listener);
}

void ApiController::removeProjectFileListener (ProjectFileListener* listener)
{
    if (auto* manager = dataModule->getProjectManager())
        manager->removeProjectFileListener (listener);
}

void ApiController::addTimecodeListener (LtcTimecode::Listener* listener)
{
    // Without a reader the listener is dropped silently and not kept for later; it must be added
    // again once a reader exists.
    if (auto reader = dataModule->getAudioCore()->getLtcReader())
        reader->addListener (listener);
}

void ApiController::removeTimecodeListener (LtcTimecode::Listener* listener)
{
    if (auto reader = dataModule->getAudioCore()->getLtcReader())
        reader->removeListener (listener);
}

GraphProcessor& ApiController::getGraphProcessor() const
{
    return dataModule->getAudioCore()->getGraphProcessor();
}

AudioEngine::Router& ApiController::getRouter() const
{
    return dataModule->getAudioCore()->getRouter();
}

double ApiController::getProcessingLoad() const
{
    if (auto* tracker = dataModule->getAudioCore()->getProcessingTimeTracker())
        return tracker->getCpuUsage();

    // Zero stands for no tracker as well as for no load.
    return 0.0;
}

int ApiController::getDropoutCount() const
{
    if (auto* tracker = dataModule->getAudioCore()->getProcessingTimeTracker())
        return tracker->getXRunCount();

    return 0;
}

void ApiController::resetProcessingStats()
{
    if (auto* tracker = dataModule->getAudioCore()->getProcessingTimeTracker())
    {
        tracker->resetPeak();
        tracker->resetXRunCount();
    }
}

//==============================================================================
int ApiController::getBufferSize() const
{
    return dataModule->getAudioCore()->getBufferSize();
}

double ApiController::getSampleRate() const
{
    return dataModule->getAudioCore()->getSampleRate();
}

juce::Array<int> ApiController::getAvailableBufferSizes() const
{
    // Without a device this list is empty although getBufferSize still answers its fallback of
    // 512, so do not assume that the current size is in the list.
    if (auto* device = dataModule->getAudioCore()->getCurrentAudioDevice())
        return device->getAvailableBufferSizes();

    return {};
}

juce::Array<double> ApiController::getAvailableSampleRates() const
{
    if (auto* device = dataModule->getAudioCore()->getCurrentAudioDevice())
        return device->getAvailableSampleRates();

    return {};
}

bool ApiController::setBufferSize (int samples)
{
    // The value is not compared with getAvailableBufferSizes first; the return value is the
    // caller's only sign of a refusal.
    return dataModule->getAudioCore()->setBufferSize (samples);
}

bool ApiController::setSampleRate (double hz)
{
    return dataModule->getAudioCore()->setSampleRate (hz);
}

//==============================================================================
GlobalSnapshotList* ApiController::getGlobalSnapshotList() const noexcept
{
    // The snapshot calls below fetch the list through here each time and test it for null, so they
    // start to work as soon as the model has one.
    return dataModule->getGlobalSnapshotList();
}

void ApiController::recallGlobalSnapshot (int index)
{
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotAt (index);
}

void ApiController::recallGlobalSnapshotWithId (int snapshotId)
{
    // Ids and the indices of recallGlobalSnapshot are both plain ints, so the compiler does not
    // notice when one is passed for the other.
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotById (snapshotId);
}

void ApiController::recallGlobalSnapshotByName (const juce::String& name)
{
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotByName (name);
}

void ApiController::newGlobalSnapshot (const juce::String& name)
{
    // The number comes from the count, not from the names in use: with four snapshots an empty
    // name becomes "Snapshot 5", and after one is removed the next is "Snapshot 4".
    if (auto* list = getGlobalSnapshotList())
        list->createSnapshot (name.isEmpty() ? "Snapshot " + juce::String (list->getNumSnapshots() + 1) : name);
}

void ApiController::updateGlobalSnapshot (const juce::String& name)
{
    if (auto* list = getGlobalSnapshotList())
        if (auto* snapshot = list->getSnapshotByName (name))
            list->updateSnapshot (snapshot);
}

void ApiController::updateActiveGlobalSnapshot()
{
    if (auto* list = getGlobalSnapshotList())
        list->updateActiveSnapshot();
}

int ApiController::getNumGlobalSnapshots() const
{
    auto* list = getGlobalSnapshotList();
    // Zero without a list lets a loop over the indices simply not run.
    return list != nullptr ? list->getNumSnapshots() : 0;
}

GlobalSnapshot* ApiController::getSnapshot (int index) const
{
    auto* list = getGlobalSnapshotList();
    // The raw pointer carries no ownership, so fetch it again after the list may have changed
    // instead of storing it.
    return list != nullptr ? list->getSnapshot (index) : nullptr;
}

void ApiController::addGlobalSnapshotListener (GlobalSnapshotListener* listener)
{
    // A listener added before the list exists is not remembered, so register after the main
    // content has attached itself.
    if (auto* list = getGlobalSnapshotList())
        list->addListener (listener);
}

void ApiController::removeGlobalSnapshotListener (GlobalSnapshotListener* listener)
{
    if (auto* list = getGlobalSnapshotList())
        list->removeListener (listener);
}
