// The global snapshot list on a rig of real plug-ins: what its listeners hear and in which order,
// names, moves and stepping through the list, MIDI recall triggers through a test MIDI port,
// processors created and removed, the model interface's calls, and the "GlobalSnapshots" block.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/GlobalSnapshotTestRig.h"
#include "project/ApiController.h"
#include "control/TestMidiPorts.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

using namespace velunor::test;
namespace Keys = GlobalSnapshotFilterKeys;

namespace
{
    /** Every call a listener gets, as text, in order. */
    struct SnapshotCallJournal final : public GlobalSnapshotListener
    {
        SnapshotCallJournal() = default;

        /** Writes into a journal shared with other listeners, each call after the prefix. */
        SnapshotCallJournal (juce::String listenerName, juce::StringArray& shared)
            : prefix (std::move (listenerName)), target (&shared) {}

        void snapshotAdded (GlobalSnapshot* s) override          { add ("added " + s->getName()); }
        void snapshotRemoved (GlobalSnapshot* s) override        { add ("removed " + s->getName()); }
        void snapshotChanged() override                          { add ("changed"); }
        void snapshotsCleared() override                         { add ("cleared"); }
        void snapshotRecalled (GlobalSnapshot* s, int i) override { add ("recalled " + s->getName() + " " + juce::String (i)); }
        void snapshotMoved() override                            { add ("moved"); }
        // The first argument is not written down, so no expected list depends on it. The index and
        // the name are, as in "renamed 0 Intro".
        void snapshotRenamed (int, int i, juce::String n) override { add ("renamed " + juce::String (i) + " " + n); }
        void snapshotUpdated (int) override                      { add ("updated"); }

        // Goes to the shared journal if one was given, otherwise to this object's own list. With a
        // shared journal the prefix tells the listeners apart, and the order of the lines is the
        // order in which they were called.
        void add (const juce::String& call)   { (target != nullptr ? *target : calls).add (prefix + call); }
        // Hands out the calls so far and empties the list, so the next check sees only what came
        // after. It reads the listener's own list and stays empty for a journal built on a shared
        // one.
        juce::StringArray take()              { auto result = calls; calls.clear(); return result; }

        juce::String prefix;
        juce::StringArray calls;
        // Not owned. Null means the calls are kept in this object; otherwise the array must
        // outlive the listener.
        juce::StringArray* target = nullptr;
    };

    // The names in list order, so one comparison checks the number of snapshots, their names and
    // their places together.
    juce::StringArray namesOf (const GlobalSnapshotList& list)
    {
        juce::StringArray names;
        for (int i = 0; i < list.getNumSnapshots(); ++i)
            names.add (list.getSnapshot (i)->getName());
        return names;
    }

    /** A test MIDI input port "Keys" with the handler that owns its device. */
    struct TriggerMidiPort
    {
        // The members below are built by the time this body runs, so the handler already has its
        // ports when it does its setup.
        TriggerMidiPort()   { handler.initDefaultSetup(); }

        // The declaration order matters: the handler is constructed from the ports and the router,
        // so both must stand above it. They are also destroyed after it.
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray {});
        AudioEngine::Router router;
        MidiHandler handler { router, ports };
    };
}

