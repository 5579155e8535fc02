/*
 * Turns the running totals of the audio device into figures that can be reset, by subtracting
 * remembered bases rather than clearing the manager's own counters. The tracker reads every figure
 * through its LoadSource, on two paths: a timer tick samples load and counts, and a device change
 * resets the counts and then takes the new rate and buffer size. Each tick compares the overload
 * count with that of the tick before to decide whether to report full load. The processing time
 * combines what both paths leave behind.
 */
#include "engine/ProcessingTimeTracker.h"

#include <cmath>

//==============================================================================
/** The figures of a juce::AudioDeviceManager. Its load measurer is private: the measurer's
    overload count is the manager's total xrun count less the device's own, and a reset of it is
    kept as a base that later counts are taken from (the manager restarts the measurer itself
    whenever a device starts). */
class ProcessingTimeTracker::DeviceManagerLoadSource final : public ProcessingTimeTracker::LoadSource
{
public:
    explicit DeviceManagerLoadSource (juce::AudioDeviceManager* managerToUse) : manager (managerToUse) {}

    double getCpuLoad() override
    {
        return manager != nullptr ? manager->getCpuUsage() : 0.0;
    }

    int getTotalXRunCount() override
    {
        return manager != nullptr ? manager->getXRunCount() : 0;
    }

    int getOverloadCount() override
    {
        // A restarted measurer counts from 0 again while the base stays, so the difference can
        // turn negative: base 7 and a fresh count of 2 give 0, not -5, until the next reset takes
        // a new base.
        return juce::jmax (0, getMeasurerOverloads() - overloadBase);
    }

    void resetLoadMeasurer() override
    {
        if (isDeviceOpen())
            overloadBase = getMeasurerOverloads();
    }

    bool isDeviceOpen() override
    {
        return manager != nullptr && manager->getCurrentAudioDevice() != nullptr;
    }

    double getDeviceSampleRate() override
    {
        auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
        return device != nullptr ? device->getCurrentSampleRate() : 0.0;
    }

    int getDeviceBufferSize() override
    {
        auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
        return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    }

private:
    int getMeasurerOverloads() const
    {
        if (manager == nullptr)
            return 0;

        auto* device = manager->getCurrentAudioDevice();
        // A device that cannot count xruns reports -1, which the manager's total treats as 0.
        // Clamping it the same way keeps the difference exact: a total of 5 with a device count of
        // -1 gives 5 overloads, not 6.
        const auto deviceXRuns = device != nullptr ? juce::jmax (0, device->getXRunCount()) : 0;
        return juce::jmax (0, manager->getXRunCount() - deviceXRuns);
    }

    juce::AudioDeviceManager* manager = nullptr;
    int overloadBase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManagerLoadSource)
};

//==============================================================================
ProcessingTimeTracker::ProcessingTimeTracker (juce::AudioDeviceManager* manager, bool startTimerNow)
    : ProcessingTimeTracker (manager, std::make_unique<DeviceManagerLoadSource> (manager), startTimerNow)
{
}

// A null source falls back to the device manager's figures, so loadSource is always set and the
// callbacks use it unchecked.
ProcessingTimeTracker::ProcessingTimeTracker (juce::AudioDeviceManager* manager,
                                              std::unique_ptr<LoadSource> source,
                                              bool startTimerNow)
    : deviceManager (manager),
      loadSource (source != nullptr ? std::move (source) : std::make_unique<DeviceManagerLoadSource> (manager))
{
    if (deviceManager != nullptr)
        deviceManager->addChangeListener (this);

    if (startTimerNow)
        startTimer (timerIntervalMs);
}

ProcessingTimeTracker::~ProcessingTimeTracker()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    stopTimer();
}

//==============================================================================
void ProcessingTimeTracker::timerCallback()
{
    auto load = loadSource->getCpuLoad();
    // With the initial base of 50, a total of 12 shows as 0 and a total of 53 as 3.
    xrunCount = juce::jmax (0, loadSource->getTotalXRunCount() - xrunBase);

    const auto overloads = loadSource->getOverloadCount();
    cpuUsage = load;
    overloadCount = overloads;

    // Only a rise since the last tick counts as full load. Going from 3 to 4 shows 1.0 for one
    // tick; if the count stays at 4, the next tick shows the measured load again, while the peak
    // keeps 1.0 until resetPeak.
    if (overloads - lastOverloadCount > 0)
    {
        cpuUsage = 1.0;
        load = 1.0;
    }

    // Stored also when the count has fallen after a reset, so later rises are measured from the
    // lower figure.
    lastOverloadCount = overloads;
    peakCpuUsage = juce::jmax (peakCpuUsage, load);
}

double ProcessingTimeTracker::limitedSampleRate (double rate, double current) noexcept
{
    // The lower limit keeps the division in getProcessingTimeMs away from zero.
    return std::isfinite (rate) ? juce::jmax (rate, 1.0) : current;
}

int ProcessingTimeTracker::limitedBufferSize (int size) noexcept
{
    return size < 2 ? 1 : size;
}

void ProcessingTimeTracker::setSampleRate (double newSampleRate)
{
    sampleRate = limitedSampleRate (newSampleRate, sampleRate);
}

void ProcessingTimeTracker::setBufferSize (int newBufferSize)
{
    bufferSize = limitedBufferSize (newBufferSize);
}

void ProcessingTimeTracker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! loadSource->isDeviceOpen())
        return;

    resetXRunCount();

    const auto deviceRate = loadSource->getDeviceSampleRate();
    const auto deviceBufferSize = loadSource->getDeviceBufferSize();

    setSampleRate (deviceRate);
    setBufferSize (deviceBufferSize);

    // Again past the virtual setters, so an override cannot leave the fields unlimited.
    sampleRate = limitedSampleRate (deviceRate, sampleRate);
    bufferSize = limitedBufferSize (deviceBufferSize);
}

//==============================================================================
double ProcessingTimeTracker::getProcessingTimeMs() const noexcept
{
    // For example, 512 samples at 48000 Hz last about 10.67 ms, so a usage of 0.5 gives about 5.33
    // ms.
    return (double) bufferSize / sampleRate * 1000.0 * cpuUsage;
}

void ProcessingTimeTracker::resetPeak() noexcept
{
    cpuUsage = 0.0;
    peakCpuUsage = 0.0;
}

void ProcessingTimeTracker::resetXRunCount()
{
    overloadCount = 0;
    xrunCount = 0;
    loadSource->resetLoadMeasurer();
    // Read after the measurer's reset: if a source's total drops with that reset, an earlier
    // reading would leave the base too high and hide the next xruns.
    xrunBase = loadSource->getTotalXRunCount();
}
