// The cue-list manager: lists added, named, selected, renamed and removed with the listener calls
// they cause; clearing; commands on the selected list; firing by list and cue number; stop-all;
// and the "CueLists" block of the project file.
#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

using namespace velunor::test;

namespace
{
    /** A lasting cue whose every action step lets a tick pass run meanwhile, as the timer
        thread would during a long step on the message thread. */
    class CueListManagerTestsPassingCue final : public Cue
    {
    public:
        // Runs a whole tick pass from inside an action step, so another running cue can ask for
        // its next step while a delivery is still going on. It returns false because it needs no
        // second step, which is why the test below expects steps to be 1 after the delivery.
        bool tickAction (CueListManager* manager, DataModule*) override
        {
            ++steps;

            if (manager != nullptr)
                manager->runTickPass (clock += CueListManager::tickMilliseconds);

            return false;
        }

        // Milliseconds handed to the nested pass. The test's own pass runs at 0, so starting at
        // 1000 keeps time moving forward for the other cues: the first nested pass runs at 1000
        // plus one tick.
        double clock = 1000.0;
        int steps = 0;
    };

    juce::StringArray listNamesForManagerTests (const CueListManager& manager)
    {
        juce::StringArray names;

        for (int i = 0; i < manager.getNumCueLists(); ++i)
            names.add (manager.getCueList (i)->getName());

        return names;
    }
}

//==============================================================================
TEST (CueListManager, ANewManagerIsEmptyAndTicking)
{
    // Made directly and not through ManualTick, because this test needs the manager's own timer:
    // it checks that passes come, or stay away, without anyone calling runTickPass.
    CueListManager manager (nullptr);

    EXPECT_EQ (manager.getNumCueLists(), 0);
    EXPECT_EQ (manager.getSelectedCueList(), nullptr);
    EXPECT_FALSE (manager.getMscParser().isEnabled());
    EXPECT_EQ (manager.getMscParser().getDeviceId(), 0);
    EXPECT_TRUE (manager.isTimerRunning());
    EXPECT_TRUE (manager.getCurrentCueName().isEmpty());
    EXPECT_TRUE (manager.getNextCueName().isEmpty());

    // Without a selected list the commands do nothing.
    manager.goSelectedList();
    manager.goBackSelectedList();
    manager.resetSelectedList();
    manager.selectNextCueInSelectedList();
    manager.selectPreviousCueInSelectedList();
    manager.fireCueInSelectedList ("1");
    EXPECT_EQ (manager.getNumCueLists(), 0);

    // No list: the tick returns without a pass.
    const auto passes = manager.getNumTickPasses();
    // The condition is never true, so this simply runs the message loop for 30 ms. That gives the
    // timer time for several ticks, and the unchanged pass count then shows that they returned
    // early.
    pumpUntil ([] { return false; }, 30);
    EXPECT_EQ (manager.getNumTickPasses(), passes);

    manager.addCueList();
    // Asking for more than passes + 2 means at least three further passes, so one stray tick is
    // not enough to satisfy it.
    EXPECT_TRUE (pumpUntil ([&] { return manager.getNumTickPasses() > passes + 2; }, 2000));
}

TEST (CueListManager, ListsAreNamedByTheirCountAndOnlyAFirstListIsSelected)
{
    ManualTick tick;
    auto& manager = tick.manager;
    // The recorder listens before the first list exists. The single entry expected after the
    // removal therefore also shows that adding lists, and selecting the first one, reports
    // nothing.
    CueListEvents events (manager);

    auto* first = manager.addCueList();
    auto* second = manager.addCueList();
    EXPECT_EQ (listNamesForManagerTests (manager), (juce::StringArray { "Cue List 1", "Cue List 2" }));
    EXPECT_EQ (manager.getSelectedCueList(), first);
    EXPECT_TRUE (first->isSelected());
    EXPECT_FALSE (second->isSelected());

    // Read before the removal, because the pointer must not be used once the list is gone. From
    // here on the uid stands for the removed list in the expected event and in the lookups that
    // must fail.
    const auto firstUid = first->getUid();
    manager.removeCueList (first);
    EXPECT_EQ (events.events, (std::vector<std::pair<int, int>> { { CueListListener::listRemoved, firstUid } }));

    // The name comes from the count and not from a search for a free number: one list is left, so
    // the new one becomes number 2 and both are called "Cue List 2". Names are therefore not
    // unique, and a list has to be identified by its uid. The new list is not selected either,
    // since the manager was not empty when it came.
    manager.addCueList();
    EXPECT_EQ (listNamesForManagerTests (manager), (juce::StringArray { "Cue List 2", "Cue List 2" }));
    EXPECT_EQ (manager.getSelectedCueList(), nullptr) << "removing the selected list selects no other";

    // Lookups tolerate what matches nothing.
    EXPECT_EQ (manager.getCueList (-1), nullptr);
    EXPECT_EQ (manager.getCueList (2), nullptr);
    EXPECT_EQ (manager.getCueListByUid (firstUid), nullptr);
    // The second list was at index 1 and moved down when the first one went. An index is good only
    // until the next removal, while the uid stays with its list.
    EXPECT_EQ (manager.indexOfCueList (second->getUid()), 0);
    EXPECT_EQ (manager.indexOfCueList (firstUid), -1);
    manager.removeCueList (nullptr);
    manager.deleteCueList (5, false);
    EXPECT_EQ (manager.getNumCueLists(), 2);
}

