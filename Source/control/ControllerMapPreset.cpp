/*
 * Keeps one controllable's mapping as a value tree that can be saved, reloaded and laid onto
 * another controllable. storeFrom builds the tree from a live map, while writeState and readState
 * copy it to and from a controller's saved state, so the preset and the saved tree share no nodes.
 * getAssignmentsTree hands out the stored nodes themselves, and setParentControllerId edits them
 * in place through it.
 */
#include "ControllerMapPreset.h"

#include "ControlAssignment.h"
#include "ControllerIds.h"
#include "ControllerMap.h"
#include "VnControl.h"
#include "VnControllable.h"
#include "VnController.h"


juce::ValueTree ControllerMapPreset::getAssignmentsTree() const
{
    return storedTree.getChildWithName (ControllerIds::assignments);
}

void ControllerMapPreset::storeFrom (VnController& controller, ControllerMap& map, VnControllable& controllable)
{
    typeId = controllable.getControllableType();
    controllerId = controller.getId();

    const auto controllableId = controllable.getControllableId();

    juce::ValueTree tree (ControllerIds::controllerMapPreset);
    tree.setProperty (ControllerIds::typeId, typeId, nullptr);
    tree.setProperty (ControllerIds::controllerId, storedControllerId ((juce::uint32) controllerId), nullptr);
    // The name at the time of storing; a later setName does not reach this property, and readState
    // takes the name from the enclosing entry instead.
    tree.setProperty (ControllerIds::name, name, nullptr);
    tree.setProperty (ControllerIds::presetSelectMode, map.getSelectMode (controllableId), nullptr);

    juce::ValueTree assignments (ControllerIds::assignments);

    for (auto* assignment : map.getAssignmentsForControllable (controllableId))
    {
        juce::ValueTree entry (ControllerIds::assignment);
        assignment->writeState (entry);
        assignments.appendChild (entry, nullptr);
    }

    tree.appendChild (assignments, nullptr);
    // Swapped in only once complete; handles taken earlier from getAssignmentsTree keep showing
    // the previous assignments.
    storedTree = tree;
}

void ControllerMapPreset::writeState (juce::ValueTree& entry) const
{
    entry.setProperty (ControllerIds::name, name, nullptr);
    entry.setProperty (ControllerIds::typeId, typeId, nullptr);
    entry.setProperty (ControllerIds::controllerId, storedControllerId ((juce::uint32) controllerId), nullptr);

    // A tree node can have only one parent, so a copy is appended and storedTree stays free of the
    // saved state.
    if (storedTree.isValid())
        entry.appendChild (storedTree.createCopy(), nullptr);
}

void ControllerMapPreset::readState (const juce::ValueTree& entry)
{
    name = entry.getProperty (ControllerIds::name, name).toString();
    typeId = entry.getProperty (ControllerIds::typeId, typeId).toString();
    controllerId = (int) readStoredControllerId (entry.getProperty (ControllerIds::controllerId), (juce::uint32) controllerId);
    storedTree = entry.getChildWithName (ControllerIds::controllerMapPreset).createCopy();
}

void ControllerMapPreset::setParentControllerId (int newControllerId)
{
    // A ValueTree is a handle to shared data, so the changes below reach storedTree. An invalid
    // tree has no children, which makes the loop do nothing.
    auto assignments = getAssignmentsTree();

    for (auto entry : assignments)
        if (entry.hasType (ControllerIds::assignment))
            entry.setProperty (ControllerIds::parentControllerId, storedControllerId ((juce::uint32) newControllerId), nullptr);
}
