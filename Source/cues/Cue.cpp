/*
 * Drives a cue through pre-wait, action and post-wait, and keeps the state and triggers that all
 * kinds share. After start, each tickCue either advances a wait or posts an action step through
 * the proxy, which brings it to the message thread; there performActionStep calls startAction once
 * and tickAction until it returns true. That result reaches the tick through the atomic
 * actionDone, which lets a later pass begin the post-wait. Saving, loading and copying share one
 * route, so a kind's stored field has to appear in both its save and its load.
 */
#include "cues/Cue.h"

#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"

int makeCueUid (int randomPart, juce::int64 millisecondsSince1970) noexcept
{
    // Unsigned arithmetic wraps where a signed sum would be undefined. A time of 4294967296 has
    // low 32 bits of 0, so with a random part of 5 the uid is 100005.
    const auto sum = (juce::uint32) randomPart + (juce::uint32) 100000 + (juce::uint32) (juce::uint64) millisecondsSince1970;
    return (int) sum;
}

int newCueUid()
{
    return makeCueUid (juce::Random::getSystemRandom().nextInt (100000), juce::Time::currentTimeMillis());
}

//==============================================================================
Cue::Cue (int kindTypeId)
    : uid (newCueUid()),
      typeId (kindTypeId)
{
    midiTrigger = std::make_unique<CueMidiTrigger> (uid, this);
    oscTrigger = std::make_unique<CueOscTrigger> (uid, this);
    tcTrigger = std::make_unique<CueTCTrigger> (uid, this);
    proxy = std::make_unique<MessageThreadProxy> (*this);
}

Cue::~Cue()
{
    // Weak references must read null before the parts they could reach are deleted. The proxy goes
    // next, withdrawing a queued step that would otherwise point at a dead cue.
    masterReference.clear();
    proxy.reset();
    tcTrigger.reset();
    oscTrigger.reset();
    midiTrigger.reset();
}

//==============================================================================
bool Cue::hasDuration()                        { return false; }
juce::int64 Cue::getDuration()                 { return 0; }
bool Cue::isDurationEditable()                 { return hasDuration(); }
bool Cue::isRunning() const noexcept           { return active.load() && ticked.load(); }
bool Cue::isNextCue() const noexcept           { return nextMark.load(); }
bool Cue::isGroup() const noexcept             { return false; }
int Cue::getNumCues() const noexcept           { return 0; }
bool Cue::acceptsDrop() const noexcept         { return false; }

bool Cue::needsRepaint()
{
    if (isNextCue())
        return true;

    auto count = repaintCount.load();

    // A failed exchange reloads count, so a value stored by the other thread meanwhile is
    // respected. A stored 5 answers true to five polls, then false.
    while (count > 0)
        if (repaintCount.compare_exchange_weak (count, count - 1))
            return true;

    return false;
}

float Cue::getProgress()
{
    const auto duration = getDuration();
    const auto elapsed = elapsedAction.load();

    // The end is excluded: 250 of 1000 ms gives 0.25, but 1000 of 1000 gives 0, so a finished
    // action shows no progress.
    if (duration > 0 && elapsed > 0 && elapsed < duration)
        return (float) elapsed / (float) duration;

    return 0.0f;
}

std::unique_ptr<Cue> Cue::clone() const
{
    // Creates the base class whatever the type id, so a derived kind needs its own override or its
    // copy loses the derived behaviour.
    auto copy = std::make_unique<Cue> (typeId);
    copyTo (*copy);
    return copy;
}

void Cue::save (juce::ValueTree& tree) const
{
    tree.setProperty (CueIds::cueName, name, nullptr);
    tree.setProperty (CueIds::cueNumber, number, nullptr);
    tree.setProperty (CueIds::cueTypeId, typeId, nullptr);
    tree.setProperty (CueIds::cueUid, CueIds::storeId (uid), nullptr);
    tree.setProperty (CueIds::cuePostWait, getPostWait(), nullptr);
    tree.setProperty (CueIds::cuePreWait, getPreWait(), nullptr);
    tree.setProperty (CueIds::cueFadeTime, getFadeTime(), nullptr);
    tree.setProperty (CueIds::defaultName, defaultName, nullptr);

    juce::ValueTree midi (CueIds::midiTrigger), osc (CueIds::oscTrigger), tc (CueIds::tcTrigger);
    midiTrigger->save (midi);
    oscTrigger->save (osc);
    tcTrigger->save (tc);
    tree.appendChild (midi, nullptr);
    tree.appendChild (osc, nullptr);
    tree.appendChild (tc, nullptr);
}

