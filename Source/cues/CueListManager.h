#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "control/MidiShowControlParser.h"
#include "cues/CueTickQueue.h"
#include "cues/CueListListener.h"
#include "cues/OSCCueSender.h"

#include <atomic>

class Cue;
class CueList;
class CueTrigger;
class DataModule;

/** Owns the project's cue lists and is the one clock of all cue timing: a 5 ms high-resolution
    timer whose pass steps every list in turn under the manager's lock (docs/cue-tick.md). It
    keeps the selected list and the cue fired last, tells CueListListeners about removed lists,
    fired cues and moved next-cue marks, owns the MIDI Show Control parser shared by all lists,
    and writes and reads the "CueLists" block of the project file.

    Threads:
    - Message thread: every operation but the tick. Lists are added to and removed from the
      array under the lock; the timer is stopped (which waits for a running pass) without it.
    - Cue tick thread: hiResTimerCallback, which holds the lock for one pass over all lists and
      never waits for the message thread. What the pass finds for the message thread (action
      steps, cues fired by MIDI triggers and MIDI Show Control) goes into two preallocated queues; after the pass, with
      the lock released, one wake-up lets the message thread drain them (deliverQueuedWork).
    Listeners are called on the message thread only.
*/
class CueListManager final : public juce::ChangeBroadcaster,
                             private juce::HighResolutionTimer,
                             private juce::AsyncUpdater
{
public:
    static constexpr int tickMilliseconds = 5;

    /** Builds the members and starts the timer. */
    explicit CueListManager (DataModule* dataModule);

    /** Stops the timer, then deletes the lists. */
    ~CueListManager() override;

    //==============================================================================
    /** Starts the 5 ms timer unless it runs. */
    void startTimer();

    /** Stops the timer; returns after a running pass has ended. Never call it holding the lock. */
    void stopTimer();

    bool isTimerRunning() const noexcept                 { return timerRunning; }

    /** One pass of the tick at that reading of the high-resolution millisecond clock: every list
        in array order, under the lock. The timer runs it every 5 ms and then wakes the message
        thread when the pass queued work; with the timer stopped a test or benchmark may run it
        itself and call deliverQueuedWork. No allocation, no message posted. */
    void runTickPass (double nowMilliseconds);

    /** Message thread: fires the cues that MIDI triggers and MIDI Show Control GOs found, then
        runs the requested action steps, oldest first: those pending when it started (and the
        first steps of the cues it fired). What is queued while it runs waits for the next
        delivery, which it schedules, so the message thread handles its other messages between
        two deliveries. */
    void deliverQueuedWork();

    /** Passes run so far. */
    juce::uint64 getNumTickPasses() const;

    //==============================================================================
    /** Appends a new list named "Cue List " + the number of lists, selects it when it is the
        only one, broadcasts a change. */
    CueList* addCueList();

    /** With confirm asks "Do you want to delete the selected cue list?" (Yes/No) first; then
        removeCueList of the list at index. */
    void deleteCueList (int index, bool confirm);

    /** Listeners hear code 1 with the list's uid, then the list is taken out and deleted; a
        change follows. Null does nothing. */
    void removeCueList (CueList* list);

    /** Deletes every list, forgets the current cue, listeners hear code 2. No change message. */
    void deleteAllCueLists();

    /** Empties the manager for an empty project: timer stopped (until startTimer), every list
        deleted, a change broadcast, MSC off with device id 0, the OSC destinations dropped. */
    void clear();

    /** Asks for a new name ("Rename Cue List", "New Name"); OK renames and broadcasts. */
    void renameCueList (int index);

    int getNumCueLists() const noexcept                  { return cueLists.size(); }
    CueList* getCueList (int index) const noexcept       { return cueLists[index]; }
    CueList* getCueListByUid (int uid) const noexcept;
    int indexOfCueList (int uid) const noexcept;

    /** The first list whose list number equals the text exactly. */
    CueList* getCueListByNumber (const juce::String& listNumber) const;

    //==============================================================================
    /** With select the list becomes the selected one (the list selected before keeps its own
        mark); without it, and only for the selected list, no list is selected. A change follows;
        null does nothing. */
    void setSelectedCueList (CueList* list, bool select);
    CueList* getSelectedCueList() const;
    bool isSelectedCueList (const CueList* list) const;

    // Commands on the selected list; nothing without one.
    void goSelectedList();
    void goBackSelectedList();
    void resetSelectedList();
    void selectNextCueInSelectedList();
    void selectPreviousCueInSelectedList();

    /** The audio-cue players stop, then every list stops its running cues. */
    void stopAll();

    /** In the list with that list number: the cue with that number fires without advancing;
        when none has it the list performs GO. Nothing without such a list, or for an empty list
        text (a list that has no number is not called by an empty one). A failure, and the GO in
        place of a cue that was not found, come back with the reason for the caller to report
        (new lists and cues have no numbers until the user types them). */
    juce::Result fireCue (const juce::String& listNumber, const juce::String& cueNumber);

    /** On the selected list: an empty number performs GO, another fires that cue without
        advancing; nothing when no cue has it, or when no list is selected (the result says why). */
    juce::Result fireCueInSelectedList (const juce::String& cueNumber);

    /** The name of the cue fired last; empty when there is none. */
    juce::String getCurrentCueName() const;

    /** The cue fired last; null when there is none (or it was deleted). */
    Cue* getCurrentCue() const noexcept                  { return currentCue.get(); }

    /** The name of the selected list's next cue; empty when there is none. */
    juce::String getNextCueName() const;

    /** Called by a list that fired a cue: it becomes the current cue, listeners hear code 5. */
    void cueFired (Cue* cue);

    /** Called by a selected list whose next-cue mark moved: listeners hear code 6. */
    void nextCueChanged();

    /** Null and a listener already present are ignored. */
    void addListener (CueListListener* listener);
    void removeListener (CueListListener* listener);

    /** The manager's lock: a re-entrant lock held by every tick pass and by the lists whenever
        they change their running cues or trigger registry. */
    const juce::CriticalSection& getLock() const noexcept    { return lock; }

    MidiShowControlParser& getMscParser() noexcept       { return mscParser; }

    /** The OSC destinations and the sender of OSC send cues. */
    OSCCueSender& getOscSender() noexcept                { return oscSender; }

    //==============================================================================
    /** Fills the "CueLists" tree: one "CueList" per list, "MSCenabled", "MSCid", "TCenabled",
        and "OSCdestinations" last. */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Adds the stored lists (keeping their uids) and reads the MSC and timecode settings and
        the OSC destinations. Lists and destinations already held stay; an invalid tree does
        nothing. Cues that name a processor whose stored id the load could not give back follow
        it to its new id (ProcessorManager::findRestoredProcessorId). */
    void loadFromValueTree (const juce::ValueTree& tree);

    //==============================================================================
    // Used by the tick, under the lock.

    /** The clock reading of the current pass (ms). */
    double getPassTime() const noexcept                  { return passTime; }

    /** True (and the stamp set to the current pass) unless the stamp already names it. */
    bool claimStep (juce::uint64& stamp) const noexcept;

    /** Queues the trigger's cue for firing on the message thread; dropped when 1023 wait. */
    void queueTriggerFire (const CueList& list, const CueTrigger& trigger) noexcept;

    /** Queues a MIDI Show Control GO for the list: on the message thread the list fires its cue
        with that number, or performs GO when there is none and the number is "0". Dropped when
        1023 fires wait. */
    void queueShowControlGo (const CueList& list, const MidiShowControlMessage::Text& cueNumber) noexcept;

    /** Queues the cue's requested action step; false when the queue is full. */
    bool queueStep (Cue& cue) noexcept;

    /** Message thread: a cue that goes takes its pending step out of the queue. */
    void forgetStep (const Cue& cue) noexcept;

private:
    /** A cue to fire: its list by serial number, its trigger by address and the cue's uid, all
        checked again on the message thread; or, without a trigger, a MIDI Show Control GO with
        the number of the cue to fire. */
    struct FireRequest
    {
        juce::uint32 listSerial = 0;
        const CueTrigger* trigger = nullptr;
        int cueUid = 0;
        MidiShowControlMessage::Text showControlCueNumber;
    };

    void hiResTimerCallback() override;
    void handleAsyncUpdate() override;
    void fireQueuedTrigger (const FireRequest& request);
    void fireQueuedShowControlGo (const FireRequest& request);

    /** Message thread: forgets every queued fire and step. */
    void discardQueuedWork();

    DataModule* const dataModule;
    juce::OwnedArray<CueList> cueLists;
    juce::WeakReference<CueList> selectedList;
    juce::WeakReference<Cue> currentCue;
    MidiShowControlParser mscParser;
    juce::CriticalSection lock;
    juce::ListenerList<CueListListener> listeners;
    bool timerRunning = false;

    OSCCueSender oscSender;

    // The tick's view of the array: the pass returns without locking while there is no list.
    std::atomic<int> numLists { 0 };
    juce::uint64 tickPass = 0;      // under the lock
    double passTime = 0.0;          // under the lock

    CueTickQueue<FireRequest, 1024> fireRequests;
    CueTickQueue<Cue*, 8192> stepRequests;
    std::atomic<bool> workQueued { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListManager)
};
