/*
 * Takes cues from a trigger or GO through to the end of their run. OSC and timecode search a copy
 * of the trigger registry and call fireCue directly, while MIDI waits in midiQueue until tick
 * matches it and hands the hit to the manager, to be fired later. fireCue starts the cue and adds
 * it to runningCues; tick then steps it on every pass it reaches and drops it once it is no longer
 * active. Both vectors hold plain pointers that own nothing, so cues and triggers have to leave
 * them, through releaseCue or the unregister methods, before they are deleted.
 */
#include "cues/CueList.h"

#include "services/ModalPrompts.h"

#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "control/MidiMessagesMatch.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"

#include <algorithm>

namespace
{
    // The constructor increments before it reads, so the first list gets 1 and 0 stays unused
    // until the 32-bit counter wraps.
    std::atomic<juce::uint32> lastListSerial { 0 };

    // Room for the running cues and triggers of a large list, so that the tick's removals
    // never shrink the storage; a longer list grows it on the message thread.
    constexpr size_t reservedEntries = 256;
}

CueList::CueList (DataModule* root, CueListManager* owner)
    : dataModule (root),
      manager (owner),
      serial (++lastListSerial)
{
    runningCues.reserve (reservedEntries);
    triggerRegistry.reserve (reservedEntries);

    // Comes last, when the members are built and the vectors reserved, because timecode may call
    // in as soon as the list is registered.
    if (auto* reader = getTimecodeReader())
        reader->addListener (this);
}

CueList::~CueList()
{
    // Input is unhooked before the vectors are cleared; the other way round, a late call could
    // still search or refill them.
    if (auto* reader = getTimecodeReader())
        reader->removeListener (this);

    leaveOscReceiver();
    leaveMidiTriggerDevice();

    {
        // Cleared while the members still exist. C++ destroys them before the CueGroup destructor
        // runs, so code that runs there can no longer use either vector.
        const juce::ScopedLock sl (getLock());
        runningCues.clear();
        triggerRegistry.clear();
    }
}

LTCreader* CueList::getTimecodeReader() const
{
    // The pointer is looked up afresh on each call and not kept. Without a model or an audio core
    // the result is null, so callers have to test it.
    if (dataModule == nullptr || dataModule->getAudioCore() == nullptr)
        return nullptr;

    return dataModule->getAudioCore()->getLtcReader().get();
}

const juce::CriticalSection& CueList::getLock() const noexcept
{
    // juce::CriticalSection can be entered again by the thread that holds it. Methods here rely on
    // that: releaseCue holds the lock and calls removeFromRunning, which takes it once more.
    return manager != nullptr ? manager->getLock() : ownLock;
}

//==============================================================================
void CueList::save (juce::ValueTree& tree) const
{
    CueGroup::save (tree);
    // The null undo manager keeps saving out of the undo history.
    tree.setProperty (CueIds::midiTriggerDeviceId, CueIds::storeId (midiTriggerDeviceId), nullptr);
    tree.setProperty (CueIds::showMode, showMode, nullptr);
    tree.setProperty (CueIds::armedMidi, armedMidi.load(), nullptr);
    tree.setProperty (CueIds::listNumber, listNumber, nullptr);
    tree.setProperty (CueIds::oscActive, oscActive, nullptr);
    tree.setProperty (CueIds::triggerSetsNext, triggerSetsNext, nullptr);
}

