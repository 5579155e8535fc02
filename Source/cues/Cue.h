#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "cues/CueIds.h"

#include <atomic>
#include <functional>
#include <memory>

class CueGroup;
class CueList;
class CueListManager;
class CueMidiTrigger;
class CueOscTrigger;
class CueTCTrigger;
class DataModule;

/** The uid rule: randomPart + 100000 + millisecondsSince1970, summed in 32-bit two's-complement
    arithmetic (the time is cut to its low 32 bits, so a uid may be negative). */
int makeCueUid (int randomPart, juce::int64 millisecondsSince1970) noexcept;

/** A fresh uid from the shared system random generator (0 to 99999) and the wall clock. */
int newCueUid();

//==============================================================================
/** The base of every cue kind and of the containers of cues (CueGroup, CueList).

    It holds what every cue has: its uid, number and names, its type id, its pre-wait, post-wait
    and fade times, its three triggers (MIDI, OSC, timecode), the link to its parent group, and
    the run state that its list's 5 ms tick drives: pre-wait, then the action, then post-wait.

    Threads (see docs/cue-tick.md):
    - The message thread builds, edits, saves, loads, fires and deletes cues, and runs every
      action step (startAction and tickAction) through the cue's MessageThreadProxy.
    - The cue tick thread steps running cues (tickCue) while it holds the cue-list manager's lock;
      a group steps its children on the message thread under the same lock.
    The run-state flags, times and elapsed values are atomics, since both threads and the views
    read them; everything else belongs to the message thread.
*/
class Cue : public juce::ChangeBroadcaster
{
public:
    /** A cue of that kind, with a fresh uid; a plain cue (type id 0) without argument. */
    explicit Cue (int typeId = CueTypeIds::plainCue);

    /** Clears every weak reference to the cue, then deletes its proxy and its triggers. */
    ~Cue() override;

    //==============================================================================
    // The operations every kind may give its own body.

    /** Whether the action lasts over time (the list row shows its progress). */
    virtual bool hasDuration();

    /** The length of the action in ms: 0 here, the fade time in a CueAction. */
    virtual juce::int64 getDuration();

    /** Whether the editor offers the fade time for editing: hasDuration here. */
    virtual bool isDurationEditable();

    /** Active and stepped at least once since it was started. */
    virtual bool isRunning() const noexcept;

    /** Polled by the list view for each row: always true for the next cue; otherwise true as
        many times as repaints were asked for. */
    virtual bool needsRepaint();

    virtual bool isNextCue() const noexcept;

    /** elapsedAction / getDuration while the action runs, else 0. */
    virtual float getProgress();

    virtual bool isGroup() const noexcept;
    virtual int getNumCues() const noexcept;

    /** Whether the list view lets cues be dropped onto this cue although it is not a group. */
    virtual bool acceptsDrop() const noexcept;

    /** A copy of the same class with the same stored state and a fresh uid (copyTo). */
    virtual std::unique_ptr<Cue> clone() const;

    /** Writes the stored form into the tree: the common properties, then the "MidiTrigger",
        "OscTrigger" and "TcTrigger" children. Kinds append their own after these. */
    virtual void save (juce::ValueTree& tree) const;

    /** Reads the stored form; with newUid a fresh uid replaces the stored one. Missing properties
        keep the current values, a missing "CueUid" reads as 0. The type id is the class's and is
        not read. */
    virtual void load (const juce::ValueTree& tree, bool newUid);

    /** Begins a run: the run state is reset and the cue is active. Called by the list when it
        fires the cue, under the cue-list manager's lock. */
    virtual void start (DataModule* dataModule);

    /** Called on the message thread once per run, just before the first tickAction. */
    virtual void startAction (DataModule* dataModule);

    /** Ends the run at once: action done, elapsed times 0, not ticked, not active, one repaint.
        No change message. */
    virtual void stop();

    /** One action step on the message thread; true when the action is complete. The plain cue's
        action is instantaneous. */
    virtual bool tickAction (CueListManager* manager, DataModule* dataModule);

    /** Sets the name shown while the user gave none. */
    virtual void updateDefaultName();

    /** Gives whatever the cue names by processor id the id that newIdOf returns for it (a load
        whose processors could not all keep their stored ids). The plain cue names none; a group
        leaves its children to the caller (CueGroup::forEachNestedCue). */
    virtual void remapProcessorIds (const std::function<int (int processorId)>& newIdOf);

    /** Not ticked, active, elapsed times 0, action not done or started, not cancelled, one
        repaint. The step-busy, next and current flags stay. */
    virtual void resetRunState();

    //==============================================================================
    int getUid() const noexcept                        { return uid; }
    int getTypeId() const noexcept                     { return typeId; }
    const juce::String& getCueNumber() const noexcept  { return number; }

    /** The name the user gave, or the default name when that is empty. */
    juce::String getName() const;
    const juce::String& getDefaultName() const noexcept   { return defaultName; }

    juce::int64 getPreWait() const noexcept            { return preWait.load(); }
    juce::int64 getPostWait() const noexcept           { return postWait.load(); }
    juce::int64 getFadeTime() const noexcept           { return fadeTime.load(); }

    CueGroup* getParent() const noexcept               { return parent; }
    bool hasParent() const noexcept                    { return parent != nullptr; }

    CueMidiTrigger& getMidiTrigger() const noexcept    { return *midiTrigger; }
    CueOscTrigger& getOscTrigger() const noexcept      { return *oscTrigger; }
    CueTCTrigger& getTcTrigger() const noexcept        { return *tcTrigger; }

    bool isCurrent() const noexcept                    { return currentMark.load(); }
    bool isActive() const noexcept                     { return active.load(); }
    bool isActionDone() const noexcept                 { return actionDone.load(); }
    bool hasActionStarted() const noexcept             { return actionStarted.load(); }

