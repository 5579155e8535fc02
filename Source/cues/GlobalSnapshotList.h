#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "control/MidiListener.h"
#include "control/MidiMessageFifo.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotFilter.h"
#include "cues/GlobalSnapshotListener.h"
#include "model/ProcessorAddRemoveListener.h"

class DataModule;
class MainContent;

/** Owns the project's global snapshots in user order, knows the active one, holds the default
    filter that new snapshots copy, recalls snapshots on MIDI trigger messages, keeps filters and
    stored states in step with processors being created and removed, and tells its listeners
    what happened. It writes and reads the project block "GlobalSnapshots".

    Threads: midiMessageReceived runs on the MIDI input threads and only pushes into a lock-free
    queue, which a 100 ms timer drains on the message thread. Everything else, every listener
    call included, runs on the message thread.
*/
class GlobalSnapshotList final : public MidiListener,
                                 private juce::Timer,
                                 public juce::ChangeListener,
                                 public ProcessorAddRemoveListener
{
public:
    /** A MIDI message that recalls a snapshot. A new trigger holds the empty system-exclusive
        message (F0 F7) and no snapshot. */
    class GlobalSnapshotMidiTrigger
    {
    public:
        GlobalSnapshotMidiTrigger();
        virtual ~GlobalSnapshotMidiTrigger();

        const juce::MidiMessage& getMessage() const noexcept   { return message; }
        void setMessage (const juce::MidiMessage& newMessage)  { message = newMessage; }

        GlobalSnapshot* getSnapshot() const noexcept           { return snapshot.get(); }

        /** Stores the reference and, when the snapshot exists, takes its id. */
        void setSnapshot (GlobalSnapshot* newSnapshot);

        /** The stored snapshot id ("snapId"): the snapshot's own while it exists. */
        juce::uint32 getSnapshotId() const noexcept;
        void setSnapshotId (juce::uint32 id) noexcept          { snapshotId = id; }

    private:
        juce::uint32 snapshotId = 0;
        juce::MidiMessage message;
        juce::WeakReference<GlobalSnapshot> snapshot;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotMidiTrigger)
    };

    //==============================================================================
    /** Default filter with "workspace", "audioPatch", "midiPatch" and "chainOrder" included;
        listens to the MIDI handler's device changes; the trigger timer runs at 100 ms. */
    GlobalSnapshotList (DataModule* dataModule, MainContent* mainContent);
    ~GlobalSnapshotList() override;

    /** Null and duplicates are ignored; removing during a notification is safe. */
    void addListener (GlobalSnapshotListener* listener);
    void removeListener (GlobalSnapshotListener* listener);

    //==============================================================================
    int getNumSnapshots() const noexcept   { return snapshots.size(); }

    /** Null out of range. */
    GlobalSnapshot* getSnapshot (int index) const noexcept   { return snapshots[index]; }

    /** The first snapshot with that id or (exact, case-sensitive) name; null when none. */
    GlobalSnapshot* getSnapshotById (int snapshotId) const noexcept;
    GlobalSnapshot* getSnapshotByName (const juce::String& name) const;

    /** The index of the snapshot with that id; -1 when none. */
    int indexOfSnapshotId (int snapshotId) const noexcept;

    /** The position of the snapshot in the list; -1 when the list does not hold it. */
    int indexOf (const GlobalSnapshot* snapshot) const noexcept   { return snapshots.indexOf (snapshot); }

    /** The snapshot recalled or created last; null when none. */
    GlobalSnapshot* getActiveSnapshot() const noexcept   { return activeSnapshot.get(); }

    GlobalSnapshotFilter& getDefaultFilter() noexcept   { return defaultFilter; }

    /** Copies the switches of the given filter into the default filter (null is ignored). */
    void setDefaultFilter (const GlobalSnapshotFilter* filter);

    //==============================================================================
    /** Creates a snapshot of the current state. An empty name asks the user in a name box
        (proposing "Snapshot " + (count + 1)); Cancel creates nothing and returns null. */
    GlobalSnapshot* createSnapshot (const juce::String& name);

    /** An empty name asks the user (proposing the current name); Cancel renames nothing. */
    void renameSnapshot (GlobalSnapshot* snapshot, const juce::String& name);

    /** Moves the snapshot to newIndex (outside the list: the last place). */
    void moveSnapshot (GlobalSnapshot* snapshot, int newIndex);

    void deleteSnapshotAt (int index);
    void deleteSnapshot (GlobalSnapshot* snapshot);

    /** Deletes every snapshot and trigger; the default filter stays. */
    void clear();

    //==============================================================================
    /** Applies the snapshot, makes it the active one and tells the listeners. */
    void recallSnapshot (GlobalSnapshot* snapshot);
    void recallSnapshotAt (int index);
    void recallSnapshotById (int snapshotId);
    void recallSnapshotByName (const juce::String& name);

    /** The snapshot after (before) the active one; no wrap. */
    void recallNext();
    void recallPrevious();

    void setActiveSnapshot (GlobalSnapshot* snapshot);
    void clearActiveSnapshot()   { setActiveSnapshot (nullptr); }

    /** Stores the snapshot again from the current state. */
    void updateSnapshot (GlobalSnapshot* snapshot);
    void updateActiveSnapshot();

    //==============================================================================
    /** Replaces the message of the snapshot's trigger, or adds a trigger. */
    void setMidiTrigger (const juce::MidiMessage& message, GlobalSnapshot* snapshot);

    /** The first trigger of the snapshot; null when none. */
    GlobalSnapshotMidiTrigger* getMidiTrigger (const GlobalSnapshot* snapshot) const;
    void removeMidiTriggers (const GlobalSnapshot* snapshot);

    int getNumMidiTriggers() const noexcept   { return triggers.size(); }
    GlobalSnapshotMidiTrigger* getMidiTriggerAt (int index) const noexcept   { return triggers[index]; }

    //==============================================================================
    /** Writes the snapshots, the default filter, the triggers and "ActiveSnapshot" into tree
        (the project's "GlobalSnapshots" block). */
    void saveToValueTree (juce::ValueTree tree) const;

    /** Reads a block written by saveToValueTree and appends what it holds; callers clear the
        list first. A block that is not "GlobalSnapshots", or whose snapshots cannot be read,
        is refused whole: the list stays as it was and false is returned. */
    bool loadFromValueTree (const juce::ValueTree& tree);

    /** Checks a block before it is read; an empty text when it can be read, else the reason. */
    static juce::String checkStoredBlock (const juce::ValueTree& tree);

    //==============================================================================
    /** A snapshot (or its filter) changed: the listeners hear snapshotChanged. */
    void notifySnapshotChanged (GlobalSnapshot& snapshot);

    //==============================================================================
    void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override;   // MIDI input thread: only pushes into the lock-free queue, no allocation
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}
    void processorRemoved (VnProcessorBase* processor) override;
    void newProcessorCreated (unsigned int processorId) override;
    void newChainCreated (unsigned int chainId) override;

    /** Drains the MIDI queue and fires the matching triggers (the timer does this every 100 ms). */
    void processPendingMidi();

private:
    void timerCallback() override;
    void notifyChanged();

    DataModule* dataModule = nullptr;
    MainContent* uiComponent = nullptr;
    juce::WeakReference<GlobalSnapshot> activeSnapshot;
    juce::OwnedArray<GlobalSnapshot> snapshots;
    juce::ListenerList<GlobalSnapshotListener> listeners;
    GlobalSnapshotFilter defaultFilter;
    juce::OwnedArray<GlobalSnapshotMidiTrigger> triggers;
    MidiMessageFifo midiQueue;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalSnapshotList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotList)
};
