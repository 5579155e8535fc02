/*
 * Checks how ProcessingTimeTracker turns raw load, xrun and overload figures into CPU usage, peak,
 * counts and a processing time in milliseconds. Most tests run without audio hardware: they write
 * to a shared Figures struct, call the timer callback by hand and read the getters, so each tick
 * has a known input and result. One test uses a real device manager that has no device. The last
 * one needs a running JACK server and a pumped message loop, because there the load comes from a
 * live callback and the ticks from the real timer.
 */
#include <gtest/gtest.h>

#include "engine/ProcessingTimeTracker.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    /** The figures a test sets; the fake source reads them. */
    struct Figures
    {
        double load = 0.0;
        int totalXRuns = 0;
        int overloads = 0;
        int measurerResets = 0;
        bool deviceOpen = false;
        double deviceRate = 48000.0;
        int deviceBufferSize = 512;
    };

    // Holds only a reference to the figures, so a test can still change them after the tracker has
    // taken ownership of the source.
    class FakeLoadSource final : public ProcessingTimeTracker::LoadSource
    {
    public:
        explicit FakeLoadSource (Figures& f) : figures (f) {}

        double getCpuLoad() override          { return figures.load; }
        int getTotalXRunCount() override      { return figures.totalXRuns; }
        int getOverloadCount() override       { return figures.overloads; }
        // Counts the reset and clears the overloads only while a device is open. A test that wants
        // to see a reset of the measurer therefore has to set deviceOpen first.
        void resetLoadMeasurer() override     { if (figures.deviceOpen) { ++figures.measurerResets; figures.overloads = 0; } }
        bool isDeviceOpen() override          { return figures.deviceOpen; }
        double getDeviceSampleRate() override { return figures.deviceRate; }
        int getDeviceBufferSize() override    { return figures.deviceBufferSize; }

    private:
        Figures& figures;
    };

    struct FakeTracker
    {
        // Ticks come only from tick(), with no timer between them, so a test decides exactly how
        // many samples the tracker has taken.
        FakeTracker() : tracker (&manager, std::make_unique<FakeLoadSource> (figures), false) {}

        // The figures must be in place before the callback runs, because the callback is what
        // samples them.
        void tick (double load, int totalXRuns, int overloads)
        {
            figures.load = load;
            figures.totalXRuns = totalXRuns;
            figures.overloads = overloads;
            tracker.timerCallback();
        }

        // figures and manager stay declared above tracker: members are built in this order and
        // destroyed in reverse, so both outlive the tracker that uses them.
        Figures figures;
        juce::AudioDeviceManager manager;   // never opened: only a broadcaster to register with
        ProcessingTimeTracker tracker;
    };
}

