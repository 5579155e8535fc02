/*
 * Implements the shared part of a controller: it owns a list of controls, a ping sender and a
 * preset list, and converts all three to and from a juce::ValueTree. Saving runs from saveToFile
 * through writeToFile to writeState, and readState rebuilds the same structure from a tree.
 * Questions about maps and controllables go to the manager through a weak reference, so each such
 * path tests for null first. Ping ticks arrive as change messages and end in the virtual sendPing.
 */
#include "VnController.h"

#include "ControllerIds.h"
#include "ControllerManager.h"
#include "ControllerMap.h"
#include "ControllerMapPreset.h"
#include "ControllerMapPresetList.h"
#include "VnControllable.h"
#include "services/ModalPrompts.h"
#include "storage/StoredFileWriter.h"


// The preset list is declared last in the class, so the id and the manager reference are already
// set when it receives this object.
VnController::VnController (ControllerManager* manager)
    : controllerManager (manager),
      id (newControllerId()),
      mapPresets (std::make_unique<ControllerMapPresetList> (*this))
{
    pingSender.addChangeListener (this);
}

VnController::~VnController()
{
    // Detaching comes first, so no ping change message can reach this object while it is being
    // taken apart.
    pingSender.removeChangeListener (this);
    // From here on weak references to this controller read null, before any of its parts are
    // destroyed.
    masterReference.clear();
    // The presets go while the controls still exist.
    mapPresets.reset();
    pingSender.setEnabled (false);

    for (int i = controls.size(); --i >= 0;)
        controls.remove (i);
}

//==============================================================================
void VnController::writeState (juce::ValueTree& node)
{
    node.setProperty (ControllerIds::controllerName, name, nullptr);
    node.setProperty (ControllerIds::controllerType, getTypeName(), nullptr);
    node.setProperty (ControllerIds::uID, storedControllerId ((juce::uint32) id), nullptr);

    juce::ValueTree controlsTree (ControllerIds::controls);

    for (auto* control : controls)
    {
        juce::ValueTree controlTree (ControllerIds::hardwareControl);
        control->writeState (controlTree);
        controlsTree.appendChild (controlTree, nullptr);
    }

    // Appended even with no controls: readState takes the presence of this child as the sign of
    // the current layout.
    node.appendChild (controlsTree, nullptr);

    juce::ValueTree presetsTree (ControllerIds::mapPresets);
    mapPresets->writeState (presetsTree);
    node.appendChild (presetsTree, nullptr);

    juce::ValueTree pinger (ControllerIds::pinger);
    pinger.setProperty (ControllerIds::pingEnabled, pingSender.isEnabled(), nullptr);
    pinger.setProperty (ControllerIds::pingInterval, pingSender.getInterval(), nullptr);
    pinger.setProperty (ControllerIds::messageType, pingSender.getMessageType(), nullptr);
    // Widening a float to double is exact, so the cast back in readState yields the same value.
    pinger.setProperty (ControllerIds::startValue, (double) pingSender.getStartValue(), nullptr);
    pinger.setProperty (ControllerIds::count, pingSender.getCount(), nullptr);
    node.appendChild (pinger, nullptr);
}

void VnController::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    if (! node.isValid())
        return;

    // A missing name property leaves the current name in place.
    name = node.getProperty (ControllerIds::controllerName, name).toString();

    if (! keepCurrentId)
        id = (int) readStoredControllerId (node.getProperty (ControllerIds::uID), (juce::uint32) id);

    // createControl already appends the new control, so the result is only filled here, and a null
    // result skips the child. Nothing is cleared beforehand: reading a tree with 8 controls into a
    // controller that has 8 leaves 16.
    const auto readControls = [this] (const juce::ValueTree& parent)
    {
        for (const auto& child : parent)
            if (auto* control = createControl (VnControl::button))
                control->readState (child);
    };

    const auto controlsTree = node.getChildWithName (ControllerIds::controls);

    if (controlsTree.isValid())
    {
        readControls (controlsTree);

        const auto presetsTree = node.getChildWithName (ControllerIds::mapPresets);

        if (presetsTree.isValid())
        {
            mapPresets->readState (presetsTree);
            // Must follow the presets' readState, and uses the id settled above, whether it was
            // kept or read.
            mapPresets->setControllerId (id);
        }
    }
    else
    {
        // The older layout: the controls stand directly under the node, without presets.
        readControls (node);
    }

    const auto pinger = node.getChildWithName (ControllerIds::pinger);

    // Without this child the ping settings stay as they are; with it, a missing property falls
    // back to the default given here, not to the current value.
    if (pinger.isValid())
    {
        pingSender.setInterval (pinger.getProperty (ControllerIds::pingInterval, PingSender::defaultIntervalMs));
        pingSender.setEnabled (pinger.getProperty (ControllerIds::pingEnabled, false));
        pingSender.setMessageType (pinger.getProperty (ControllerIds::messageType, 0));
        pingSender.setStartValue ((float) (double) pinger.getProperty (ControllerIds::startValue, 0.0));
        pingSender.setCount (pinger.getProperty (ControllerIds::count, false));
    }

    sendChangeMessage();
}

