// Cue lists: GO, advance, go back, the next-cue mark, the 5 ms step of running cues (pre-wait,
// action on the message thread, post-wait holding later cues, cancel, stop), the list's stored
// form, and the triggers the list takes: MIDI and MIDI Show Control found on the tick and fired on
// the message thread, OSC and timecode.
#include <gtest/gtest.h>

#include "control/GlobalOscController.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/TestAppContext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

using namespace velunor::test;

namespace
{
    /** A list of plain counting cues numbered 1 to n. */
    struct ListOfCuesForListTests
    {
        // The number is one more than the index: cues[0] is cue "1" and cues[2] is cue "3".
        explicit ListOfCuesForListTests (int n)
        {
            for (int i = 1; i <= n; ++i)
                cues.push_back (addCountingCue (list, juce::String (i)));
        }

        // Gives "-" when there is no next cue, so that the tables below can write "nothing next"
        // as an ordinary expected string.
        juce::String nextNumber() const
        {
            auto* next = list.getNextCue();
            return next != nullptr ? next->getCueNumber() : "-";
        }

        // The order of these members matters. They are initialised as declared, and list is made
        // by tick's manager, so tick has to come first. Both exist before the constructor body
        // adds the cues.
        ManualTick tick;
        CueList& list = *tick.manager.addCueList();
        std::vector<CountingCue*> cues;
    };
}

//==============================================================================
TEST (CueList, GoFiresTheNextCueAndAdvancesThroughTheList)
{
    ListOfCuesForListTests f (3);
    CueListEvents events (f.tick.manager);

    struct Step { const char* fired; const char* nextAfter; };
    // After cue 3 nothing is next, and a GO without a next cue begins again at the top. So the
    // fourth GO fires 1 and leaves 2 next.
    const Step steps[] { { "1", "2" }, { "2", "3" }, { "3", "-" }, { "1", "2" } };

    for (const auto& step : steps)
    {
        f.list.go();
        auto* current = f.list.getCurrentCue();
        ASSERT_NE (current, nullptr);
        EXPECT_EQ (current->getCueNumber(), step.fired);
        EXPECT_TRUE (current->isCurrent());
        EXPECT_EQ (f.nextNumber(), step.nextAfter);
        // Checks the last event, since a GO may also report a changed next cue. The report of the
        // fired cue has to be the one that comes last.
        EXPECT_EQ (events.events.back(), std::make_pair ((int) CueListListener::cueFired, current->getUid()));
    }

    EXPECT_EQ (f.tick.manager.getCurrentCueName(), "cue 1");
    EXPECT_FALSE (f.cues[1]->isCurrent());
    EXPECT_TRUE (f.cues[1]->isNextCue());

    // An empty list fires nothing and keeps no next cue.
    auto* empty = f.tick.manager.addCueList();
    empty->go();
    EXPECT_EQ (empty->getNextCue(), nullptr);
    EXPECT_EQ (empty->getCurrentCue(), nullptr);
}

TEST (CueList, GoStepsIntoGroupsInGroupMode)
{
    // G (group mode): p1, p2, S1 [s1], S2 [s2]; then 2.
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* g = addGroup (list, "1", true);
    auto* p1 = addCountingCue (*g, "1.1", 10000);
    auto* p2 = addCountingCue (*g, "1.2", 10000);
    auto* sub1 = addGroup (*g, "1.3");
    auto* s1 = addCountingCue (*sub1, "1.3.1", 10000);
    auto* sub2 = addGroup (*g, "1.4");
    auto* s2 = addCountingCue (*sub2, "1.4.1", 10000);
    auto* two = addCountingCue (list, "2", 10000);

    struct Step { const char* name; Cue* fired; std::vector<Cue*> started, idle; Cue* next; };
    // No tick pass runs in this test, so the 10000 ms pre-waits keep every plain cue active once
    // it is started. The group in group mode starts p1 and p2 and hands the next mark to its first
    // sub-group instead of to cue 2. The sub-groups are not in group mode and start whole. After
    // the last of them the mark leaves the group and goes on to cue 2.
    const Step steps[] {
        { "the group starts its plain cues only", g,    { p1, p2 }, { sub1, s1, sub2, s2 }, sub1 },
        { "then its first sub-group, whole",      sub1, { sub1, s1 }, { sub2, s2 },         sub2 },
        { "then the second",                      sub2, { sub2, s2 }, { two },              two },
        { "then on after the group",              two,  { two },      {},                   nullptr },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        list.go();
        EXPECT_EQ (list.getCurrentCue(), step.fired);

        for (auto* cue : step.started)
            EXPECT_TRUE (cue->isActive()) << cue->getCueNumber();

        for (auto* cue : step.idle)
            EXPECT_FALSE (cue->isActive()) << cue->getCueNumber();

        EXPECT_EQ (list.getNextCue(), step.next);
    }
}