void CueList::load (const juce::ValueTree& tree, bool newUid)
{
    CueGroup::load (tree, newUid);

    // Goes through the setter, so that a list loaded over an earlier state leaves its old device
    // before it joins the stored one.
    setMidiTriggerDevice (CueIds::readId (tree, CueIds::midiTriggerDeviceId, 0));
    // Assigned directly, unlike in setShowMode, so loading sends no change message for this flag;
    // the same holds for armedMidi.
    showMode = tree.getProperty (CueIds::showMode, false);
    armedMidi = (bool) tree.getProperty (CueIds::armedMidi, false);
    setListNumber (tree.getProperty (CueIds::listNumber, juce::String()).toString());
    oscActive = tree.getProperty (CueIds::oscActive, false);
    triggerSetsNext = tree.getProperty (CueIds::triggerSetsNext, false);

    const int port = tree.getProperty (CueIds::oscPort, 0);

    if (oscActive)
    {
        // The port is set before joinOscReceiver opens the receiver. A port of 0 counts as none
        // stored.
        if (port != 0 && dataModule != nullptr && dataModule->getGlobalOscController() != nullptr)
            dataModule->getGlobalOscController()->setInputPort (port);

        joinOscReceiver();
    }

    updateDefaultName();
}

bool CueList::checkNextCueChanged()
{
    const auto moved = nextCueMoved;
    nextCueMoved = false;
    return moved;
}

//==============================================================================
void CueList::fireCue (Cue* cue, bool advance)
{
    if (cue == nullptr)
        return;

    // Off the message thread the caller waits for the message thread here, holding nothing of
    // ours; the tick never waits for the message thread, so this cannot deadlock.
    const juce::MessageManagerLock messageThread;

    // Tested after the wait above, because the cue may have moved to another list while this
    // thread was waiting.
    if (cue->getCueList() != this)
        return;

    {
        // While the cue starts and joins the running cues no tick runs: the tick sees the cue
        // either before the firing or after it, never half started.
        const juce::ScopedLock sl (getLock());

        // Clears the mark before the start, so the cue is no longer marked as next while its start
        // runs.
        if (advance && cue == nextCue.get())
            cue->setIsNext (false);

        cue->start (dataModule);
        setCurrentCue (cue);

        // A cue fired again while it runs keeps its place in the order. A second entry would have
        // it stepped twice in one pass.
        if (std::find (runningCues.begin(), runningCues.end(), cue) == runningCues.end())
            runningCues.push_back (cue);

        if (advance)
        {
            // The old next cue need not be the fired one: a trigger or a direct fire may start a
            // different cue, and then the mark has to come off here.
            if (auto* oldNext = nextCue.get())
                oldNext->setIsNext (false);

            auto* group = cue->getParent();
            // The search starts at the fired cue, not at the old next cue: in a flat list with cue
            // 2 next, firing cue 5 makes cue 6 next. After the last cue the result is null, and
            // the following go begins again at the first cue.
            nextCue = group != nullptr ? group->getNextCueAfter (cue, false) : nullptr;

            if (auto* newNext = nextCue.get())
                newNext->setIsNext (true);

            // The move is recorded here because setNextCue is not used. The manager therefore gets
            // no nextCueChanged call for it, but hears of the firing through cueFired below.
            nextCueMoved = true;
            ++nextCueMoves;
        }
    }

    // Called after the lock taken above is released, so the work done in response does not hold up
    // the tick on its account.
    if (manager != nullptr)
        manager->cueFired (cue);
}

void CueList::go()
{
    // Asks getNextCue rather than the field, so a cue that now belongs to another list counts as
    // none. On an empty list there is still no next cue afterwards, and nothing fires.
    if (getNextCue() == nullptr)
        setNextCue (getCue (0));

    if (auto* cue = getNextCue())
        fireCue (cue, true);
}

void CueList::goBack()
{
    // With cue 4 next, the steps go to 3 and then 2; go fires 2 and leaves 3 next. With cue 2
    // next, the first step reaches 1 and the second finds no sibling, so nothing fires and cue 1
    // stays next.
    if (selectPreviousCue() && selectPreviousCue())
        go();
}

