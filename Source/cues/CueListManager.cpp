/*
 * Runs cue timing and the message-thread work that follows from it. Each timer pass ticks the
 * lists under the lock, and what they find goes into two queues as fires and steps. A flag raised
 * by a successful push makes the timer callback post one wake-up once the lock is free, and
 * deliverQueuedWork then empties the queues on the message thread. Because the list array is
 * changed on the message thread alone, code there reads it without the lock and takes the lock
 * just to change it. The remaining code edits, selects, recalls, saves and loads lists and tells
 * listeners about it.
 */
#include "cues/CueListManager.h"

#include "services/ModalPrompts.h"
#include "control/LTCreader.h"
#include "cues/CueList.h"
#include "cues/CueTrigger.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"

CueListManager::CueListManager (DataModule* root)
    : dataModule (root)
{
    startTimer();
}

CueListManager::~CueListManager()
{
    // The timer has to end first, since a running pass reads the lists and refills the queues. The
    // queues are emptied while the cues still exist, because discarding a step calls into its cue.
    stopTimer();
    cancelPendingUpdate();
    discardQueuedWork();

    juce::OwnedArray<CueList> lists;

    {
        const juce::ScopedLock sl (lock);
        // Swapping the array out keeps the locked section short and leaves the manager with no
        // lists while their destructors run.
        lists.swapWith (cueLists);
        numLists = 0;
    }

    lists.clear (true);
}

//==============================================================================
void CueListManager::startTimer()
{
    if (! timerRunning)
        juce::HighResolutionTimer::startTimer (tickMilliseconds);

    timerRunning = true;
}

void CueListManager::stopTimer()
{
    timerRunning = false;
    juce::HighResolutionTimer::stopTimer();
}

void CueListManager::hiResTimerCallback()
{
    // Read without the lock, so an empty project costs one atomic load per timer call. Passes are
    // not counted during that time.
    if (numLists.load() == 0)
        return;

    runTickPass (juce::Time::getMillisecondCounterHiRes());

    // With the lock released: posting a message may allocate inside JUCE's message queue.
    if (workQueued.exchange (false))
        triggerAsyncUpdate();
}

void CueListManager::handleAsyncUpdate()
{
    deliverQueuedWork();
}

void CueListManager::deliverQueuedWork()
{
    // Only what is pending now: the tick keeps queueing while this runs (a fade asks for a step
    // every pass), and draining those as well would hold the message thread for as long as the
    // fade lasts. What arrives meanwhile waits for the next delivery, behind the timers, paints
    // and key presses queued before it.
    FireRequest fire;

    // The count is taken once, before the first pop. With 3 entries waiting and 2 more arriving
    // meanwhile, 3 are handled here and the other 2 cause the new wake-up at the end.
    for (auto numFires = fireRequests.getNumPending(); numFires > 0 && fireRequests.pop (fire); --numFires)
        fireQueuedTrigger (fire);

    // Counted after the fires, so that a fired cue's first step (stepFiredCue) goes with them.
    Cue* cue = nullptr;

    for (auto numSteps = stepRequests.getNumPending(); numSteps > 0 && stepRequests.pop (cue); --numSteps)
        if (cue != nullptr)
            cue->getProxy().deliverStep();

    if (fireRequests.getNumPending() > 0 || stepRequests.getNumPending() > 0)
        triggerAsyncUpdate();
}

// Needs the timer stopped, or a pass could queue more behind it. The flag workQueued may stay set,
// which at worst leads to a delivery that finds both queues empty.
void CueListManager::discardQueuedWork()
{
    FireRequest fire;

    while (fireRequests.pop (fire)) {}

    Cue* cue = nullptr;

    while (stepRequests.pop (cue))
        if (cue != nullptr)
            cue->getProxy().cancelStep();
}