void VnController::sendFeedbackText (VnControl*, const juce::String&)   {}
void VnController::controlAssigned (VnControl*)                        {}
void VnController::refreshControlNames()                               {}
void VnController::showText (const juce::String&)                      {}
void VnController::sendPing()                                          {}

bool VnController::writeToFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // writeState is virtual, so properties added by a front end's override reach the file too.
    juce::ValueTree tree (ControllerIds::controllerFile);
    writeState (tree);

    // A failed write leaves the old file whole; a folder at the path is never replaced.
    const auto result = StoredFileWriter::writeTree (file, tree);

    if (result.failed())
        juce::Logger::writeToLog ("Controller: " + result.getErrorMessage());

    return result.wasOk();
}

//==============================================================================
void VnController::addControl (VnControl* control)
{
    if (control == nullptr)
        return;

    // The array owns its controls, so a pointer held twice would be deleted twice. Adding a known
    // control changes nothing but still broadcasts.
    if (! controls.contains (control))
        controls.add (control);

    sendChangeMessage();
}

void VnController::removeControl (VnControl* control)
{
    if (control == nullptr)
        return;

    if (controls.contains (control))
    {
        // The manager has to hear of the removal while the control is alive, because removeObject
        // below deletes it.
        if (auto* manager = getControllerManager())
            manager->controlRemoved (control);

        control->removeAllChangeListeners();
        controls.removeObject (control);
    }

    sendChangeMessage();
}

// Linear search; with duplicate ids the first control in list order wins, and null means no match.
VnControl* VnController::getControlById (int controlId) const noexcept
{
    for (auto* control : controls)
        if (control->getId() == controlId)
            return control;

    return nullptr;
}

void VnController::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

// Null when the controller was built without a manager or the manager has since been destroyed, so
// test the result on every call.
ControllerManager* VnController::getControllerManager() const noexcept
{
    return controllerManager.get();
}

DataModule* VnController::getDataModule() const noexcept
{
    auto* manager = getControllerManager();
    return manager != nullptr ? manager->getDataModule() : nullptr;
}

//==============================================================================
void VnController::controlMoved (VnControl* control)
{
    if (auto* manager = getControllerManager())
        manager->controlMoved (control);
}

VnControllable* VnController::findControllable (const juce::String& controllableId) const
{
    auto* manager = getControllerManager();
    return manager != nullptr ? manager->findControllable (controllableId) : nullptr;
}

ControllerMap* VnController::getActiveMap() const
{
    auto* manager = getControllerManager();
    return manager != nullptr ? manager->getActiveMap() : nullptr;
}

void VnController::removeFromManager()
{
    // The manager deletes this object during the call, so no member may be touched after it.
    if (auto* manager = getControllerManager())
        manager->removeController (this);
}

void VnController::addMapPreset (const juce::String& controllableId, ControllerMap* map)
{
    auto* controllable = findControllable (controllableId);

    // Checked before the prompt, so no name box opens when there is nothing to store.
    if (map == nullptr || controllable == nullptr)
        return;

    juce::String presetName ("New Preset");

    if (! ModalPrompts::askForName ({ this, map, controllable }, "New Preset Name", "Preset Name", presetName))
        return;

    // A negative index means the name is new and a preset is created; otherwise the existing
    // preset object is refilled, which keeps names entered here from appearing twice.
    const auto index = mapPresets->indexOfPreset (presetName);
    auto* preset = index >= 0 ? mapPresets->getPreset (index) : mapPresets->createPreset();

    preset->setName (presetName);
    preset->storeFrom (*this, *map, *controllable);
}

void VnController::saveToFile()
{
    const auto file = ModalPrompts::chooseFileToSave ({ this }, "Save Controller",
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.ctrl2");

    // An empty file means no choice was made. Without this return, writeToFile would answer false
    // and the user would see a failure warning after cancelling.
    if (file == juce::File())
        return;

    if (! writeToFile (file))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Save Controller",
                                        "The controller could not be written to " + file.getFullPathName()
                                            + ". An existing file there was left as it was.");
}

//==============================================================================
void VnController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the controller's own ping sender triggers a ping; the virtual call reaches the front
    // end's override.
    if (source == &pingSender)
        sendPing();
}
