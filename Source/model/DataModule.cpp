/*
 * Builds the model's managers, connects them and takes them down again, and stands between them
 * and a user interface that may not be there. The constructor creates the managers, registers
 * listeners and starts audio; attachUi() later adds the global snapshot list, which is built with
 * the main content. Listeners are registered as raw pointers, so one that dies before its
 * broadcaster has to leave it first, and the destructor's order follows from that. Calls towards
 * the interface go through getMainContent() and fall away when it returns null. The free functions
 * at the end draw processor ids and reject those the model already uses.
 */
#include "model/DataModule.h"

#include "control/ControllerManager.h"
#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/LibraryController.h"
#include "model/MainContent.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "project/RedundancyModule.h"

namespace
{
    /** Each step of building, wiring, clearing and tearing down the model leaves one log line. */
    void logStep (const juce::String& text)
    {
        juce::Logger::writeToLog ("DataModule: " + text);
    }

    /** Resets a manager and logs that it is gone. */
    template <typename Manager>
    void deleteManager (std::unique_ptr<Manager>& manager, const char* name)
    {
        // reset() empties the pointer before the manager's destructor runs, so a getter asked
        // during that destructor already returns null.
        manager.reset();
        logStep (juce::String ("deleted ") + name);
    }
}

//==============================================================================
DataModule::DataModule (const AppContext& contextToUse)
    : context (contextToUse)
{
    // The managers receive this while the model is half built. A getter returns null until the
    // line that creates its manager has run, so a manager's constructor can count only on the
    // managers created above it.
    controllerManager = std::make_unique<ControllerManager> (this);
    logStep ("created ControllerManager");
    pluginTypeManager = std::make_unique<PluginTypeManager> (this);
    logStep ("created PluginTypeManager");
    audioCore = std::make_unique<AudioCore> (this, context.settings, context.midiPorts);
    logStep ("created AudioCore");
    processorManager = std::make_unique<ProcessorManager> (this);
    logStep ("created ProcessorManager");
    cueListManager = std::make_unique<CueListManager> (this);
    logStep ("created CueListManager");
    projectManager = std::make_unique<ProjectManager> (this);
    logStep ("created ProjectManager");
    libraryController = std::make_unique<LibraryController>();
    logStep ("created LibraryController");

    processorManager->addProcessorListener (libraryController.get());
    logStep ("LibraryController listens to ProcessorManager");

    audioCore->loadAudioMidiSettings();
    logStep ("audio device settings loaded");

    audioCore->addChangeListener (projectManager.get());
    logStep ("ProjectManager listens to AudioCore");
    audioCore->getRouter().addChangeListener (projectManager.get());
    logStep ("ProjectManager listens to Router");
    processorManager->addProcessorListener (projectManager.get());
    logStep ("ProjectManager listens to ProcessorManager");
    processorManager->getChainManager()->addChangeListener (projectManager.get());
    logStep ("ProjectManager listens to ChainManager");
    cueListManager->addChangeListener (projectManager.get());
    logStep ("ProjectManager listens to CueListManager");

    // Passes the address of the member, not of the constructor's argument, which may be gone after
    // construction. The member is declared before the managers and therefore outlives them.
    globalOscController = std::make_unique<GlobalOscController> (&context);
    logStep ("created GlobalOscController");

    audioCore->startAudio();
    logStep ("audio started");

    // Created last, when every other manager except the global snapshot list exists; that one
    // stays null until attachUi().
    redundancyModule = RedundancyModule::createForProgram (*this);
    logStep ("created RedundancyModule");
}