TEST (GlobalSnapshotList, ListenersHearEachOperationInItsOrder)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    // Declared before the two listeners, which keep a pointer to it and write into it on each
    // call.
    juce::StringArray calls;
    SnapshotCallJournal first ("1:", calls), second ("2:", calls);
    list.addListener (&first);
    list.addListener (&second);
    // The second registration must have no effect: the steps below expect one "2:" line for each
    // call, and a duplicate entry would give two.
    list.addListener (&second);     // once only
    list.addListener (nullptr);

    struct Step
    {
        // One operation and the calls that both listeners together must hear from it. The steps
        // share one list, so each starts from the state the step before it left and they can't be
        // reordered freely.
        const char* operation;
        std::function<void()> run;
        juce::StringArray calls;
    };

    // The list through the steps: A, B, C are created; B at index 1 is recalled and becomes the
    // active one; A becomes Intro; the update stores B again. Moving Intro to 99 gives B, C,
    // Intro, so deleting index 1 removes C. Intro then stands at index 1, and the listeners get a
    // renamed call for that index with the text "Snapshot 2". B at index 0 gets no such call.
    const std::vector<Step> steps {
        { "create", [&] { list.createSnapshot ("A"); list.createSnapshot ("B"); list.createSnapshot ("C"); },
          { "2:changed", "1:changed", "2:added A", "1:added A", "2:changed", "1:changed", "2:added B", "1:added B",
            "2:changed", "1:changed", "2:added C", "1:added C" } },
        { "recall", [&] { list.recallSnapshotAt (1); },
          { "2:changed", "1:changed", "2:recalled B 1", "1:recalled B 1" } },
        { "rename", [&] { list.renameSnapshot (list.getSnapshot (0), "Intro"); },
          { "2:changed", "1:changed", "2:renamed 0 Intro", "1:renamed 0 Intro" } },
        { "filter edit", [&] { list.getSnapshot (0)->getFilter().setPropertyIncluded (Keys::tempoSync, true); },
          { "2:changed", "1:changed" } },
        { "update", [&] { list.updateActiveSnapshot(); },
          { "2:updated", "1:updated" } },
        { "move", [&] { list.moveSnapshot (list.getSnapshot (0), 99); },
          { "2:moved", "1:moved" } },
        { "delete", [&] { list.deleteSnapshotAt (1); },
          { "2:removed C", "1:removed C", "2:renamed 1 Snapshot 2", "1:renamed 1 Snapshot 2" } },
        { "clear", [&] { list.clear(); },
          { "2:cleared", "1:cleared" } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.operation);
        step.run();
        // Compares the whole journal, so an additional call fails the step just as a missing or
        // swapped one does.
        EXPECT_EQ (calls, step.calls) << "the listener added last hears each call first";
        // Without this the next step would also see the calls of this one.
        calls.clear();
    }

    // The listeners are declared after the rig and so are destroyed before it. They must leave the
    // list first, or it would keep pointers to dead objects.
    list.removeListener (&first);
    list.removeListener (&second);
}

TEST (GlobalSnapshotList, NamesComeFromTheCallerOrTheNameBox)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    list.createSnapshot ("A");
    list.createSnapshot ("B");

    // Queues the answer before the call that opens the box. The empty name passed to
    // createSnapshot is what makes it ask.
    ScriptedPrompts::current().expectName ("Chorus");
    ASSERT_NE (list.createSnapshot ({}), nullptr);
    const auto& asked = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (asked.title, "New Global Snapshot");
    EXPECT_EQ (asked.message, "Snapshot Name:");
    // The box suggests the next number: with A and B in the list that is "Snapshot 3". The typed
    // "Chorus" replaces it.
    EXPECT_EQ (asked.text, "Snapshot 3");

    // The scripted answer has result 0, which stands for Cancel here. The call must return null
    // and leave the list at three names.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::nameBox, { 0, {}, {} });
    EXPECT_EQ (list.createSnapshot ({}), nullptr);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "A", "B", "Chorus" })) << "Cancel creates nothing";

    // Renaming with an empty name asks as well, but the box starts with the current name "A"
    // instead of a numbered one. After Cancel the name is unchanged.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::nameBox, { 0, {}, {} });
    list.renameSnapshot (list.getSnapshot (0), {});
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().text, "A");
    EXPECT_EQ (list.getSnapshot (0)->getName(), "A");

    // The model interface never asks.
    ApiController api (rig.model);
    // Requests from the steps above are still in the log, so the check compares the count before
    // and after instead of expecting none.
    const auto prompts = ScriptedPrompts::current().getRequests().size();
    // An empty name is filled in without a box. Three snapshots exist at this point, so the new
    // one is "Snapshot 4".
    api.newGlobalSnapshot ({});
    api.newGlobalSnapshot ("Outro");
    EXPECT_EQ (ScriptedPrompts::current().getRequests().size(), prompts);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "A", "B", "Chorus", "Snapshot 4", "Outro" }));
    EXPECT_EQ (api.getNumGlobalSnapshots(), 5);
    EXPECT_EQ (api.getSnapshot (4)->getName(), "Outro");
    // Five snapshots have the indices 0 to 4. The first index past the end and a negative one both
    // give null, so callers can probe without checking the count.
    EXPECT_EQ (api.getSnapshot (5), nullptr);
    EXPECT_EQ (api.getSnapshot (-1), nullptr);
}