bool CueList::selectNextCue()
{
    if (auto* cue = getNextCue())
    {
        auto* group = cue->getParent();

        if (group == nullptr)
            return false;

        // Moves among siblings only. Unlike the advance in fireCue, it neither enters a group nor
        // climbs out of one: on a group's last child it returns false and the mark stays.
        if (auto* sibling = group->getCue (group->indexOfCue (cue->getUid()) + 1))
        {
            setNextCue (sibling);
            return true;
        }

        return false;
    }

    if (auto* first = getCue (0))
    {
        setNextCue (first);
        return true;
    }

    return false;
}

bool CueList::selectPreviousCue()
{
    if (auto* cue = getNextCue())
    {
        auto* group = cue->getParent();

        if (group == nullptr)
            return false;

        // For the first sibling the index is -1, so this relies on getCue returning null outside
        // its range. The lookup of the last cue below does the same on an empty list.
        if (auto* sibling = group->getCue (group->indexOfCue (cue->getUid()) - 1))
        {
            setNextCue (sibling);
            return true;
        }

        return false;
    }

    if (auto* last = getCue (getNumCues() - 1))
    {
        setNextCue (last);
        return true;
    }

    return false;
}

void CueList::resetToFirstCue()
{
    setNextCue (getCue (0));
}

CueGroup* CueList::addNewGroupAt (int index)
{
    // Limited by the count before the new group is added: with three cues, an index of 9 becomes
    // 3, the place after the last one.
    index = juce::jlimit (0, getNumCues(), index);
    auto* group = addNewGroup (index);

    if (getCue (index) != group)
    {
        // Needed when addNewGroup put the group somewhere else. The pointer is used again on the
        // next line, so this removal must not delete the group.
        removeCue (group, false);
        insertCue (group, index, false);
    }

    return group;
}

void CueList::setNextCue (Cue* cue)
{
    // The old mark goes first. If cue is already the next one, clearing it afterwards would leave
    // it unmarked.
    if (auto* old = nextCue.get())
        old->setIsNext (false);

    nextCue = cue;

    if (cue != nullptr)
        cue->setIsNext (true);

    if (selected.load() && manager != nullptr)
        manager->nextCueChanged();

    // Counts as a move even when the same cue is set again, so a view may follow without a visible
    // change.
    nextCueMoved = true;
    ++nextCueMoves;
}

void CueList::setCurrentCue (Cue* cue)
{
    if (auto* old = currentCue.get())
        old->setIsCurrent (false);

    currentCue = cue;

    if (cue != nullptr)
        cue->setIsCurrent (true);
}

Cue* CueList::getNextCue() const
{
    auto* cue = nextCue.get();
    return cue != nullptr && cue->getCueList() == this ? cue : nullptr;
}

Cue* CueList::getCurrentCue() const
{
    return currentCue.get();
}

//==============================================================================
void CueList::stopAll()
{
    const juce::ScopedLock sl (getLock());

    // Cue::stop must not add to or remove from runningCues, because that would invalidate this
    // loop's iterators. The vector is emptied afterwards in one go.
    for (auto* cue : runningCues)
        cue->stop();

    runningCues.clear();
}

void CueList::removeFromRunning (Cue* cue)
{
    const juce::ScopedLock sl (getLock());
    runningCues.erase (std::remove (runningCues.begin(), runningCues.end(), cue), runningCues.end());
}

void CueList::releaseCue (Cue& cue)
{
    // One hold covers the whole subtree, so the tick does not meet a group that is released while
    // some of its nested cues are still registered.
    const juce::ScopedLock sl (getLock());

    auto release = [this] (Cue& c)
    {
        removeFromRunning (&c);
        unregisterTriggersOfCue (&c);
    };

    release (cue);

    if (auto* group = dynamic_cast<CueGroup*> (&cue))
        group->forEachNestedCue (release);
}

bool CueList::isRunningCue (const Cue* cue) const
{
    const juce::ScopedLock sl (getLock());
    return std::find (runningCues.begin(), runningCues.end(), cue) != runningCues.end();
}

int CueList::getNumRunningCues() const
{
    const juce::ScopedLock sl (getLock());
    return (int) runningCues.size();
}

