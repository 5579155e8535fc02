/*
 * Exercises the way of feedback from a controllable to its controls: a change is queued on
 * whatever thread it happens, waits there, and is delivered when the message thread drains.
 * Delivery reaches the assignments of that parameter and notes it in the manager as the touched
 * one. Nothing arrives until the message loop is pumped, so the tests queue first, look at the
 * pending count, then pump and compare. The test controllable logs deliveries, and several can
 * share one log to show the order between them. Further tests cover the assignment list, lookup by
 * id, the tree nodes and the manager's maps.
 */
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/ControllerTestRig.h"
#include "control/VnControllable.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using velunor::test::AssignedControl;
using velunor::test::RealtimeGuard;
using velunor::test::pumpUntil;

namespace
{
    /** Every delivered feedback entry, in delivery order: which controllable, which parameter. */
    using DeliveryLog = std::vector<std::pair<juce::String, int>>;

    /** A controllable with the processors' id scheme that logs each delivered entry (the drain
        asks for the parameter text of every entry it delivers).
    */
    class TestControllable final : public VnControllable
    {
    public:
        // Without a shared log the entries go to the object's own. A shared log is held by plain
        // pointer and must outlive the controllable, so the tests declare it first.
        TestControllable (juce::WeakReference<ControllerManager> manager, int number, DeliveryLog* sharedLog = nullptr)
            : VnControllable (manager),
              id ("Processor" + juce::String (number)),
              log (sharedLog != nullptr ? sharedLog : &ownLog)
        {
        }

        void fillParameterTree (juce::ValueTree& parent) override
        {
            // The group node has the id -1 and only holds its children; the two nodes below it
            // stand for real parameters.
            auto group = createControllerMapNode (*this, -1, "Processing State");
            group.appendChild (createControllerMapNode (*this, 12295, "Select"), nullptr);
            group.appendChild (createControllerMapNode (*this, 12290, "Audio Mute"), nullptr);
            parent.appendChild (group, nullptr);
        }

        juce::String getControllableId() override
        {
            // Hands the id to the base class, which returns it from getStoredControllableId()
            // afterwards.
            storeControllableId (id);
            return id;
        }

        juce::String getControllableType() override                      { return "test"; }
        // Refuses every input, since these tests look only at the way from the controllable to the
        // controls.
        bool setParameterValue (int, float, ControllerTransformOptions*, VnControl*) override { return false; }
        float getParameterValue (int) override                            { return -1.0f; }
        const juce::String getParameterName (int) override                { return {}; }
        bool isSelected() const override                                  { return selected; }

        const juce::String getParameterText (int parameterId) override
        {
            // The entry is logged before the callback because the callback may delete this object.
            // After it only the argument is used, no member.
            log->emplace_back (id, parameterId);

            if (onText != nullptr)
                onText (parameterId);

            return "text " + juce::String (parameterId);
        }

        const DeliveryLog& getLog() const   { return *log; }
        void clearLog()                     { log->clear(); }

        bool selected = false;
        std::function<void (int)> onText;

    private:
        const juce::String id;
        DeliveryLog ownLog;
        DeliveryLog* const log;
    };

    /** Parameter ids that name their producer and their position in its sequence. */
    constexpr int idOf (int producer, int number)       { return producer * 100000 + number; }
    // Both undo idOf(): number 37 of producer 2 is 200037, and 200037 / 100000 = 2 with remainder
    // 37. This holds as long as numbers stay below 100000.
    constexpr int producerOf (int parameterId)          { return parameterId / 100000; }
    constexpr int parameterNumberOf (int parameterId)   { return parameterId % 100000; }
}

