#pragma once

#include <juce_osc/juce_osc.h>

#include "control/LtcTimecode.h"
#include "control/MidiListener.h"
#include "control/MidiMessageFifo.h"
#include "cues/CueGroup.h"

#include <vector>

class CueTrigger;
class LTCreader;

/** A numbered list of cues: the top-level group of a show. It fires cues (GO, direct firing,
    triggers), keeps the next cue (the one GO fires) and the last fired (current) cue, holds the
    cues that are running, and steps them every 5 ms through pre-wait, action and post-wait.

    The CueListManager owns the lists and calls tick for each of them from its 5 ms timer, under
    its lock. A list takes trigger input from three sides: the MIDI of its trigger device (queued
    on the MIDI thread, matched on the tick against the MIDI triggers and read as MIDI Show
    Control), the remote control's OSC receiver and the timecode reader (both on the message
    thread).

    Threads (see docs/cue-tick.md):
    - Message thread: everything but the two below. fireCue, stopAll and every change to the
      running cues and the trigger registry take the manager's lock; none of them waits for
      anything while it holds it.
    - Cue tick thread: tick, under the manager's lock. It never fires a cue itself: a MIDI trigger
      or a MIDI Show Control GO found on the tick is handed to the manager's preallocated fire
      queue and fired on the message thread, so the tick never waits for the message thread.
    - MIDI input threads: queueTriggerMessage only pushes into the lock-free MIDI queue.

    Stored form: the group's, then "MidiTriggerDeviceId", "ShowMode", "ArmedMidi", "ListNumber",
    "OscActive" and "TriggerSetsNext".
*/
class CueList final : public CueGroup,
                      public MidiListener,
                      public juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                      public LtcTimecode::Listener
{
public:
    /** A list of the model (null in a model-less test) held by the manager (null for a list
        that is not in one). It listens to the timecode reader. */
    CueList (DataModule* dataModule, CueListManager* manager);

    /** Leaves the timecode reader and the OSC receiver, then deletes every cue. */
    ~CueList() override;

    //==============================================================================
    bool needsRepaint() override                        { return false; }
    void save (juce::ValueTree& tree) const override;

    /** The group's form, then the list's properties (missing ones: device 0, flags off, empty
        number); a list stored with "OscActive" registers for OSC triggers again (and sets the
        remote control's input port from "OscPort" when that is there). */
    void load (const juce::ValueTree& tree, bool newUid) override;
    bool isInnerGroup() const noexcept override          { return false; }

    /** A new group, numbered and named after the next position (addNewGroup), standing at index
        (limited to the list's cues): where an action dropped or inserted into the list goes. */
    CueGroup* addNewGroupAt (int index);

    /** Whether the next cue moved since the last call. One reader only: it clears what it
        reads. Views of the list (several may show it) compare getNumNextCueMoves with their own
        copy instead. */
    virtual bool checkNextCueChanged();

    /** How often the next cue has moved since the list was made (GO, a fire with advance,
        setNextCue); a view notes the count it last followed. Message thread. */
    juce::uint32 getNumNextCueMoves() const noexcept   { return nextCueMoves.load(); }

    //==============================================================================
    /** Fires a cue of this list: it starts (a group starts its children), becomes the current
        cue and joins the running cues (once); with advance the next cue moves to its depth-first
        successor. Then the manager's listeners hear that it fired. Null, and a cue that is not in
        this list, do nothing.

        Message thread. Another thread waits for the message-manager lock first and never holds
        the manager's lock while it does. */
    void fireCue (Cue* cue, bool advance);

    /** GO: fires the next cue with advance; without a next cue (never set, deleted or moved to
        another list) the first cue becomes the next one first. */
    void go();

    /** Two steps back, then GO: after cue k fired, cue k - 1 fires and cue k is next again.
        Steps that fail leave what was done and fire nothing. */
    void goBack();

    /** The next cue moves to its next (previous) sibling; without a next cue to the list's first
        (last) child. False when there is none. */
    bool selectNextCue();
    bool selectPreviousCue();

    void resetToFirstCue();

    /** Moves the next-cue mark; a selected list tells the manager (code 6). */
    void setNextCue (Cue* cue);
    void setCurrentCue (Cue* cue);

    /** The next cue, or null (also when it was deleted or moved out of the list). */
    Cue* getNextCue() const;
    Cue* getCurrentCue() const;

    DataModule* getDataModule() const noexcept          { return dataModule; }
    CueListManager* getManager() const noexcept         { return manager; }

    /** The manager's lock; a list outside a manager has its own. */
    const juce::CriticalSection& getLock() const noexcept;

    /** Stops every running cue and empties the running cues. */
    void stopAll();

    /** Takes the cue out of the running cues without stopping it. */
    void removeFromRunning (Cue* cue);

    /** The cue and everything nested in it leave the running cues and the trigger registry;
        called when it leaves the list's tree. */
    void releaseCue (Cue& cue);

    bool isRunningCue (const Cue* cue) const;
    int getNumRunningCues() const;

    /** The 5 ms step: each message of the MIDI queue is matched against the MIDI triggers, then
        read as MIDI Show Control: a GO the manager's parser accepts whose list text is empty or
        this list's number asks for the cue of its number (matches and GOs are queued for firing
        on the message thread). Then the running cues are stepped in firing order; a cue whose
        post-wait is pending holds back the cues after it, a cue whose run is over leaves.

        Cue tick thread, under the manager's lock; no allocation, whatever the length of the
        queued MIDI messages (they are read as bytes where they lie in the queue). */
    void tick (CueListManager& manager);

    /** Steps a cue that a trigger matched on the tick and the message thread has just fired, as
        the pass that matched it would have: at once, unless the cue is no longer running or a
        running cue ahead of it holds a pending post-wait (the next pass steps it then). Its
        first action step, when due, is queued for the manager's delivery in progress.

        Message thread, from the manager's delivery of queued trigger fires. */
    void stepFiredCue (Cue* cue);

    //==============================================================================
    void setSelected (bool isSelectedList);
    bool isSelected() const noexcept                    { return selected.load(); }

    void setShowMode (bool on);
    bool getShowMode() const noexcept                   { return showMode; }

    /** With armed MIDI the list takes MIDI only while it is selected. */
    void setArmedMidi (bool on);
    bool getArmedMidi() const noexcept                  { return armedMidi.load(); }

    /** The number that MIDI Show Control and the remote control name the list by. Changed
        under the manager's lock (the tick reads it). */
    void setListNumber (const juce::String& text);
    const juce::String& getListNumber() const noexcept  { return listNumber; }

    /** A cue fired by a trigger also moves the next cue on. */
    void setTriggerSetsNext (bool on)                   { triggerSetsNext = on; }
    bool getTriggerSetsNext() const noexcept            { return triggerSetsNext; }

    /** The MIDI input device whose messages the list takes (0 and -1: none). The list registers
        with the MIDI handler under that id (leaving the previous one), so it hears the device of
        that id whenever there is one. */
    void setMidiTriggerDevice (int deviceId);
    int getMidiTriggerDeviceId() const noexcept         { return midiTriggerDeviceId; }

    /** On listens to the remote control's receiver for the triggers (which opens the receiver,
        not the remote control itself); off stops listening. */
    void setOscActive (bool on);
    bool getOscActive() const noexcept                  { return oscActive; }

    /** The list window's state (not part of the list's stored form); stored as a deep copy. */
    void setWindowState (const juce::ValueTree& state)  { windowState = state.createCopy(); }
    juce::ValueTree getWindowState() const              { return windowState; }

    //==============================================================================
    /** Under the manager's lock: adds an active trigger once / removes every entry of it. */
    void registerTrigger (CueTrigger* trigger);
    void unregisterTrigger (CueTrigger* trigger);

    /** Under the manager's lock: removes the cue's own triggers and every entry with its uid. */
    void unregisterTriggersOfCue (const Cue* cue);

    bool isTriggerRegistered (const CueTrigger* trigger) const;
    int getNumRegisteredTriggers() const;

    /** Whether another cue's registered MIDI trigger already holds the message (controllers
        compared by channel and number alone); when one does, a "Duplicate Midi Trigger" warning
        names that cue. The trigger editor asks before it stores a learned message; the warning
        does not stop it. Message thread. */
    bool isMidiTriggerUsed (const Cue* cue, const juce::MidiMessage& message) const;

    //==============================================================================
    /** MIDI input thread: queues the message unless MIDI is armed and the list not selected. */
    void queueTriggerMessage (const juce::MidiMessage& message) noexcept;

    /** Message thread: drops the MIDI queued for the triggers that the tick has not applied yet
        (the note a trigger has just learned would otherwise fire the cue it was learned for).
        Takes the lock the tick holds while it takes the queue's messages. */
    void discardPendingTriggerMessages();

    /** MIDI input thread: queueTriggerMessage. */
    void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override;

    /** Message thread: fires the cue of every OSC trigger whose address equals the message's
        address exactly (arguments are not looked at). */
    void oscMessageReceived (const juce::OSCMessage& message) override;

    /** Message thread: fires the cue of every timecode trigger whose time the frame matches
        (same hours, minutes and seconds, frames 0 to 3 past it) and that is not held off; a
        firing holds the trigger off for four frames. */
    void timecodeReceived (const LtcTimecode& timecode) override;

    /** A number no other list of this process has had: fire requests name their list by it. */
    juce::uint32 getSerial() const noexcept             { return serial; }

private:
    void leaveOscReceiver();
    void leaveMidiTriggerDevice();
    void applyMidiTriggers (CueListManager& tickManager, const juce::uint8* data, int numBytes) noexcept;
    void applyShowControl (CueListManager& tickManager, const juce::uint8* data, int numBytes) noexcept;
    void joinOscReceiver();
    LTCreader* getTimecodeReader() const;

    DataModule* const dataModule;
    CueListManager* const manager;
    const juce::uint32 serial;
    juce::CriticalSection ownLock;

    MidiMessageFifo midiQueue;
    std::vector<Cue*> runningCues;          // under the lock; reserved so that removals never free
    std::vector<CueTrigger*> triggerRegistry;
    juce::WeakReference<Cue> nextCue, currentCue;
    juce::ValueTree windowState;

    int midiTriggerDeviceId = -1;
    bool oscActive = false;
    juce::String listNumber;
    std::atomic<bool> selected { false }, armedMidi { false };
    bool showMode = false;
    bool tickBusy = false;
    bool nextCueMoved = false;
    std::atomic<juce::uint32> nextCueMoves { 0 };
    bool triggerSetsNext = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueList)
    JUCE_DECLARE_WEAK_REFERENCEABLE (CueList)
};
