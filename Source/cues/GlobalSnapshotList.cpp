/*
 * Owns the global snapshots, their MIDI triggers and the default filter given to new snapshots,
 * and tells its listeners about each change. Recalls by index, id, name or step all end in
 * recallSnapshot, which applies the snapshot, makes it the active one and then notifies. MIDI
 * takes a detour: incoming messages are queued and a timer compares them with the triggers, so
 * recalls run on the message thread. Listeners may delete snapshots while being called, so several
 * methods look again before they go on. Saving writes snapshots, filter and triggers; loading
 * checks the whole block first and resolves the triggers last, because they find their snapshots
 * by id.
 */
#include "cues/GlobalSnapshotList.h"

#include "services/ModalPrompts.h"
#include "control/MidiHandler.h"
#include "control/MidiMessagesMatch.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

#include <cmath>
#include <limits>

namespace GlobalSnapshotListTree
{
    static const juce::Identifier type ("GlobalSnapshots");
    static const juce::Identifier snapshot ("GlobalSnapshot");
    static const juce::Identifier filter ("GlobalSnapshotFilter");
    static const juce::Identifier triggers ("GlobalSnapshotTriggers");
    static const juce::Identifier trigger ("GlobalSnapshotTrigger");
    static const juce::Identifier snapId ("snapId");
    static const juce::Identifier triggerMessage ("triggerMessage");
    static const juce::Identifier activeSnapshot ("ActiveSnapshot");

    // Read from the snapshots only to check a block before it is loaded.
    static const juce::Identifier snapshotId ("GSid");
    static const juce::Identifier chains ("Chains");
    static const juce::Identifier chainId ("ChainId");
    static const juce::Identifier plugins ("Plugins");
    static const juce::Identifier pluginId ("PluginId");
}

namespace
{
    const juce::Identifier defaultGsFilterStateSetting ("defaultGsFilterState");

    /** The empty system-exclusive message (F0 F7) of a new trigger. */
    juce::MidiMessage emptyTriggerSysEx()
    {
        const juce::uint8 bytes[] = { 0xf0, 0xf7 };
        return juce::MidiMessage (bytes, 2);
    }

    /** A whole number a stored id may be: an int, an int64 or a double without fraction. */
    bool isStoredSnapshotIdInRange (const juce::var& value, juce::int64 lowest, juce::int64 highest)
    {
        // A missing property is a void var and fails here, as does a number stored as text.
        if (! (value.isInt() || value.isInt64() || value.isDouble()))
            return false;

        // Both limits in use, 0xffffffff and the highest int, are exact as doubles, so the
        // comparison does not round at the edges. 5 and 5.0 pass; 5.5, NaN and infinity do not.
        const double number = (double) value;

        return std::isfinite (number) && number == std::floor (number)
               && number >= (double) lowest && number <= (double) highest;
    }

    /** A trigger message read from stored bytes: one complete MIDI message starting with a
        status byte, or the empty system-exclusive message for anything else. */
    juce::MidiMessage readStoredTriggerMessage (const juce::MemoryBlock& bytes)
    {
        // One-byte messages, such as a MIDI clock byte, also end up as the empty message.
        if (bytes.getSize() < 2)
            return emptyTriggerSysEx();

        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        int used = 0;

        // No earlier status byte is handed to the parser below, so data that starts with a data
        // byte (below 0x80) has nothing to refer to. The size test protects the cast to int.
        if (data[0] < 0x80 || bytes.getSize() > (size_t) std::numeric_limits<int>::max())
            return emptyTriggerSysEx();

        // The last argument says that system-exclusive data has no length field after F0, which
        // matches the raw bytes saveToValueTree stores.
        const juce::MidiMessage message (data, (int) bytes.getSize(), used, 0, 0.0, false);
        return used > 0 ? message : emptyTriggerSysEx();
    }
}

//==============================================================================
GlobalSnapshotList::GlobalSnapshotMidiTrigger::GlobalSnapshotMidiTrigger()
    : message (emptyTriggerSysEx())
{
}

GlobalSnapshotList::GlobalSnapshotMidiTrigger::~GlobalSnapshotMidiTrigger() = default;

// Passing null drops the link but keeps the last known id. Loading relies on this: a trigger whose
// snapshot is not found still has its stored id to write at the next save.
void GlobalSnapshotList::GlobalSnapshotMidiTrigger::setSnapshot (GlobalSnapshot* newSnapshot)
{
    snapshot = newSnapshot;

    if (newSnapshot != nullptr)
        snapshotId = newSnapshot->getId();
}

