#pragma once

#include <juce_events/juce_events.h>

/** The one clock of all level meters: a timer that runs at a fixed rate while active.

    The application object creates one with 12 updates per second (appMeterUpdater), switches
    it on after start-up and off when it quits; project loads switch it off and on again.

    Message thread only.
*/
class MeterUpdater final : private juce::Timer
{
public:
    explicit MeterUpdater (int updatesPerSecond);
    ~MeterUpdater() override;

    /** On starts the clock, off stops it. */
    void setActive (bool shouldBeActive);
    bool isActive() const                 { return isTimerRunning(); }

    int getIntervalMs() const noexcept    { return intervalMs; }

private:
    void timerCallback() override {}

    const int intervalMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterUpdater)
};
