#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The base of every cue kind.

    This is its first form: what a processor needs of the cue that drives it, a weak reference
    and the request to stop. Cue kinds, their actions and the cue tick arrive with the cue work.

    cancel runs on the message thread; the cue tick reads the flags on its own thread.
*/
class Cue
{
public:
    Cue();
    virtual ~Cue();

    /** Asks a running cue to stop at its next tick: the stop request and the action-done flags
        are set. */
    void cancel() noexcept;

    bool isStopRequested() const noexcept   { return stopRequested.load(); }
    bool isActionDone() const noexcept      { return actionDone.load(); }

private:
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> actionDone { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cue)
    JUCE_DECLARE_WEAK_REFERENCEABLE (Cue)
};