TEST (GlobalSnapshotList, DeleteMoveAndSteppingFollowTheListOrder)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();

    for (auto* name : { "A", "B", "C", "D" })
        list.createSnapshot (name);

    // An index past the end is taken as the last place: A goes from the front to behind D.
    list.moveSnapshot (list.getSnapshot (0), 99);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "B", "C", "D", "A" }));
    // Moving C to the index it already has must leave the order alone.
    list.moveSnapshot (list.getSnapshot (1), 1);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "B", "C", "D", "A" }));

    list.deleteSnapshotAt (1);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "B", "D", "A" })) << "the others keep their names";
    // Three snapshots are left, so index 7 names none and the call must do nothing. The steps
    // below rely on B, D, A still being there.
    list.deleteSnapshotAt (7);

    // "D" was created last and is active; after "A" there is nothing.
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "D");
    // Stepping goes by the place in the list, not by the order of creation: from D at index 1 to A
    // at index 2. The second step finds nothing behind A and stays there instead of wrapping round
    // to B.
    list.recallNext();
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "A");
    list.recallNext();
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "A");
    list.recallPrevious();
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "D");
    // The snapshot's own flag must agree with the list's active snapshot, and no second one may be
    // flagged.
    EXPECT_TRUE (list.getSnapshot (1)->isActive());
    EXPECT_FALSE (list.getSnapshot (2)->isActive());

    // Deleting the active snapshot leaves none active; no neighbour takes its place. The list is
    // now B, A.
    list.deleteSnapshot (list.getActiveSnapshot());
    EXPECT_EQ (list.getActiveSnapshot(), nullptr);
    list.recallNext();
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "B") << "no active snapshot: the first";

    // Without an active snapshot, stepping back also starts at the first one, B. It does not start
    // from the end, which would give A.
    list.clearActiveSnapshot();
    list.recallPrevious();
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "B");

    ApiController api (rig.model);
    api.recallGlobalSnapshotByName ("A");
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "A");
    api.recallGlobalSnapshot (0);
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "B");
    // Index 5 is out of range with two snapshots left, and no snapshot is called "Nope". Neither
    // call may change or clear the active one.
    api.recallGlobalSnapshot (5);
    api.recallGlobalSnapshotByName ("Nope");
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "B");
}

TEST (GlobalSnapshotList, ModelInterfaceUpdatesStoreTheNamedOrActiveSnapshotAgain)
{
    GlobalSnapshotRig rig;
    ApiController api (rig.model);
    SnapshotCallJournal journal;
    api.addGlobalSnapshotListener (&journal);

    // Both snapshots are created at this tempo and store it, so 100 in a later check means that
    // the snapshot was not written again.
    rig.graph().setTempo (100.0);
    api.newGlobalSnapshot ("Verse");
    api.newGlobalSnapshot ("Chorus");
    // Drops the calls from creating the two snapshots, so the journal check below covers the
    // updates alone.
    journal.take();

    rig.graph().setTempo (133.0);
    // Updating by name must reach "Verse" although "Chorus" is active. The two tempos show it: 133
    // in the named one, still 100 in the other.
    api.updateGlobalSnapshot ("Verse");
    EXPECT_DOUBLE_EQ (api.getSnapshot (0)->getTempo(), 133.0);
    EXPECT_DOUBLE_EQ (api.getSnapshot (1)->getTempo(), 100.0);

    rig.graph().setTempo (90.0);
    api.updateActiveGlobalSnapshot();
    EXPECT_DOUBLE_EQ (api.getSnapshot (1)->getTempo(), 90.0) << "the one created last is active";

    api.updateGlobalSnapshot ("Nope");
    // Three update calls were made but two are reported: one by name and one for the active
    // snapshot. The unknown name stores nothing and so tells the listeners nothing.
    EXPECT_EQ (journal.take(), (juce::StringArray { "updated", "updated" }));

    api.removeGlobalSnapshotListener (&journal);
    api.newGlobalSnapshot ("Bridge");
    // The take() above left the journal empty, so anything in it now would have come after the
    // listener was removed.
    EXPECT_TRUE (journal.calls.isEmpty());
}

