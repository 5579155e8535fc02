/*
 * Binds controls to parameters of controllables, and keeps those bindings as a list of assignments
 * plus a table of select modes per controllable id. Additions made by hand, by copying, from a
 * preset or from a stored tree all run through addAssignment, which resolves the target through
 * the manager and refuses duplicates. The active flag decides whether assignments are attached and
 * feedback is sent, so activate and deactivate frame the time in which the map has an effect.
 * Controllers have to exist before a stored map is read, because its entries name controls by id
 * and are looked up at once.
 */
#include "ControllerMap.h"

#include "ControlAssignment.h"
#include "ControllerIds.h"
#include "ControllerManager.h"
#include "ControllerMapPreset.h"
#include "VnControl.h"
#include "VnControllable.h"
#include "VnController.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

namespace
{
    // Compared with getControllableType to choose between the chain list and the plug-in lookup,
    // so it has to equal the type text that chains report.
    const juce::String chainControllableType ("ProcessorChain");

    /** The control an "Assignment" entry names, through the manager. */
    VnControl* findControlOfMapEntry (ControllerManager* manager, const juce::ValueTree& entry)
    {
        if (manager == nullptr)
            return nullptr;

        // A controller id of 0 makes findControl search all controllers and return the first
        // control with the id, in list order.
        const auto controllerId = (int) readStoredControllerId (entry.getProperty (ControllerIds::parentControllerId), 0);
        const auto controlId = (int) readStoredControllerId (entry.getProperty (ControllerIds::controllerId), 0);
        return manager->findControl (controlId, controllerId);
    }
}

juce::uint32 newControllerMapId()
{
    // The random part spreads ids drawn in the same millisecond: with the counter at 5,000,000 the
    // id lies between 5,000,000 and 5,299,999. The unsigned sum wraps around on overflow.
    return (juce::uint32) juce::Random::getSystemRandom().nextInt (300000) + juce::Time::getApproximateMillisecondCounter();
}

//==============================================================================
ControllerMap::ControllerMap (ControllerManager* manager)
    : mapId (newControllerMapId()),
      controllerManager (manager)
{
}

ControllerMap::~ControllerMap()
{
    // Weak references to the map, such as the manager's active map, read null from here on, so
    // nothing reaches the map through them while its assignments are being destroyed.
    masterReference.clear();
    assignments.clear();
}

void ControllerMap::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

int ControllerMap::getNumAssignments() const noexcept
{
    return assignments.size();
}

ControlAssignment* ControllerMap::getAssignment (int index) const noexcept
{
    // An index out of range gives null.
    return assignments[index];
}

ControllerManager* ControllerMap::getControllerManager() const noexcept
{
    // Can be null, which is why callers in this class test the result before looking anything up.
    return controllerManager.get();
}

//==============================================================================
template <typename Predicate>
int ControllerMap::deleteAssignmentsWhere (Predicate&& shouldDelete, bool broadcastEach)
{
    // The index advances only when nothing was deleted, since a removal moves the next element
    // into the same slot. With A, B, C, D where B and C match, index 1 deletes B, then C at the
    // same index, then passes D; the result is 2.
    int numDeleted = 0;

    for (int i = 0; i < assignments.size();)
    {
        if (shouldDelete (*assignments.getUnchecked (i)))
        {
            assignments.remove (i);
            ++numDeleted;

            if (broadcastEach)
                sendChangeMessage();
        }
        else
        {
            ++i;
        }
    }

    return numDeleted;
}

ControlAssignment* ControllerMap::addAssignment (VnControl* control, const juce::String& controllableId, int parameterId)
{
    // An existing binding of the same three values is returned instead of a second one. An active
    // map resends its value; no change is broadcast, as the list stays the same.
    if (auto* existing = findAssignment (control, controllableId, parameterId))
    {
        if (active)
            existing->sendCurrentValue (control);

        return existing;
    }

    auto* manager = getControllerManager();
    auto* controllable = manager != nullptr ? manager->findControllable (controllableId) : nullptr;

    // The target must be known to the manager and the control must exist; otherwise the map stays
    // unchanged and the caller gets null.
    if (controllable == nullptr || control == nullptr)
        return nullptr;

    auto* assignment = new ControlAssignment (control, controllable, parameterId);
    // A new assignment takes over the select mode already recorded for its controllable, so a mode
    // meant for it has to be set before this call.
    assignment->getTransform().setSelectMode (getSelectMode (controllableId));
    assignment->getTransform().setEchoToSource (control->getTransform().getEchoToSource());
    assignments.add (assignment);

    // Only the active map's assignments drive parameters and get feedback.
    if (active)
        assignment->attach();

    sendChangeMessage();
    return assignment;
}

void ControllerMap::removeAssignment (VnControl* control, const juce::String& controllableId, int parameterId)
{
    // Without a match nothing is deleted and nothing is broadcast.
    if (auto* match = findAssignment (control, controllableId, parameterId))
    {
        assignments.removeObject (match);
        sendChangeMessage();
    }
}