    /** True from cancel until the next start or stop. */
    bool isStopRequested() const noexcept              { return cancelled.load(); }

    /** Sets or clears the action-done flag alone. An audio cue's player sets it when its
        playback stops and clears it when it starts, so that a late step of the cue does not
        start a finished playback again. */
    void setActionDone (bool isDone) noexcept          { actionDone.store (isDone); }

    /** Each stores the value and sends a change message; no range check. */
    void setName (const juce::String& newName);
    void setCueNumber (const juce::String& newNumber);
    void setPreWait (juce::int64 milliseconds);
    void setPostWait (juce::int64 milliseconds);

    /** Set by the list: the next cue repaints until it is not the next one any more. */
    void setIsNext (bool isNextCue);
    void setIsCurrent (bool isCurrentCue);

    /** Kind 0 the MIDI trigger, 1 the OSC trigger, 2 the timecode trigger; other kinds do
        nothing. Switches the trigger (which registers with or leaves the cue's list), then a
        change message. */
    void setTriggerActive (int kind, bool on);

    /** A later cue took over the processor this cue drove, or the processor's snapshot was
        recalled by hand: the action ends at its next step, the remaining waits still run. */
    void cancel() noexcept;

    /** Elapsed / total while the wait runs, else 0. */
    float getPreWaitProgress() const noexcept;
    float getPostWaitProgress() const noexcept;

    /** The top-most ancestor when it is a cue list, or this cue when it is one; else null. */
    CueList* getCueList() const;

    /** Whether the group is among the cue's ancestors. */
    bool isChildOf (const CueGroup* group) const noexcept;

    /** Saves this cue into a "tempTree" and loads that into the other cue with a fresh uid. */
    void copyTo (Cue& other) const;

    /** A post-wait is set and has not run out: from the firing of such a cue until its
        post-wait is over, the cues fired after it in its list are held back. */
    bool isPostWaitPending() const noexcept;

    //==============================================================================
    /** One 5 ms step of a running cue: pre-wait, then the action step handed to the message
        thread, then post-wait; the run ends (not active) when the post-wait is over. Nothing when
        the cue was already stepped in the manager's current pass, or while its action step is
        executing. Returns whether the cue was stepped.

        Cue tick thread, or the message thread for the children of a running group; always under
        the manager's lock when there is a manager, and then without allocation. */
    bool tickCue (CueListManager* manager, DataModule* dataModule);

    /** The message-thread part of a step: the first step runs startAction, every step runs
        tickAction. A step that arrives after the run was stopped, cancelled or finished is
        dropped. */
    void performActionStep (CueListManager* manager, DataModule* dataModule);

    //==============================================================================
    /** Carries a cue's action step from the cue tick to the message thread. A step requested
        while the previous one waits for delivery is not requested again: one delivery runs one
        step, with the latest arguments.

        With a manager the request goes into the manager's preallocated step queue, which the
        message thread drains after the tick's pass: no allocation, no message posted on the tick.
        Without one (a cue stepped outside any manager) the proxy posts the step itself.
    */
    class MessageThreadProxy final : private juce::AsyncUpdater
    {
    public:
        explicit MessageThreadProxy (Cue& owner);

        /** A step still pending is taken out of the manager's queue. */
        ~MessageThreadProxy() override;

        /** Cue tick thread, or the message thread; under the manager's lock when there is a
            manager. No allocation. */
        void postStep (CueListManager* manager, DataModule* dataModule) noexcept;

        /** Message thread: runs the requested step. */
        void deliverStep();

        /** Message thread: forgets a requested step that will not be delivered. */
        void cancelStep() noexcept                      { stepPending = false; }

    private:
        void handleAsyncUpdate() override               { deliverStep(); }

        Cue& owner;
        std::atomic<CueListManager*> manager { nullptr };
        std::atomic<DataModule*> dataModule { nullptr };
        std::atomic<bool> stepPending { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadProxy)
    };

    MessageThreadProxy& getProxy() noexcept             { return *proxy; }

protected:
    /** The default name, kept as it is. */
    void setDefaultName (const juce::String& newDefaultName)   { defaultName = newDefaultName; }

    /** One step of a wait at the clock reading now (ms); true when the wait is over. */
    bool runPreWait (double now) noexcept;
    bool runPostWait (double now) noexcept;

    std::atomic<juce::int64> fadeTime { 0 };
    std::atomic<juce::int64> elapsedAction { 0 };
    std::atomic<bool> active { false }, actionDone { false };
    std::atomic<int> repaintCount { 0 };

private:
    friend class CueGroup;

    int uid = 0;
    juce::String number, name, defaultName;
    const int typeId;
    std::atomic<juce::int64> preWait { 0 }, postWait { 0 };

    // Run state. The wait starts are -1 until the wait's first step.
    std::atomic<double> elapsedPreWait { 0.0 }, preWaitStart { -1.0 };
    std::atomic<double> elapsedPostWait { 0.0 }, postWaitStart { -1.0 };
    std::atomic<bool> ticked { false }, stepBusy { false }, actionStarted { false };
    std::atomic<bool> nextMark { false }, currentMark { false }, cancelled { false };

    // The manager's pass in which the cue was last stepped (under the manager's lock).
    juce::uint64 lastStepPass = 0;

    std::unique_ptr<CueMidiTrigger> midiTrigger;
    std::unique_ptr<CueOscTrigger> oscTrigger;
    std::unique_ptr<CueTCTrigger> tcTrigger;
    std::unique_ptr<MessageThreadProxy> proxy;

    CueGroup* parent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cue)
    JUCE_DECLARE_WEAK_REFERENCEABLE (Cue)
};