TEST (CueListManager, SelectionMarksAndUnmarks)
{
    ManualTick tick;
    auto& manager = tick.manager;
    auto* first = manager.addCueList();
    auto* second = manager.addCueList();

    // The manager's selected list and the mark kept in the list itself are separate states.
    // Selecting moves the manager's choice and marks the new list without unmarking the old one,
    // so two lists carry the mark here. Code that needs the one selected list must ask the manager
    // and not the mark.
    manager.setSelectedCueList (second, true);
    EXPECT_TRUE (manager.isSelectedCueList (second));
    EXPECT_TRUE (first->isSelected()) << "the list selected before keeps its own mark";

    manager.setSelectedCueList (first, false);
    EXPECT_EQ (manager.getSelectedCueList(), second) << "only the selected list is deselected";

    manager.setSelectedCueList (second, false);
    EXPECT_EQ (manager.getSelectedCueList(), nullptr);
    EXPECT_FALSE (second->isSelected());
    // With nothing selected, a bare pointer comparison would find null equal to null and answer
    // true. The query has to answer false for null.
    EXPECT_FALSE (manager.isSelectedCueList (nullptr));
}

TEST (CueListManager, DeletingWithConfirmationAsksYesOrNo)
{
    ManualTick tick;
    auto& manager = tick.manager;
    auto* list = manager.addCueList();
    CueListEvents events (manager);

    // The answer is scripted before the call because deleteCueList asks and acts on the reply
    // before it returns: the list count is checked straight afterwards.
    ScriptedPrompts::current().expectCancel();
    manager.deleteCueList (0, true);
    EXPECT_EQ (manager.getNumCueLists(), 1);
    EXPECT_TRUE (events.events.empty());

    const auto& asked = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (asked.title, "Do you want to delete the selected cue list?");
    EXPECT_EQ (asked.message, "Do you want to delete the selected cue list?");
    EXPECT_EQ (asked.text, "Yes\nNo");
    EXPECT_EQ (asked.icon, juce::MessageBoxIconType::QuestionIcon);

    // Listeners hear of the list while it still exists.
    struct StillThere final : public CueListListener
    {
        void cueListChanged (int code, int uid) override
        {
            // The lookup is made inside the callback, so found becomes true only if the manager
            // still holds the list at that moment. Removing the list first and reporting
            // afterwards would leave it false.
            if (code == CueListListener::listRemoved)
                found = manager->getCueListByUid (uid) != nullptr;
        }

        CueListManager* manager = nullptr;
        bool found = false;
    } stillThere;
    // Set before the listener is added, since the callback uses the pointer without a null check.
    stillThere.manager = &manager;
    manager.addListener (&stillThere);

    ScriptedPrompts::current().expectOk();
    const auto uid = list->getUid();
    manager.deleteCueList (0, true);
    EXPECT_EQ (manager.getNumCueLists(), 0);
    EXPECT_TRUE (stillThere.found);
    EXPECT_EQ (events.events.back(), std::make_pair ((int) CueListListener::listRemoved, uid));
    // stillThere is declared after the manager and so is destroyed before it. Taking it off here
    // keeps the manager from holding a pointer to a dead listener.
    manager.removeListener (&stillThere);
}