void ControllerMap::removeAssignmentsForControl (VnControl* control)
{
    // Deletes silently; a caller whose listeners need to know has to broadcast itself.
    deleteAssignmentsWhere ([control] (const ControlAssignment& a) { return a.isForControl (control); }, false);
}

void ControllerMap::controlRemoved (VnControl* control)
{
    // Unlike removeAssignmentsForControl, this notifies after each deletion, and not at all when
    // the control had no assignments.
    deleteAssignmentsWhere ([control] (const ControlAssignment& a) { return a.isForControl (control); }, true);
}

void ControllerMap::removeAssignmentsForControllable (const juce::String& controllableId)
{
    deleteAssignmentsWhere ([&controllableId] (const ControlAssignment& a) { return a.isForControllable (controllableId); }, false);
    // Sent once after all deletions, even when none matched.
    sendChangeMessage();
}

bool ControllerMap::hasAssignment (VnControl* control, const juce::String& controllableId, int parameterId) const
{
    return findAssignment (control, controllableId, parameterId) != nullptr;
}

ControlAssignment* ControllerMap::findAssignment (VnControl* control, const juce::String& controllableId, int parameterId) const
{
    for (auto* assignment : assignments)
        if (assignment->matches (control, controllableId, parameterId))
            return assignment;

    return nullptr;
}

ControlAssignment* ControllerMap::findAssignmentByTarget (const juce::String& controllableId, int parameterId) const
{
    // Several controls may be bound to one parameter; the earliest in the list is returned.
    for (auto* assignment : assignments)
        if (assignment->matchesParameter (controllableId, parameterId))
            return assignment;

    return nullptr;
}

bool ControllerMap::isParameterAssigned (const juce::String& controllableId, int parameterId) const
{
    return findAssignmentByTarget (controllableId, parameterId) != nullptr;
}

int ControllerMap::countAssignmentsForControl (VnControl* control) const
{
    int count = 0;

    for (auto* assignment : assignments)
        if (assignment->isForControl (control))
            ++count;

    return count;
}

juce::Array<ControlAssignment*> ControllerMap::getAssignmentsForControllable (const juce::String& controllableId) const
{
    // The result is a separate array, so a caller can loop over it while the map's list changes.
    // Its pointers are not owned and may outlive their assignments.
    juce::Array<ControlAssignment*> found;

    for (auto* assignment : assignments)
        if (assignment->isForControllable (controllableId))
            found.add (assignment);

    return found;
}

//==============================================================================
bool ControllerMap::getSelectMode (const juce::String& controllableId) const
{
    // Uses find rather than the subscript operator, so asking about an unknown id adds no entry
    // and yields false.
    const auto it = selectModes.find (controllableId);
    return it != selectModes.end() && it->second;
}

void ControllerMap::setSelectMode (const juce::String& controllableId, bool mode, bool applyToAssignments)
{
    selectModes[controllableId] = mode;

    // Without applyToAssignments the mode is only recorded: existing assignments keep theirs, and
    // addAssignment applies it to later ones.
    if (applyToAssignments)
        for (auto* assignment : getAssignmentsForControllable (controllableId))
            assignment->getTransform().setSelectMode (mode);
}

//==============================================================================
void ControllerMap::activate()
{
    // Set before the loop so that an assignment added in response to feedback is attached by
    // addAssignment, as the snapshot does not contain it.
    active = true;

    // An attachment sends feedback, which a controller may answer by changing this map: the
    // assignments are looked up again for every step.
    const auto snapshot = juce::Array<ControlAssignment*> (assignments.begin(), assignments.size());

    for (auto* assignment : snapshot)
        if (assignments.contains (assignment))
            assignment->attach();
}

void ControllerMap::deactivate()
{
    // Cleared first, so feedback requests arriving during the detaching return early. The
    // assignments stay in the list for the next activation.
    active = false;

    for (auto* assignment : assignments)
        assignment->detach();
}

void ControllerMap::sendAllFeedback()
{
    if (! active)
        return;

    const auto snapshot = juce::Array<ControlAssignment*> (assignments.begin(), assignments.size());

    for (auto* assignment : snapshot)
        if (assignments.contains (assignment))
            assignment->sendCurrentValue (nullptr);
}

void ControllerMap::sendFeedbackForControllable (const juce::String& controllableId)
{
    if (! active)
        return;

    for (auto* assignment : getAssignmentsForControllable (controllableId))
        if (assignments.contains (assignment))
            assignment->sendCurrentValue (nullptr);
}

