/*
 * Owns the project's hardware controllers and controller maps, builds controllers by type name
 * through a factory, and makes at most one map active at a time. Maps tie controls to parameters
 * by ids, which findControl and findControllable turn into live objects, so a removed control or
 * controllable is reported to each map. Quick assign pairs a moved control with a touched
 * parameter, in either order, in the active map. The last touched parameter is kept separately,
 * for touch and turn. Changes to the lists go out as change messages.
 */
#include "ControllerManager.h"

#include "CompanionController.h"
#include "ControlAssignment.h"
#include "ControllerEditorFactory.h"
#include "ControllerIds.h"
#include "ControllerMap.h"
#include "MackieMCU.h"
#include "MidiController.h"
#include "OSCcontroller.h"
#include "ProgramActionControl.h"
#include "VnControl.h"
#include "VnControllable.h"
#include "VnController.h"
#include "services/ModalPrompts.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/MainContent.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"
#include "model/ProcessorManager.h"
#include "storage/StoredFileReader.h"

namespace
{
    const juce::String loadControllerTitle ("Load Controller From File");

    /** Controller files are a few kilobytes; anything this large is not one. */
    constexpr juce::int64 maxControllerFileBytes = 16 * 1024 * 1024;

    /** Reads a controller file: the one place "*.ctrl2" files are read, through the guarded way
        in for stored files. Only a regular file of at most maxControllerFileBytes holding a whole
        tree with the root "VNController" gives a tree; otherwise the tree is invalid and error
        says why. */
    juce::ValueTree readControllerFile (const juce::File& file, juce::String& error)
    {
        // Only the size limit is set here; the other limits keep the reader's defaults.
        TreeDataReader::Limits limits;
        limits.maxBytes = maxControllerFileBytes;

        auto tree = StoredFileReader::readTree (file, error, limits);

        // The reader's reason, when it gave one, is put below the path, so the message names the
        // file in either case.
        if (! tree.isValid())
        {
            error = "The file is not a readable controller file:\n" + file.getFullPathName().quoted()
                      + (error.isNotEmpty() ? "\n\n" + error : juce::String());
            return {};
        }

        // A readable tree can still come from some other kind of file, so the root type decides.
        // The invalid tree returned tells the caller to show the error.
        if (! tree.hasType (ControllerIds::controllerFile))
        {
            error = "The file does not hold a controller:\n" + file.getFullPathName();
            return {};
        }

        return tree;
    }

    /** The program's built-in kinds of controller. */
    std::unique_ptr<VnController> createBuiltInController (const juce::String& typeName, ControllerManager& manager)
    {
        // A manager without a data module has no MIDI handler; the MIDI kinds are then built with
        // null.
        auto* model = manager.getDataModule();
        auto* midiHandler = model != nullptr ? model->getMidiHandler() : nullptr;

        // Type names are compared exactly, with case. A name that matches none gives null, and
        // createControllerFromTree then adds nothing.
        if (typeName == MidiController::typeName)
            return std::make_unique<MidiController> (&manager, midiHandler);

        if (typeName == MackieMCU::typeName)
            return std::make_unique<MackieMCU> (&manager, midiHandler);

        if (typeName == OSCcontroller::typeName)
            return std::make_unique<OSCcontroller> (&manager);

        if (typeName == CompanionController::typeName)
            return std::make_unique<CompanionController> (&manager);

        return nullptr;
    }

    /** A catalogue node for one processor with its parameter groups. */
    juce::ValueTree createCatalogueProcessorNode (VnProcessorBase& processor)
    {
        auto node = createControllerMapNode (processor, -1, processor.getName());
        node.setProperty (ControllerIds::ctrlIsProcessor, true, nullptr);
        processor.fillParameterTree (node);
        return node;
    }
}

//==============================================================================
ControllerManager::ControllerManager (DataModule* model)
    : dataModule (model),
      factory (createBuiltInController)
{
    // Leaves the new manager with one map that is active, so getActiveMap gives a map from the
    // start.
    resetToDefaultMap();
}