TEST (CueListManager, RenameThroughTheNameBox)
{
    ManualTick tick;
    auto& manager = tick.manager;
    auto* list = manager.addCueList();

    ScriptedPrompts::current().expectName ("Act 2");
    manager.renameCueList (0);
    EXPECT_EQ (list->getName(), "Act 2");

    const auto& asked = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (asked.title, "Rename Cue List");
    EXPECT_EQ (asked.message, "New Name");
    // The box opens with the list's present name as its text, so the user edits that name and does
    // not start from an empty field.
    EXPECT_EQ (asked.text, "Cue List 1");

    // A result of 0 arrives together with a typed text, and the list keeps "Act 2". The text
    // counts only with an accepting result, so the rename must look at the result before it takes
    // the text.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::nameBox, { 0, "ignored", {} });
    manager.renameCueList (0);
    EXPECT_EQ (list->getName(), "Act 2");

    manager.renameCueList (3);   // no such list: no question
}

TEST (CueListManager, ClearDeletesEveryListAndStopsTheTickUntilStarted)
{
    CueListManager manager (nullptr);
    auto* list = manager.addCueList();
    addCountingCue (*list, "1");
    // Fires the cue so that there is a current cue. Without it the empty name expected after the
    // clear would prove nothing.
    list->go();
    manager.getMscParser().setEnabled (true);
    manager.getMscParser().setDeviceId (9);
    EXPECT_EQ (manager.getCurrentCueName(), "cue 1");

    CueListEvents events (manager);
    manager.clear();

    EXPECT_EQ (manager.getNumCueLists(), 0);
    // Clearing sends one event for all lists, with uid 0, and no listRemoved for the single ones.
    // A listener that tracks lists by uid has to handle this code as well.
    EXPECT_EQ (events.events, (std::vector<std::pair<int, int>> { { CueListListener::allListsRemoved, 0 } }));
    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_FALSE (manager.getMscParser().isEnabled());
    EXPECT_EQ (manager.getMscParser().getDeviceId(), 0);
    EXPECT_TRUE (manager.getCurrentCueName().isEmpty());

    juce::ValueTree block ("CueLists");
    // A child that is absent and one that is empty both count 0 children here, so the check says
    // that no destination is stored, whichever form the block takes.
    manager.saveToValueTree (block);
    EXPECT_EQ (block.getChildWithName ("OSCdestinations").getNumChildren(), 0);

    manager.addCueList();
    const auto passes = manager.getNumTickPasses();
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (manager.getNumTickPasses(), passes) << "no tick until the timer starts again";

    // Clearing leaves the timer stopped and adding a list does not start it again, so whoever
    // clears the manager must call startTimer before cues can run.
    manager.startTimer();
    EXPECT_TRUE (pumpUntil ([&] { return manager.getNumTickPasses() > passes; }, 2000));
}