TEST (GlobalSnapshotList, ANoteOnThroughTheMidiPortRecallsAndVelocityZeroOrANoteOffDoesNot)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    TriggerMidiPort midi;
    midi.handler.addListenerToAllInputs (&list);

    auto* verse = list.createSnapshot ("Verse");
    auto* chorus = list.createSnapshot ("Chorus");
    // Velocity 100 is just the value the trigger is set up with. The rows below show that for a
    // note, the channel and the number must match while any velocity above zero will do, as with
    // velocity 1.
    list.setMidiTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), verse);
    list.setMidiTrigger (juce::MidiMessage::controllerEvent (1, 20, 127), chorus);
    // Setting the same message for the same snapshot again must keep the count at two: one trigger
    // for the note and one for the controller.
    list.setMidiTrigger (juce::MidiMessage::controllerEvent (1, 20, 127), chorus);   // replaces, no second
    EXPECT_EQ (list.getNumMidiTriggers(), 2);

    struct Case
    {
        // One message and the snapshot that must be active after it. Rows that match nothing
        // expect the active snapshot of the row before, so their order matters.
        const char* name;
        juce::MidiMessage message;
        const char* activeAfter;
    };

    // Chorus was created last and is active at the start, so the first four rows show that nothing
    // was recalled. The fifth switches to Verse, which makes the sixth meaningful: value 126
    // differs from the stored 127 and Verse must stay. The last row matches the controller and its
    // value and returns to Chorus.
    const std::vector<Case> cases {
        { "note-on 60 velocity 0",      juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0),   "Chorus" },
        { "note-off 60",                juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), "Chorus" },
        { "note-on 61",                 juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), "Chorus" },
        { "note-on 60 on channel 2",    juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), "Chorus" },
        { "note-on 60 velocity 1",      juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1),   "Verse" },
        { "controller 20 value 126",    juce::MidiMessage::controllerEvent (1, 20, 126),      "Verse" },
        { "controller 20 value 127",    juce::MidiMessage::controllerEvent (1, 20, 127),      "Chorus" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The count returned by the port is asserted first. If the message got lost, the rows that
        // expect no change would pass without testing anything.
        ASSERT_EQ (midi.ports->send ("Keys", { c.message }), 1);
        // The test makes the list handle its waiting messages here, so the recall has happened
        // before the active snapshot is read.
        list.processPendingMidi();
        EXPECT_EQ (list.getActiveSnapshot()->getName(), c.activeAfter);
    }

    // Deleting a snapshot takes its triggers with it.
    list.deleteSnapshot (verse);
    // Only the controller trigger of Chorus is left. A trigger that stayed behind would refer to a
    // deleted snapshot.
    EXPECT_EQ (list.getNumMidiTriggers(), 1);

    midi.handler.removeListenerFromAllInputs (&list);
}

TEST (GlobalSnapshotList, NewProcessorsJoinTheFiltersAsTheSettingSays)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    auto* a = list.createSnapshot ("A");
    auto* b = list.createSnapshot ("B");
    // Both filters include the chain "Drums" and neither includes "Keys". That difference is what
    // the "Chain" setting must carry over to plug-ins created in them.
    a->getFilter().setProcessorIncluded (rig.drums->getProcessorId(), true);
    b->getFilter().setProcessorIncluded (rig.drums->getProcessorId(), true);

    const auto gainType = rig.loose->getPluginDescription();

    // With this setting a new plug-in takes over how each filter treats its chain: included in
    // "Drums", not included in "Keys". The one without a chain has nothing to follow and stays
    // out.
    TestAppContext::settings().setValue ("defaultGsFilterState", "Chain");
    auto inDrums = rig.addToChain (gainType, *rig.drums);
    auto inKeys = rig.addToChain (gainType, *rig.keys);
    auto outside = rig.manager().createPlugin (gainType, 0, nullptr, false);

    EXPECT_TRUE (a->getFilter().isProcessorIncluded (inDrums->getProcessorId()));
    EXPECT_TRUE (b->getFilter().isProcessorIncluded (inDrums->getProcessorId()));
    EXPECT_FALSE (a->getFilter().isProcessorIncluded (inKeys->getProcessorId()));
    EXPECT_FALSE (a->getFilter().isProcessorIncluded (outside->getProcessorId()));

    // Now the new plug-in joins the snapshots' filters even without a chain. The "UnFiltered" case
    // further down creates one in the same way and must get the opposite result.
    TestAppContext::settings().setValue ("defaultGsFilterState", "Filtered");
    auto filtered = rig.manager().createPlugin (gainType, 0, nullptr, false);
    EXPECT_TRUE (a->getFilter().isProcessorIncluded (filtered->getProcessorId()));
    EXPECT_FALSE (list.getDefaultFilter().isProcessorIncluded (filtered->getProcessorId())) << "the default filter is not touched";

    TestAppContext::settings().setValue ("defaultGsFilterState", "UnFiltered");
    auto unfiltered = rig.manager().createPlugin (gainType, 0, nullptr, false);
    EXPECT_FALSE (a->getFilter().isProcessorIncluded (unfiltered->getProcessorId()));

    // Removing a plug-in drops its states from every snapshot at once; the filters keep it.
    const int id = filtered->getProcessorId();
    // Snapshot A was stored before this plug-in existed, so it has to be stored again to hold a
    // state for it. The assertion after it makes sure that there is something to drop.
    list.updateSnapshot (a);
    ASSERT_TRUE (a->hasStateForProcessor (filtered.get()));
    rig.manager().removePlugin (filtered);
    for (auto* s : a->getPluginStates())
        EXPECT_NE (s->pluginId, id);
    // The filter entry goes by id and outlives the plug-in, unlike the stored state.
    EXPECT_TRUE (a->getFilter().isProcessorIncluded (id));
}