DataModule::~DataModule()
{
    // A user interface that outlives the model stops using it now.
    if (auto* ui = getMainContent())
        ui->detachFromModel();

    globalOscController->setEnabled (false);
    logStep ("remote control off");
    // Saved before closeAudioDevice(), so the save still finds the device open.
    audioCore->saveAudioMidiSettings();
    logStep ("audio device settings saved");
    audioCore->closeAudioDevice();
    logStep ("audio device closed");

    // Managers that die before the broadcasters they were registered with leave them first.
    deleteManager (redundancyModule, "RedundancyModule");
    // ProcessorManager is deleted two steps later and would otherwise hold a dangling pointer to
    // the library controller in between.
    processorManager->removeProcessorListener (libraryController.get());
    deleteManager (libraryController, "LibraryController");
    deleteManager (globalOscController, "GlobalOscController");
    // ProjectManager, and the global snapshot list if there is one, are still registered here.
    // Both are deleted later, so they are valid objects should the manager notify them on its way
    // out, and they need not leave it.
    deleteManager (processorManager, "ProcessorManager");
    deleteManager (controllerManager, "ControllerManager");
    deleteManager (cueListManager, "CueListManager");

    // AudioCore and its router outlive ProjectManager, so it has to leave both. ProcessorManager
    // and CueListManager are already gone, and calling them here would go through a null pointer.
    audioCore->removeChangeListener (projectManager.get());
    audioCore->getRouter().removeChangeListener (projectManager.get());

    // The list is null when no interface was ever attached.
    if (globalSnapshotList != nullptr)
        globalSnapshotList->removeListener (projectManager.get());

    deleteManager (projectManager, "ProjectManager");
    deleteManager (globalSnapshotList, "GlobalSnapshotList");
    deleteManager (audioCore, "AudioCore");
    deleteManager (pluginTypeManager, "PluginTypeManager");
}

//==============================================================================
void DataModule::attachUi (MainContent* component)
{
    // Only a repeated call finds a list here; on the first one there is nothing to unregister.
    if (globalSnapshotList != nullptr)
    {
        // The old list leaves the managers it listens to before it goes.
        processorManager->removeProcessorListener (globalSnapshotList.get());
        processorManager->getChainManager()->removeListener (globalSnapshotList.get());
    }

    // The new list is built before the assignment deletes the old one, so both exist for a moment.
    // ProjectManager does not leave the old list, because there the broadcaster is the one that
    // dies.
    globalSnapshotList = std::make_unique<GlobalSnapshotList> (this, component);
    logStep ("created GlobalSnapshotList");

    globalSnapshotList->addListener (projectManager.get());
    logStep ("ProjectManager listens to GlobalSnapshotList");

    mainContent = component;
    // The safe pointer turns null when JUCE deletes the component, while the plain pointer beside
    // it would dangle. If the object is not a juce::Component the cast gives null, and the model
    // behaves as if nothing were attached.
    mainContentComponent = dynamic_cast<juce::Component*> (component);
    logStep ("UiComponent attached");

    processorManager->addProcessorListener (globalSnapshotList.get());
    logStep ("GlobalSnapshotList listens to ProcessorManager");
    processorManager->getChainManager()->addListener (globalSnapshotList.get());
    logStep ("GlobalSnapshotList listens to ChainManager");

    redundancyModule->registerSyncListeners();
    logStep ("RedundancyModule sync listeners registered");
}

// Empties the managers but keeps the objects, so pointers to them and listener registrations stay
// valid. Nothing here starts audio again; that is left to the caller.
void DataModule::clearProject()
{
    // Has to come first: the steps below take away chains, plug-ins and connections that running
    // audio would be using.
    audioCore->muteAndStopAudio();
    logStep ("clear project 1/9: audio muted and stopped");

    processorManager->getChainManager()->removeAllChains();
    logStep ("clear project 2/9: chains removed");

    processorManager->removeAllPlugins();
    logStep ("clear project 3/9: plug-ins removed");

    audioCore->getRouter().disconnectHardwareOutputs();
    logStep ("clear project 4/9: hardware outputs disconnected");

    if (globalSnapshotList != nullptr)
        globalSnapshotList->clear();
    logStep ("clear project 5/9: global snapshots cleared");

    cueListManager->clear();
    logStep ("clear project 6/9: cue lists cleared");

    controllerManager->resetToDefaultMap();
    logStep ("clear project 7/9: controller maps reset");

    // The copy held in cues keeps the engine alive during the call; without an engine the step is
    // skipped but still logged.
    if (auto cues = audioCore->getAudioCueEngine())
        cues->stopAllCues();
    logStep ("clear project 8/9: audio cues stopped");

    if (auto reader = audioCore->getLtcReader())
        reader->setEnabled (false);
    logStep ("clear project 9/9: timecode reading off");
}