TEST (VnControllable, StateFeedbackNeedsAnAssignmentValueFeedbackDoesNot)
{
    ControllerManager manager (nullptr);
    TestControllable controllable (&manager, 5);

    // A state change without an assignment is dropped on queueing, so the pending count stays at
    // 0.
    controllable.queueParameterStateFeedback (12290, true);
    EXPECT_EQ (controllable.getNumPendingFeedback(), 0);

    // A value change is queued even when no control is assigned, because the manager still has to
    // learn which parameter was touched.
    controllable.queueParameterFeedback (12292, 0.25f);
    EXPECT_EQ (controllable.getNumPendingFeedback(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTouchedParameterId() == 12292; }));
    EXPECT_EQ (manager.getTouchedControllable(), &controllable);
    EXPECT_EQ (manager.getTouchedControllableId(), "Processor5");
    EXPECT_EQ (manager.getTouchedValue(), 0.25f);

    AssignedControl mute (controllable, 12290);
    // A second control on the neighbouring parameter shows that feedback goes by parameter id and
    // not to each assignment of the controllable.
    AssignedControl otherParameter (controllable, 12291);
    ASSERT_EQ (controllable.getNumAssignments(), 2);

    controllable.queueParameterStateFeedback (12290, true);
    ASSERT_TRUE (pumpUntil ([&] { return mute.getNumFeedbackReceived() == 1; }));
    // A state travels as a value: true arrives as 1.0 and false as 0.0.
    EXPECT_EQ (mute.getLastFeedbackValue(), 1.0f);
    EXPECT_EQ (mute.getLastFeedbackText(), "text 12290");
    EXPECT_EQ (otherParameter.getNumFeedbackReceived(), 0);
    EXPECT_EQ (manager.getTouchedParameterId(), 12290);
    EXPECT_EQ (manager.getTouchedValue(), 1.0f);

    controllable.queueParameterStateFeedback (12290, false);
    ASSERT_TRUE (pumpUntil ([&] { return mute.getNumFeedbackReceived() == 2; }));
    EXPECT_EQ (mute.getLastFeedbackValue(), 0.0f);
}

TEST (VnControllable, FeedbackArrivesInQueueOrderAcrossControllables)
{
    ControllerManager manager (nullptr);
    DeliveryLog log;
    TestControllable first (&manager, 1, &log), second (&manager, 2, &log);
    AssignedControl gain (first, 12292);
    log.clear();   // the current value sent on attaching

    // The changes switch between the two controllables and repeat parameters, so draining one
    // controllable after the other, or merging equal entries, would alter the log.
    const std::pair<TestControllable*, int> changes[] =
    {
        { &first, 12292 }, { &second, 12293 }, { &second, 12288 }, { &first, 12292 }, { &first, 12289 }, { &second, 12293 },
    };

    float value = 0.0f;

    // The value grows before each call, so the six entries carry 0.1 to 0.6 in steps of 0.1.
    for (auto [target, parameter] : changes)
        target->queueParameterFeedback (parameter, value += 0.1f);

    ASSERT_TRUE (pumpUntil ([&] { return log.size() == std::size (changes); }));

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        EXPECT_EQ (log[i].first, changes[i].first->getControllableId()) << "entry " << i;
        EXPECT_EQ (log[i].second, changes[i].second) << "entry " << i;
    }

    // Two quick changes of one parameter: both delivered, the later one last.
    EXPECT_EQ (gain.getNumFeedbackReceived(), 2);
    // The first controllable's 12292 is queued as entries one and four, so the later value is 4 *
    // 0.1 = 0.4. The tolerance covers the rounding of the repeated additions.
    EXPECT_NEAR (gain.getLastFeedbackValue(), 0.4f, 1.0e-6f);
    // The manager keeps the entry delivered last, the sixth, which belongs to the second
    // controllable.
    EXPECT_EQ (manager.getTouchedControllable(), &second);
    EXPECT_EQ (manager.getTouchedParameterId(), 12293);
}