TEST (GlobalSnapshotList, TheStoredBlockRoundTripsWithoutAnActiveSnapshot)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    auto* verse = list.createSnapshot ("Verse");
    list.createSnapshot ("Chorus");
    list.setMidiTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), verse);
    list.getDefaultFilter().setPropertyIncluded (Keys::tempoSync, true);

    juce::ValueTree block ("GlobalSnapshots");
    list.saveToValueTree (block);
    // The snapshot created last, "Chorus" at index 1, is active, and the block stores its id. The
    // checks after loading show that this id does not make it active again.
    EXPECT_EQ ((juce::int64) block["ActiveSnapshot"], (juce::int64) list.getSnapshot (1)->getId());

    list.clear();
    // Set back by hand, so that the switch found on after loading can only have come from the
    // block.
    list.getDefaultFilter().setPropertyIncluded (Keys::tempoSync, false);
    SnapshotCallJournal journal;
    list.addListener (&journal);
    ASSERT_TRUE (list.loadFromValueTree (block));
    list.removeListener (&journal);

    EXPECT_EQ (namesOf (list), (juce::StringArray { "Verse", "Chorus" }));
    EXPECT_EQ (list.getActiveSnapshot(), nullptr);
    EXPECT_TRUE (list.getDefaultFilter().isPropertyIncluded (Keys::tempoSync));
    ASSERT_EQ (list.getNumMidiTriggers(), 1);
    // The snapshots were deleted and built anew, so the trigger must have been tied to the new
    // "Verse" object; the old pointer is no longer valid.
    EXPECT_EQ (list.getMidiTriggerAt (0)->getSnapshot(), list.getSnapshot (0));
    EXPECT_TRUE (list.getMidiTriggerAt (0)->getMessage().isNoteOn());
    // Each loaded snapshot gives the same four calls, with its index in the last one. There is no
    // "recalled" and no "cleared": loading changes nothing on the rig's behalf and the list was
    // already empty.
    EXPECT_EQ (journal.calls, (juce::StringArray { "changed", "changed", "added Verse", "renamed 0 Verse",
                                                    "changed", "changed", "added Chorus", "renamed 1 Chorus" }));

    juce::ValueTree again ("GlobalSnapshots");
    list.saveToValueTree (again);
    // After loading no snapshot is active, so the second save has no such property. It is taken
    // out of the first block, and everything else must be equal.
    block.removeProperty ("ActiveSnapshot", nullptr);
    EXPECT_TRUE (again.isEquivalentTo (block));

    // A trigger stored with one byte loads as the empty system-exclusive message.
    auto triggerTree = block.getChildWithName ("GlobalSnapshotTriggers").getChild (0);
    const juce::uint8 oneByte[] = { 0x90 };
    // A ValueTree is a handle to shared data, so this edit changes the block itself. The single
    // byte is a note-on status without its note and velocity, which makes no complete message.
    triggerTree.setProperty ("triggerMessage", juce::var (juce::MemoryBlock (oneByte, 1)), nullptr);
    list.clear();
    ASSERT_TRUE (list.loadFromValueTree (block));
    const auto& empty = list.getMidiTriggerAt (0)->getMessage();
    // The two bytes 0xf0 and 0xf7 open and close a system-exclusive message with nothing between
    // them. The trigger is still in the list and its message can be read as usual.
    ASSERT_EQ (empty.getRawDataSize(), 2);
    EXPECT_EQ (empty.getRawData()[0], 0xf0);
    EXPECT_EQ (empty.getRawData()[1], 0xf7);
}