//==============================================================================
juce::AudioDeviceManager* DataModule::getAudioDeviceManager() const noexcept
{
    // Converts to the JUCE base class, which needs the full AudioCore type; the header only
    // forward declares it.
    return audioCore.get();
}

MidiHandler* DataModule::getMidiHandler() const noexcept
{
    return audioCore != nullptr ? audioCore->getMidiHandler() : nullptr;
}

AudioCueEngine* DataModule::getAudioCueEngine() const noexcept
{
    // Unwraps a smart pointer: the caller gets no share in the engine's ownership and must not
    // delete it.
    return audioCore != nullptr ? audioCore->getAudioCueEngine().get() : nullptr;
}

MainContent* DataModule::getMainContent() const noexcept
{
    // Tests the safe pointer but returns the plain one, so a deleted component reads as null. Ask
    // again for each use instead of storing the result.
    return mainContentComponent != nullptr ? mainContent : nullptr;
}

WorkspaceHost* DataModule::getWorkspaceHost() const noexcept
{
    return getMainContent();
}

//==============================================================================
bool DataModule::isProcessorIdUsed (int processorId) const
{
    // The null tests let this answer while managers are still being created or already being
    // deleted; a missing manager counts as not using the id.
    if (processorManager != nullptr)
    {
        if (processorManager->isProcessorIdUsed (processorId))
            return true;

        if (processorManager->getChainManager()->getChainForNodeId (processorId) != nullptr)
            return true;
    }

    // The router has nodes that are neither plug-ins nor chains, such as the MIDI input devices
    // that fillMidiInputMenu() looks up by device id. A new processor must not share an id with
    // one of them.
    return audioCore != nullptr && audioCore->getRouter().hasNode (processorId);
}

bool DataModule::isSoloInPlaceMode() const
{
    // Without a project manager the answer is false, so listening follows the normal mode.
    return projectManager != nullptr && projectManager->getProject().getUseSIPmode();
}

void DataModule::setListenProcessor (VnProcessorBase* processor, bool on)
{
    if (isSoloInPlaceMode())
    {
        // Solo in place marks chains only: the given chain soloed, every other one muted by
        // solo (and both marks cleared when listen goes off). Plug-ins are not touched.
        auto* chains = processorManager->getChainManager();

        // With three chains and listen switched on for the second, the second is marked soloed and
        // the first and third muted by solo. Switching it off for the same chain clears all three
        // marks.
        for (int i = 0; i < chains->getNumChains(); ++i)
        {
            if (auto* chain = chains->getChain (i))
            {
                if (chain == processor)
                    chain->setSoloed (on);
                else
                    chain->setMutedBySolo (on);
            }
        }

        return;
    }

    // Outside solo in place, chains and plug-ins are handled alike, by id; null changes nothing.
    if (processor != nullptr)
        processorManager->setListenExclusive (processor->getProcessorId(), on);
}

bool DataModule::isListenActive (const VnProcessorBase* processor) const
{
    if (processor == nullptr)
        return false;

    // In solo-in-place mode only a soloed chain listens.
    if (isSoloInPlaceMode())
    {
        // A plug-in fails the cast and reports false in this mode, even if its own listen flag is
        // on.
        auto* chain = dynamic_cast<const ProcessorChain*> (processor);
        return chain != nullptr && chain->isSoloed();
    }

    return processor->isListening();
}

//==============================================================================
void DataModule::refreshChainViews (ProcessorChain* chain, int newIndex)
{
    if (auto* ui = getMainContent())
        ui->chainMoved (chain, newIndex);
}