bool CueListManager::queueStep (Cue& cue) noexcept
{
    // The flag is raised after the push succeeds, so a wake-up finds the entry. On false nothing
    // was queued and the caller still holds the request.
    if (! stepRequests.push (&cue))
        return false;

    workQueued = true;
    return true;
}

// Blanks the cue's entries where they stand instead of removing them, so the other steps keep
// their order and count. Both places that pop steps skip null.
void CueListManager::forgetStep (const Cue& cue) noexcept
{
    stepRequests.forEachPending ([&cue] (Cue*& entry)
    {
        if (entry == &cue)
            entry = nullptr;
    });
}

void CueListManager::runTickPass (double nowMilliseconds)
{
    const juce::ScopedLock sl (lock);
    // Advanced before any list ticks, so stamps left by the previous pass no longer match in
    // claimStep. The one stored time gives all lists in the pass the same clock reading.
    ++tickPass;
    passTime = nowMilliseconds;

    // The count is read again before every step: a list's tick never changes the array, but
    // the message thread may between passes.
    for (int i = 0; i < cueLists.size(); ++i)
        cueLists.getUnchecked (i)->tick (*this);
}

juce::uint64 CueListManager::getNumTickPasses() const
{
    // The counter is a plain 64-bit value written by the tick thread, so reading it needs the lock
    // too.
    const juce::ScopedLock sl (lock);
    return tickPass;
}

// Lets something reachable by several paths be stepped once per pass. In pass 7 a stamp of 6
// becomes 7 and the call returns true; a second call in that pass returns false. A stamp starting
// at 0 is free in the first pass, which is number 1.
bool CueListManager::claimStep (juce::uint64& stamp) const noexcept
{
    if (stamp == tickPass)
        return false;

    stamp = tickPass;
    return true;
}

void CueListManager::queueTriggerFire (const CueList& list, const CueTrigger& trigger) noexcept
{
    FireRequest request;
    // The list is named by serial and not by pointer, as it may be deleted before the message
    // thread gets to the request. The uid records which cue the trigger meant at this moment.
    request.listSerial = list.getSerial();
    request.trigger = &trigger;
    request.cueUid = trigger.getCueId();

    if (fireRequests.push (request))
        workQueued = true;
}

void CueListManager::queueShowControlGo (const CueList& list, const MidiShowControlMessage::Text& cueNumber) noexcept
{
    // The trigger stays null, which is how fireQueuedTrigger tells a show control GO from a
    // trigger's fire.
    FireRequest request;
    request.listSerial = list.getSerial();
    request.showControlCueNumber = cueNumber;

    if (fireRequests.push (request))
        workQueued = true;
}

void CueListManager::fireQueuedShowControlGo (const FireRequest& request)
{
    for (auto* list : cueLists)
    {
        if (list->getSerial() != request.listSerial)
            continue;

        const auto& number = request.showControlCueNumber;

        // The number is looked up at delivery, so it follows any renumbering since the message
        // came in. A cue really numbered "0" wins over the plain GO below; another unknown number
        // fires nothing.
        if (auto* cue = list->findCueByNumber (MidiShowControlParser::toString (number)))
        {
            list->fireCue (cue, list->getTriggerSetsNext());
            list->stepFiredCue (cue);
        }
        else if (number.equals ("0"))
        {
            // GO fires the next cue, or the first when there is none.
            auto* fired = list->getNextCue() != nullptr ? list->getNextCue() : list->getCue (0);
            // The cue was picked out above, before this call, because go can move the next-cue
            // mark and the step must reach the cue that was fired.
            list->go();
            list->stepFiredCue (fired);
        }

        return;
    }
}