TEST (GlobalSnapshotList, ADamagedBlockIsRefusedWithAMessageAndTheSnapshotsStay)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    list.createSnapshot ("Mine");

    // The undamaged block the rows start from. They use createCopy because copying a ValueTree
    // handle shares its data, and the damage of one row would then show up in the next.
    juce::ValueTree good ("GlobalSnapshots");
    list.saveToValueTree (good);

    struct Case
    {
        // A way to build a damaged block, and a part of the text that the message shown for it
        // must contain.
        const char* name;
        std::function<juce::ValueTree()> make;
        const char* reason;
    };

    // Except for the first, each row damages one property of a block that is otherwise good, so
    // the refusal must come from that property. The id beyond 32 bits is 1 shifted by 40, which is
    // 1099511627776, while the largest 32-bit value is 4294967295. The cast before the shift is
    // needed because an int is too narrow for it.
    const std::vector<Case> cases {
        { "another block", [] { return juce::ValueTree ("CueLists"); }, "wrong type" },
        { "an id that is text", [&] { auto t = good.createCopy(); t.getChild (0).setProperty ("GSid", "abc", nullptr); return t; },
          "no valid id" },
        { "an id beyond 32 bits", [&] { auto t = good.createCopy(); t.getChild (0).setProperty ("GSid", (juce::int64) 1 << 40, nullptr); return t; },
          "no valid id" },
        { "a plug-in without id", [&] { auto t = good.createCopy();
                                        t.getChild (0).getChildWithName ("Plugins").getChild (0).removeProperty ("PluginId", nullptr);
                                        return t; },
          "plug-in without a valid id" },
        { "a chain with a negative id", [&] { auto t = good.createCopy();
                                              t.getChild (0).getChildWithName ("Chains").getChild (0).setProperty ("ChainId", -5, nullptr);
                                              return t; },
          "chain without a valid id" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The requests of earlier rows stay in the log, so each row counts from here and expects
        // exactly one message more.
        const auto messagesBefore = ScriptedPrompts::current().countOf (ModalPrompts::Kind::message);

        EXPECT_FALSE (list.loadFromValueTree (c.make()));
        // The refusal must come before the current list is touched: "Mine" has to survive each
        // row, not be cleared and lost.
        EXPECT_EQ (namesOf (list), (juce::StringArray { "Mine" }));
        ASSERT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), messagesBefore + 1);
        EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains (c.reason))
            << ScriptedPrompts::current().getRequests().back().message;
    }
}

TEST (GlobalSnapshotList, LoadingDropsStatesOfMissingProcessorsUnlessAPluginFailedToLoad)
{
    GlobalSnapshotRig rig;
    auto& list = rig.snapshots();
    list.createSnapshot ("A");

    juce::ValueTree block ("GlobalSnapshots");
    list.saveToValueTree (block);

    // A state of a plug-in that is not in the project.
    auto plugins = block.getChild (0).getChildWithName ("Plugins");
    // Copied from a real stored state with only the id changed, so the missing plug-in is the one
    // thing that sets it apart. Appending it changes the block too, because the handles share
    // their data.
    auto gone = plugins.getChild (0).createCopy();
    gone.setProperty ("PluginId", 777777, nullptr);
    plugins.appendChild (gone, nullptr);

    // Looks up the snapshot at each call instead of keeping a pointer, since clearing and loading
    // replace it.
    const auto hasGoneState = [&list]
    {
        for (auto* s : list.getSnapshot (0)->getPluginStates())
            if (s->pluginId == 777777)
                return true;
        return false;
    };

    list.clear();
    ASSERT_TRUE (list.loadFromValueTree (block));
    EXPECT_FALSE (hasGoneState());

    juce::PluginDescription missing;
    // Describes a plug-in whose file does not exist. Creating it must still give a container, and
    // that placeholder in the project is what makes the second load keep the state.
    missing.pluginFormatName = "VST3";
    missing.name = missing.descriptiveName = "Not Installed";
    missing.fileOrIdentifier = "/nowhere/Not Installed.vst3";
    ASSERT_NE (rig.manager().createPlugin (missing, 0, nullptr, true), nullptr);

    // The same block is loaded again. The only thing that differs from the first load is the
    // plug-in that could not be loaded.
    list.clear();
    ASSERT_TRUE (list.loadFromValueTree (block));
    EXPECT_TRUE (hasGoneState()) << "kept for a plug-in that may be replaced";

    // Recalled, it changes everything else and keeps the state.
    rig.graph().setTempo (150.0);
    list.recallSnapshotAt (0);
    // The tempo was set away from the stored one, so a change shows that the recall ran to the
    // tempo although one state has no processor to go to.
    EXPECT_NE (rig.graph().getTempo(), 150.0);
    EXPECT_TRUE (hasGoneState());
}
