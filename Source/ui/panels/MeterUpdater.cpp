/*
 * Runs one timer that updates all registered level meters. Meters add and remove themselves, and
 * both calls and the tick take the same lock.
 */
#include "ui/panels/MeterUpdater.h"

#include "ui/panels/LevelMeter.h"

MeterUpdater::MeterUpdater (int updatesPerSecond)
{
    setUpdateRate (updatesPerSecond);
}

MeterUpdater::~MeterUpdater()
{
    stopTimer();
}

void MeterUpdater::setUpdateRate (int updatesPerSecond)
{
    // 12 updates per second give 83 ms; 0 or a negative rate is treated as 1 and gives 1000 ms.
    intervalMs = 1000 / juce::jmax (1, updatesPerSecond);

    // Only a running timer is restarted, so changing the rate never switches a stopped clock on.
    if (isTimerRunning())
        startTimer (intervalMs);
}

void MeterUpdater::setActive (bool shouldBeActive)
{
    if (shouldBeActive)
        startTimer (intervalMs);
    else
        stopTimer();
}

void MeterUpdater::addMeter (LevelMeter* meter)
{
    const juce::ScopedLock sl (lock);

    for (auto& ref : meters)
        if (ref.get() == meter)
            return;

    meters.add (meter);
}

void MeterUpdater::removeMeter (LevelMeter* meter)
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < meters.size(); ++i)
    {
        if (meters.getReference (i).get() == meter)
        {
            meters.remove (i);
            return;
        }
    }
}

int MeterUpdater::getNumMeters() const
{
    const juce::ScopedLock sl (lock);
    return meters.size();
}

void MeterUpdater::timerCallback()
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < meters.size(); ++i)
        if (auto* meter = meters.getReference (i).get())
            meter->updateLevels();
}