void CueListManager::fireQueuedTrigger (const FireRequest& request)
{
    if (request.trigger == nullptr)
    {
        fireQueuedShowControlGo (request);
        return;
    }

    for (auto* list : cueLists)
    {
        if (list->getSerial() != request.listSerial)
            continue;

        // The trigger is still registered with the list and still fires the same cue.
        auto* trigger = const_cast<CueTrigger*> (request.trigger);

        // The trigger may have been deleted since it was queued, so its address is first looked up
        // in the registry and dereferenced after that.
        if (! list->isTriggerRegistered (trigger))
            return;

        auto* cue = trigger->getCue();

        // The uid catches a trigger that now belongs to another cue, or a new trigger at the old
        // address; the request is then dropped.
        if (cue != nullptr && cue->getUid() == request.cueUid)
        {
            list->fireCue (cue, list->getTriggerSetsNext());
            list->stepFiredCue (cue);
        }

        return;
    }
}

//==============================================================================
CueList* CueListManager::addCueList()
{
    // Built before the lock is taken, so a tick pass waits for no more than the append.
    auto* list = new CueList (dataModule, this);

    {
        const juce::ScopedLock sl (lock);
        cueLists.add (list);
        numLists = cueLists.size();
    }

    // The count already includes the new list, so the first is "Cue List 1". Names can repeat:
    // with three lists, deleting the first and adding one gives a second "Cue List 3".
    list->setName ("Cue List " + juce::String (cueLists.size()));

    if (cueLists.size() == 1)
        setSelectedCueList (list, true);

    sendChangeMessage();
    return list;
}

void CueListManager::deleteCueList (int index, bool confirm)
{
    // The list asked about is the one removed, wherever it stands once the question is answered
    // (without one, the question is still asked and nothing is removed).
    auto* list = getCueList (index);

    if (confirm)
    {
        const juce::String question ("Do you want to delete the selected cue list?");

        if (! ModalPrompts::showOkCancel ({ list }, question, question, "Yes", "No"))
            return;
    }

    removeCueList (list);
}

void CueListManager::removeCueList (CueList* list)
{
    if (list == nullptr)
        return;

    const auto uid = list->getUid();
    // Listeners are called while the list is still in the array, so they can look it up by its
    // uid.
    listeners.call ([uid] (CueListListener& l) { l.cueListChanged (CueListListener::listRemoved, uid); });

    std::unique_ptr<CueList> removed;

    {
        const juce::ScopedLock sl (lock);

        // Checked again after the listeners ran, since one of them may have taken the list out
        // already; nothing is deleted here in that case.
        if (cueLists.contains (list))
            removed.reset (cueLists.removeAndReturn (cueLists.indexOf (list)));

        numLists = cueLists.size();
    }

    // Deletes the list outside the lock and before the change goes out. If it was the selected
    // one, the weak reference turns null and no other list takes its place.
    removed.reset();
    sendChangeMessage();
}

// Unlike removeCueList, listeners hear of this after the lists are gone, so they can no longer
// look anything up in them.
void CueListManager::deleteAllCueLists()
{
    juce::OwnedArray<CueList> lists;

    {
        const juce::ScopedLock sl (lock);
        lists.swapWith (cueLists);
        numLists = 0;
    }

    lists.clear (true);
    currentCue = nullptr;
    listeners.call ([] (CueListListener& l) { l.cueListChanged (CueListListener::allListsRemoved, 0); });
}

void CueListManager::clear()
{
    // Stopped first, so no pass can queue work between the discard and the deletion. The discard
    // in turn needs the cues alive.
    stopTimer();
    discardQueuedWork();
    deleteAllCueLists();
    sendChangeMessage();
    mscParser.setEnabled (false);
    mscParser.setDeviceId (0);
    oscSender.clearDestinations();
}

void CueListManager::renameCueList (int index)
{
    auto* list = getCueList (index);

    if (list == nullptr)
        return;

    // A copy is edited, so cancelling leaves the list's name untouched.
    auto name = list->getName();

    if (ModalPrompts::askForName ({ list }, "Rename Cue List", "New Name", name))
    {
        list->setName (name);
        sendChangeMessage();
    }
}

CueList* CueListManager::getCueListByUid (int uid) const noexcept
{
    // An unknown uid gives index -1, for which OwnedArray returns null.
    return cueLists[indexOfCueList (uid)];
}