TEST (CueList, GoBackFiresTheCueBeforeTheLastOne)
{
    ListOfCuesForListTests f (4);
    f.list.go();
    f.list.go();
    f.list.go();   // 3 fired, 4 next

    // Going back counts from the cue fired last, not from the next one. After 3 it fires 2, which
    // is cues[1], and 3 becomes next again, just as if 2 had been fired by a GO.
    f.list.goBack();
    EXPECT_EQ (f.list.getCurrentCue(), f.cues[1]);
    EXPECT_EQ (f.nextNumber(), "3");

    // Right after the first cue fired: the first becomes next, nothing fires.
    ListOfCuesForListTests g (3);
    CueListEvents events (g.tick.manager);
    g.list.go();
    g.list.goBack();
    EXPECT_EQ (g.nextNumber(), "1");
    EXPECT_EQ (g.list.getCurrentCue(), g.cues[0]);
    // The count of 1 is the GO itself. Going back from the first cue moves the next mark and must
    // not fire anything.
    EXPECT_EQ (std::count_if (events.events.begin(), events.events.end(), [] (auto e) { return e.first == CueListListener::cueFired; }), 1);
}

TEST (CueList, SelectingTheNextCueMovesAmongSiblings)
{
    ListOfCuesForListTests f (3);

    struct Step { bool forward; bool moved; const char* next; };
    const Step steps[] {
        { true,  true,  "1" },    // no next cue: the first
        { true,  true,  "2" },
        { true,  true,  "3" },
        { true,  false, "3" },    // no sibling after the last
        { false, true,  "2" },
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (step.forward ? f.list.selectNextCue() : f.list.selectPreviousCue(), step.moved);
        EXPECT_EQ (f.nextNumber(), step.next);
    }

    f.list.resetToFirstCue();
    EXPECT_EQ (f.nextNumber(), "1");
    // Reading the flag also clears it. The first call answers for all the changes since the last
    // reading, the second finds nothing new, so a change can be picked up by only one caller.
    EXPECT_TRUE (f.list.checkNextCueChanged());
    EXPECT_FALSE (f.list.checkNextCueChanged());

    // The two directions start from opposite ends when nothing is next: forward took the first cue
    // above, and backward takes the last, here 3.
    f.list.setNextCue (nullptr);
    EXPECT_TRUE (f.list.selectPreviousCue()) << "no next cue: the last";
    EXPECT_EQ (f.nextNumber(), "3");
}

TEST (CueList, FiringARunningCueStartsItAgainWithOneEntry)
{
    ListOfCuesForListTests f (1);
    auto* cue = f.cues[0];
    cue->setPreWait (100);

    f.list.fireCue (cue, false);
    // The pre-wait starts to count at the pass at 0, so by 50 ms about half of its 100 ms has
    // gone. The progress is well above zero, and the drop to 0 after the second firing is
    // therefore visible.
    f.tick.passes (0, 50);
    EXPECT_GT (cue->getPreWaitProgress(), 0.4f);

    // Firing a cue that is already running restarts that run. A second entry in the list would
    // have the cue stepped twice in a pass, so the count has to stay at 1.
    f.list.fireCue (cue, false);
    EXPECT_EQ (f.list.getNumRunningCues(), 1);
    EXPECT_EQ (cue->getPreWaitProgress(), 0.0f) << "its run begins again";
    EXPECT_EQ (f.nextNumber(), "-") << "fired without advancing";
}

TEST (CueList, PreWaitPostsTheActionAtTheFirstStepThatMeasuredItsLength)
{
    ListOfCuesForListTests f (1);
    auto* cue = f.cues[0];
    cue->setPreWait (1000);
    f.list.go();

    // The pre-wait counts from the cue's first step: here the pass at 0 ms.
    f.tick.passes (0, 995, false);
    f.tick.deliver();
    EXPECT_EQ (cue->startActions.load(), 0);
    EXPECT_TRUE (cue->isRunning());

    f.tick.pass (1000);
    EXPECT_EQ (cue->startActions.load(), 0) << "1000 ms measured now, acted on at the next step";

    // The action starts and takes its first step in the same delivery, so both counters go to 1
    // together. The cue stays in the list until the next pass finds the action done and takes it
    // out at 1010.
    f.tick.pass (1005);
    EXPECT_EQ (cue->startActions.load(), 1);
    EXPECT_EQ (cue->tickActions.load(), 1);

    f.tick.pass (1010);
    EXPECT_FALSE (cue->isActive());
    EXPECT_EQ (f.list.getNumRunningCues(), 0);
}