ControllerManager::~ControllerManager()
{
    // The quick assign timer stops first, so no tick reaches a manager being taken apart. Maps go
    // before controllers: an assignment detaches in its destructor, and this way its control still
    // exists then. Clearing the master reference turns the weak references held by open
    // new-controller dialogs to null, so a late OK does nothing.
    stopTimer();
    activeMap = nullptr;
    deleteAllMaps();
    deleteAllControllers();
    masterReference.clear();
}

void ControllerManager::deleteAllMaps()
{
    // Each map has left the list before its destructor runs, and going down from the end keeps the
    // indices still to come from shifting.
    for (int i = maps.size(); --i >= 0;)
        maps.remove (i);
}

void ControllerManager::deleteAllControllers()
{
    for (int i = controllers.size(); --i >= 0;)
        controllers.remove (i);
}

//==============================================================================
void ControllerManager::resetToDefaultMap()
{
    // With no active map set, setActiveMap below has nothing to deactivate and goes straight to
    // the new map.
    activeMap = nullptr;
    deleteAllControllers();
    deleteAllMaps();

    auto* map = maps.add (new ControllerMap (this));
    map->setName ("Default Controller Map");
    setActiveMap (map);
}

ControllerMap* ControllerManager::addNewMap()
{
    auto* map = maps.add (new ControllerMap (this));
    // The new map is already counted in the size, so the second map becomes "Controller Map 2".
    map->setName ("Controller Map " + juce::String (maps.size()));
    sendChangeMessage();
    return map;
}

void ControllerManager::removeMap (int index)
{
    // The last map cannot be removed, so this method does not leave the manager without one.
    if (maps.size() < 2 || ! juce::isPositiveAndBelow (index, maps.size()))
        return;

    const auto wasActive = maps[index] == getActiveMap();

    if (wasActive)
    {
        // The map is deactivated while it is still in the list, and the pointer is cleared so that
        // setActiveMap finds nothing to deactivate again.
        maps.getUnchecked (index)->deactivate();
        activeMap = nullptr;
    }

    maps.remove (index);

    // setActiveMap sends the change message itself, so only the other branch has to. The first
    // remaining map takes over.
    if (wasActive)
        setActiveMap (maps.getFirst());
    else
        sendChangeMessage();
}

ControllerMap* ControllerManager::duplicateMap (int index)
{
    // OwnedArray checks the index, so one out of range gives null here.
    auto* source = maps[index];

    if (source == nullptr)
        return nullptr;

    // The copy is made by writing the source and reading it back, so it takes over what writeState
    // and readState cover. The name is set after the read, which therefore cannot overwrite it.
    juce::ValueTree state (ControllerIds::controllerMap);
    source->writeState (state);

    // A new map is not active, so the copy's assignments stay detached.
    auto* copy = maps.add (new ControllerMap (this));
    copy->readState (state, false);
    copy->setName (source->getName() + " Copy");
    sendChangeMessage();
    return copy;
}

void ControllerManager::renameMap (int index)
{
    auto* map = maps[index];

    if (map == nullptr)
        return;

    auto newName = map->getName();

    // newName goes in as the current name and comes back as the entered one; a false answer leaves
    // the map as it is and sends no message.
    if (! ModalPrompts::askForName ({ map }, "Rename Controller Map", "New Name", newName))
        return;

    map->setName (newName);
    sendChangeMessage();
}

void ControllerManager::setActiveMap (ControllerMap* map)
{
    // Null is ignored, so the result of getMapById can be passed straight in and an unknown id
    // keeps the current map. A map that is not in this manager's list is turned away too.
    if (map == nullptr || ! maps.contains (map))
        return;

    // The old map lets go of the controls before the new one attaches; otherwise one control would
    // drive the parameters of both. Setting the map that is already active detaches and attaches
    // it again.
    if (auto* current = activeMap.get())
        current->deactivate();

    activeMap = map;
    map->activate();
    sendChangeMessage();

    // The text a control shows comes from its assignment, so the names are refreshed after the
    // switch.
    for (int i = 0; i < controllers.size(); ++i)
        controllers.getUnchecked (i)->refreshControlNames();
}

