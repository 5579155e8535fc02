#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>

class ControlAssignment;
class ControllerManager;
class ControllerMapPreset;
class VnControl;

/** A named set of control assignments, with a select-mode flag per controllable.

    The ControllerManager owns the maps of the project and makes one of them active (a Mackie
    Control surface may own one of its own). Only an active map has its assignments attached: they
    listen to their controls and get their parameters' feedback. A map that is not active keeps
    its assignments detached, including those added to it while it is not active; activate
    attaches them all and deactivate detaches them.

    It stores itself as a tree with "Name", "mapId" and "Assignments", copies one controllable's
    mapping to every controllable of the same kind, and is the target on which map presets are
    applied. It broadcasts a change where the operations below say so.

    Controls are compared as objects; a control that no longer exists matches the assignments
    whose control no longer exists. Message thread only.
*/
class ControllerMap : public juce::ChangeBroadcaster
{
public:
    /** An empty, inactive map with a fresh id, in the manager's model (which finds the
        controllables and controls; a null manager finds none). */
    explicit ControllerMap (ControllerManager* manager);

    /** Deletes every assignment (each detaches itself). */
    ~ControllerMap() override;

    juce::uint32 getId() const noexcept                { return mapId; }
    const juce::String& getName() const noexcept       { return name; }

    /** Broadcasts. */
    void setName (const juce::String& newName);

    int getNumAssignments() const noexcept;
    ControlAssignment* getAssignment (int index) const noexcept;

    //==============================================================================
    /** Binds the control to the controllable's parameter and returns the assignment. An existing
        match is returned as it is (while the map is active, its control gets the current value
        again, with the control as the source) and nothing is broadcast. Otherwise the
        controllable is looked up (null when nothing answers to the id, or when the control is
        gone); the new assignment takes the map's select mode for the controllable and the
        control's echo flag, is attached when the map is active, and the map broadcasts. */
    ControlAssignment* addAssignment (VnControl* control, const juce::String& controllableId, int parameterId);

    /** Deletes the first match of all three and broadcasts; nothing when none matches. */
    void removeAssignment (VnControl* control, const juce::String& controllableId, int parameterId);

    /** Deletes every assignment of the control, without a change message. */
    void removeAssignmentsForControl (VnControl* control);

    /** The same when the control is being removed; broadcasts after each deleted assignment. */
    void controlRemoved (VnControl* control);

    /** Deletes every assignment of the controllable; broadcasts once, also when there was none. */
    void removeAssignmentsForControllable (const juce::String& controllableId);

    bool hasAssignment (VnControl* control, const juce::String& controllableId, int parameterId) const;
    ControlAssignment* findAssignment (VnControl* control, const juce::String& controllableId, int parameterId) const;

    /** The first assignment of that parameter, whatever its control; null when none. */
    ControlAssignment* findAssignmentByTarget (const juce::String& controllableId, int parameterId) const;
    bool isParameterAssigned (const juce::String& controllableId, int parameterId) const;
    int countAssignmentsForControl (VnControl* control) const;

    /** The controllable's assignments in map order (owned by the map). */
    juce::Array<ControlAssignment*> getAssignmentsForControllable (const juce::String& controllableId) const;

    //==============================================================================
    /** The stored select mode of the controllable; false when none is stored. */
    bool getSelectMode (const juce::String& controllableId) const;

    /** Stores the flag; with applyToAssignments every assignment of the controllable takes it.
        No change message. */
    void setSelectMode (const juce::String& controllableId, bool mode, bool applyToAssignments);

    //==============================================================================
    /** Attaches every assignment (each sends its current value to its control). */
    void activate();

    /** Detaches every assignment. */
    void deactivate();

    bool isActive() const noexcept   { return active; }

    /** While active: every assignment (or those of one controllable) sends its parameter's
        current value to its control, with no source. Nothing while not active. */
    void sendAllFeedback();
    void sendFeedbackForControllable (const juce::String& controllableId);

    /** Gives every controllable of the source's kind (chains for a chain, plug-ins of the same
        plug-in type for a plug-in) the source's controls and parameter ids in select mode,
        replacing their assignments; the source goes into select mode as well. */
    void copyAssignmentsToSameType (const juce::String& controllableId);

    /** Lays the preset onto the controllable: when the controllable's kind is the preset's, its
        assignments are replaced by the preset's (entries whose control is not found are
        skipped). A preset of another kind, a null preset or an unknown controllable leave the
        map unchanged. */
    void applyMapPreset (ControllerMapPreset* preset, const juce::String& controllableId);

    //==============================================================================
    /** Writes "Name", "mapId" and "Assignments" (one "Assignment" per assignment) into the tree. */
    virtual void writeState (juce::ValueTree& tree) const;

    /** Adds the assignments of the tree's entries whose control and controllable are found (the
        others are skipped); with readNameAndId also the name and id. An invalid tree changes
        nothing. Assignments already in the map stay. */
    virtual void readState (const juce::ValueTree& tree, bool readNameAndId);

    /** How many entries the last readState skipped because their control or controllable was
        not found. */
    int getNumSkippedOnRead() const noexcept   { return numSkippedOnRead; }

    ControllerManager* getControllerManager() const noexcept;

private:
    /** Deletes the assignments the predicate picks; returns how many. */
    template <typename Predicate>
    int deleteAssignmentsWhere (Predicate&& shouldDelete, bool broadcastEach);

    juce::OwnedArray<ControlAssignment> assignments;
    std::map<juce::String, bool> selectModes;
    juce::uint32 mapId;
    juce::String name;
    juce::WeakReference<ControllerManager> controllerManager;
    bool active = false;
    int numSkippedOnRead = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerMap)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMap)
};

/** A fresh map id: a random number below 300000 plus the approximate millisecond counter, as an
    unsigned 32-bit value. */
juce::uint32 newControllerMapId();