int CueListManager::indexOfCueList (int uid) const noexcept
{
    for (int i = 0; i < cueLists.size(); ++i)
        if (cueLists.getUnchecked (i)->getUid() == uid)
            return i;

    return -1;
}

CueList* CueListManager::getCueListByNumber (const juce::String& listNumber) const
{
    for (auto* list : cueLists)
        if (list->getListNumber() == listNumber)
            return list;

    return nullptr;
}

//==============================================================================
void CueListManager::setSelectedCueList (CueList* list, bool select)
{
    if (list == nullptr)
        return;

    if (select)
    {
        selectedList = list;
        list->setSelected (true);
    }
    else if (selectedList.get() == list)
    {
        list->setSelected (false);
        selectedList = nullptr;
    }

    sendChangeMessage();
}

CueList* CueListManager::getSelectedCueList() const
{
    return selectedList.get();
}

bool CueListManager::isSelectedCueList (const CueList* list) const
{
    return list != nullptr && selectedList.get() == list;
}

void CueListManager::goSelectedList()
{
    if (auto* list = getSelectedCueList())
        list->go();
}

void CueListManager::goBackSelectedList()
{
    if (auto* list = getSelectedCueList())
        list->goBack();
}

void CueListManager::resetSelectedList()
{
    if (auto* list = getSelectedCueList())
        list->resetToFirstCue();
}

void CueListManager::selectNextCueInSelectedList()
{
    if (auto* list = getSelectedCueList())
        list->selectNextCue();
}

void CueListManager::selectPreviousCueInSelectedList()
{
    if (auto* list = getSelectedCueList())
        list->selectPreviousCue();
}

void CueListManager::stopAll()
{
    // Without a data module or engine this part is skipped and the lists are still stopped.
    if (auto* engine = dataModule != nullptr ? dataModule->getAudioCueEngine() : nullptr)
        engine->stopAllCues();

    for (auto* list : cueLists)
        list->stopAll();
}

namespace CueListManagerRecall
{
    static juce::String whereListNumbersAre()
    {
        return "a list's number is typed in its settings (\"List Number:\")";
    }

    static juce::String whereCueNumbersAre()
    {
        return "a cue's number is typed on its \"Cue\" page (\"Cue Number:\")";
    }

    static juce::String describeList (const CueList& list)
    {
        return "cue list " + list.getListNumber().quoted() + " (" + list.getName().quoted() + ")";
    }
}

juce::Result CueListManager::fireCue (const juce::String& listNumber, const juce::String& cueNumber)
{
    using namespace CueListManagerRecall;

    // Needed before the lookup, because an empty text would match the first list that has no
    // number.
    if (listNumber.isEmpty())
        return juce::Result::fail ("No cue list was named (the list's number was empty or not a whole number); "
                                   + whereListNumbersAre());

    auto* list = getCueListByNumber (listNumber);

    if (list == nullptr)
        return juce::Result::fail ("No cue list is numbered " + listNumber.quoted() + "; " + whereListNumbersAre());

    if (auto* cue = list->findCueByNumber (cueNumber))
    {
        list->fireCue (cue, false);
        return juce::Result::ok();
    }

    // The GO is performed although the result is a failure, so a caller must not take failure to
    // mean that nothing fired, nor retry on it.
    list->go();
    return juce::Result::fail ("No cue is numbered " + cueNumber.quoted() + " in " + describeList (*list)
                               + ": GO on that list instead; " + whereCueNumbersAre());
}