void ControllerManager::setActiveMapById (juce::uint32 mapId)
{
    setActiveMap (getMapById (mapId));
}

ControllerMap* ControllerManager::getMapById (juce::uint32 mapId) const
{
    for (auto* map : maps)
        if (map->getId() == mapId)
            return map;

    // An id of 0 stands for the active map, unless a map in the list has that id; another unknown
    // id gives null.
    return mapId == 0 ? getActiveMap() : nullptr;
}

ControllerMap* ControllerManager::getMap (int index) const noexcept
{
    return maps[index];
}

int ControllerManager::indexOfMap (const ControllerMap* map) const noexcept
{
    return maps.indexOf (map);
}

int ControllerManager::getNumMaps() const noexcept
{
    return maps.size();
}

ControllerMap* ControllerManager::getActiveMap() const noexcept
{
    return activeMap.get();
}

juce::uint32 ControllerManager::getActiveMapId() const noexcept
{
    auto* map = getActiveMap();
    return map != nullptr ? map->getId() : 0;
}

juce::String ControllerManager::getActiveMapName() const
{
    auto* map = getActiveMap();
    return map != nullptr ? map->getName() : juce::String ("No Map Selected");
}

//==============================================================================
VnController* ControllerManager::getController (int index) const noexcept
{
    return controllers[index];
}

int ControllerManager::getNumControllers() const noexcept
{
    return controllers.size();
}

VnController* ControllerManager::addController (std::unique_ptr<VnController> controller)
{
    if (controller == nullptr)
        return nullptr;

    // The list takes over ownership. The returned pointer stays valid until removeController, a
    // load, a reset or the manager's destructor deletes the controller.
    auto* added = controllers.add (controller.release());
    sendChangeMessage();
    return added;
}

VnController* ControllerManager::addCompanionController()
{
    return addController (std::make_unique<CompanionController> (this));
}

VnController* ControllerManager::addMackieController()
{
    // Built from the built-in kinds directly, not through the replaceable factory. The type name
    // is one that function knows, so the result is not null and can be used unchecked.
    auto surface = createBuiltInController (MackieMCU::typeName, *this);
    surface->setName ("Mackie MCU");
    return addController (std::move (surface));
}

void ControllerManager::showNewMidiControllerDialog()
{
    // The dialog answers later and can outlive the manager, so its callback holds a weak reference
    // and gives up when the manager is gone.
    const juce::WeakReference<ControllerManager> manager (this);

    auto* editors = ControllerEditorFactory::getInstalled();

    if (editors == nullptr)
        return;

    editors->launchNewMidiControllerDialog (dataModule, [manager] (ControllerEditorFactory::NewMidiController settings)
    {
        auto* self = manager.get();

        if (self == nullptr)
            return;

        // The cast holds because createBuiltInController makes a MidiController for this type
        // name. The replaceable factory is not asked, as it could return another class.
        auto* controller = static_cast<MidiController*> (self->controllers.add (createBuiltInController (MidiController::typeName, *self).release()));
        controller->setName (settings.name);
        controller->setInputDevice (settings.input);
        controller->setOutputDevice (settings.output);
        self->sendChangeMessage();
    });
}

void ControllerManager::showNewOscControllerDialog()
{
    const juce::WeakReference<ControllerManager> manager (this);

    auto* editors = ControllerEditorFactory::getInstalled();

    if (editors == nullptr)
        return;

    editors->launchNewOscControllerDialog (dataModule, [manager] (const std::function<void (OSCcontroller*)>& applyTo)
    {
        auto* self = manager.get();

        if (self == nullptr)
            return;

        auto* controller = static_cast<OSCcontroller*> (self->controllers.add (createBuiltInController (OSCcontroller::typeName, *self).release()));
        // The dialog's values are written before the change message goes out, so listeners find
        // the controller filled in.
        applyTo (controller);
        self->sendChangeMessage();
    });
}

