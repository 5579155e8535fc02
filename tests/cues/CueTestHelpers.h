#pragma once

// Cue lists built in tests: a manager without model and with its timer stopped, so that each
// tick pass runs at a clock reading the test chooses and its work reaches the message thread when
// the test says; cues whose action is counted; the manager's listener calls recorded.
#include "cues/Cue.h"
#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <utility>
#include <vector>

namespace velunor::test
{
    /** A cue whose action takes actionSteps message-thread steps and counts its calls. */
    class CountingCue final : public Cue
    {
    public:
        explicit CountingCue (int steps = 1) : actionSteps (steps) {}

        void startAction (DataModule*) override   { ++startActions; }

        bool tickAction (CueListManager*, DataModule*) override
        {
            return ++tickActions >= actionSteps;
        }

        int actionSteps;
        std::atomic<int> startActions { 0 }, tickActions { 0 };
    };

    /** Appends a counting cue with that number to the group. */
    inline CountingCue* addCountingCue (CueGroup& group, const juce::String& number,
                                        juce::int64 preWait = 0, juce::int64 postWait = 0, int steps = 1)
    {
        auto* cue = new CountingCue (steps);
        cue->setCueNumber (number);
        cue->setName ("cue " + number);
        cue->setPreWait (preWait);
        cue->setPostWait (postWait);
        group.insertCue (cue, -1, false);
        return cue;
    }

    /** Appends a group with that number. */
    inline CueGroup* addGroup (CueGroup& parent, const juce::String& number, bool groupMode = false)
    {
        auto* group = new CueGroup();
        group->setCueNumber (number);
        group->setGroupMode (groupMode);
        parent.insertCue (group, -1, false);
        return group;
    }

    /** A manager without model whose tick runs only when the test calls pass(). What a pass
        hands to the message thread (action steps, trigger fires) is delivered by deliver(), or
        right after the pass. */
    struct ManualTick
    {
        ManualTick()     { manager.stopTimer(); }

        /** One tick pass at the clock reading now (ms). */
        void pass (double now, bool deliverAfterwards = true)
        {
            manager.runTickPass (now);

            if (deliverAfterwards)
                deliver();
        }

        /** Passes every 5 ms from `from` up to and including `to`. */
        void passes (double from, double to, bool deliverAfterwards = true)
        {
            for (auto t = from; t <= to; t += CueListManager::tickMilliseconds)
                pass (t, deliverAfterwards);
        }

        void deliver()   { manager.deliverQueuedWork(); }

        CueListManager manager { nullptr };
    };

    /** Every listener call of a manager, in order: (code, uid). */
    struct CueListEvents final : public CueListListener
    {
        explicit CueListEvents (CueListManager& m) : manager (m)   { manager.addListener (this); }
        ~CueListEvents() override                                  { manager.removeListener (this); }

        void cueListChanged (int code, int uid) override            { events.emplace_back (code, uid); }

        CueListManager& manager;
        std::vector<std::pair<int, int>> events;
    };
}
