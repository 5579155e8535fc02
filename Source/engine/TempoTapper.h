#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Turns taps of the user into a tempo.

    Each tap after the first of a sequence measures the interval to the previous tap; the tempo is
    the mean of the tempos of the most recent intervals (at most the setting "MaxTapCount",
    default 4). A sequence ends 2000 ms after its last tap: the time-out empties the list and the
    next tap starts a new sequence.

    Settings read at every tap (settings store): "MaxTapCount" (int, default 4) and "UseAllTaps"
    (int, default 0). While "UseAllTaps" is non-zero the tempo is only answered once
    MaxTapCount - 1 intervals have been tapped.

    Every change (a new sequence, a new tempo, the time-out) is broadcast on this object's change
    broadcaster. Message thread only.
*/
class TempoTapper : public juce::Timer,
                    public juce::ChangeBroadcaster
{
public:
    /** The time source: milliseconds from a monotonic clock. */
    using TimeSource = std::function<double()>;

    TempoTapper();
    ~TempoTapper() override;

    /** Takes one tap and answers the tempo to apply in BPM, or 0 when there is none yet (the
        first tap of a sequence, or fewer intervals than "UseAllTaps" asks for). */
    double tap();

    /** True from a tap until the time-out after the last one. */
    bool isTapping() const noexcept   { return tapping; }

    /** Ends the tap sequence: runs 2000 ms after the last tap. */
    void timerCallback() override;

    /** The settings store whose "MaxTapCount" (default 4) and "UseAllTaps" (default 0) each
        tap reads; null: the defaults. */
    void setTapSettings (const juce::PropertySet* settings) noexcept   { tapSettings = settings; }

    /** Replaces the clock the taps are measured with (juce::Time::getMillisecondCounterHiRes
        by default); an empty function restores the default. For tests. */
    void setTimeSource (TimeSource newTimeSource);

    static constexpr int defaultTapTimeoutMs = 2000;

private:
    double now() const;

    double tempo = 120.0;
    double lastTapTime = 0.0;
    bool tapping = false;
    int tapTimeoutMs = defaultTapTimeoutMs;
    juce::Array<double> tapTempos;
    int tapCount = 0;

    TimeSource timeSource;
    const juce::PropertySet* tapSettings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoTapper)
};