void DataModule::selectProcessor (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Ids from makeProcessorId() are never negative, so the cast keeps their value.
    if (auto* windows = getMainContent())
        windows->selectProcessor ((unsigned int) processor->getProcessorId());
}

void DataModule::deselectProcessor (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    if (auto* windows = getMainContent())
        windows->deselectProcessor ((unsigned int) processor->getProcessorId());
}

bool DataModule::isPluginWindowOpen (int processorId) const
{
    if (auto* windows = getMainContent())
        return windows->isPluginWindowOpen (processorId);

    return false;
}

void DataModule::setPluginWindowVisible (int processorId, bool show)
{
    if (auto* windows = getMainContent())
    {
        if (show)
            windows->showPluginWindow (processorId);
        else
            windows->hidePluginWindow (processorId);
    }
}

void DataModule::recallViewSet (int index)
{
    if (auto* windows = getMainContent())
        windows->recallViewSet (index);
}

juce::ValueTree DataModule::getViewSetsState() const
{
    if (auto* windows = getMainContent())
        return windows->getViewSetsStructure();

    // An invalid tree; callers can tell it from a real one with isValid().
    return {};
}

void DataModule::fillMidiInputMenu (juce::PopupMenu& menu, int processorId, bool listDevices) const
{
    // Uses -1 because a JUCE menu returns 0 when it is dismissed without a choice.
    menu.addItem (-1, juce::translate ("Not Connected"), true, false);

    if (! listDevices)
        return;

    const auto& inputs = getMidiHandler()->getInputDeviceList();
    auto& router = audioCore->getRouter();

    for (int i = 0; i < inputs.getNumDevices(); ++i)
    {
        const auto device = inputs.getDevice (i);

        // Disabled devices are left out, even one that is still connected to the processor.
        if (! device->isEnabled())
            continue;

        // The device's id serves as the source node in the router and as the menu item id, so the
        // chosen item directly names the node to connect.
        const auto ticked = router.isConnected (device->getDeviceId(), AudioEngine::Router::midiChannelIndex,
                                                processorId, AudioEngine::Router::midiChannelIndex);
        menu.addItem (device->getDeviceId(), device->getName(), true, ticked);
    }
}

//==============================================================================
int makeProcessorId (int randomPart, juce::uint32 milliseconds) noexcept
{
    // Unsigned arithmetic makes the overflow wrap in a defined way. A random part of 5 at 2000 ms
    // gives 102005.
    const auto sum = (juce::uint32) randomPart + milliseconds + (juce::uint32) 100000;

    // With a random part of 0 at 2147483648 ms the sum is 2147583648, negative as a signed number,
    // and becomes 1073791824. Halved results are at least 1073741824, so 0 can only come from a
    // sum that wraps to exactly 0.
    if ((juce::int32) sum < 0)
        return (int) (sum >> 1);

    return (int) sum;
}

int newProcessorId()
{
    return newProcessorId (nullptr);
}

int newProcessorId (const DataModule* model)
{
    // The approximate counter may not have moved between two calls, so ids drawn in quick
    // succession can differ by the random part alone.
    return newProcessorId (model,
                           [] { return juce::Random::getSystemRandom().nextInt (100000); },
                           [] { return juce::Time::getApproximateMillisecondCounter(); });
}

int newProcessorId (const DataModule* model,
                    const std::function<int()>& drawRandomPart,
                    const std::function<juce::uint32()>& readMilliseconds)
{
    // Loops until an id is accepted, so the two functions must not keep returning the same
    // rejected pair. The id is not reserved: it counts as used only once something in the model
    // has it.
    for (;;)
    {
        const auto randomPart = drawRandomPart();
        const auto id = makeProcessorId (randomPart, readMilliseconds());

        // 0 means "no id" to every caller; the wrap of the counter can produce it.
        if (id == 0 || (model != nullptr && model->isProcessorIdUsed (id)))
            continue;

        return id;
    }
}