TEST (CueListManager, FiringByListAndCueNumber)
{
    ManualTick tick;
    auto& manager = tick.manager;
    auto* one = manager.addCueList();
    auto* two = manager.addCueList();
    one->setListNumber ("1");
    two->setListNumber ("2");

    // Both lists hold the same cue numbers, so a cue number alone cannot tell the lists apart and
    // the list number has to decide which cue fires.
    for (auto* list : { one, two })
        for (auto n : { "1", "2", "3" })
            addCountingCue (*list, n);

    struct Case { const char* name; const char* list; const char* cue; CueList* firedIn; const char* fired; const char* nextAfter; };
    // The cases build on each other and must stay in this order. On list 2 the empty number fires
    // 1 and makes 2 next; firing 3 directly leaves 2 next; the unknown 9 becomes a GO, which fires
    // that 2 and makes 3 next.
    const Case cases[] {
        { "empty cue number: GO on that list",      "2", "",  two,     "1", "2" },
        { "a cue: fired without advancing",         "2", "3", two,     "3", "2" },
        { "a cue no list has: GO",                  "2", "9", two,     "2", "3" },
        { "no list with that number: nothing",      "9", "1", nullptr, "",  "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CueListEvents events (manager);
        manager.fireCue (c.list, c.cue);

        if (c.firedIn == nullptr)
        {
            EXPECT_TRUE (events.events.empty());
            continue;
        }

        EXPECT_EQ (c.firedIn->getCurrentCue()->getCueNumber(), c.fired);
        EXPECT_EQ (c.firedIn->getNextCue()->getCueNumber(), c.nextAfter);
    }

    // On the selected list (the first): empty GO, a number fires it, an unknown number nothing.
    manager.fireCueInSelectedList ({});
    EXPECT_EQ (one->getCurrentCue()->getCueNumber(), "1");
    manager.fireCueInSelectedList ("3");
    EXPECT_EQ (one->getCurrentCue()->getCueNumber(), "3");
    EXPECT_EQ (one->getNextCue()->getCueNumber(), "2");
    // The two calls differ on an unknown number. fireCue turned cue 9 into a GO on the list it
    // named, while the selected list ignores 7 and keeps cue 3 as its current cue.
    manager.fireCueInSelectedList ("7");
    EXPECT_EQ (one->getCurrentCue()->getCueNumber(), "3");

    EXPECT_EQ (manager.getCurrentCueName(), "cue 3");
    EXPECT_EQ (manager.getNextCueName(), "cue 2");
    manager.deleteAllCueLists();
    EXPECT_TRUE (manager.getCurrentCueName().isEmpty());
    EXPECT_TRUE (manager.getNextCueName().isEmpty());
}

TEST (CueListManager, SelectedListsTellOfTheirNextCueAndListenersAreCalledLastAddedFirst)
{
    ManualTick tick;
    auto& manager = tick.manager;
    auto* selected = manager.addCueList();
    auto* other = manager.addCueList();
    addCountingCue (*selected, "1");
    addCountingCue (*other, "1");

    std::vector<juce::String> calls;
    struct Named final : public CueListListener
    {
        Named (juce::String n, std::vector<juce::String>& c) : name (std::move (n)), calls (c) {}
        void cueListChanged (int code, int) override   { calls.push_back (name + juce::String (code)); }
        juce::String name;
        std::vector<juce::String>& calls;
    } a ("a", calls), b ("b", calls);

    manager.addListener (&a);
    manager.addListener (&b);
    // Adding a second time must neither register the listener twice nor move it. The order stays
    // a, b, and calling from the back gives "b6", "a6"; a double entry would give three calls, and
    // a moved one would put a first.
    manager.addListener (&a);
    manager.addListener (nullptr);

    other->selectNextCue();
    EXPECT_TRUE (calls.empty()) << "a list without the selected mark tells nobody";

    selected->selectNextCue();
    EXPECT_EQ (calls, (std::vector<juce::String> { "b6", "a6" }));

    manager.removeListener (&a);
    manager.removeListener (&b);
}

TEST (CueListManager, StopAllStopsTheRunningCuesOfEveryList)
{
    ManualTick tick;
    auto& manager = tick.manager;

    std::vector<Cue*> cues;
    for (int i = 0; i < 2; ++i)
    {
        auto* list = manager.addCueList();
        // The pre-wait of 10000 ms keeps both cues in their run during the single pass at 0, so
        // that stopAll has something to stop in each list.
        cues.push_back (addCountingCue (*list, "1", 10000));
        list->go();
    }

    tick.pass (0);
    manager.stopAll();

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (manager.getCueList (i)->getNumRunningCues(), 0);
        EXPECT_FALSE (cues[(size_t) i]->isActive());
    }
}

//==============================================================================
TEST (CueListManager, ADeliveryRunsTheStepsPendingWhenItStartedAndLeavesLaterOnesForTheNext)
{
    // A fade asks for a step at every pass: were those delivered by the same delivery, it would
    // hold the message thread for as long as the fade lasts.
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    // No pre-wait, no post-wait and 1000 action steps: the cue asks for another step at each pass
    // for far longer than this test lasts.
    auto* fading = addCountingCue (list, "1", 0, 0, 1000);
    auto* passing = new CueListManagerTestsPassingCue();
    list.insertCue (passing, -1, false);

    // The firing order decides the order of the steps. The fading cue's step is already done when
    // the passing cue's step runs its nested pass, so that pass asks for a second fading step in
    // the middle of the delivery.
    list.fireCue (fading, false);
    list.fireCue (passing, false);
    // With false the pass posts the steps but does not deliver them, as the zero count checked
    // next confirms.
    tick.pass (0, false);
    ASSERT_EQ (fading->tickActions.load(), 0);

    // If the delivery ran until nothing was pending, it would also take the step posted by the
    // nested pass, and the fading count would be 2 here and not 1.
    tick.deliver();   // the fading cue's step, then the passing cue's, whose pass asks again
    EXPECT_EQ (fading->tickActions.load(), 1);
    EXPECT_EQ (passing->steps, 1);

    // The step asked for meanwhile comes with the next delivery, which the first one scheduled.
    EXPECT_TRUE (pumpUntil ([&] { return fading->tickActions.load() == 2; }));
}