juce::uint32 GlobalSnapshotList::GlobalSnapshotMidiTrigger::getSnapshotId() const noexcept
{
    // A linked snapshot's own id takes precedence; the remembered one serves only when there is no
    // snapshot to ask.
    if (auto* s = snapshot.get())
        return s->getId();

    return snapshotId;
}

//==============================================================================
GlobalSnapshotList::GlobalSnapshotList (DataModule* root, MainContent* ui)
    : dataModule (root),
      uiComponent (ui)
{
    // Construction is not an edit: the switches are written without the undo manager.
    auto global = defaultFilter.getFilterTree().getChild (0);

    // These four kinds start switched on, so with the default filter a recall leaves the
    // workspace, the audio and MIDI patches and the chain order as they are.
    for (auto& kind : { GlobalSnapshotFilterKeys::workspace, GlobalSnapshotFilterKeys::audioPatch,
                        GlobalSnapshotFilterKeys::midiPatch, GlobalSnapshotFilterKeys::chainOrder })
        global.setProperty (kind, true, nullptr);

    if (dataModule != nullptr)
    {
        // From here on, edits of the default filter's switches can be undone.
        defaultFilter.setUndoManager (dataModule->getContext().undoManager);

        if (auto* midi = dataModule->getMidiHandler())
            midi->addChangeListener (this);
    }

    // Ten times a second the queued MIDI is handled, so a trigger may act up to about 100 ms after
    // its message came in.
    startTimer (100);
}

GlobalSnapshotList::~GlobalSnapshotList()
{
    // Leaving the MIDI inputs and stopping the timer come before the arrays are emptied, so that
    // neither callback meets a half-destroyed list.
    if (dataModule != nullptr)
    {
        if (auto* midi = dataModule->getMidiHandler())
        {
            midi->removeChangeListener (this);
            midi->removeListenerFromAllInputs (this);
        }
    }

    stopTimer();
    triggers.clear();
    snapshots.clear();
}