juce::Result CueListManager::fireCueInSelectedList (const juce::String& cueNumber)
{
    using namespace CueListManagerRecall;
    auto* list = getSelectedCueList();

    if (list == nullptr)
        return juce::Result::fail ("No cue list is selected");

    // Handled before the lookup, so an empty number means GO and is never searched for. Unlike
    // fireCue, an unknown number here fires nothing.
    if (cueNumber.isEmpty())
    {
        list->go();
        return juce::Result::ok();
    }

    if (auto* cue = list->findCueByNumber (cueNumber))
    {
        list->fireCue (cue, false);
        return juce::Result::ok();
    }

    return juce::Result::fail ("No cue is numbered " + cueNumber.quoted() + " in the selected " + describeList (*list)
                               + "; " + whereCueNumbersAre());
}

juce::String CueListManager::getCurrentCueName() const
{
    if (auto* cue = currentCue.get())
        return cue->getName();

    return {};
}

juce::String CueListManager::getNextCueName() const
{
    if (auto* list = getSelectedCueList())
        if (auto* cue = list->getNextCue())
            return cue->getName();

    return {};
}

void CueListManager::cueFired (Cue* cue)
{
    // Set before the listeners are called, so getCurrentCue already returns the new cue inside
    // their callbacks. They get the uid by value, or 0 for a null cue.
    currentCue = cue;
    const auto uid = cue != nullptr ? cue->getUid() : 0;
    listeners.call ([uid] (CueListListener& l) { l.cueListChanged (CueListListener::cueFired, uid); });
}

void CueListManager::nextCueChanged()
{
    listeners.call ([] (CueListListener& l) { l.cueListChanged (CueListListener::nextCueChanged, 0); });
}

void CueListManager::addListener (CueListListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CueListManager::removeListener (CueListListener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void CueListManager::saveToValueTree (juce::ValueTree& tree) const
{
    for (auto* list : cueLists)
    {
        juce::ValueTree listTree (CueIds::cueList);
        list->save (listTree);
        tree.appendChild (listTree, nullptr);
    }

    tree.setProperty (CueIds::mscEnabled, mscParser.isEnabled(), nullptr);
    tree.setProperty (CueIds::mscId, mscParser.getDeviceId(), nullptr);

    juce::ValueTree destinations (CueIds::oscDestinations);
    oscSender.saveToValueTree (destinations);

    LTCreader* reader = nullptr;

    if (dataModule != nullptr && dataModule->getAudioCore() != nullptr)
        reader = dataModule->getAudioCore()->getLtcReader().get();

    // Written as false when there is no audio core or reader, so the property is present in every
    // saved tree.
    tree.setProperty (CueIds::tcEnabled, reader != nullptr && reader->isEnabled(), nullptr);
    tree.appendChild (destinations, nullptr);
}

void CueListManager::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
    // Asked once for the whole load; when no processor id changed, the walk through the nested
    // cues is skipped.
    const bool followRestoredIds = processors != nullptr && processors->hasRestoredIdChanges();

    for (const auto& child : tree)
    {
        if (child.hasType (CueIds::cueList))
        {
            // The list gets a default name and, if it is the first, the selection; load then fills
            // it from the stored tree. The remapping below has to follow load, as it rewrites the
            // ids just read.
            auto* list = addCueList();
            list->load (child, false);

            // The cues name processors by the ids they were stored with; one that got a new id
            // on load is followed to it.
            if (followRestoredIds)
                list->forEachNestedCue ([processors] (Cue& cue)
                {
                    cue.remapProcessorIds ([processors] (int id) { return processors->findRestoredProcessorId (id); });
                });
        }
    }

    // Missing properties fall back to off and device id 0, so loading replaces these settings,
    // whereas the lists are added to those already held.
    mscParser.setEnabled (tree.getProperty (CueIds::mscEnabled, false));
    mscParser.setDeviceId (tree.getProperty (CueIds::mscId, 0));

    if (dataModule != nullptr && dataModule->getAudioCore() != nullptr)
        if (auto reader = dataModule->getAudioCore()->getLtcReader())
            reader->setEnabled (tree.getProperty (CueIds::tcEnabled, false));

    oscSender.loadFromValueTree (tree.getChildWithName (CueIds::oscDestinations));
}