void ControllerManager::loadControllerFromFile()
{
    const auto file = ModalPrompts::chooseFileToOpen ({}, loadControllerTitle,
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.ctrl2");

    if (file != juce::File())
        loadControllerFromFile (file);
}

bool ControllerManager::loadControllerFromFile (const juce::File& file)
{
    juce::String error;
    const auto tree = readControllerFile (file, error);

    if (! tree.isValid())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, loadControllerTitle, error);
        return false;
    }

    // Which kinds exist is decided by the factory, so an unknown type shows up only here, after
    // the file was read. Nothing was added to the list in this case.
    if (createControllerFromTree (tree, true) == nullptr)
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, loadControllerTitle,
                                        "The file holds a kind of controller this program does not know ("
                                            + tree.getProperty (ControllerIds::controllerType, "generic").toString() + "):\n"
                                            + file.getFullPathName());
        return false;
    }

    // createControllerFromTree sends no message itself, so each caller has to.
    sendChangeMessage();
    return true;
}

VnController* ControllerManager::createControllerFromTree (const juce::ValueTree& tree, bool keepCurrentId)
{
    // keepCurrentId is handed on to readState: a controller file is read with true, a project with
    // false, as the project's maps look for their controls by stored controller id.
    const auto typeName = tree.getProperty (ControllerIds::controllerType, "generic").toString();
    // The factory can be emptied through setControllerFactory; then no type is known and nothing
    // is built.
    auto controller = factory != nullptr ? factory (typeName, *this) : nullptr;

    if (controller == nullptr)
        return nullptr;

    auto* added = controllers.add (controller.release());
    added->readState (tree, keepCurrentId);
    return added;
}

void ControllerManager::removeController (VnController* controller)
{
    // The list compares pointers, so a pointer that is not in it is turned away without being
    // followed.
    if (controller == nullptr || ! controllers.contains (controller))
        return;

    // Each map, active or not, drops its assignments to these controls while the controls still
    // exist; only then is the controller deleted.
    for (auto* map : maps)
        for (int i = 0; i < controller->getNumControls(); ++i)
            map->controlRemoved (controller->getControl (i));

    controllers.removeObject (controller);
    sendChangeMessage();
}

void ControllerManager::controlRemoved (VnControl* control)
{
    for (auto* map : maps)
        map->controlRemoved (control);
}

void ControllerManager::setControllerFactory (ControllerFactory newFactory)
{
    factory = std::move (newFactory);
}

//==============================================================================
VnControllable* ControllerManager::findControllable (const juce::String& controllableId) const
{
    if (dataModule == nullptr)
        return nullptr;

    // Program commands are searched first, then the chains, then the processor manager's plug-ins;
    // the first match wins.
    if (auto* ui = dataModule->getMainContent())
        if (auto* commands = ui->getProgramActions())
            if (auto* found = commands->findControllable (controllableId))
                return found;

    auto* processors = dataModule->getProcessorManager();

    if (processors == nullptr)
        return nullptr;

    if (auto* chains = processors->getChainManager())
        for (int i = 0; i < chains->getNumChains(); ++i)
            if (auto* chain = chains->getChain (i))
                if (auto* found = chain->findControllable (controllableId))
                    return found;

    for (auto& plugin : processors->getPlugins())
        if (plugin != nullptr && plugin->getControllableId() == controllableId)
            return plugin.get();

    return nullptr;
}

VnControl* ControllerManager::findControl (int controlId, int controllerId) const
{
    // A controllerId of 0 matches each controller, and the first one that has the control id wins.
    for (auto* controller : controllers)
        if (controllerId == 0 || controller->getId() == controllerId)
            if (auto* control = controller->getControlById (controlId))
                return control;

    return nullptr;
}