void GlobalSnapshotList::addListener (GlobalSnapshotListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void GlobalSnapshotList::removeListener (GlobalSnapshotListener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
GlobalSnapshot* GlobalSnapshotList::getSnapshotById (int snapshotId) const noexcept
{
    // Ids are unsigned but travel as int through this interface, so the comparison casts back: a
    // snapshot with id 4294967295 is found when -1 is passed.
    for (auto* s : snapshots)
        if (s->getId() == (juce::uint32) snapshotId)
            return s;

    return nullptr;
}

GlobalSnapshot* GlobalSnapshotList::getSnapshotByName (const juce::String& name) const
{
    // Names need not be unique; the first match in list order is returned.
    for (auto* s : snapshots)
        if (s->getName() == name)
            return s;

    return nullptr;
}

int GlobalSnapshotList::indexOfSnapshotId (int snapshotId) const noexcept
{
    for (int i = 0; i < snapshots.size(); ++i)
        if (snapshots.getUnchecked (i)->getId() == (juce::uint32) snapshotId)
            return i;

    return -1;
}

void GlobalSnapshotList::setDefaultFilter (const GlobalSnapshotFilter* filter)
{
    if (filter != nullptr)
        defaultFilter.copyFrom (*filter);
}

//==============================================================================
GlobalSnapshot* GlobalSnapshotList::createSnapshot (const juce::String& requestedName)
{
    if (dataModule == nullptr)
        return nullptr;

    auto name = requestedName;

    if (name.isEmpty())
    {
        // With three snapshots in the list the suggestion is "Snapshot 4". Cancelling the prompt
        // returns null before anything has been created.
        name = "Snapshot " + juce::String (snapshots.size() + 1);

        if (! ModalPrompts::askForName ({}, "New Global Snapshot", "Snapshot Name:", name))
            return nullptr;
    }

    // The snapshot gets its name and filter, and becomes active, before store captures the state.
    // Listeners hear of it last, when it is complete.
    auto* snapshot = snapshots.add (new GlobalSnapshot (*dataModule, this));
    snapshot->setName (name);
    snapshot->setFilter (defaultFilter);
    setActiveSnapshot (snapshot);
    snapshot->store();

    listeners.call ([snapshot] (GlobalSnapshotListener& l) { l.snapshotAdded (snapshot); });
    return snapshot;
}

void GlobalSnapshotList::renameSnapshot (GlobalSnapshot* snapshot, const juce::String& requestedName)
{
    if (snapshot == nullptr)
        return;

    auto name = requestedName;

    if (name.isEmpty())
    {
        name = snapshot->getName();

        if (! ModalPrompts::askForName ({ snapshot }, "Rename Global Snapshot", "New Name", name))
            return;
    }

    // An explicit name is taken as it is, without a prompt. Listeners get two calls: the general
    // snapshotChanged, then snapshotRenamed with id, index and name.
    snapshot->setName (name);
    notifySnapshotChanged (*snapshot);

    const auto id = (int) snapshot->getId();
    const auto index = snapshot->getIndex();
    listeners.call ([&] (GlobalSnapshotListener& l) { l.snapshotRenamed (id, index, name); });
}

void GlobalSnapshotList::moveSnapshot (GlobalSnapshot* snapshot, int newIndex)
{
    if (snapshot == nullptr)
        return;

    const int index = snapshots.indexOf (snapshot);

    if (index >= 0)
    {
        // An index outside the list means the last place: with four snapshots, both 9 and -1 move
        // it to index 3.
        const int target = juce::isPositiveAndBelow (newIndex, snapshots.size()) ? newIndex : snapshots.size() - 1;

        if (target != index)
            snapshots.move (index, target);
    }

    // Sent even when the order stayed the same.
    listeners.call ([] (GlobalSnapshotListener& l) { l.snapshotMoved(); });
}

void GlobalSnapshotList::deleteSnapshotAt (int index)
{
    if (auto* snapshot = getSnapshot (index))
        deleteSnapshot (snapshot);
}

void GlobalSnapshotList::deleteSnapshot (GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;

    // Index and id are read now because the snapshot no longer exists when the last notification
    // goes out.
    const int index = snapshots.indexOf (snapshot);
    const auto id = (int) snapshot->getId();

    // The triggers go first, while they can still be matched to the snapshot by pointer. Listeners
    // of snapshotRemoved then receive a pointer that is still valid, as the array deletes the
    // object only afterwards.
    removeMidiTriggers (snapshot);
    listeners.call ([snapshot] (GlobalSnapshotListener& l) { l.snapshotRemoved (snapshot); });

    // A listener may have deleted it already; look again.
    const int now = snapshots.indexOf (snapshot);

    if (now >= 0)
        snapshots.remove (now);

    // The vacated position is reported under its numbered name: after deleting index 2, listeners
    // get the old id, index 2 and "Snapshot 3".
    const auto freedName = "Snapshot " + juce::String (index + 1);
    listeners.call ([&] (GlobalSnapshotListener& l) { l.snapshotRenamed (id, index, freedName); });
}

void GlobalSnapshotList::clear()
{
    // Listeners get one snapshotsCleared call after everything is gone, not a snapshotRemoved per
    // snapshot, so they must not hold on to snapshot pointers until then. The default filter is
    // left alone.
    triggers.clear();
    snapshots.clear();
    listeners.call ([] (GlobalSnapshotListener& l) { l.snapshotsCleared(); });
}

//==============================================================================
void GlobalSnapshotList::recallSnapshot (GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;

    // Listeners of the recall may delete the snapshot; they are told with a checked reference.
    juce::WeakReference<GlobalSnapshot> recalled (snapshot);

    // Applying comes before the change of active snapshot, so the previous one still counts as
    // active while the state is being restored.
    snapshot->apply();

    if (recalled == nullptr)
        return;

    setActiveSnapshot (snapshot);
    notifySnapshotChanged (*snapshot);

    // Checked a second time because the snapshotChanged listeners called just above may have
    // deleted it too.
    if (auto* s = recalled.get())
    {
        const int index = s->getIndex();
        listeners.call ([s, index] (GlobalSnapshotListener& l) { l.snapshotRecalled (s, index); });
    }
}

void GlobalSnapshotList::recallSnapshotAt (int index)          { recallSnapshot (getSnapshot (index)); }
void GlobalSnapshotList::recallSnapshotById (int snapshotId)   { recallSnapshot (getSnapshotById (snapshotId)); }
void GlobalSnapshotList::recallSnapshotByName (const juce::String& name)   { recallSnapshot (getSnapshotByName (name)); }

void GlobalSnapshotList::recallNext()
{
    if (snapshots.isEmpty())
        return;

    // With no active snapshot indexOf gives -1, so the step starts at index 0.
    recallSnapshotAt (snapshots.indexOf (activeSnapshot.get()) + 1);
}

void GlobalSnapshotList::recallPrevious()
{
    if (snapshots.isEmpty())
        return;

    auto* active = activeSnapshot.get();

    if (active == nullptr)
    {
        recallSnapshotAt (0);
        return;
    }

    const int index = snapshots.indexOf (active);

    // Stepping back does not wrap round: at the first snapshot nothing happens.
    if (index > 0)
        recallSnapshotAt (index - 1);
}

void GlobalSnapshotList::setActiveSnapshot (GlobalSnapshot* snapshot)
{
    // The old snapshot is switched off before the new one is switched on. In this order, setting
    // the snapshot that is already active leaves it active; the reverse would switch it off. Null
    // leaves none active.
    if (auto* previous = activeSnapshot.get())
        previous->setActive (false);

    activeSnapshot = snapshot;

    if (snapshot != nullptr)
        snapshot->setActive (true);
}

void GlobalSnapshotList::updateSnapshot (GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;

    // Captures the present state into an existing snapshot. Which snapshot is active does not
    // change, and listeners get only the id.
    snapshot->store();

    const auto id = (int) snapshot->getId();
    listeners.call ([id] (GlobalSnapshotListener& l) { l.snapshotUpdated (id); });
}

void GlobalSnapshotList::updateActiveSnapshot()
{
    updateSnapshot (activeSnapshot.get());
}

void GlobalSnapshotList::notifySnapshotChanged (GlobalSnapshot&)
{
    // The call carries no argument, so listeners cannot tell which snapshot changed and have to
    // refresh whatever they show.
    listeners.call ([] (GlobalSnapshotListener& l) { l.snapshotChanged(); });
}

//==============================================================================
void GlobalSnapshotList::setMidiTrigger (const juce::MidiMessage& message, GlobalSnapshot* snapshot)
{
    // A snapshot that already has a trigger gets the new message in that trigger, so repeated
    // calls do not pile up entries.
    if (auto* existing = getMidiTrigger (snapshot))
    {
        existing->setMessage (message);
        return;
    }

    auto* trigger = triggers.add (new GlobalSnapshotMidiTrigger());
    trigger->setMessage (message);
    trigger->setSnapshot (snapshot);
}

GlobalSnapshotList::GlobalSnapshotMidiTrigger* GlobalSnapshotList::getMidiTrigger (const GlobalSnapshot* snapshot) const
{
    for (auto* trigger : triggers)
        if (trigger->getSnapshot() == snapshot)
            return trigger;

    return nullptr;
}

void GlobalSnapshotList::removeMidiTriggers (const GlobalSnapshot* snapshot)
{
    // Goes through the whole array, not just to the first match, since loading can add several
    // triggers for one snapshot. Walking backwards keeps the remaining indices valid during
    // removal.
    for (int i = triggers.size(); --i >= 0;)
        if (triggers.getUnchecked (i)->getSnapshot() == snapshot)
            triggers.remove (i);
}

void GlobalSnapshotList::midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message)
{
    // Only queues the message. The recall, with all its listener calls, is left to the timer
    // callback, which JUCE runs on the message thread.
    midiQueue.push (message);
}

void GlobalSnapshotList::timerCallback()
{
    processPendingMidi();
}

void GlobalSnapshotList::processPendingMidi()
{
    juce::MidiMessage incoming;

    // Empties the queue in one go. Leaving the loop on a failed pop keeps it from spinning when
    // the count and the queue disagree.
    while (midiQueue.getNumReady() > 0)
    {
        if (! midiQueue.pop (incoming))
            break;

        // With false as its argument, isNoteOn does not count a note-on of velocity 0, which by
        // MIDI convention is a note-off.
        const bool incomingIsSoundingNoteOn = incoming.isNoteOn (false);

        // A recall may call listeners that change the triggers: the walk re-reads the array.
        for (int i = 0; i < triggers.size(); ++i)
        {
            auto* trigger = triggers.getUnchecked (i);
            const auto& wanted = trigger->getMessage();

            if (! midiMessagesMatch (wanted, incoming, false, true))
                continue;

            // Keeps a key's release from recalling again. For a trigger on note 60, the bytes 90
            // 3C 64 recall, while 90 3C 00, sent by many keyboards on release, is passed over even
            // if midiMessagesMatch accepts it.
            if (wanted.isNoteOn (false) && ! incomingIsSoundingNoteOn)
                continue;

            // The recall may delete this trigger, so neither trigger nor wanted may be used after
            // this call. The walk continues, so one message can recall several snapshots in turn;
            // a trigger without a snapshot does nothing.
            recallSnapshot (trigger->getSnapshot());
        }
    }
}

void GlobalSnapshotList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (dataModule == nullptr)
        return;

    // The constructor only subscribes to the handler's change broadcasts; this is where the list
    // attaches itself to the MIDI inputs, again at each broadcast.
    if (auto* midi = dataModule->getMidiHandler())
        if (source == midi)
            midi->addListenerToAllInputs (this);
}