TEST (CueList, PostWaitHoldsTheCuesFiredAfterItOnly)
{
    // C, then A (post-wait 2000), then B 100 ms later.
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* c = addCountingCue (list, "C", 0, 0, 3);
    auto* a = addCountingCue (list, "A", 0, 2000);
    auto* b = addCountingCue (list, "B");

    // The firing order is what a post-wait looks at. C goes in before A and keeps being stepped,
    // while B comes after A and has to wait for it.
    list.fireCue (c, false);
    list.fireCue (a, false);
    tick.passes (0, 95);
    list.fireCue (b, false);

    // A acts at the pass at 0 and its post-wait begins at 5. At the pass at 2000 only 1995 of the
    // 2000 ms have been measured, so B is still in the list without having started.
    tick.passes (100, 2000);
    EXPECT_EQ (c->tickActions.load(), 3) << "fired before A: not held";
    EXPECT_EQ (a->tickActions.load(), 1);
    EXPECT_TRUE (a->isPostWaitPending());
    EXPECT_EQ (b->startActions.load(), 0) << "held while A's post-wait runs";
    EXPECT_TRUE (list.isRunningCue (b));

    tick.pass (2005);   // A's post-wait, begun at 5 ms, measures 2000 ms: B takes its first step
    EXPECT_FALSE (a->isPostWaitPending());
    EXPECT_EQ (b->startActions.load(), 1);

    // The end of a wait is acted on one step after it was measured. A's post-wait is complete at
    // 2005, and this pass removes A from the list.
    tick.pass (2010);
    EXPECT_FALSE (list.isRunningCue (a));
}

TEST (CueList, CancelledCueSkipsItsActionButRunsItsWaits)
{
    ListOfCuesForListTests f (1);
    auto* cue = f.cues[0];
    cue->setPreWait (100);
    cue->setPostWait (100);
    f.list.go();

    // The pre-wait is measured full at 100 ms. The step at 105 skips the action and begins the
    // post-wait, which is full at 205, and the pass at 210 takes the cue out. A cancelled cue
    // therefore holds later cues for as long as it would have done otherwise.
    f.tick.passes (0, 50);
    cue->cancel();
    f.tick.passes (55, 205);
    EXPECT_TRUE (f.list.isRunningCue (cue)) << "pre-wait to 100 ms, then post-wait from 105 ms";

    f.tick.pass (210);
    EXPECT_FALSE (f.list.isRunningCue (cue));
    EXPECT_EQ (cue->startActions.load(), 0);
    EXPECT_EQ (cue->tickActions.load(), 0);
}

TEST (CueList, StopAllEndsEveryRunAndALateStepIsDropped)
{
    ListOfCuesForListTests f (2);
    // The two cues are stopped in different phases: the first is still in its pre-wait, the second
    // has its action step on the way to the message thread.
    f.cues[0]->setPreWait (10000);
    f.cues[1]->actionSteps = 100;
    f.list.fireCue (f.cues[0], false);
    f.list.fireCue (f.cues[1], false);

    // The second cue's step is posted but not yet delivered when everything stops.
    f.tick.pass (0, false);
    f.list.stopAll();
    f.tick.deliver();

    EXPECT_EQ (f.list.getNumRunningCues(), 0);
    EXPECT_EQ (f.cues[1]->startActions.load(), 0) << "the step posted before the stop is dropped";

    // Further passes must not bring a stopped cue back. The first cue's pre-wait progress is also
    // reset, so a later firing would begin from zero.
    f.tick.passes (5, 50);
    EXPECT_FALSE (f.cues[0]->isRunning());
    EXPECT_EQ (f.cues[0]->getPreWaitProgress(), 0.0f);
}

TEST (CueList, GroupRunsUntilItsChildrenAreDone)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* group = addGroup (list, "1");
    auto* quick = addCountingCue (*group, "1.1");
    auto* slow = addCountingCue (*group, "1.2", 0, 0, 20);
    list.go();

    // The passes from 0 to 200 ms number 41, enough for the slow child's 20 steps. The quick child
    // is done after one step and must not be stepped again while the group goes on for its
    // sibling.
    tick.passes (0, 200);
    EXPECT_EQ (quick->tickActions.load(), 1);
    EXPECT_EQ (slow->tickActions.load(), 20);
    EXPECT_FALSE (list.isRunningCue (group));

    // A running child with a post-wait holds its later siblings; a sub-group with a post-wait
    // that never ran does not keep the group going.
    CueGroup* held = addGroup (list, "2", true);
    auto* first = addCountingCue (*held, "2.1", 0, 100);
    auto* second = addCountingCue (*held, "2.2");
    // Group mode leaves sub-groups for a later GO, so 2.3 does not start here. If its 5000 ms
    // counted all the same, the group would still be running at 400 ms, less than 200 ms after it
    // began.
    addGroup (*held, "2.3")->setPostWait (5000);
    list.fireCue (held, false);

    // The first child acts at once and then waits for 100 ms, so at 295 its post-wait is still
    // going and the second child has not started. The passes up to 400 leave time for that wait to
    // end, for the second child to act and for the group to finish.
    tick.passes (205, 295);
    EXPECT_EQ (first->tickActions.load(), 1);
    EXPECT_EQ (second->startActions.load(), 0);

    tick.passes (300, 400);
    EXPECT_EQ (second->startActions.load(), 1);
    EXPECT_FALSE (list.isRunningCue (held));
}