void Cue::load (const juce::ValueTree& tree, bool newUid)
{
    name = tree.getProperty (CueIds::cueName, name).toString();
    number = tree.getProperty (CueIds::cueNumber, number).toString();

    uid = newUid ? newCueUid() : CueIds::readId (tree, CueIds::cueUid);

    postWait = (juce::int64) tree.getProperty (CueIds::cuePostWait, getPostWait());
    preWait = (juce::int64) tree.getProperty (CueIds::cuePreWait, getPreWait());
    fadeTime = (juce::int64) tree.getProperty (CueIds::cueFadeTime, getFadeTime());
    defaultName = tree.getProperty (CueIds::defaultName, juce::String()).toString();

    // A trigger that comes out active registers with the list the cue is already in.
    const std::pair<CueTrigger*, juce::Identifier> triggers[] { { midiTrigger.get(), CueIds::midiTrigger },
                                                               { oscTrigger.get(), CueIds::oscTrigger },
                                                               { tcTrigger.get(), CueIds::tcTrigger } };
    for (auto& [trigger, type] : triggers)
    {
        trigger->load (tree.getChildWithName (type));
        // The triggers were built with the constructor's uid, which the lines above have replaced.
        trigger->setCueId (uid);
        trigger->setCue (this);
    }
}

void Cue::start (DataModule*)
{
    resetRunState();
    active = true;
}

void Cue::startAction (DataModule*)
{
}

void Cue::stop()
{
    // A run counts as done when stopped, the opposite of resetRunState, so a step still waiting
    // for delivery is dropped.
    actionDone = true;
    elapsedPreWait = 0.0;
    elapsedPostWait = 0.0;
    preWaitStart = -1.0;
    postWaitStart = -1.0;
    elapsedAction = 0;
    ticked = false;
    active = false;
    actionStarted = false;
    cancelled = false;
    repaintCount = 1;
}

bool Cue::tickAction (CueListManager*, DataModule*)
{
    ++repaintCount;
    return true;
}

void Cue::updateDefaultName()
{
    defaultName = "Generic Cue";
}

void Cue::remapProcessorIds (const std::function<int (int)>&)
{
}

void Cue::resetRunState()
{
    ticked = false;
    active = true;
    elapsedPreWait = 0.0;
    elapsedPostWait = 0.0;
    // A negative start means not yet measured; the first step of each wait stamps it. lastStepPass
    // is left alone, so a restart does not earn a second step in the same pass.
    preWaitStart = -1.0;
    postWaitStart = -1.0;
    elapsedAction = 0;
    actionDone = false;
    actionStarted = false;
    cancelled = false;
    repaintCount = 1;
}

//==============================================================================
juce::String Cue::getName() const
{
    return name.isNotEmpty() ? name : defaultName;
}

void Cue::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

void Cue::setCueNumber (const juce::String& newNumber)
{
    number = newNumber;
    sendChangeMessage();
}

void Cue::setPreWait (juce::int64 milliseconds)
{
    preWait = milliseconds;
    sendChangeMessage();
}

void Cue::setPostWait (juce::int64 milliseconds)
{
    postWait = milliseconds;
    sendChangeMessage();
}

void Cue::setIsNext (bool isNextCue)
{
    nextMark = isNextCue;
    // While the cue is next, needsRepaint does not use the count; once the mark is removed, this 1
    // gives the row a last repaint without it.
    repaintCount = 1;
    sendChangeMessage();
}

void Cue::setIsCurrent (bool isCurrentCue)
{
    currentMark = isCurrentCue;
    sendChangeMessage();
}

void Cue::setTriggerActive (int kind, bool on)
{
    switch (kind)
    {
        case CueTrigger::midiKind:      midiTrigger->setActive (on); break;
        case CueTrigger::oscKind:       oscTrigger->setActive (on); break;
        case CueTrigger::timecodeKind:  tcTrigger->setActive (on); break;
        default:                        return;
    }

    sendChangeMessage();
}

void Cue::cancel() noexcept
{
    // The active flag is left to tickCue, which clears it on each pass while the wait steps set it
    // again, so the cue stays active until its waits run out.
    cancelled = true;
    actionDone = true;
}

float Cue::getPreWaitProgress() const noexcept
{
    const auto total = getPreWait();
    const auto elapsed = elapsedPreWait.load();

    if (total > 0 && elapsed > 0.0 && elapsed < (double) total)
        return (float) (elapsed / (double) total);

    return 0.0f;
}

float Cue::getPostWaitProgress() const noexcept
{
    const auto total = getPostWait();
    const auto elapsed = elapsedPostWait.load();

    if (total > 0 && elapsed > 0.0 && elapsed < (double) total)
        return (float) (elapsed / (double) total);

    return 0.0f;
}