juce::ValueTree ControllerManager::createControllableTree() const
{
    juce::ValueTree root (ControllerIds::controlParameterList);

    juce::ValueTree commands (ControllerIds::programActionsTree);
    commands.setProperty (ControllerIds::ctrlParameterName, "Velunor Commands", nullptr);
    commands.setProperty (ControllerIds::ctrlControllableId, "ProgramActions", nullptr);

    // The commands node is added to the tree even when there is no model or main content; it then
    // has no children.
    if (dataModule != nullptr)
        if (auto* ui = dataModule->getMainContent())
            if (auto* programActions = ui->getProgramActions())
                programActions->fillParameterTree (commands);

    root.appendChild (commands, nullptr);

    juce::ValueTree plugins (ControllerIds::pluginTree);
    plugins.setProperty (ControllerIds::ctrlParameterName, "Plugins", nullptr);

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
    {
        if (auto* chains = processors->getChainManager())
        {
            for (int i = 0; i < chains->getNumChains(); ++i)
            {
                auto* chain = chains->getChain (i);

                if (chain == nullptr)
                    continue;

                // A chain can be a target itself, so it gets its own processor node, and its
                // plug-ins become children of that node.
                auto chainNode = createCatalogueProcessorNode (*chain);

                for (auto& plugin : chain->getPlugins())
                    if (plugin != nullptr)
                        chainNode.appendChild (createCatalogueProcessorNode (*plugin), nullptr);

                plugins.appendChild (chainNode, nullptr);
            }
        }

        // Plug-ins in a chain already stand under their chain; without this test they would be
        // listed twice.
        for (auto& plugin : processors->getPlugins())
            if (plugin != nullptr && ! plugin->isPartOfChain())
                plugins.appendChild (createCatalogueProcessorNode (*plugin), nullptr);
    }

    root.appendChild (plugins, nullptr);
    return root;
}

//==============================================================================
void ControllerManager::controllableRemoved (const juce::String& controllableId)
{
    // The removed controllable is gone from its assignments' weak references already.
    if (auto* replacement = findControllable (controllableId))
    {
        // Another object now answers to the same id, so assignments whose weak reference went null
        // move over to it and are kept. Those that still point at a live object are left alone.
        for (auto* map : maps)
            for (auto* assignment : map->getAssignmentsForControllable (controllableId))
                if (assignment->getControllable() == nullptr)
                    assignment->rebind (replacement);

        return;
    }

    // Nothing with this id is left, so its assignments are dropped from the inactive maps as well.
    for (auto* map : maps)
        map->removeAssignmentsForControllable (controllableId);
}

void ControllerManager::controllableChanged (const juce::String& controllableId)
{
    auto* map = getActiveMap();

    if (map == nullptr)
        return;

    // Feedback goes through the active map alone, since the assignments of the others are
    // detached. The names follow because controls show parameter names, which may have changed
    // too.
    map->sendFeedbackForControllable (controllableId);

    for (int i = 0; i < controllers.size(); ++i)
        controllers.getUnchecked (i)->refreshControlNames();
}

//==============================================================================
void ControllerManager::toggleQuickAssign()
{
    setQuickAssign (! quickAssignOn);
}

void ControllerManager::setQuickAssign (bool shouldBeOn)
{
    // Both directions start clean. Clearing the last pair lets a new session assign the same
    // control or parameter again. lastAssignedParameterId can stay, as it counts only together
    // with lastAssignedControllable, which is null now.
    quickAssignOn = shouldBeOn;
    pendingControl = nullptr;
    pendingControllable = nullptr;
    lastAssignedControl = nullptr;
    lastAssignedControllable = nullptr;
    pendingParameterId = 0;
    quickAssignTicks = 0;

    if (shouldBeOn)
        startTimer (quickAssignTickMs);
    else
        stopTimer();

    sendChangeMessage();
}

void ControllerManager::controlMoved (VnControl* control)
{
    // While the mode is off no control is remembered, and with pendingControl null a touched
    // parameter cannot assign anything by itself.
    if (! quickAssignOn)
        return;

    pendingControl = control;
    tryToQuickAssign();
}

void ControllerManager::quickAssignParameterTouched (VnControllable* controllable, int parameterId)
{
    if (controllable == nullptr)
        return;

    // Remembered also while the mode is off; setQuickAssign clears it on switching on, so an
    // earlier touch takes no part in the session.
    pendingControllable = controllable;
    pendingParameterId = parameterId;
    tryToQuickAssign();
}