TEST (CueList, ACueIsSteppedOncePerPassEvenWhenItsGroupStepsItToo)
{
    // Two ways to be stepped: by the list (it was fired on its own) and by its running group.
    for (bool firedOnItsOwn : { true, false })
    {
        SCOPED_TRACE (firedOnItsOwn ? "running in the list and in its group" : "in its group only");
        ManualTick tick;
        auto& list = *tick.manager.addCueList();
        auto* group = addGroup (list, "1");
        // The long pre-wait keeps the child in its run for all five passes, so it has a step to
        // take in each of them.
        auto* child = addCountingCue (*group, "1.1", 10000);

        list.fireCue (group, false);

        if (firedOnItsOwn)
            list.fireCue (child, false);

        for (int i = 0; i < 5; ++i)
        {
            tick.pass (i * 5.0, false);
            tick.deliver();   // the group's step, which steps the child unless it was stepped already
            EXPECT_TRUE (group->hasActionStarted());

            // Calling the child once more, after the list or the group has stepped it, stands for
            // a second stepper in the same pass. It has to be turned away, or a child that was
            // also fired on its own would take two steps per pass.
            EXPECT_FALSE (child->tickCue (&tick.manager, nullptr)) << "already stepped in pass " << i;
        }

        EXPECT_TRUE (child->isRunning());
    }
}

TEST (CueList, TickPassAndMidiInputAllocateNothing)
{
    // Cues in pre-wait, in a lasting action, in post-wait, and a MIDI trigger that matches.
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* waiting = addCountingCue (list, "1", 100000);
    auto* acting = addCountingCue (list, "2", 0, 0, 1000);
    auto* holding = addCountingCue (list, "3", 0, 100000);
    // This cue is not fired by hand. It has to start through its MIDI trigger, whose note is
    // queued under the guard below.
    auto* triggered = addCountingCue (list, "4", 100000);
    triggered->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60, 1.0f));
    triggered->setTriggerActive (CueTrigger::midiKind, true);

    for (auto* cue : { (Cue*) waiting, (Cue*) acting, (Cue*) holding })
        list.fireCue (cue, false);

    // A MIDI Show Control GO for cue 5, and other system-exclusive messages, long ones too: the
    // tick reads them where they lie in the queue.
    auto* byShowControl = addCountingCue (list, "5", 100000);
    tick.manager.getMscParser().setEnabled (true);
    tick.manager.getMscParser().setDeviceId (1);
    const juce::uint8 goFive[] = { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, '5', 0xf7 };
    const auto showControlGo = juce::MidiMessage (goFive, (int) sizeof (goFive));
    juce::HeapBlock<juce::uint8> longSysEx (300, true);
    longSysEx[0] = 0xf0;
    longSysEx[299] = 0xf7;
    // juce::MidiMessage keeps a message of this size in heap memory, so making a copy of it on the
    // guarded path would allocate. The messages are all built beforehand so that the guard sees
    // only the queueing and the reading.
    const auto longMessage = juce::MidiMessage (longSysEx.get(), 300);
    const auto shortSysEx = juce::MidiMessage::createSysExMessage ("\x01\x02", 2);

    tick.passes (0, 50);   // the queues and the running cues are in use before the guard
    // Sent with velocity 0.5 although the trigger was set with 1.0, so a note is matched without
    // its velocity. A controller is different: its value has to agree, as a later test shows with
    // 64 and 127.
    const auto note = juce::MidiMessage::noteOn (1, 60, 0.5f);

    for (int i = 0; i < 20; ++i)
    {
        {
            // The guard covers queueing and the tick pass, the work that must not allocate. The
            // inner block ends it before the delivery, because firing and stepping on the message
            // thread are not under that rule.
            const RealtimeGuard guard;
            list.queueTriggerMessage (note);
            list.queueTriggerMessage (longMessage);
            list.queueTriggerMessage (shortSysEx);

            if (i == 10)
                list.queueTriggerMessage (showControlGo);

            // The times carry on from the passes above, which ended at 50: they run from 55 to 150
            // in steps of 5, so the cues see no jump.
            tick.manager.runTickPass (55.0 + i * 5.0);
        }

        tick.deliver();
    }

    EXPECT_TRUE (list.isRunningCue (triggered)) << "the trigger fired from the message thread";
    EXPECT_TRUE (list.isRunningCue (byShowControl)) << "the show-control GO fired its cue";
    // Eleven passes before the loop and twenty in it make about 31 steps. More than 20 shows that
    // the action went on being stepped all through the guarded part.
    EXPECT_GT (acting->tickActions.load(), 20);
    EXPECT_TRUE (holding->isPostWaitPending());
}