void ControllerMap::copyAssignmentsToSameType (const juce::String& controllableId)
{
    auto* manager = getControllerManager();
    auto* source = manager != nullptr ? manager->findControllable (controllableId) : nullptr;

    if (source == nullptr)
        return;

    // Holds the control weakly, since a control may disappear while bindings are being copied;
    // addAssignment then receives null and adds nothing.
    struct Binding
    {
        juce::WeakReference<VnControl> control;
        int parameterId;
    };

    std::vector<Binding> bindings;

    for (auto* assignment : getAssignmentsForControllable (controllableId))
        bindings.push_back ({ assignment->getControl(), assignment->getParameterId() });

    const auto type = source->getControllableType();
    // Copying also switches select mode on for the source and its existing assignments, as it does
    // for the targets below.
    setSelectMode (controllableId, true, true);

    juce::Array<VnControllable*> targets;

    if (auto* model = manager->getDataModule())
    {
        if (auto* processors = model->getProcessorManager())
        {
            if (type == chainControllableType)
            {
                auto* chains = processors->getChainManager();

                for (int i = 0; chains != nullptr && i < chains->getNumChains(); ++i)
                    targets.add (chains->getChain (i));
            }
            else
            {
                for (auto* plugin : processors->getPluginsByControllableType (type))
                    targets.add (plugin);
            }
        }
    }

    for (auto* target : targets)
    {
        // The source is in the list of its own type; without this test its assignments would be
        // deleted below.
        if (target == nullptr || target == source)
            continue;

        const auto targetId = target->getControllableId();
        // Replaces the target's assignments rather than merging. With 3 bindings and 4
        // controllables of the type, the 3 others end up with 3 assignments each. A source without
        // bindings leaves the others empty.
        removeAssignmentsForControllable (targetId);

        for (auto& binding : bindings)
            addAssignment (binding.control.get(), targetId, binding.parameterId);

        setSelectMode (targetId, true, true);
    }
}

void ControllerMap::applyMapPreset (ControllerMapPreset* preset, const juce::String& controllableId)
{
    auto* manager = getControllerManager();
    auto* controllable = manager != nullptr ? manager->findControllable (controllableId) : nullptr;

    if (preset == nullptr || controllable == nullptr)
        return;

    // A preset of another kind would leave the controllable without any assignment: the map
    // stays as it is.
    if (controllable->getControllableType() != preset->getTypeId())
        return;

    // Runs only after the checks above, so a rejected preset costs no assignments.
    removeAssignmentsForControllable (controllableId);

    // Entries supply control, parameter and transform, while the target is the controllable passed
    // in. Entries whose control is not found are skipped.
    for (const auto& entry : preset->getAssignmentsTree())
    {
        auto* control = findControlOfMapEntry (manager, entry);

        if (control == nullptr)
            continue;

        const int parameterId = entry.getProperty (ControllerIds::parameterId, 0);

        // Has to precede addAssignment, which copies the recorded mode. An entry without the flag
        // does not switch the mode off.
        if ((bool) entry.getProperty (ControllerIds::selectMode, false))
            setSelectMode (controllableId, true, false);

        // For a repeated control and parameter this is the existing assignment, so the last
        // entry's transform wins.
        if (auto* assignment = addAssignment (control, controllableId, parameterId))
            assignment->readTransform (entry);
    }
}

//==============================================================================
void ControllerMap::writeState (juce::ValueTree& tree) const
{
    tree.setProperty (ControllerIds::name, name, nullptr);
    tree.setProperty (ControllerIds::mapId, storedControllerId (mapId), nullptr);

    juce::ValueTree list (ControllerIds::assignments);

    // The select mode table is not written as such; readState rebuilds it from the flags on the
    // entries.
    for (auto* assignment : assignments)
    {
        juce::ValueTree entry (ControllerIds::assignment);
        assignment->writeState (entry);
        list.appendChild (entry, nullptr);
    }

    tree.appendChild (list, nullptr);
}

void ControllerMap::readState (const juce::ValueTree& tree, bool readNameAndId)
{
    if (! tree.isValid())
        return;

    // When false the map keeps its own name and id, so two maps can hold the same assignments
    // under different ids. A missing name property also keeps the current name.
    if (readNameAndId)
    {
        name = tree.getProperty (ControllerIds::name, name).toString();
        mapId = readStoredControllerId (tree.getProperty (ControllerIds::mapId), 0);
    }

    auto* manager = getControllerManager();
    // Counts for this read only. Of 10 entries, 2 without their control and 1 without its target
    // give 3. Assignments already in the map are not cleared; the entries are added to them.
    numSkippedOnRead = 0;

    for (const auto& entry : tree.getChildWithName (ControllerIds::assignments))
    {
        const auto storedControllableId = entry.getProperty (ControllerIds::controllableId).toString();
        const auto controllableId = manager != nullptr ? manager->findLoadedControllableId (storedControllableId)
                                                       : storedControllableId;
        const int parameterId = entry.getProperty (ControllerIds::parameterId, 0);

        // Recorded even if the entry is skipped below, and under the id resolved for this load.
        if ((bool) entry.getProperty (ControllerIds::selectMode, false))
            setSelectMode (controllableId, true, false);

        auto* control = findControlOfMapEntry (manager, entry);
        auto* assignment = control != nullptr ? addAssignment (control, controllableId, parameterId) : nullptr;

        if (assignment == nullptr)
        {
            ++numSkippedOnRead;
            continue;
        }

        // Id and parameter are the assignment's already; the controllable id may be the one a
        // chain got on load rather than the stored one.
        assignment->readTransform (entry);
    }
}