//==============================================================================
void GlobalSnapshotList::processorRemoved (VnProcessorBase* processor)
{
    // Each snapshot drops what it stored for the processor, whether or not it is the active one.
    for (auto* snapshot : snapshots)
        snapshot->removeProcessorStates (processor);
}

void GlobalSnapshotList::newProcessorCreated (unsigned int processorId)
{
    auto* settings = dataModule != nullptr ? dataModule->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    // The setting decides how existing snapshots treat a new processor. "Filtered" holds it back
    // in each of them, "Chain" follows the plug-in's chain, and any other value, including the
    // default "UnFiltered", adds no switch, which reads as not included.
    const auto mode = settings->getValue (defaultGsFilterStateSetting, "UnFiltered");
    const int id = (int) processorId;

    if (mode == "Filtered")
    {
        for (auto* snapshot : snapshots)
            snapshot->getFilter().setProcessorIncluded (id, true);
    }
    else if (mode == "Chain")
    {
        auto* processors = dataModule->getProcessorManager();
        auto plugin = processors != nullptr ? processors->getPluginById (id) : nullptr;

        // A parent chain id of 0 means that the plug-in sits in no chain, so there is no switch to
        // copy.
        if (plugin == nullptr || plugin->getParentChainId() == 0)
            return;

        const int chainId = plugin->getParentChainId();

        // The chain's switch is looked up in each snapshot separately. If chain 3 is held back in
        // snapshot A but not in B, a new plug-in in that chain is held back in A only.
        for (auto* snapshot : snapshots)
            snapshot->getFilter().setProcessorIncluded (id, snapshot->getFilter().isProcessorIncluded (chainId));
    }
}

