// The cue tick against the message thread, for a minute under ThreadSanitizer, which is the run
// that proves the hand-overs, and for ten seconds in the other builds (VELUNOR_CUE_SOAK_SECONDS
// sets the length): a "MIDI thread" feeds trigger messages and MIDI Show Control GOs that the 5 ms
// tick matches and hands to the message thread, while the message thread runs GO, fires cues, stops
// everything, switches triggers on and off, renumbers lists, changes the show-control settings,
// moves and deletes cues and clears and rebuilds the whole manager. Under
// ThreadSanitizer this shows the hand-overs race-free; a watchdog fails the run when either side
// stands still for ten seconds (a deadlock).
#include <gtest/gtest.h>

#include "cues/CueMidiTrigger.h"
#include "cues/CueTestHelpers.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

using namespace velunor::test;

namespace
{
    int soakSecondsForCueTick()
    {
       #if VELUNOR_TEST_SANITIZER_THREAD
        const auto defaultSeconds = "60";
       #else
        const auto defaultSeconds = "10";
       #endif
        const auto text = juce::SystemStats::getEnvironmentVariable ("VELUNOR_CUE_SOAK_SECONDS", defaultSeconds);
        return juce::jmax (1, text.getIntValue());
    }

    constexpr int soakListsPerRound = 3;
    constexpr int soakNotesPerList = 8;

    /** The show being run: lists of plain cues, a group, and MIDI triggers on notes 60 to 67. */
    void buildSoakShow (CueListManager& manager, std::mt19937& random)
    {
        for (int l = 0; l < soakListsPerRound; ++l)
        {
            auto& list = *manager.addCueList();
            list.setTriggerSetsNext (l % 2 == 0);
            list.setListNumber (juce::String (l + 1));

            for (int n = 0; n < soakNotesPerList; ++n)
            {
                auto* cue = addCountingCue (list, juce::String (n + 1), (juce::int64) (random() % 15),
                                            (juce::int64) (random() % 15), 1 + (int) (random() % 3));
                cue->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60 + n, 1.0f));
                cue->setTriggerActive (CueTrigger::midiKind, true);
            }

            // A group whose child is also fired by its own trigger: stepped by the tick and by
            // the group's step on the message thread, never twice in one pass.
            auto* group = addGroup (list, "G");
            auto* child = addCountingCue (*group, "G.1", 5, 5, 4);
            child->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (2, 60, 1.0f));
            child->setTriggerActive (CueTrigger::midiKind, true);
            addCountingCue (*group, "G.2", 0, 10);
        }
    }

    /** Any cue of the list, nested ones included; null for an empty list. */
    Cue* anySoakCue (CueList& list, std::mt19937& random)
    {
        std::vector<Cue*> all;
        list.forEachNestedCue ([&] (Cue& c) { all.push_back (&c); });
        return all.empty() ? nullptr : all[random() % all.size()];
    }
}