//==============================================================================
TEST (ProcessingTimeTracker, TicksTurnTheFiguresIntoLoadPeakAndXRuns)
{
    // The first three values go in; the last four are what the getters must return right after
    // that tick.
    struct Tick
    {
        double load;
        int totalXRuns, overloads;
        double cpu, peak;
        int xruns, overloadCount;
    };

    struct Case
    {
        const char* name;
        std::vector<Tick> ticks;
    };

    // Example for the rising overload count: the second tick has 51 xruns, 51 - 50 = 1, and its
    // overloads go from 0 to 1, so the CPU usage is 1.0 and not the measured 0.4. At the third
    // tick the overloads stay at 1, so the usage is the plain 0.2 again while the peak remains
    // 1.0.
    const Case cases[] = {
        { "before the first reset the base is 50: 60 shows 10", { { 0.2, 60, 0, 0.2, 0.2, 10, 0 } } },
        { "before the first reset 30 shows 0", { { 0.2, 30, 0, 0.2, 0.2, 0, 0 } } },
        { "the peak keeps the highest load",
          { { 0.5, 0, 0, 0.5, 0.5, 0, 0 }, { 0.3, 0, 0, 0.3, 0.5, 0, 0 }, { 0.7, 0, 0, 0.7, 0.7, 0, 0 } } },
        { "a rising overload count is full load",
          { { 0.3, 0, 0, 0.3, 0.3, 0, 0 }, { 0.4, 51, 1, 1.0, 1.0, 1, 1 }, { 0.2, 51, 1, 0.2, 1.0, 1, 1 } } },
        { "an overload at the first tick", { { 0.1, 0, 2, 1.0, 1.0, 0, 2 } } },
        { "a falling overload count is no overload", { { 0.2, 0, 3, 1.0, 1.0, 0, 3 }, { 0.25, 0, 1, 0.25, 1.0, 0, 1 } } },
        { "xruns never go below 0", { { 0.0, 70, 0, 0.0, 0.0, 20, 0 }, { 0.0, 10, 0, 0.0, 0.0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new tracker, since the peak and the last overload count carry over from
        // tick to tick.
        FakeTracker f;

        for (size_t i = 0; i < c.ticks.size(); ++i)
        {
            const auto& t = c.ticks[i];
            f.tick (t.load, t.totalXRuns, t.overloads);

            EXPECT_DOUBLE_EQ (f.tracker.getCpuUsage(), t.cpu) << "tick " << i;
            EXPECT_DOUBLE_EQ (f.tracker.getPeakCpuUsage(), t.peak) << "tick " << i;
            EXPECT_EQ (f.tracker.getXRunCount(), t.xruns) << "tick " << i;
            EXPECT_EQ (f.tracker.getOverloadCount(), t.overloadCount) << "tick " << i;
        }
    }
}

TEST (ProcessingTimeTracker, ProcessingTimeIsTheLoadShareOfTheBlockWithLimitedRateAndSize)
{
    struct Case
    {
        double sampleRate;
        int bufferSize;
        double load;
        double expectedMs;
    };

    // The expected time is size / rate * 1000 * load. With the rate raised to 1, a block of 512
    // lasts 512000 ms, and half of that is 256000 ms.
    const Case cases[] = {
        { 48000.0, 512, 0.5, 512.0 / 48000.0 * 1000.0 * 0.5 },   // 5.333 ms
        { 44100.0, 256, 1.0, 256.0 / 44100.0 * 1000.0 },
        { 48000.0, 512, 0.0, 0.0 },
        { 0.0, 512, 0.5, 512.0 * 1000.0 * 0.5 },                 // rate at least 1
        { -10.0, 512, 0.5, 512.0 * 1000.0 * 0.5 },
        { 48000.0, 1, 0.5, 1.0 / 48000.0 * 1000.0 * 0.5 },       // sizes below 2 become 1
        { 48000.0, 0, 0.5, 1.0 / 48000.0 * 1000.0 * 0.5 },
        { 48000.0, -64, 0.5, 1.0 / 48000.0 * 1000.0 * 0.5 },
        { 48000.0, 2, 0.5, 2.0 / 48000.0 * 1000.0 * 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.bufferSize) + " samples");
        FakeTracker f;
        f.tracker.setSampleRate (c.sampleRate);
        f.tracker.setBufferSize (c.bufferSize);
        f.tick (c.load, 0, 0);

        EXPECT_NEAR (f.tracker.getProcessingTimeMs(), c.expectedMs, 1.0e-9);
    }

    FakeTracker f;
    f.tick (0.5, 0, 0);
    EXPECT_NEAR (f.tracker.getProcessingTimeMs(), 5.333333333, 1.0e-6) << "the defaults: 48000 Hz, 512 samples";

    // NaN compares false with every number. Had it been taken into the calculation, the result
    // would be NaN too and fail the check below.
    f.tracker.setSampleRate (std::nan (""));
    EXPECT_NEAR (f.tracker.getProcessingTimeMs(), 5.333333333, 1.0e-6) << "a rate that is no number is ignored";
}

TEST (ProcessingTimeTracker, ResetsStartTheCountsAfresh)
{
    FakeTracker f;
    // Without an open device the fake ignores the measurer reset, and the overload count would
    // stay at 2 below.
    f.figures.deviceOpen = true;
    // No reset has happened yet, so the base is still 50: 62 - 50 = 12.
    f.tick (0.4, 62, 0);
    EXPECT_EQ (f.tracker.getXRunCount(), 12);

    // The overloads rise from 0 to 2, which counts as full load and lifts the peak to 1.0 although
    // the measured load is 0.9.
    f.tick (0.9, 62, 2);
    EXPECT_EQ (f.tracker.getOverloadCount(), 2);
    EXPECT_DOUBLE_EQ (f.tracker.getPeakCpuUsage(), 1.0);

    f.tracker.resetXRunCount();
    EXPECT_EQ (f.tracker.getOverloadCount(), 0);
    EXPECT_EQ (f.tracker.getXRunCount(), 0) << "at once, before the next sample";
    EXPECT_EQ (f.figures.measurerResets, 1);

    // The overloads fall from 2 to 0 here, which is no overload, so the usage is the measured 0.3.
    f.tick (0.3, 62, 0);
    EXPECT_EQ (f.tracker.getXRunCount(), 0) << "the base is the count at the reset";
    EXPECT_DOUBLE_EQ (f.tracker.getCpuUsage(), 0.3);
    EXPECT_DOUBLE_EQ (f.tracker.getPeakCpuUsage(), 1.0) << "the xrun reset leaves the peak";

    // Counted from the new base: 65 - 62 = 3.
    f.tick (0.3, 65, 0);
    EXPECT_EQ (f.tracker.getXRunCount(), 3);

    // Clears the current usage along with the peak, without waiting for the next tick.
    f.tracker.resetPeak();
    EXPECT_EQ (f.tracker.getCpuUsage(), 0.0);
    EXPECT_EQ (f.tracker.getPeakCpuUsage(), 0.0);
    EXPECT_EQ (f.tracker.getXRunCount(), 3) << "the peak reset leaves the xruns";
}

TEST (ProcessingTimeTracker, ADeviceChangeResetsAndTakesTheDeviceFiguresOnlyWithADevice)
{
    struct Case
    {
        const char* name;
        bool deviceOpen;
        double deviceRate;
        int deviceBufferSize;
        int xrunsAfter;          // at a tick with 60 total xruns
        double processingMs;     // at a load of 1.0
    };

    // Without a device the base stays 50 and the default block holds, giving 60 - 50 = 10 xruns
    // and 10.667 ms. With one, 60 becomes the base, and 64 samples at 96 kHz last 0.667 ms. In the
    // last case the rate 0 is raised to 1, so a single sample lasts 1000 ms.
    const Case cases[] = {
        { "no device: nothing changes", false, 96000.0, 64, 10, 512.0 / 48000.0 * 1000.0 },
        { "a device: reset and its figures", true, 96000.0, 64, 0, 64.0 / 96000.0 * 1000.0 },
        { "a device's figures are limited", true, 0.0, 1, 0, 1.0 * 1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeTracker f;
        f.figures.deviceOpen = c.deviceOpen;
        f.figures.deviceRate = c.deviceRate;
        f.figures.deviceBufferSize = c.deviceBufferSize;
        // Set before the device change, because the reset takes the total at that moment as its
        // new base.
        f.figures.totalXRuns = 60;

        f.tracker.changeListenerCallback (&f.manager);
        f.tick (1.0, 60, 0);

        EXPECT_EQ (f.tracker.getXRunCount(), c.xrunsAfter);
        EXPECT_EQ (f.figures.measurerResets, c.deviceOpen ? 1 : 0);
        EXPECT_NEAR (f.tracker.getProcessingTimeMs(), c.processingMs, 1.0e-9);
    }
}

TEST (ProcessingTimeTracker, OnADeviceManagerWithoutDeviceItReadsNothing)
{
    juce::AudioDeviceManager manager;
    ProcessingTimeTracker tracker (&manager, true);

    EXPECT_TRUE (tracker.isTimerRunning());
    EXPECT_EQ (tracker.getTimerInterval(), 500);

    // Called directly, as nothing here pumps the message loop that would deliver the timer's own
    // ticks.
    tracker.timerCallback();
    EXPECT_EQ (tracker.getCpuUsage(), 0.0);
    EXPECT_EQ (tracker.getXRunCount(), 0);
    EXPECT_EQ (tracker.getOverloadCount(), 0);

    // The device change, the reset and the tick after them must all cope with a manager that has
    // no current device.
    tracker.changeListenerCallback (&manager);
    tracker.resetXRunCount();
    tracker.timerCallback();
    EXPECT_EQ (tracker.getXRunCount(), 0);

    ProcessingTimeTracker idle (&manager, false);
    EXPECT_FALSE (idle.isTimerRunning());
}

//==============================================================================
namespace
{
    /** A callback with some work to measure. */
    struct BusyCallback final : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            float sum = 0.0f;
            for (int round = 0; round < 200; ++round)
                for (int i = 0; i < numSamples; ++i)
                    sum += std::sin ((float) (i + round) * 0.001f);

            // The result goes into the outputs so that the compiler can't drop the loop above as
            // unused work. The tiny factor keeps it all but inaudible. Output pointers may be null
            // for inactive channels.
            for (int channel = 0; channel < numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    juce::FloatVectorOperations::fill (outputs[channel], sum * 1.0e-9f, numSamples);

            blocks.fetch_add (1);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        // Atomic because the audio thread counts while the test thread reads.
        std::atomic<int> blocks { 0 };
    };
}

TEST (JackProcessingTimeTracker, FollowsTheRealDeviceOpenedAfterIt)
{
    juce::String error;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;

    // Created before any device, as the audio core does.
    juce::AudioDeviceManager manager;
    ProcessingTimeTracker tracker (&manager, true);

    auto* device = velunor::test::JackServer::openDevice (manager);
    ASSERT_NE (device, nullptr) << "JACK type opened no device";

    BusyCallback callback;
    manager.addAudioCallback (&callback);

    // The timer samples the load of the running device; the processing time is that share of a
    // 256-sample block at 48 kHz, which the device change gave the tracker.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return callback.blocks.load() > 50 && tracker.getCpuUsage() > 0.0; }, 10000));
    // Timer ticks arrive through the message loop, which is not pumped from here on, so the usage,
    // peak and time compared below belong to the same tick.
    const auto cpu = tracker.getCpuUsage();
    EXPECT_LE (cpu, 1.0);
    EXPECT_GE (tracker.getPeakCpuUsage(), cpu);
    EXPECT_NEAR (tracker.getProcessingTimeMs(),
                 velunor::test::JackServer::getBlockSize() / velunor::test::JackServer::sampleRate * 1000.0 * cpu, 1.0e-9);

    // The callback is destroyed before the manager, so it has to be removed while it still exists.
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();
}