void GlobalSnapshotList::newChainCreated (unsigned int chainId)
{
    auto* settings = dataModule != nullptr ? dataModule->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    // A chain has no parent to copy from, so "Chain" has no effect here and only "Filtered" sets a
    // switch.
    if (settings->getValue (defaultGsFilterStateSetting, "UnFiltered") == "Filtered")
        for (auto* snapshot : snapshots)
            snapshot->getFilter().setProcessorIncluded ((int) chainId, true);
}

//==============================================================================
void GlobalSnapshotList::saveToValueTree (juce::ValueTree tree) const
{
    namespace T = GlobalSnapshotListTree;

    if (! tree.isValid())
        return;

    // Child order is list order, which is how the sequence of snapshots survives a save and load.
    for (auto* snapshot : snapshots)
    {
        juce::ValueTree snapshotTree (T::snapshot);
        snapshot->saveToValueTree (snapshotTree);
        tree.appendChild (snapshotTree, nullptr);
    }

    juce::ValueTree filterTree (T::filter);
    defaultFilter.saveToValueTree (filterTree);
    tree.appendChild (filterTree, nullptr);

    juce::ValueTree triggersTree (T::triggers);

    for (auto* trigger : triggers)
    {
        juce::ValueTree triggerTree (T::trigger);
        // Ids are unsigned 32-bit, so they are stored as int64; 4294967295 would turn into -1 as
        // an int.
        triggerTree.setProperty (T::snapId, (juce::int64) trigger->getSnapshotId(), nullptr);

        const auto& message = trigger->getMessage();
        // The message is kept as its raw bytes in a binary value, the only kind loadFromValueTree
        // reads a message from.
        triggerTree.setProperty (T::triggerMessage, juce::var (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize())), nullptr);
        triggersTree.appendChild (triggerTree, nullptr);
    }

    tree.appendChild (triggersTree, nullptr);

    if (auto* active = activeSnapshot.get())
        tree.setProperty (T::activeSnapshot, (juce::int64) active->getId(), nullptr);
}