TEST (VnControllable, PendingFeedbackOfAGoneControllableIsNeverDelivered)
{
    ControllerManager manager (nullptr);
    DeliveryLog log;

    {
        // Goes out of scope with two entries still pending and before the loop is pumped, so none
        // of its entries may appear in the log.
        TestControllable doomed (&manager, 7, &log);
        doomed.queueParameterFeedback (12292, 0.5f);
        doomed.queueParameterFeedback (12293, 0.5f);
        EXPECT_EQ (doomed.getNumPendingFeedback(), 2);
    }

    // A controllable deleted while its own feedback is being delivered: the rest of that
    // delivery and its later entries are skipped.
    auto selfDeleting = std::make_unique<TestControllable> (&manager, 8, &log);
    // Captures the owning pointer by reference, so the reset deletes the controllable from inside
    // getParameterText(), in the middle of its own delivery.
    selfDeleting->onText = [&selfDeleting] (int parameterId)
    {
        if (parameterId == 99)
            selfDeleting.reset();
    };
    // The entry 99 is logged and triggers the deletion; the entry 100 is queued behind it and must
    // not appear.
    selfDeleting->queueParameterFeedback (99, 0.5f);
    selfDeleting->queueParameterFeedback (100, 0.5f);

    // A witness queued last shows that the drains have run.
    TestControllable witness (&manager, 9, &log);
    witness.queueParameterFeedback (1, 0.5f);

    ASSERT_TRUE (pumpUntil ([&] { return ! log.empty() && log.back().first == "Processor9"; }));
    // Pumps once more, so that an entry delivered late by mistake would still be counted below.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // Two entries remain: 99 from the controllable that deleted itself and 1 from the witness.
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[0], std::make_pair (juce::String ("Processor8"), 99));
    EXPECT_EQ (selfDeleting, nullptr);
    EXPECT_EQ (manager.getTouchedControllableId(), "Processor9");
}

TEST (VnControllable, FeedbackOffAndResetDropFeedback)
{
    ControllerManager manager (nullptr);
    TestControllable controllable (&manager, 3);
    AssignedControl assignment (controllable, 12290);
    // Attaching has sent the current value and left an entry in the log; clearing it lets the size
    // at the end count only what is queued below.
    controllable.clearLog();

    controllable.queueParameterFeedback (12290, 0.5f);
    controllable.queueParameterStateFeedback (12290, true);
    EXPECT_EQ (controllable.getNumPendingFeedback(), 2);
    // The reset throws away what is already waiting, whereas feedback off, tested next, stops
    // entries from being queued at all.
    controllable.resetFeedbackQueue();
    EXPECT_EQ (controllable.getNumPendingFeedback(), 0);

    controllable.setFeedbackOff (true);
    EXPECT_TRUE (controllable.isFeedbackOff());
    controllable.queueParameterFeedback (12290, 0.5f);
    controllable.queueParameterStateFeedback (12290, true);
    EXPECT_EQ (controllable.getNumPendingFeedback(), 0);

    controllable.setFeedbackOff (false);
    controllable.queueParameterFeedback (12290, 0.75f);
    ASSERT_TRUE (pumpUntil ([&] { return assignment.getNumFeedbackReceived() == 1; }));
    EXPECT_EQ (assignment.getLastFeedbackValue(), 0.75f);
    // A single entry in the log proves that neither the reset ones nor those queued while feedback
    // was off turned up later.
    EXPECT_EQ (controllable.getLog().size(), 1u);
}

TEST (VnControllable, SelectModeAssignmentsGetFeedbackOnlyWhileSelected)
{
    ControllerManager manager (nullptr);
    TestControllable controllable (&manager, 4);
    AssignedControl assignment (controllable, 12292);
    assignment.assignment.getTransform().setSelectMode (true);
    controllable.clearLog();

    controllable.queueParameterFeedback (12292, 0.5f);
    // Waits for the log and not for the assignment, which is expected to get nothing. The entry is
    // still delivered and noted by the manager; only the unselected assignment is left out.
    ASSERT_TRUE (pumpUntil ([&] { return controllable.getLog().size() == 1; }));
    EXPECT_EQ (assignment.getNumFeedbackReceived(), 0);
    EXPECT_EQ (manager.getTouchedParameterId(), 12292);

    controllable.selected = true;
    // The value skipped before is not sent again on selecting, so it takes a new change for the
    // control to receive its first feedback.
    controllable.queueParameterFeedback (12292, 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return assignment.getNumFeedbackReceived() == 1; }));
}