//==============================================================================
TEST (CueListManager, CueListsBlockRoundTrip)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* manager = model->getCueListManager();
    auto reader = model->getAudioCore()->getLtcReader();

    // One OSC destination, as a stored block holds it.
    juce::ValueTree stored ("CueLists");
    juce::ValueTree destinations ("OSCdestinations");
    juce::ValueTree destination ("OscDestination");
    destination.setProperty ("ip", "127.0.0.1", nullptr);
    destinations.appendChild (destination, nullptr);
    stored.appendChild (destinations, nullptr);
    manager->loadFromValueTree (stored);

    auto* first = manager->addCueList();
    auto* second = manager->addCueList();
    first->setName ("Band");
    second->setName ("Video");
    second->setListNumber ("2");
    addCountingCue (*first, "1", 500, 250);
    addGroup (*second, "1", true);
    manager->getMscParser().setEnabled (true);
    manager->getMscParser().setDeviceId (5);
    reader->setEnabled (true);

    juce::ValueTree block ("CueLists");
    manager->saveToValueTree (block);

    juce::StringArray types;
    for (const auto& child : block)
        types.add (child.getType().toString());

    EXPECT_EQ (types, (juce::StringArray { "CueList", "CueList", "OSCdestinations" }));
    EXPECT_TRUE ((bool) block["MSCenabled"]);
    EXPECT_EQ ((int) block["MSCid"], 5);
    EXPECT_TRUE ((bool) block["TCenabled"]);
    EXPECT_EQ (block.getChildWithName ("OSCdestinations").getNumChildren(), 1);

    // Taken before clearProject, which removes both lists; first and second must not be used after
    // it. The uids are stored in the block, so the loaded lists have to come back with the same
    // ones.
    const auto uids = std::make_pair (first->getUid(), second->getUid());

    // The project code empties the model before it opens a project.
    model->clearProject();
    EXPECT_FALSE (reader->isEnabled());
    manager->loadFromValueTree (block);

    ASSERT_EQ (manager->getNumCueLists(), 2);
    EXPECT_EQ (listNamesForManagerTests (*manager), (juce::StringArray { "Band", "Video" }));
    EXPECT_EQ (manager->getCueList (0)->getUid(), uids.first);
    EXPECT_EQ (manager->getCueList (1)->getUid(), uids.second);
    EXPECT_EQ (manager->getCueList (1)->getListNumber(), "2");
    EXPECT_EQ (manager->getSelectedCueList(), manager->getCueList (0));
    EXPECT_EQ (manager->getCueList (0)->getCue (0)->getPreWait(), 500);
    // The cast gives null unless loading rebuilt the cue as a CueGroup, so this line depends on
    // the stored type being restored as well as on the mode flag.
    EXPECT_TRUE (dynamic_cast<CueGroup*> (manager->getCueList (1)->getCue (0))->getGroupMode());
    EXPECT_TRUE (manager->getMscParser().isEnabled());
    EXPECT_EQ (manager->getMscParser().getDeviceId(), 5);
    EXPECT_TRUE (reader->isEnabled());
    ASSERT_EQ (manager->getOscSender().getNumDestinations(), 1) << "emptied by the clear, read again";
    EXPECT_EQ (manager->getOscSender().getDestinationText (0), " - 127.0.0.1:0");

    juce::ValueTree again ("CueLists");
    manager->saveToValueTree (again);
    // isEquivalentTo compares types, properties and children all the way down, so a uid, name or
    // wait that changed on loading would show up here.
    EXPECT_TRUE (again.isEquivalentTo (block)) << "a second round trip changes nothing";

    // A block without properties: MSC off with id 0, timecode off.
    manager->clear();
    // Timecode and the device id are set to other values first. The load must then write the
    // defaults itself, and cannot pass by leaving alone what it finds no property for.
    reader->setEnabled (true);
    manager->getMscParser().setDeviceId (3);
    manager->loadFromValueTree (juce::ValueTree ("CueLists"));
    EXPECT_FALSE (manager->getMscParser().isEnabled());
    EXPECT_EQ (manager->getMscParser().getDeviceId(), 0);
    EXPECT_FALSE (reader->isEnabled());

    manager->loadFromValueTree (juce::ValueTree());   // invalid: nothing
    // The manager belongs to the model, and the raw pointer to it must not be used after this
    // line.
    model = nullptr;
}