void ControllerManager::tryToQuickAssign()
{
    // Both halves are weak references: one deleted while waiting reads as null, and nothing is
    // assigned.
    auto* control = pendingControl.get();
    auto* controllable = pendingControllable.get();
    auto* map = getActiveMap();

    if (control == nullptr || controllable == nullptr || map == nullptr)
        return;

    // A control goes on sending values after it was assigned, and this keeps it from taking the
    // next touched parameter as well. Example: control A was just bound to parameter 3 of a
    // plug-in. A moves again and parameter 4 is touched: nothing happens. Then control B moves; it
    // is not A, and 4 is not the last parameter, so B gets parameter 4.
    if (control == lastAssignedControl.get())
        return;

    // Controllable and parameter id must both match to count as the last target, so another
    // parameter of the same controllable can be assigned next.
    if (controllable == lastAssignedControllable.get() && pendingParameterId == lastAssignedParameterId)
        return;

    // The control's old assignments in this map go first, so it ends up with the new target alone.
    // Other maps keep theirs.
    map->removeAssignmentsForControl (control);
    map->addAssignment (control, controllable->getControllableId(), pendingParameterId);

    lastAssignedControl = control;
    lastAssignedControllable = controllable;
    lastAssignedParameterId = pendingParameterId;
    // Both halves must arrive anew for the next pair, and the time limit starts again with each
    // assignment.
    pendingControl = nullptr;
    pendingControllable = nullptr;
    quickAssignTicks = 0;
}

void ControllerManager::timerCallback()
{
    quickAssignTick();
}

void ControllerManager::quickAssignTick()
{
    if (! quickAssignOn)
        return;

    // Counting before the test ends the mode on tick number quickAssignTimeoutTicks since the
    // start or the last assignment. Switching off through setQuickAssign also stops the timer and
    // tells the listeners.
    if (++quickAssignTicks >= quickAssignTimeoutTicks)
        setQuickAssign (false);
}

void ControllerManager::parameterTouched (VnControllable* controllable, int parameterId, float value)
{
    // Recorded before the map is looked at, so the touched parameter is known even with no active
    // map. The id is kept as text as well, because the weak reference turns null when the
    // controllable is deleted.
    touchedControllable = controllable;
    touchedControllableId = controllable != nullptr ? controllable->getControllableId() : juce::String();
    touchedParameterId = parameterId;
    touchedValue = value;

    auto* map = getActiveMap();

    if (map == nullptr)
        return;

    // A control assigned to touch and turn stands for whichever parameter was touched last, so it
    // gets that parameter's value as feedback.
    auto* assignment = map->findAssignmentByTarget (ProgramActionControl::controllableIdText, touchAndTurnParameterId);

    if (assignment == nullptr)
        return;

    // The assignment is a plain pointer that the feedback call can make stale; the watched map and
    // the second lookup below decide whether it may still be used.
    const juce::WeakReference<ControllerMap> stillMap (map);
    assignment->sendFeedback (touchAndTurnParameterId, value, nullptr, {});

    // The feedback may have changed the map.
    if (stillMap.get() == nullptr || map->findAssignmentByTarget (ProgramActionControl::controllableIdText, touchAndTurnParameterId) != assignment)
        return;

    // The feedback above carried an empty text, so the display text is sent to the controller
    // here.
    if (auto* control = assignment->getControl())
        if (auto* controller = control->getController())
            controller->showText (assignment->getDisplayText());
}

float ControllerManager::getTouchedParameterValue() const
{
    auto* controllable = touchedControllable.get();
    // Read live from the controllable, and 0 when it is gone; getTouchedValue gives the value
    // noted at the touch instead.
    return controllable != nullptr ? controllable->getParameterValue (touchedParameterId) : 0.0f;
}

juce::String ControllerManager::getTouchedParameterName() const
{
    auto* controllable = touchedControllable.get();
    return controllable != nullptr ? controllable->getParameterName (touchedParameterId) : juce::String();
}

void ControllerManager::setTouchedParameterValue (float value, ControllerTransformOptions* transform)
{
    if (auto* controllable = touchedControllable.get())
        controllable->setParameterValue (touchedParameterId, value, transform, nullptr);
}