TEST (VnControllable, AssignmentListIgnoresNullAndDuplicates)
{
    // The assignment list needs no manager, so none is given.
    TestControllable controllable (nullptr, 1);

    {
        AssignedControl attached (controllable, 1);
        auto& a = attached.assignment;
        EXPECT_EQ (controllable.getNumAssignments(), 1);
        EXPECT_EQ (a.getControllableId(), "Processor1");

        // The assignment is already on the list from attaching; neither adding it again nor adding
        // null may change the count.
        controllable.addAssignment (&a);
        controllable.addAssignment (nullptr);
        EXPECT_EQ (controllable.getNumAssignments(), 1);

        controllable.removeAssignment (nullptr);
        EXPECT_EQ (controllable.getNumAssignments(), 1);

        a.detach();
        EXPECT_EQ (controllable.getNumAssignments(), 0);
        // Removing an assignment that is no longer on the list does nothing, and it can be
        // attached again afterwards.
        controllable.removeAssignment (&a);
        a.attach();
        EXPECT_EQ (controllable.getNumAssignments(), 1);
    }

    EXPECT_EQ (controllable.getNumAssignments(), 0);   // the destructor detaches
}

TEST (VnControllable, FindControllableMatchesItsOwnIdExactly)
{
    TestControllable five (nullptr, 5), six (nullptr, 6);

    // The id is put together at run time, so the match rests on the content of the text.
    EXPECT_EQ (five.findControllable ("Processor" + juce::String (5)), &five);
    EXPECT_EQ (six.findControllable ("Processor5"), nullptr);

    // Another number, other case, a trailing space, a mere beginning and an empty text: each must
    // miss, so the comparison is exact.
    for (auto id : { "Processor6", "processor5", "Processor5 ", "Processor", "" })
        EXPECT_EQ (five.findControllable (id), nullptr) << id;

    // The test does not ask for the id itself, so the lookups above must have caused it to be
    // stored.
    EXPECT_EQ (five.getStoredControllableId(), "Processor5");
}

TEST (VnControllable, ControllerMapNodesCarryIdParameterAndName)
{
    TestControllable controllable (nullptr, 12);

    const auto node = createControllerMapNode (controllable, 12293, "Output Gain");
    EXPECT_TRUE (node.hasType ("ControllerMapNode"));
    // The names are compared by position, so their order counts as well as their presence.
    ASSERT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (0).toString(), "ctrl_ControllableId");
    EXPECT_EQ (node.getPropertyName (1).toString(), "ctrl_ParameterId");
    EXPECT_EQ (node.getPropertyName (2).toString(), "ctrl_ParameterName");
    EXPECT_EQ (node["ctrl_ControllableId"].toString(), "Processor12");
    // The parameter id has to be kept as an integer, not as text.
    EXPECT_TRUE (node["ctrl_ParameterId"].isInt());
    EXPECT_EQ ((int) node["ctrl_ParameterId"], 12293);
    EXPECT_EQ (node["ctrl_ParameterName"].toString(), "Output Gain");

    juce::ValueTree parent ("PluginTree");
    controllable.fillParameterTree (parent);
    const auto group = parent.getChildWithProperty ("ctrl_ParameterName", "Processing State");
    ASSERT_TRUE (group.isValid());
    EXPECT_EQ ((int) group["ctrl_ParameterId"], -1);
    EXPECT_EQ (group.getNumChildren(), 2);
}

