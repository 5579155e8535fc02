// The hand-over of MIDI trigger messages from the MIDI input threads to the global snapshot
// list's timer on the message thread: nothing lost while the queue has room, no allocation on
// the input threads, and recalls only on the message thread.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/MidiHandler.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "control/TestMidiPorts.h"
#include "rig/RealtimeGuard.h"
#include "rig/TestAppContext.h"

#include <atomic>
#include <thread>
#include <vector>

using velunor::test::RealtimeGuard;

namespace
{
    // Counts recalls and notes the thread they arrive on. The fields are plain, not atomic, which
    // relies on recalls coming on the thread that also reads them.
    struct RecallCounter final : public GlobalSnapshotListener
    {
        void snapshotRemoved (GlobalSnapshot*) override {}
        void snapshotChanged() override {}
        void snapshotsCleared() override {}

        void snapshotRecalled (GlobalSnapshot*, int) override
        {
            ++recalls;
            // Once false this stays false, so a single recall on a wrong thread fails the test.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        int recalls = 0;
        bool onMessageThread = true;
    };
}

TEST (GlobalSnapshotListConcurrency, TriggerMessagesFromSeveralInputThreadsAllRecallOnTheMessageThread)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent ui (model.get());
    auto& list = *model->getGlobalSnapshotList();

    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray {});
    AudioEngine::Router router;
    MidiHandler handler (router, ports);
    handler.initDefaultSetup();
    auto device = handler.getInputDeviceList().getDevice (0);
    ASSERT_NE (device, nullptr);

    auto* snapshot = list.createSnapshot ("Hit");
    list.setMidiTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), snapshot);

    RecallCounter counter;
    list.addListener (&counter);

    constexpr int numThreads = 4;
    constexpr int perThread = 200;     // 800 in all: below the queue's 1023 between two drains
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        // The loop variable is captured by value because it changes while the threads start; the
        // rest is by reference and must outlive them.
        threads.emplace_back ([&, t]
        {
            const auto hit = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
            // Notes 61 to 64, one per thread, never match the trigger on note 60.
            const auto other = juce::MidiMessage::noteOn (1, 61 + t, (juce::uint8) 100);

            // Holds the threads until all have been started, so that their messages overlap.
            while (! go) {}

            // Placed after the messages are built and the wait is over, so it covers just the
            // hand-over calls.
            RealtimeGuard guard;

            for (int i = 0; i < perThread; ++i)
                list.midiMessageReceived (*device, (i % 2) == 0 ? hit : other);
        });
    }

    go = true;
    int drains = 0;

    // Half the messages are hits: 4 * 200 / 2 = 400 recalls. The cap on drains turns a lost
    // message into a failed check, not an endless loop.
    while (counter.recalls < numThreads * perThread / 2 && drains < 100000)
    {
        list.processPendingMidi();
        ++drains;
        std::this_thread::yield();
    }

    for (auto& thread : threads)
        thread.join();

    // Takes what was queued after the last drain, so a surplus recall would show up in the exact
    // count too.
    list.processPendingMidi();

    EXPECT_EQ (counter.recalls, numThreads * perThread / 2);
    EXPECT_TRUE (counter.onMessageThread);
    list.removeListener (&counter);
}