void CueList::tick (CueListManager& tickManager)
{
    const juce::ScopedLock sl (tickManager.getLock());

    // The lock does not keep out its own thread. If a step led back into tick, the inner pass
    // could erase entries the outer loop is still walking over, so it returns at once.
    if (tickBusy)
        return;

    tickBusy = true;

    // Both readers get every message, but at most one acts on it: applyMidiTriggers refuses a
    // first byte of 0xf0, and applyShowControl requires it.
    const auto handleBytes = [this, &tickManager] (const juce::uint8* data, int numBytes, double)
    {
        applyMidiTriggers (tickManager, data, numBytes);
        applyShowControl (tickManager, data, numBytes);
    };

    while (midiQueue.getNumReady() > 0 && midiQueue.popBytes (handleBytes)) {}

    for (size_t i = 0; i < runningCues.size();)
    {
        auto* cue = runningCues[i];
        cue->tickCue (&tickManager, dataModule);

        // Tested before the cue could be dropped, so a waiting cue keeps its place. With A, B and
        // C running and B waiting, A and B are stepped in this pass and C is not.
        if (cue->isPostWaitPending())
            break;

        // The index grows only when the cue stays. Erasing moves the next cue into slot i, which
        // the loop then visits without skipping one.
        if (cue->isActive())
            ++i;
        else
            runningCues.erase (runningCues.begin() + (std::ptrdiff_t) i);
    }

    tickBusy = false;
}