TEST (VnControllable, QueueingOnAnAudioThreadDoesNotAllocate)
{
    ControllerManager manager (nullptr);
    TestControllable controllable (&manager, 2);
    AssignedControl assignment (controllable, 12290);
    controllable.clearLog();

    std::thread audio ([&controllable]
    {
        // The guard is created on the audio thread and covers only the queueing. Starting the
        // thread and the delivery on the message thread lie outside it.
        RealtimeGuard guard;

        for (int i = 0; i < 100; ++i)
            controllable.queueParameterFeedback (i, 0.5f);

        controllable.queueParameterStateFeedback (12290, true);
    });
    // The message loop does not run while this thread waits, so all entries are in the queue
    // together before the first one is delivered.
    audio.join();

    // The state change was queued last and is the only one for the assigned parameter. Its arrival
    // shows that the 100 value changes before it are through, which makes 101 entries in the log.
    ASSERT_TRUE (pumpUntil ([&] { return assignment.getNumFeedbackReceived() == 1; }));
    ASSERT_EQ (controllable.getLog().size(), 101u);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (controllable.getLog()[(size_t) i].second, i);
}

TEST (VnControllable, AFullQueueDropsNewEntries)
{
    ControllerManager manager (nullptr);
    TestControllable controllable (&manager, 2);

    std::thread audio ([&controllable]
    {
        RealtimeGuard guard;

        // Queues 100 more than the queue's size, so it is sure to overflow. The guard is active
        // here too, so the dropping of entries runs under it as well.
        for (int i = 0; i < VnControllable::feedbackQueueSize + 100; ++i)
            controllable.queueParameterFeedback (i, 0.5f);
    });
    audio.join();

    // Nothing has been drained up to now, since the message thread was waiting in join(), so the
    // count is exactly the limit.
    EXPECT_EQ (controllable.getNumPendingFeedback(), VnControllable::maxPendingFeedback);
    ASSERT_TRUE (pumpUntil ([&] { return controllable.getNumPendingFeedback() == 0; }));
    ASSERT_EQ ((int) controllable.getLog().size(), VnControllable::maxPendingFeedback);
    // The entries are numbered from 0, so a last one of limit - 1 shows that the oldest were kept
    // and those that came after the queue was full were dropped.
    EXPECT_EQ (controllable.getLog().back().second, VnControllable::maxPendingFeedback - 1);

    // Room again once drained.
    controllable.queueParameterFeedback (7, 0.5f);
    // Parameter 7 was already delivered in the first run, but the log ended on a higher number, so
    // only the new entry can make it the last.
    ASSERT_TRUE (pumpUntil ([&] { return controllable.getLog().back().second == 7; }));
}

TEST (ControllerManager, StartsAndResetsToOneActiveDefaultMap)
{
    ControllerManager manager (nullptr);
    ASSERT_EQ (manager.getNumMaps(), 1);
    ASSERT_NE (manager.getActiveMap(), nullptr);
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));
    EXPECT_EQ (manager.getActiveMap()->getName(), "Default Controller Map");
    // An index past either end gives null and is not moved to the nearest map.
    EXPECT_EQ (manager.getMap (1), nullptr);
    EXPECT_EQ (manager.getMap (-1), nullptr);

    // Renamed first so that the reset has something to undo; otherwise the name check below would
    // prove nothing.
    manager.getActiveMap()->setName ("Renamed");
    manager.resetToDefaultMap();
    ASSERT_EQ (manager.getNumMaps(), 1);
    EXPECT_EQ (manager.getActiveMap()->getName(), "Default Controller Map");
    EXPECT_FALSE (manager.isQuickAssignActive());
}