//==============================================================================
TEST (CueList, StoredFormOfTheListsOwnProperties)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    addCountingCue (list, "1");
    list.setListNumber ("7");
    list.setShowMode (true);
    list.setArmedMidi (true);
    list.setTriggerSetsNext (true);

    juce::ValueTree tree ("CueList");
    list.save (tree);

    // The id -1 is stored as its unsigned 32-bit value, 4294967295, which does not fit a signed
    // int, so it is read here as int64. Loading has to turn it back into -1.
    EXPECT_EQ ((juce::int64) tree["MidiTriggerDeviceId"], 4294967295LL) << "-1 written as unsigned";

    const juce::StringArray listProperties { "MidiTriggerDeviceId", "ShowMode", "ArmedMidi", "ListNumber", "OscActive", "TriggerSetsNext" };
    juce::StringArray tail;
    // Only the last six properties are compared, and their order counts. The list's own properties
    // follow whatever was written before them.
    for (int i = tree.getNumProperties() - 6; i < tree.getNumProperties(); ++i)
        tail.add (tree.getPropertyName (i).toString());
    EXPECT_EQ (tail, listProperties);

    auto* loaded = tick.manager.addCueList();
    loaded->load (tree, false);
    EXPECT_EQ (loaded->getMidiTriggerDeviceId(), -1);
    // Loading takes over the stored uid, so for the rest of this test two lists in the same
    // manager share one uid.
    EXPECT_EQ (loaded->getUid(), list.getUid());
    EXPECT_EQ (loaded->getListNumber(), "7");
    EXPECT_TRUE (loaded->getShowMode());
    EXPECT_TRUE (loaded->getArmedMidi());
    EXPECT_TRUE (loaded->getTriggerSetsNext());
    EXPECT_FALSE (loaded->getOscActive());
    EXPECT_EQ (loaded->getNumCues(), 1);

    // Without its properties: no device, flags off.
    auto* bare = tick.manager.addCueList();
    // The device id becomes 0, not the -1 a new list was saved with above. Loading a block without
    // the property overwrites the value and does not keep the one the list had.
    bare->load (juce::ValueTree ("CueList"), false);
    EXPECT_EQ (bare->getMidiTriggerDeviceId(), 0);
    EXPECT_FALSE (bare->getArmedMidi());
    EXPECT_TRUE (bare->getListNumber().isEmpty());
}

TEST (CueList, ListOfTheModelListensToTimecodeAndRegistersForOscAgainAfterLoading)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* manager = model->getCueListManager();
    auto* osc = model->getGlobalOscController();

    // 0 stands for a tree without the port property, where the controller stays at 50055. That
    // round has to come first, because nothing sets the controller's port back after the tree with
    // 9001 has been loaded.
    for (int port : { 0, 9001 })
    {
        SCOPED_TRACE (port);
        osc->setEnabled (false);
        juce::ValueTree tree ("CueList");
        tree.setProperty ("OscActive", true, nullptr);

        if (port != 0)
            tree.setProperty ("OscPort", port, nullptr);

        auto* list = manager->addCueList();
        list->load (tree, false);

        EXPECT_TRUE (list->getOscActive());
        EXPECT_FALSE (osc->isEnabled()) << "triggers open the receiver, not the remote control";
        EXPECT_TRUE (osc->hasOscListener (list));
        // A bound port of 0 or more means the receiver is open, and -1 means it is closed. This is
        // separate from isEnabled, which stays false while triggers keep the receiver open.
        EXPECT_GE (osc->getBoundInputPort(), 0);
        EXPECT_EQ (osc->getInputPort(), port != 0 ? port : 50055);

        list->setOscActive (false);
        EXPECT_FALSE (osc->hasOscListener (list));
        EXPECT_EQ (osc->getBoundInputPort(), -1) << "the last trigger listener closes the receiver";

        // Registers the list once more, so that the removal has a registration to undo. Otherwise
        // the receiver would keep a pointer to a list that no longer exists.
        list->setOscActive (true);
        manager->removeCueList (list);
        EXPECT_FALSE (osc->hasOscListener (list)) << "a deleted list leaves the receiver";
    }

    manager->clear();
    model = nullptr;
}