void CueList::stepFiredCue (Cue* cue)
{
    if (cue == nullptr || manager == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    for (auto* running : runningCues)
    {
        // Tested before the post-wait below, so the cue's own pending wait does not stop its step.
        // A cue that finishes here stays in runningCues until a later tick removes it.
        if (running == cue)
        {
            cue->tickCue (manager, dataModule);
            return;
        }

        if (running->isPostWaitPending())
            return;
    }
}

void CueList::applyMidiTriggers (CueListManager& tickManager, const juce::uint8* data, int numBytes) noexcept
{
    // Only messages of two or three bytes ever match (midiMessagesMatch); one that short lives
    // inside a juce::MidiMessage without a heap block. System-exclusive messages match no
    // trigger and are never copied.
    if (numBytes < 2 || numBytes > 3 || data[0] == 0xf0)
        return;

    const juce::MidiMessage message (data, numBytes);

    for (auto* trigger : triggerRegistry)
    {
        if (trigger->getKind() != CueTrigger::midiKind)
            continue;

        const auto& stored = static_cast<const CueMidiTrigger*> (trigger)->getMessage();

        // There is no break after a hit: one message can queue fires for several cues, in the
        // order their triggers were registered.
        if (midiMessagesMatch (stored, message, false, true))
            tickManager.queueTriggerFire (*this, *trigger);
    }
}

void CueList::applyShowControl (CueListManager& tickManager, const juce::uint8* data, int numBytes) noexcept
{
    // The length test comes first because data[0] is read next. Other system-exclusive messages
    // are turned away before they reach the manager's parser.
    if (numBytes < 1 || data[0] != 0xf0 || ! MidiShowControlMessage::isShowControl (data, (size_t) numBytes))
        return;

    auto& parser = tickManager.getMscParser();
    parser.parse (data, numBytes);

    if (! parser.acceptsMessage() || parser.getCommand() != MidiShowControlMessage::goCommand)
        return;

    const auto& go = parser.getLastMessage();

    // An empty list text addresses every list. Otherwise the texts must be equal as written, so a
    // list numbered "1" does not answer to "01".
    if (go.getCueList().isEmpty() || listNumber == go.getCueList().get())
        tickManager.queueShowControlGo (*this, go.getCueNumber());
}

//==============================================================================
void CueList::setSelected (bool isSelectedList)
{
    selected = isSelectedList;
    sendChangeMessage();
}

void CueList::setShowMode (bool on)
{
    showMode = on;
    sendChangeMessage();
}

void CueList::setArmedMidi (bool on)
{
    armedMidi = on;
    sendChangeMessage();
}

void CueList::setListNumber (const juce::String& text)
{
    const juce::ScopedLock sl (getLock());
    listNumber = text;
}

void CueList::setMidiTriggerDevice (int deviceId)
{
    // Without this return, setting the same id again would leave the device and join it anew.
    if (deviceId == midiTriggerDeviceId)
        return;

    // Must come before the new id is stored, because leaveMidiTriggerDevice unregisters under the
    // id the field still holds.
    leaveMidiTriggerDevice();
    midiTriggerDeviceId = deviceId;

    if (deviceId == 0 || deviceId == -1 || dataModule == nullptr)
        return;

    if (auto* handler = dataModule->getMidiHandler())
        handler->addInputListener (this, deviceId);
}

void CueList::leaveMidiTriggerDevice()
{
    // No listener was added for 0 or -1, so there is nothing to remove. The id itself is kept;
    // setMidiTriggerDevice overwrites it right after this call.
    if (midiTriggerDeviceId == 0 || midiTriggerDeviceId == -1 || dataModule == nullptr)
        return;

    if (auto* handler = dataModule->getMidiHandler())
        handler->removeInputListener (this, midiTriggerDeviceId);
}

void CueList::setOscActive (bool on)
{
    // Keeps joining and leaving paired: repeating the same state neither adds the listener twice
    // nor removes it twice.
    if (on == oscActive)
        return;

    oscActive = on;

    if (on)
        joinOscReceiver();
    else
        leaveOscReceiver();
}

void CueList::joinOscReceiver()
{
    if (dataModule == nullptr)
        return;

    // The triggers' own way in: it opens the receiver without enabling the remote control.
    if (auto* osc = dataModule->getGlobalOscController())
        osc->addOscListener (this);
}

void CueList::leaveOscReceiver()
{
    if (dataModule == nullptr)
        return;

    if (auto* osc = dataModule->getGlobalOscController())
        osc->removeOscListener (this);
}

//==============================================================================
void CueList::registerTrigger (CueTrigger* trigger)
{
    // An inactive trigger is ignored rather than kept for later, so one that is switched on has to
    // be registered again.
    if (trigger == nullptr || ! trigger->isActive())
        return;

    const juce::ScopedLock sl (getLock());

    // A trigger listed twice would queue two fires for a single MIDI message.
    if (std::find (triggerRegistry.begin(), triggerRegistry.end(), trigger) == triggerRegistry.end())
        triggerRegistry.push_back (trigger);
}

void CueList::unregisterTrigger (CueTrigger* trigger)
{
    const juce::ScopedLock sl (getLock());
    triggerRegistry.erase (std::remove (triggerRegistry.begin(), triggerRegistry.end(), trigger), triggerRegistry.end());
}

void CueList::unregisterTriggersOfCue (const Cue* cue)
{
    if (cue == nullptr)
        return;

    const juce::ScopedLock sl (getLock());
    const auto cueUid = cue->getUid();
    // The cue's own triggers are also matched by address, which finds them even when the cue id
    // they hold differs from the cue's present uid.
    const CueTrigger* own[] { &cue->getMidiTrigger(), &cue->getOscTrigger(), &cue->getTcTrigger() };

    triggerRegistry.erase (std::remove_if (triggerRegistry.begin(), triggerRegistry.end(), [&] (const CueTrigger* t)
                                           {
                                               return t->getCueId() == cueUid || std::find (std::begin (own), std::end (own), t) != std::end (own);
                                           }),
                           triggerRegistry.end());
}

bool CueList::isTriggerRegistered (const CueTrigger* trigger) const
{
    const juce::ScopedLock sl (getLock());
    return std::find (triggerRegistry.begin(), triggerRegistry.end(), trigger) != triggerRegistry.end();
}

int CueList::getNumRegisteredTriggers() const
{
    const juce::ScopedLock sl (getLock());
    return (int) triggerRegistry.size();
}

bool CueList::isMidiTriggerUsed (const Cue* cue, const juce::MidiMessage& message) const
{
    const CueTrigger* found = nullptr;

    {
        const juce::ScopedLock sl (getLock());

        for (auto* trigger : triggerRegistry)
        {
            if (trigger->getKind() != CueTrigger::midiKind || trigger->getCue() == cue)
                continue;

            // The last argument is false here but true in applyMidiTriggers. A controller learned
            // at value 100 therefore clashes with a trigger stored for the same controller at
            // value 20.
            if (midiMessagesMatch (static_cast<const CueMidiTrigger*> (trigger)->getMessage(), message, false, false))
            {
                found = trigger;
                break;
            }
        }
    }

    if (found == nullptr)
        return false;

    // The text and the message box are made after the lock is released, so the tick does not wait
    // for them.
    const auto* other = found->getCue();
    const auto text = other != nullptr
                        ? "This Midi message is already used to midiTrigger cue: " + other->getCueNumber() + " " + other->getName()
                        : juce::String ("This Midi message is already used to midiTrigger another cue");

    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Duplicate Midi Trigger"), text);
    return true;
}

//==============================================================================
void CueList::queueTriggerMessage (const juce::MidiMessage& message) noexcept
{
    // A message refused here is dropped, not held back: selecting the list later does not bring it
    // up.
    if (selected.load() || ! armedMidi.load())
        midiQueue.push (message);
}

void CueList::discardPendingTriggerMessages()
{
    const juce::ScopedLock sl (getLock());

    // MIDI threads may go on pushing meanwhile; the loop ends when it finds the queue empty.
    while (midiQueue.getNumReady() > 0 && midiQueue.popBytes ([] (const juce::uint8*, int, double) {})) {}
}

void CueList::midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message)
{
    queueTriggerMessage (message);
}