VnControllable* ControllerManager::getTouchedControllable() const
{
    return touchedControllable.get();
}

juce::String ControllerManager::getTouchedControllableId() const
{
    return touchedControllableId;
}

int ControllerManager::getTouchedParameterId() const noexcept
{
    return touchedParameterId;
}

float ControllerManager::getTouchedValue() const noexcept
{
    return touchedValue;
}

//==============================================================================
void ControllerManager::saveState (juce::ValueTree& block) const
{
    juce::ValueTree controllerList (ControllerIds::hardwareControllers);

    for (auto* controller : controllers)
    {
        juce::ValueTree node (ControllerIds::hardwareController);
        controller->writeState (node);
        controllerList.appendChild (node, nullptr);
    }

    block.appendChild (controllerList, nullptr);

    juce::ValueTree mapList (ControllerIds::hardwareCtrlMaps);

    for (auto* map : maps)
    {
        juce::ValueTree node (ControllerIds::hardwareCtrlMap);
        map->writeState (node);
        mapList.appendChild (node, nullptr);
    }

    block.appendChild (mapList, nullptr);

    // Without an active map the property is left out; loadState then reads 0 and activates none.
    if (auto* map = getActiveMap())
        block.setProperty (ControllerIds::activeMap, storedControllerId (map->getId()), nullptr);
}

juce::String ControllerManager::findLoadedControllableId (const juce::String& storedId) const
{
    static const juce::String processorPrefix ("Processor");

    if (dataModule == nullptr || ! storedId.startsWith (processorPrefix))
        return storedId;

    const auto digits = storedId.substring (processorPrefix.length());

    // Ten digits fit in 64 bits, so the number cannot overflow before it is compared with the int
    // range: "Processor9999999999" is parsed, lies above 2147483647 and comes back unchanged.
    // "Processor" alone and "Processor1a" already come back here.
    if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
        return storedId;

    const auto number = digits.getLargeIntValue();

    if (number > std::numeric_limits<int>::max())
        return storedId;

    // A processor can have another number after loading than it was saved with. If
    // findRestoredProcessorId gives 15 for 12, "Processor12" becomes "Processor15"; if it gives
    // 12, the stored text is returned.
    if (auto* processors = dataModule->getProcessorManager())
        if (const auto loadedId = processors->findRestoredProcessorId ((int) number); loadedId != (int) number)
            return processorPrefix + juce::String (loadedId);

    return storedId;
}

namespace
{
    /** A copy of a stored controller with at most maxControls controls (both layouts: under
        "Controls", or directly under the node); the number left out goes to numLeftOut. */
    juce::ValueTree controllerWithAtMostControls (const juce::ValueTree& stored, int maxControls, int& numUsed, int& numLeftOut)
    {
        // Value trees share their data when assigned, so without a deep copy the cut would remove
        // controls from the caller's project block.
        auto copy = stored.createCopy();
        auto controls = copy.getChildWithName (ControllerIds::controls);
        auto& parent = controls.isValid() ? controls : copy;

        // With 10 controls and room for 4, numUsed is 4 and numLeftOut 6. Removing from the end
        // keeps the first ones in stored order.
        numUsed = juce::jmin (parent.getNumChildren(), maxControls);
        numLeftOut = parent.getNumChildren() - numUsed;

        while (parent.getNumChildren() > numUsed)
            parent.removeChild (parent.getNumChildren() - 1, nullptr);

        return copy;
    }

    /** A copy of a stored map with at most maxAssignments entries. */
    juce::ValueTree mapWithAtMostAssignments (const juce::ValueTree& stored, int maxAssignments, int& numUsed, int& numLeftOut)
    {
        auto copy = stored.createCopy();
        // A map without this list gives an invalid tree with no children: both counts become 0 and
        // nothing is removed.
        auto list = copy.getChildWithName (ControllerIds::assignments);

        numUsed = juce::jmin (list.getNumChildren(), maxAssignments);
        numLeftOut = list.getNumChildren() - numUsed;

        while (list.getNumChildren() > numUsed)
            list.removeChild (list.getNumChildren() - 1, nullptr);

        return copy;
    }