//==============================================================================
TEST (CueListTriggers, MidiTriggerFiresFromTheMessageThreadWhileTheTickRunsOn)
{
    CueListManager manager (nullptr);   // its timer runs
    auto& list = *manager.addCueList();
    auto* cue = addCountingCue (list, "1");
    cue->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    cue->setTriggerActive (CueTrigger::midiKind, true);

    std::vector<std::pair<int, int>> fires;
    struct Recorder final : public CueListListener
    {
        void cueListChanged (int code, int uid) override
        {
            if (code == CueListListener::cueFired)
            {
                // Once false, the flag stays false, so a single call from another thread is enough
                // to fail the check at the end, whatever later calls do.
                onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                ++fired;
                lastUid = uid;
            }
        }

        int fired = 0, lastUid = 0;
        bool onMessageThread = true;
    } recorder;
    manager.addListener (&recorder);

    // The "MIDI thread" sends the same controller with another value, then the trigger's.
    std::thread midiThread ([&]
    {
        list.queueTriggerMessage (juce::MidiMessage::controllerEvent (1, 7, 64));
        list.queueTriggerMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    });
    // Both messages are in the queue before the busy wait starts, so the ticks that follow have
    // something to find.
    midiThread.join();

    // The message thread stays busy while the tick finds the trigger and keeps ticking (a long
    // limit only as a guard against a tick that waits for it).
    const auto passesBefore = manager.getNumTickPasses();
    const auto busyUntil = juce::Time::getMillisecondCounter() + 10000;

    // The test runs on the message thread and sleeps here without running the message loop.
    // Whatever the tick posts cannot be carried out, which is why no fire has been recorded yet,
    // while the pass count has to keep rising.
    while (manager.getNumTickPasses() <= passesBefore + 5 && juce::Time::getMillisecondCounter() < busyUntil)
        juce::Thread::sleep (1);

    EXPECT_GT (manager.getNumTickPasses(), passesBefore + 5) << "the tick never waits for the message thread";
    EXPECT_EQ (recorder.fired, 0);

    EXPECT_TRUE (pumpUntil ([&] { return recorder.fired > 0; }, 2000));
    // Runs the loop for another 50 ms after the first fire, so that a second one, for instance
    // from value 64, would have time to show up.
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (recorder.fired, 1) << "controller 7 value 64 is another message";
    EXPECT_EQ (recorder.lastUid, cue->getUid());
    EXPECT_TRUE (recorder.onMessageThread);
    EXPECT_EQ (list.getNextCue(), nullptr) << "a trigger moves the next cue only with TriggerSetsNext";

    // With armed MIDI an unselected list takes no MIDI.
    auto& other = *manager.addCueList();
    // The first list was selected when it was added, so this one is not selected. Arming it now
    // makes selection a condition for its MIDI.
    other.setArmedMidi (true);
    auto* otherCue = addCountingCue (other, "1");
    otherCue->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60, 1.0f));
    otherCue->setTriggerActive (CueTrigger::midiKind, true);
    other.queueTriggerMessage (juce::MidiMessage::noteOn (1, 60, 0.5f));
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (recorder.fired, 1);

    // Once the list is selected the same note is sent again, and that one fires. The cue that
    // fired must be this list's own, which the uid checks.
    manager.setSelectedCueList (&other, true);
    other.queueTriggerMessage (juce::MidiMessage::noteOn (1, 60, 0.5f));
    EXPECT_TRUE (pumpUntil ([&] { return recorder.fired == 2; }, 2000));
    EXPECT_EQ (recorder.lastUid, otherCue->getUid());

    manager.removeListener (&recorder);
}

TEST (CueListTriggers, ACueMovedToAnotherListLeavesNoTriggerBehind)
{
    ManualTick tick;
    auto& first = *tick.manager.addCueList();
    auto& second = *tick.manager.addCueList();
    auto* group = addGroup (first, "1");
    auto* cue = addCountingCue (*group, "1.1");
    const auto trigger = juce::MidiMessage::noteOn (1, 64, 1.0f);
    cue->getMidiTrigger().setMessage (trigger);
    cue->setTriggerActive (CueTrigger::midiKind, true);
    // Activating the trigger registers it with the list, although the cue sits inside a group and
    // not directly in the list. Moving the group therefore has to carry along the triggers of what
    // it contains.
    ASSERT_TRUE (first.isTriggerRegistered (&cue->getMidiTrigger()));

    // The group moves (its cue with it) without being deleted.
    first.removeCue (group, false);
    second.insertCue (group, -1, false);

    EXPECT_EQ (first.getNumRegisteredTriggers(), 0);
    EXPECT_TRUE (second.isTriggerRegistered (&cue->getMidiTrigger()));

    CueListEvents events (tick.manager);
    first.queueTriggerMessage (trigger);
    tick.pass (0);
    EXPECT_TRUE (events.events.empty()) << "the old list fires nothing";

    second.queueTriggerMessage (trigger);
    tick.pass (5);
    // Exactly one event also shows that the trigger did not move the next cue, as that would have
    // been reported too. The assertion guards the access to the first element.
    ASSERT_EQ (events.events.size(), 1u);
    EXPECT_EQ (events.events[0].second, cue->getUid());
    EXPECT_TRUE (second.isRunningCue (cue));
    EXPECT_FALSE (first.isRunningCue (cue));

    // Deleted in its new list, then the old list ticks: nothing left pointing at it.
    second.removeCue (group, true);
    first.queueTriggerMessage (trigger);
    tick.passes (10, 20);
    EXPECT_EQ (events.events.size(), 1u);
}

