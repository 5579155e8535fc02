#include "ui/panels/MeterUpdater.h"

MeterUpdater::MeterUpdater (int updatesPerSecond)
    : intervalMs (1000 / juce::jmax (1, updatesPerSecond))
{
}

MeterUpdater::~MeterUpdater()
{
    stopTimer();
}

void MeterUpdater::setActive (bool shouldBeActive)
{
    if (shouldBeActive)
        startTimer (intervalMs);
    else
        stopTimer();
}