TEST (ControllerManager, TouchedControllableIsHeldWeakly)
{
    ControllerManager manager (nullptr);

    {
        TestControllable controllable (&manager, 11);
        // Called directly, without the queue, so no pumping is needed in this test.
        manager.parameterTouched (&controllable, 12292, 0.5f);
        EXPECT_EQ (manager.getTouchedControllable(), &controllable);
    }

    // The pointer becomes null with the controllable, while the id and the parameter number stay
    // readable.
    EXPECT_EQ (manager.getTouchedControllable(), nullptr);
    EXPECT_EQ (manager.getTouchedControllableId(), "Processor11");
    EXPECT_EQ (manager.getTouchedParameterId(), 12292);
}

TEST (VnControllableConcurrency, SeveralProducersOneDrainingMessageThread)
{
    // Producer 0 plays the audio thread (under a real-time guard); each producer queues its own
    // numbered sequence, alternating between two controllables. The message thread drains at the
    // same time. Every entry arrives once, each producer's entries in its own order, even across
    // the two controllables.
    constexpr int numProducers = 4;
    constexpr int entriesPerProducer = 4000;
    // Each producer checks the count and then queues without a lock, so all four can pass the
    // check at the same count. With at most limit - 5 entries waiting at that moment, four more
    // make limit - 1, and no entry is dropped.
    constexpr int throttle = VnControllable::maxPendingFeedback - numProducers;

    ControllerManager manager (nullptr);
    DeliveryLog log;
    // The shared log is written during the drain and read by the pump's condition, both on the
    // message thread, so it needs no lock.
    TestControllable first (&manager, 1, &log), second (&manager, 2, &log);
    std::atomic<int> numFinished { 0 };

    const auto produce = [&] (int producer)
    {
        std::unique_ptr<RealtimeGuard> guard;

        // Held by pointer so that producer 0 alone gets a guard and can end it before the thread
        // does.
        if (producer == 0)
            guard = std::make_unique<RealtimeGuard>();

        for (int n = 0; n < entriesPerProducer; ++n)
        {
            auto& target = (n % 2 == 0) ? first : second;

            // Waits until the message thread has made room. A dropped entry would break the exact
            // count and the unbroken numbering checked below.
            while (target.getNumPendingFeedback() >= throttle)
                std::this_thread::yield();

            target.queueParameterFeedback (idOf (producer, n), (float) n / entriesPerProducer);
        }

        guard.reset();
        // Raised after the producer's last entry is queued, so a full count means that no further
        // entries will come.
        ++numFinished;
    };

    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
        producers.emplace_back (produce, p);

    // The pump has to run before the threads are joined: a producer facing a full queue waits for
    // the drain, and joining first would block both sides.
    const auto allArrived = pumpUntil ([&]
    {
        return numFinished.load() == numProducers && log.size() >= (size_t) (numProducers * entriesPerProducer);
    }, 120000);

    // Joined before the assertion, because a failed ASSERT returns from the test and destroying a
    // thread that was not joined ends the program.
    for (auto& t : producers)
        t.join();

    ASSERT_TRUE (allArrived) << log.size() << " of " << numProducers * entriesPerProducer << " arrived";
    // One more round of messages, so that an entry delivered twice would show in the count of 4 *
    // 4000 = 16000.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    ASSERT_EQ (log.size(), (size_t) (numProducers * entriesPerProducer));

    std::vector<int> nextExpected (numProducers, 0);

    for (const auto& [controllableId, parameterId] : log)
    {
        const auto producer = producerOf (parameterId);
        const auto number = parameterNumberOf (parameterId);
        ASSERT_TRUE (producer >= 0 && producer < numProducers) << parameterId;
        // Comparing with the next expected number catches a gap, a repetition and a swap alike.
        // Between producers no order is required, so each has its own counter.
        ASSERT_EQ (number, nextExpected[(size_t) producer]) << "producer " << producer;
        // Even numbers went to the first controllable and odd ones to the second: 100001 is number
        // 1 of producer 1 and must come from "Processor2".
        EXPECT_EQ (controllableId, number % 2 == 0 ? "Processor1" : "Processor2");
        ++nextExpected[(size_t) producer];
    }
}