TEST (CueListTriggers, OscAndTimecodeTriggers)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* osc = addCountingCue (list, "1");
    auto* tc = addCountingCue (list, "2");
    // Set with a slash at the end, yet the message "/cue/1" fires it, so that slash does not count
    // in the comparison.
    osc->getOscTrigger().setAddress ("/cue/1/");
    osc->setTriggerActive (CueTrigger::oscKind, true);
    tc->getTcTrigger().setTimecode ({ 1, 0, 0, 10, 30 });
    tc->setTriggerActive (CueTrigger::timecodeKind, true);
    CueListEvents events (tick.manager);

    auto firedCount = [&] (const Cue* cue)
    {
        return (int) std::count (events.events.begin(), events.events.end(),
                                 std::make_pair ((int) CueListListener::cueFired, cue->getUid()));
    };

    // One of the three messages may fire. The second would match as an OSC pattern and the third
    // begins with the trigger's address, but addresses are compared whole and without patterns.
    list.oscMessageReceived (juce::OSCMessage ("/cue/1", 1.0f));
    list.oscMessageReceived (juce::OSCMessage ("/cue/*"));
    list.oscMessageReceived (juce::OSCMessage ("/cue/12"));
    EXPECT_EQ (firedCount (osc), 1) << "exact address only, arguments ignored";

    struct Frame { int frames; bool fires; };
    // The trigger stands at frame 10, which is itself not sent: a frame up to three past it still
    // fires, so lost frames do not lose the cue. Frame 11 fires and starts the hold-off. That
    // keeps 12 and 13 quiet although they lie in the window, and 14 is outside it.
    const Frame frames[] {
        { 9,  false },   // before the trigger's frame
        { 11, true },
        { 12, false },   // held off for the next three frames
        { 13, false },
        { 14, false },   // four past the trigger's frame: never
    };

    int expected = 0;

    for (const auto& frame : frames)
    {
        expected += frame.fires ? 1 : 0;
        list.timecodeReceived ({ 1, 0, 0, frame.frames, 30 });
        EXPECT_EQ (firedCount (tc), expected) << "frame " << frame.frames;
    }

    // A jump straight to three frames past it fires.
    CueTCTrigger& trigger = tc->getTcTrigger();
    // Ends the hold-off left from the fire at frame 11. Without this, frame 13 would stay quiet,
    // as it did in the table.
    trigger.setHoldOff (0);
    list.timecodeReceived ({ 1, 0, 0, 13, 30 });
    EXPECT_EQ (firedCount (tc), expected + 1);

    // An inactive trigger fires nothing.
    osc->setTriggerActive (CueTrigger::oscKind, false);
    list.oscMessageReceived (juce::OSCMessage ("/cue/1"));
    EXPECT_EQ (firedCount (osc), 1);
}

//==============================================================================
namespace
{
    /** A GO for that cue and list (either may be empty; null leaves the part out). */
    juce::MidiMessage mscGoForListTests (int deviceId, const char* cue, const char* list)
    {
        std::vector<juce::uint8> bytes { 0xf0, 0x7f, (juce::uint8) deviceId, 0x02, 0x10, 0x01 };

        if (cue != nullptr)
            bytes.insert (bytes.end(), cue, cue + std::strlen (cue));

        if (list != nullptr)
        {
            bytes.push_back (0x00);
            bytes.insert (bytes.end(), list, list + std::strlen (list));
        }

        bytes.push_back (0xf7);
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }
}

TEST (CueListTriggers, ShowControlGoFiresTheNamedCueInTheListsItAddresses)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool mscEnabled;
        std::vector<juce::String> expectedFires;   // "list:cue"
    };

    // The same cue, list and device as the first case. Only the command byte differs from a GO, so
    // nothing but the command can be the reason that no cue fires.
    const juce::uint8 stopBytes[] { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x02, '5', '.', '1', 0x00, '2', 0xf7 };
    // A GO for cue 5.1 of list 2 whose last byte is 0x00 where the closing 0xf7 belongs.
    const juce::uint8 unterminatedBytes[] { 0xf0, 0x7f, 0x01, 0x02, 0x10, 0x01, '5', '.', '1', 0x00, '2', 0x00 };

    // An unknown cue number fires nothing, with one exception: 0 stands for a GO on the addressed
    // list, so list 2 fires its first cue, 1. When a message names no list, the fires are expected
    // in the order of the lists, and the list without a number, shown as "-", takes part too.
    const Case cases[] = {
        { "list 2, cue 5.1", mscGoForListTests (1, "5.1", "2"), true, { "2:5.1" } },
        { "no list: every list looks for cue 5.1", mscGoForListTests (1, "5.1", nullptr), true, { "1:5.1", "2:5.1", "-:5.1" } },
        { "cue 0 that no list has: GO on list 2", mscGoForListTests (1, "0", "2"), true, { "2:1" } },
        { "a cue list 2 does not have", mscGoForListTests (1, "9", "2"), true, {} },
        { "a list number no list has", mscGoForListTests (1, "5.1", "7"), true, {} },
        { "the all-call", mscGoForListTests (0x7f, "1", "1"), true, { "1:1" } },
        { "another device id", mscGoForListTests (3, "5.1", "2"), true, {} },
        { "reception off", mscGoForListTests (1, "5.1", "2"), false, {} },
        { "STOP is not acted on", juce::MidiMessage (stopBytes, (int) sizeof (stopBytes)), true, {} },
        { "malformed", juce::MidiMessage (unterminatedBytes, (int) sizeof (unterminatedBytes)), true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ManualTick tick;
        auto& parser = tick.manager.getMscParser();
        parser.setEnabled (c.mscEnabled);
        parser.setDeviceId (1);

        // Events carry only uids, so this map turns them back into list and cue for the
        // comparison.
        std::map<int, juce::String> cueNames;   // uid -> "list:cue"

        for (const juce::String number : { "1", "2", "" })
        {
            auto& list = *tick.manager.addCueList();
            list.setListNumber (number);

            // Both 5 and 5.1 exist in each list, so a match on just the beginning of a number
            // would fire the wrong cue and be noticed.
            for (const juce::String cueNumber : { "1", "5", "5.1" })
                cueNames[addCountingCue (list, cueNumber)->getUid()] = (number.isEmpty() ? "-" : number) + ":" + cueNumber;
        }

        // The MIDI of one input reaches every list.
        CueListEvents events (tick.manager);

        // All three lists receive the same message and each has to decide whether it is addressed.
        // With list 2 named, the expected single fire shows that the other two neither answer nor
        // pass it on.
        for (int i = 0; i < tick.manager.getNumCueLists(); ++i)
            tick.manager.getCueList (i)->queueTriggerMessage (c.message);

        tick.pass (0);

        std::vector<juce::String> fired;
        for (const auto& [code, uid] : events.events)
            if (code == CueListListener::cueFired)
                fired.push_back (cueNames[uid]);

        EXPECT_EQ (fired, c.expectedFires);
    }
}

