#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** The base of every cue kind.

    This is its first form: what a processor needs of the cue that drives it, a weak reference
    and the request to stop, and what the audio-cue players need: the kind's type id, change
    messages and the action-done flag that a player sets when its playback stops. Cue lists,
    their tick and the other kinds arrive with the cue work.

    cancel and the action-done setter run on the message thread; the cue tick reads the flags on
    its own thread.
*/
class Cue : public juce::ChangeBroadcaster
{
public:
    /** A plain cue (type id 0). */
    Cue();

    /** A cue of the given kind. */
    explicit Cue (int typeId);

    ~Cue() override;

    /** Asks a running cue to stop at its next tick: the stop request and the action-done flags
        are set. */
    void cancel() noexcept;

    bool isStopRequested() const noexcept   { return stopRequested.load(); }
    bool isActionDone() const noexcept      { return actionDone.load(); }

    /** Sets or clears the action-done flag alone. An audio cue's player sets it when its
        playback stops and clears it when it starts, so that a late step of the cue does not
        start a finished playback again. */
    void setActionDone (bool isDone) noexcept   { actionDone.store (isDone); }

    int getTypeId() const noexcept          { return typeId; }

private:
    const int typeId = 0;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> actionDone { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cue)
    JUCE_DECLARE_WEAK_REFERENCEABLE (Cue)
};