// Returns an empty string when the block can be loaded, otherwise a sentence for the user. It
// changes nothing, so loadFromValueTree can call it before touching the list.
juce::String GlobalSnapshotList::checkStoredBlock (const juce::ValueTree& tree)
{
    namespace T = GlobalSnapshotListTree;

    if (! tree.isValid())
        return "The project holds no global snapshot block.";

    if (! tree.hasType (T::type))
        return "The global snapshot block has the wrong type (\"" + tree.getType().toString() + "\").";

    constexpr juce::int64 highestUnsigned = 0xffffffffLL;
    constexpr juce::int64 highestProcessorId = std::numeric_limits<int>::max();
    int number = 0;

    for (const auto& child : tree)
    {
        if (! child.hasType (T::snapshot))
            continue;

        // Counts snapshot children only, starting at 1, so the message names the position a user
        // would count.
        ++number;

        if (! isStoredSnapshotIdInRange (child.getProperty (T::snapshotId), 0, highestUnsigned))
            return "Global snapshot " + juce::String (number) + " has no valid id.";

        // A snapshot without a "Chains" or "Plugins" child passes, because looping over an invalid
        // tree does nothing. Processor ids start at 1, while a snapshot id may be 0.
        for (const auto& chain : child.getChildWithName (T::chains))
            if (! isStoredSnapshotIdInRange (chain.getProperty (T::chainId), 1, highestProcessorId))
                return "Global snapshot " + juce::String (number) + " stores a chain without a valid id.";

        for (const auto& plugin : child.getChildWithName (T::plugins))
            if (! isStoredSnapshotIdInRange (plugin.getProperty (T::pluginId), 1, highestProcessorId))
                return "Global snapshot " + juce::String (number) + " stores a plug-in without a valid id.";
    }

    return {};
}

// Adds to the snapshots and triggers already present; a caller who wants to replace them has to
// call clear first. False means that nothing was changed.
bool GlobalSnapshotList::loadFromValueTree (const juce::ValueTree& tree)
{
    namespace T = GlobalSnapshotListTree;

    if (! tree.isValid())
        return false;

    // A damaged block is refused whole, so the snapshots the user has stay as they are.
    const auto problem = checkStoredBlock (tree);

    if (problem.isNotEmpty())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Global Snapshots",
                                        "The global snapshots could not be read and were left as they were. " + problem);
        return false;
    }

    // With plug-ins missing from the last load their states stay, so that a replacement can
    // be recalled; otherwise states of processors that do not exist are dropped.
    bool pluginsMissing = false;

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
        for (auto& plugin : processors->getPlugins())
            if (plugin != nullptr && plugin->isPlaceholder())
                pluginsMissing = true;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);

        // Without a data model no snapshot can be built, yet the default filter and the triggers
        // are still read.
        if (! child.hasType (T::snapshot) || dataModule == nullptr)
            continue;

        auto* snapshot = snapshots.add (new GlobalSnapshot (*dataModule, this));
        snapshot->loadFromValueTree (child);

        listeners.call ([snapshot] (GlobalSnapshotListener& l) { l.snapshotAdded (snapshot); });

        const auto id = (int) snapshot->getId();
        const auto name = snapshot->getName();
        // The index passed on is the child's position in the tree. It equals the list index when
        // the list was empty and the snapshots come first, as saveToValueTree writes them.
        listeners.call ([&] (GlobalSnapshotListener& l) { l.snapshotRenamed (id, i, name); });

        // The contains test comes first because a listener may have deleted the snapshot during
        // the calls above.
        if (! pluginsMissing && snapshots.contains (snapshot))
            snapshot->pruneMissingProcessors();
    }

    const auto filterTree = tree.getChildWithName (T::filter);

    if (filterTree.isValid())
        defaultFilter.loadFromValueTree (filterTree);

    const auto triggersTree = tree.getChildWithName (T::triggers);

    // Must follow the snapshot loop, since each trigger looks up its snapshot by id.
    for (const auto& triggerTree : triggersTree)
    {
        auto* trigger = triggers.add (new GlobalSnapshotMidiTrigger());
        const auto stored = triggerTree.getProperty (T::triggerMessage);

        // An entry without binary data still becomes a trigger and keeps the empty message from
        // its constructor.
        if (const auto* bytes = stored.getBinaryData())
        {
            trigger->setMessage (readStoredTriggerMessage (*bytes));

            const auto id = triggerTree.getProperty (T::snapId, 0);
            trigger->setSnapshotId ((juce::uint32) (juce::int64) id);
        }

        // When no snapshot has the id, this passes null and the trigger stays in the list
        // unlinked.
        trigger->setSnapshot (getSnapshotById ((int) trigger->getSnapshotId()));
    }

    return true;
}