TEST (CueListTriggers, AListHearsShowControlFromItsTriggerDevice)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* manager = model->getCueListManager();
    auto* handler = model->getMidiHandler();
    manager->getMscParser().setEnabled (true);
    // The message below carries device id 9 and still fires, so a parser set to 127 accepts
    // messages for other ids. With id 1, the table above shows that a message for id 3 is ignored.
    manager->getMscParser().setDeviceId (127);

    auto first = handler->addNewInputDevice();
    auto second = handler->addNewInputDevice();
    auto* list = manager->addCueList();
    list->setListNumber ("3");
    auto* cue = addCountingCue (*list, "12");

    list->setMidiTriggerDevice (first->getDeviceId());
    EXPECT_EQ (first->getNumMidiListeners(), 1);

    CueListEvents events (*manager);

    // The device's MIDI input thread delivers a GO for cue 12 of list 3; the running tick finds it.
    std::thread midiThread ([&] { first->handleIncomingMidiMessage (nullptr, mscGoForListTests (9, "12", "3")); });
    // The message is queued once the thread has ended. The fire itself comes later, while
    // pumpUntil runs the message loop, so the event list is not touched by two threads.
    midiThread.join();

    ASSERT_TRUE (pumpUntil ([&] { return ! events.events.empty(); }, 3000));
    EXPECT_EQ (events.events.front(), std::make_pair ((int) CueListListener::cueFired, cue->getUid()));

    // Another device: the first one loses the list, the second gains it; a deleted list leaves.
    list->setMidiTriggerDevice (second->getDeviceId());
    EXPECT_EQ (first->getNumMidiListeners(), 0);
    EXPECT_EQ (second->getNumMidiListeners(), 1);

    manager->removeCueList (list);
    EXPECT_EQ (second->getNumMidiListeners(), 0);
}

TEST (CueListTriggers, ACueFiredFromTheTickStartsItsActionInTheDeliveryOfThePassThatMatchedIt)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        juce::int64 preWait;
        bool postWaitAhead;          // a running cue fired before it still waits out its post-wait
        bool startsInTheFirstDelivery;
    };

    // The cue has to start in the first delivery unless something holds it. The last two cases
    // hold it in the two possible ways: by its own pre-wait, and by the post-wait of a cue fired
    // earlier.
    const Case cases[] {
        { "MIDI trigger",                           juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0,   false, true },
        { "show-control GO for its number",         mscGoForListTests (1, "5", "1"),                        0,   false, true },
        { "show-control GO 0: the list's GO",       mscGoForListTests (1, "0", "1"),                        0,   false, true },
        { "MIDI trigger, a pre-wait to wait out",   juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100, false, false },
        { "MIDI trigger behind a pending post-wait", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0,   true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ManualTick tick;
        tick.manager.getMscParser().setEnabled (true);
        tick.manager.getMscParser().setDeviceId (1);

        auto& list = *tick.manager.addCueList();
        list.setListNumber ("1");
        auto* holder = addCountingCue (list, "1", 0, 1000);
        auto* cue = addCountingCue (list, "5", c.preWait);
        cue->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        cue->setTriggerActive (CueTrigger::midiKind, true);
        // A GO fires the next cue, which would otherwise be cue 1 here. Marking cue 5 lets all
        // five cases watch the same cue.
        list.setNextCue (cue);

        if (c.postWaitAhead)
        {
            list.fireCue (holder, false);
            // The holder acts at 0 and its post-wait of 1000 ms begins at 5, so it is still
            // pending at 20, when the trigger is matched.
            tick.passes (0, 10);
            ASSERT_TRUE (holder->isPostWaitPending());
        }

        list.queueTriggerMessage (c.message);
        // The pass finds the message and its delivery fires the cue. The start and the first
        // action step must follow in that same delivery; waiting for the next pass to post the
        // step would leave both counters at 0 here.
        tick.pass (20);

        ASSERT_TRUE (list.isRunningCue (cue));
        EXPECT_EQ (cue->startActions.load(), c.startsInTheFirstDelivery ? 1 : 0);
        EXPECT_EQ (cue->tickActions.load(), c.startsInTheFirstDelivery ? 1 : 0);

        // The next pass does not step an action that is done again.
        tick.pass (25);
        EXPECT_LE (cue->tickActions.load(), 1);
    }
}