CueList* Cue::getCueList() const
{
    auto* top = this;

    while (top->parent != nullptr)
        top = top->parent;

    return dynamic_cast<CueList*> (const_cast<Cue*> (top));
}

bool Cue::isChildOf (const CueGroup* group) const noexcept
{
    if (group == nullptr)
        return false;

    for (auto* p = parent; p != nullptr; p = p->parent)
        if (p == group)
            return true;

    return false;
}

void Cue::copyTo (Cue& other) const
{
    juce::ValueTree tree (CueIds::tempTree);
    // Both calls are virtual, so a kind's own fields are copied too, provided the other cue is of
    // the same kind.
    save (tree);
    other.load (tree, true);
}

bool Cue::isPostWaitPending() const noexcept
{
    const auto total = getPostWait();
    // Elapsed time is 0 before the wait begins, so this is already true during pre-wait and
    // action. It does not check whether the cue is running.
    return total > 0 && elapsedPostWait.load() < (double) total;
}

//==============================================================================
bool Cue::runPreWait (double now) noexcept
{
    const auto total = getPreWait();

    if (total <= 0)
        return true;

    if (preWaitStart.load() < 0.0)
        preWaitStart = now;

    // The test uses the time measured at the previous step.
    if ((double) total > elapsedPreWait.load())
    {
        // With a total of 12 ms and steps at 0, 5, 10 and 15, elapsed reaches 15 on the fourth
        // step, which still returns false; the step at 20 returns true. Elapsed then stays at or
        // above the total, so later passes go straight on.
        elapsedPreWait = now - preWaitStart.load();
        active = true;
        repaintCount = 5;
        return false;
    }

    return true;
}

bool Cue::runPostWait (double now) noexcept
{
    const auto total = getPostWait();

    if (total <= 0)
        return true;

    // The clock starts at the first step after the action is done, so the action's own length does
    // not count towards the post-wait.
    if (postWaitStart.load() < 0.0)
        postWaitStart = now;

    if ((double) total > elapsedPostWait.load())
    {
        elapsedPostWait = now - postWaitStart.load();
        active = true;
        repaintCount = 5;
        return false;
    }

    return true;
}

bool Cue::tickCue (CueListManager* manager, DataModule* dataModule)
{
    // A cue that is both running in its list and the child of a running group is stepped once
    // per pass, by whichever comes first.
    if (manager != nullptr && ! manager->claimStep (lastStepPass))
        return false;

    if (stepBusy.load())
        return false;

    if (cancelled.load())
    {
        active = false;
        repaintCount = 5;
    }

    ticked = true;
    const auto now = manager != nullptr ? manager->getPassTime() : juce::Time::getMillisecondCounterHiRes();

    if (! runPreWait (now))
        return true;

    if (! actionDone.load())
    {
        // The outcome is not known here. Even an instantaneous action therefore leaves the
        // post-wait to a later pass.
        proxy->postStep (manager, dataModule);
        return true;
    }

    if (runPostWait (now))
    {
        active = false;
        repaintCount = 5;
    }

    return true;
}

void Cue::performActionStep (CueListManager* manager, DataModule* dataModule)
{
    if (! active.load() || actionDone.load())
        return;

    // Makes tickCue skip the cue while its action code runs on the message thread.
    stepBusy = true;

    if (! actionStarted.exchange (true))
        startAction (dataModule);

    // Only completion sets the flag here: a stop or cancel during the step keeps it set.
    if (tickAction (manager, dataModule))
        actionDone = true;

    stepBusy = false;
}

//==============================================================================
Cue::MessageThreadProxy::MessageThreadProxy (Cue& cue)
    : owner (cue)
{
}

Cue::MessageThreadProxy::~MessageThreadProxy()
{
    // A pending asynchronous update must not call back into a deleted proxy.
    cancelPendingUpdate();

    if (stepPending.load())
        if (auto* m = manager.load())
            m->forgetStep (owner);
}

void Cue::MessageThreadProxy::postStep (CueListManager* newManager, DataModule* newDataModule) noexcept
{
    // Stored before the pending test, so a step already waiting is delivered with these newer
    // arguments.
    manager = newManager;
    dataModule = newDataModule;

    if (stepPending.exchange (true))
        return;

    if (newManager == nullptr)
        triggerAsyncUpdate();
    else if (! newManager->queueStep (owner))
        stepPending = false;   // the queue is full: the next pass asks again
}

void Cue::MessageThreadProxy::deliverStep()
{
    // Cleared before the step runs, so a request made from now on gets its own delivery.
    stepPending = false;
    owner.performActionStep (manager.load(), dataModule.load());
}