    juce::String describeCut (int numLeftOut, const juce::String& what, int limit)
    {
        // For example, 3 left out, "controls" and a limit of 64 give "3 controls beyond the limit
        // of 64 per project were left out".
        return juce::String (numLeftOut) + " " + what + " beyond the limit of " + juce::String (limit)
               + " per project were left out";
    }
}

void ControllerManager::loadState (const juce::ValueTree& block)
{
    // Everything goes before the block is looked at, so an invalid block leaves no controllers, no
    // maps and no active map.
    activeMap = nullptr;
    deleteAllMaps();
    deleteAllControllers();
    lastLoadCuts.clear();

    if (! block.isValid())
    {
        sendChangeMessage();
        return;
    }

    int controllersLeftOut = 0, controlsLeftOut = 0, controlsUsed = 0;

    for (const auto& child : block.getChildWithName (ControllerIds::hardwareControllers))
    {
        // The loop goes on past the limit, so that the report can say how many were left out.
        if (controllers.size() >= maxControllersPerProject)
        {
            ++controllersLeftOut;
            continue;
        }

        int used = 0, leftOut = 0;
        // The limit covers the project as a whole, so each controller gets the room that earlier
        // ones left. used cannot exceed that room, which therefore does not drop below 0.
        const auto trimmed = controllerWithAtMostControls (child, maxControlsPerProject - controlsUsed, used, leftOut);

        // A controller of an unknown kind is not added and uses up none of the room.
        if (createControllerFromTree (trimmed, false) != nullptr)
            controlsUsed += used;

        controlsLeftOut += leftOut;
    }

    // Controllers first: a map finds its assignments' controls by controller and control id.
    int mapsLeftOut = 0, assignmentsLeftOut = 0, assignmentsUsed = 0, assignmentsSkipped = 0;

    for (const auto& child : block.getChildWithName (ControllerIds::hardwareCtrlMaps))
    {
        if (maps.size() >= maxMapsPerProject)
        {
            ++mapsLeftOut;
            continue;
        }

        int used = 0, leftOut = 0;
        // Assignments share one limit across the maps in the same way. A map that finds no room
        // left is still created, with its list cut to nothing.
        const auto trimmed = mapWithAtMostAssignments (child, maxAssignmentsPerProject - assignmentsUsed, used, leftOut);
        auto* map = maps.add (new ControllerMap (this));
        map->readState (trimmed, true);
        assignmentsUsed += used;
        assignmentsLeftOut += leftOut;
        // Entries the map itself could not use are counted apart from those cut by the limit, as
        // they get their own message.
        assignmentsSkipped += map->getNumSkippedOnRead();
    }

    if (controllersLeftOut > 0)   lastLoadCuts.add (describeCut (controllersLeftOut, "controllers", maxControllersPerProject));
    if (controlsLeftOut > 0)      lastLoadCuts.add (describeCut (controlsLeftOut, "controls", maxControlsPerProject));
    if (mapsLeftOut > 0)          lastLoadCuts.add (describeCut (mapsLeftOut, "controller maps", maxMapsPerProject));
    if (assignmentsLeftOut > 0)   lastLoadCuts.add (describeCut (assignmentsLeftOut, "controller assignments", maxAssignmentsPerProject));

    if (assignmentsSkipped > 0)
        lastLoadCuts.add (juce::String (assignmentsSkipped)
                          + " controller assignments name a control or a plug-in that is not in the project and were left out");

    if (! lastLoadCuts.isEmpty())
        juce::Logger::writeToLog ("Controllers: " + lastLoadCuts.joinIntoString ("; "));

    const auto activeId = readStoredControllerId (block.getProperty (ControllerIds::activeMap), 0);

    // A missing id reads as 0 and activates nothing; the test is needed because getMapById gives 0
    // a meaning of its own. An id that matches no map gives null, which setActiveMap ignores, so
    // the maps are loaded but none is active.
    if (activeId != 0)
        setActiveMap (getMapById (activeId));

    // Every controller and map was replaced, also when no map became active.
    sendChangeMessage();
}
