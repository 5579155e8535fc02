#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "services/MeterClock.h"

class LevelMeter;

/** The one clock of all level meters: a timer that, while active, asks every registered
    LevelMeter to fetch and decay its values, in registration order.

    The application object creates one with 12 updates per second (appMeterUpdater), hands it
    to the model as its meter clock (AppContext), switches it on after start-up and off when it
    quits; project loads switch it off and on again. While it is off, every meter keeps its last
    values. The views find it in the model's context and give it to every LevelMeter they make.

    Message thread. The meters are held weakly, so a meter that is gone is skipped; the list is
    guarded by a lock so that meters may come and go while the clock runs.
*/
class MeterUpdater final : public MeterClock,
                           private juce::Timer
{
public:
    /** Stores the rate; the clock does not run until setActive (true). */
    explicit MeterUpdater (int updatesPerSecond);
    ~MeterUpdater() override;

    /** The interval becomes 1000 / updatesPerSecond ms (integer division, at least one update
        per second); a running clock restarts at the new interval. */
    void setUpdateRate (int updatesPerSecond);

    /** On starts the clock at the stored interval, off stops it. */
    void setActive (bool shouldBeActive) override;
    bool isActive() const                 { return isTimerRunning(); }

    int getIntervalMs() const noexcept    { return intervalMs; }

    /** Registers the meter once; a meter already registered is not added again. */
    void addMeter (LevelMeter* meter);

    /** Removes the meter's first entry. */
    void removeMeter (LevelMeter* meter);

    int getNumMeters() const;

    /** One tick of the clock: every registered meter that is still alive updates its levels. */
    void timerCallback() override;

private:
    juce::Array<juce::WeakReference<LevelMeter>> meters;
    int intervalMs = 83;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterUpdater)
};