void CueList::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    // The registry changes only on this thread, but a fired cue's start may change it (a cue
    // that switches triggers); work on a copy.
    const auto triggers = triggerRegistry;

    for (auto* trigger : triggers)
    {
        if (trigger->getKind() != CueTrigger::oscKind || ! isTriggerRegistered (trigger))
            continue;

        if (static_cast<CueOscTrigger*> (trigger)->getAddressPattern().toString() == address)
            fireCue (trigger->getCue(), triggerSetsNext);
    }
}

void CueList::timecodeReceived (const LtcTimecode& t)
{
    const auto triggers = triggerRegistry;

    for (auto* trigger : triggers)
    {
        if (trigger->getKind() != CueTrigger::timecodeKind || ! isTriggerRegistered (trigger))
            continue;

        auto* tc = static_cast<CueTCTrigger*> (trigger);
        const auto& r = tc->getTimecode();
        // For a trigger at frame 10, frames 10 to 13 match and frame 9 gives -1. The seconds must
        // be equal too, so at 30 frames a second a trigger at frame 28 has just 28 and 29 left.
        const auto framesPast = t.frames - r.frames;

        const bool matches = t.hours == r.hours && t.minutes == r.minutes && t.seconds == r.seconds
                              && framesPast >= 0 && framesPast < 4 && ! tc->isHeldOff();

        if (matches)
        {
            fireCue (trigger->getCue(), triggerSetsNext);

            // The fired cue's start may have taken the trigger out of the registry. This check
            // compares pointers only, and the trigger is not touched again if it is gone.
            if (! isTriggerRegistered (trigger))
                continue;

            // Four frames span the matching window, so the frames right after the hit do not fire
            // the cue again.
            tc->setHoldOff (4);
        }

        // Runs for a trigger whether or not it matched, so the hold-off is used up by received
        // frames, not by elapsed time.
        tc->countDownHoldOff();
    }
}
