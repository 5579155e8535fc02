#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ControllerMap;
class VnControllable;
class VnController;

/** The mapping of one controllable kept under a name, tagged with the controllable's kind, so
    that it can be laid onto another controllable of the same kind (ControllerMap::applyMapPreset).
    Owned by a controller's ControllerMapPresetList.

    Its stored tree "ControllerMapPreset" holds "TypeId", "ControllerId", "Name", "SelectMode" and
    an "Assignments" child with one "Assignment" entry per assignment, written as in a map.
    Message thread only.
*/
class ControllerMapPreset final
{
public:
    ControllerMapPreset() = default;
    ~ControllerMapPreset() = default;

    const juce::String& getName() const noexcept     { return name; }
    void setName (const juce::String& newName)       { name = newName; }
    const juce::String& getTypeId() const noexcept   { return typeId; }

    /** The first "Assignments" child of the stored tree; invalid when there is none. */
    juce::ValueTree getAssignmentsTree() const;

    /** Replaces the stored tree with the map's assignments for the controllable (of any
        controller's controls) and takes the controllable's kind and the controller's id. */
    void storeFrom (VnController& controller, ControllerMap& map, VnControllable& controllable);

    /** The "MapPreset" entry of a controller's "Presets": "Name", "TypeId", "ControllerId" and the
        stored tree as a child. readState takes the current values as defaults; the stored tree
        is invalid when the entry has none. */
    void writeState (juce::ValueTree& entry) const;
    void readState (const juce::ValueTree& entry);

    /** Sets "ParentControllerId" of every stored assignment entry to the id. */
    void setParentControllerId (int newControllerId);

private:
    juce::ValueTree storedTree;
    int controllerId = 0;
    juce::String typeId;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapPreset)
};