TEST (CueTickConcurrency, TriggersFireWhileTheMessageThreadRunsTheShow)
{
    const auto seconds = soakSecondsForCueTick();
    CueListManager manager (nullptr);
    std::mt19937 random (20);

    struct FireCounter final : public CueListListener
    {
        void cueListChanged (int code, int) override   { if (code == CueListListener::cueFired) ++fired; }
        int fired = 0;
    } fires;
    manager.addListener (&fires);

    // The lists the MIDI thread may feed; a device's listener lock plays this part in the program.
    std::mutex liveListsLock;
    std::vector<CueList*> liveLists;

    auto rebuild = [&]
    {
        {
            const std::lock_guard<std::mutex> lg (liveListsLock);
            liveLists.clear();
        }

        manager.clear();
        buildSoakShow (manager, random);
        manager.getMscParser().setEnabled (true);
        manager.startTimer();

        const std::lock_guard<std::mutex> lg (liveListsLock);
        for (int i = 0; i < manager.getNumCueLists(); ++i)
            liveLists.push_back (manager.getCueList (i));
    };

    rebuild();

    std::atomic<bool> running { true };
    std::atomic<juce::int64> messageThreadBeat { 0 }, midiMessages { 0 };

    std::thread midiThread ([&]
    {
        std::mt19937 midiRandom (7);

        while (running.load())
        {
            {
                const std::lock_guard<std::mutex> lg (liveListsLock);

                if (! liveLists.empty())
                {
                    auto* list = liveLists[midiRandom() % liveLists.size()];
                    const auto channel = midiRandom() % 5 == 0 ? 2 : 1;
                    list->queueTriggerMessage (juce::MidiMessage::noteOn ((int) channel, 60 + (int) (midiRandom() % soakNotesPerList), 1.0f));

                    // A show-control GO for a cue of list 1 to 3, or of whichever list takes it.
                    if (midiRandom() % 4 == 0)
                    {
                        const juce::uint8 go[] { 0xf0, 0x7f, (juce::uint8) (midiRandom() % 3), 0x02, 0x10, 0x01,
                                                 (juce::uint8) ('1' + midiRandom() % soakNotesPerList), 0x00,
                                                 (juce::uint8) ('0' + midiRandom() % 4), 0xf7 };
                        list->queueTriggerMessage (juce::MidiMessage (go, (int) sizeof (go)));
                    }

                    ++midiMessages;
                }
            }

            std::this_thread::sleep_for (std::chrono::microseconds (700));
        }
    });

    std::thread watchdog ([&]
    {
        auto lastBeat = messageThreadBeat.load();
        auto lastChange = std::chrono::steady_clock::now();

        while (running.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto beat = messageThreadBeat.load();

            if (beat != lastBeat)
            {
                lastBeat = beat;
                lastChange = std::chrono::steady_clock::now();
            }
            else if (std::chrono::steady_clock::now() - lastChange > std::chrono::seconds (10))
            {
                std::fprintf (stderr, "cue tick soak: the message thread stood still for 10 s (deadlock)\n");
                std::abort();
            }
        }
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    auto nextRebuild = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    juce::uint64 passesSeen = 0;
    int rounds = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto* list = manager.getCueList ((int) (random() % (unsigned) manager.getNumCueLists()));

        switch (random() % 10)
        {
            case 0: case 1: case 2:
                list->go();
                break;

            case 3:
                if (auto* cue = anySoakCue (*list, random))
                    list->fireCue (cue, random() % 2 == 0);
                break;

            case 4:
                if (random() % 4 == 0)
                    manager.stopAll();
                break;

            case 5: case 6:
                if (auto* cue = anySoakCue (*list, random))
                    cue->setTriggerActive (CueTrigger::midiKind, ! cue->getMidiTrigger().isActive());
                break;

            case 7:
            {
                // A top-level cue moves to another list, with its triggers.
                auto* other = manager.getCueList ((int) (random() % (unsigned) manager.getNumCueLists()));

                if (auto* cue = list->getCue ((int) (random() % (unsigned) juce::jmax (1, list->getNumCues()))))
                {
                    list->removeCue (cue, false);
                    other->insertCue (cue, (int) (random() % 4), false);
                }
                break;
            }

            case 8:
                if (random() % 3 == 0 && list->getNumCues() > 2)
                    list->removeCueAt ((int) (random() % (unsigned) list->getNumCues()), true);
                else
                    list->selectNextCue();
                break;

            default:
                if (random() % 2 == 0)
                {
                    list->goBack();
                }
                else
                {
                    list->setListNumber (juce::String ((int) (random() % 4)));
                    manager.getMscParser().setDeviceId ((int) (random() % 3));
                    manager.getMscParser().setEnabled (random() % 5 != 0);
                }
                break;
        }

        if (juce::Time::getMillisecondCounterHiRes() > nextRebuild)
        {
            rebuild();
            nextRebuild = juce::Time::getMillisecondCounterHiRes() + 1500.0;
            ++rounds;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        ++messageThreadBeat;
    }

    passesSeen = manager.getNumTickPasses();
    running = false;
    midiThread.join();
    watchdog.join();

    {
        const std::lock_guard<std::mutex> lg (liveListsLock);
        liveLists.clear();
    }

    manager.clear();
    manager.removeListener (&fires);

    std::printf ("cue tick soak: %d s, %d rebuilds, %llu tick passes, %lld MIDI messages, %d cues fired\n",
                 seconds, rounds, (unsigned long long) passesSeen, (long long) midiMessages.load(), fires.fired);

    EXPECT_GT (passesSeen, (juce::uint64) (seconds * 50)) << "the tick kept running";
    EXPECT_GT (fires.fired, seconds * 10);
}
