#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The DSP-load monitor: every 500 ms it samples the device manager's CPU load and xrun counts,
    turns the load into a processing time per block, keeps a peak, and reports a block overload
    as full load.

    The xrun count is counted from a base: 50 until the first reset (so the first xruns of a
    device that reports some at start are not shown), then the device manager's count at the
    last reset. Every change of the device manager with a device open resets it and takes the
    device's sample rate and buffer size.

    Message thread only.
*/
class ProcessingTimeTracker : public juce::Timer,
                              public juce::ChangeListener
{
public:
    /** What the tracker reads of the audio device: the device manager by default, a fake in
        tests. */
    struct LoadSource
    {
        virtual ~LoadSource() = default;

        /** The proportion of the block duration spent in the audio callbacks, 0 to 1. */
        virtual double getCpuLoad() = 0;

        /** The device's own xruns plus the overloads of the load measurer. */
        virtual int getTotalXRunCount() = 0;

        /** The overloads counted by the load measurer alone since its last reset. */
        virtual int getOverloadCount() = 0;

        /** Restarts the load measurer's overload count; nothing without an open device. */
        virtual void resetLoadMeasurer() = 0;

        virtual bool isDeviceOpen() = 0;
        virtual double getDeviceSampleRate() = 0;
        virtual int getDeviceBufferSize() = 0;
    };

    /** Registers with the device manager's change broadcaster; starts the 500 ms timer when
        asked. */
    ProcessingTimeTracker (juce::AudioDeviceManager* deviceManager, bool startTimerNow);

    /** The same with another source of the figures (tests). */
    ProcessingTimeTracker (juce::AudioDeviceManager* deviceManager,
                           std::unique_ptr<LoadSource> source,
                           bool startTimerNow);

    ~ProcessingTimeTracker() override;

    /** Samples the figures (every 500 ms). */
    void timerCallback() override;

    /** The sample rate, at least 1. */
    virtual void setSampleRate (double newSampleRate);

    /** The buffer size; 1 for sizes below 2. */
    virtual void setBufferSize (int newBufferSize);

    /** A change of the device manager: with a device open, resets the xrun count and takes the
        device's sample rate and buffer size. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    double getCpuUsage() const noexcept       { return cpuUsage; }
    double getPeakCpuUsage() const noexcept   { return peakCpuUsage; }
    int getXRunCount() const noexcept         { return xrunCount; }
    int getOverloadCount() const noexcept     { return overloadCount; }

    /** Buffer size / sample rate x 1000 x CPU usage. */
    double getProcessingTimeMs() const noexcept;

    /** CPU usage and peak to 0. */
    void resetPeak() noexcept;

    /** Overload and xrun counts to 0, the load measurer restarted, and the xrun base set to the
        current total, so the next sample also shows no xruns. */
    void resetXRunCount();

    static constexpr int timerIntervalMs = 500;

private:
    class DeviceManagerLoadSource;

    /** The rate at least 1 (a rate that is no number keeps current); sizes below 2 become 1. */
    static double limitedSampleRate (double rate, double current) noexcept;
    static int limitedBufferSize (int size) noexcept;

    juce::AudioDeviceManager* deviceManager = nullptr;
    std::unique_ptr<LoadSource> loadSource;

    double peakCpuUsage = 0.0;
    double cpuUsage = 0.0;
    int xrunCount = 0;
    int xrunBase = 50;
    int overloadCount = 0;
    int lastOverloadCount = 0;
    double sampleRate = 48000.0;
    int bufferSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingTimeTracker)
};
