// The device callback on the test rig's JACK dummy server, with the whole audio core: a lock the
// message thread holds never stalls it, and a block that overruns the period never lets the raw
// inputs reach the outputs.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"
#include "rig/StubProcessor.h"

#include <atomic>

using velunor::test::JackServer;

namespace
{
    /** A second callback of the device: the device manager runs it right after the program's own
        callback on the same thread, so a stalled program callback stalls it too. It notes the
        longest time between two blocks while it watches. */
    class CallbackWatcher final : public juce::AudioIODeviceCallback
    {
    public:
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        // audio thread: no locks, no allocation
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int channel = 0; channel < numOutputs; ++channel)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);

            const auto now = juce::Time::getMillisecondCounterHiRes();

            if (watching.load())
            {
                if (const auto previous = lastBlockMs.load(); previous > 0.0)
                    longestGapMs.store (juce::jmax (longestGapMs.load(), now - previous));

                ++blocksWatched;
            }

            lastBlockMs.store (now);
        }

        void startWatching()
        {
            longestGapMs = 0.0;
            blocksWatched = 0;
            watching = true;
        }

        std::atomic<bool> watching { false };
        std::atomic<double> lastBlockMs { 0.0 }, longestGapMs { 0.0 };
        std::atomic<int> blocksWatched { 0 };
    };

    /** Busy for a number of periods in every sixteenth block: the program misses its deadline. */
    class PeriodOverrunner final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
    public:
        PeriodOverrunner()
            : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                              .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

        const juce::String getName() const override   { return "Overrunner"; }
        void prepareToPlay (double, int) override      {}
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
        {
            if (++blocks % 16 != 0)
                return;

            const auto busyMs = 2000.0 * JackServer::getBlockSize() / JackServer::sampleRate;   // two periods

            for (const auto until = juce::Time::getMillisecondCounterHiRes() + busyMs; juce::Time::getMillisecondCounterHiRes() < until;) {}
        }

        std::atomic<int> blocks { 0 };
    };

    /** The audio core on the test server's JACK device, started. */
    struct CoreOnJack
    {
        CoreOnJack()
        {
            if (! serverRunning)
                return;

            JackServer::retryWhileBusy (core, [this] { core.loadAudioMidiSettings(); });
            core.getProcessingGraph().setNumberOfThreads (1);
        }

        bool isRunning() const   { return serverRunning && core.getCurrentAudioDevice() != nullptr; }

        juce::String describe() const
        {
            return serverError + velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
        }

        ~CoreOnJack()
        {
            core.muteAndStopAudio();
            core.closeAudioDevice();
        }

        juce::String serverError;
        const bool serverRunning = JackServer::ensureRunning (serverError);
        AudioCore core { nullptr };
    };
}

//==============================================================================
TEST (JackDeviceCallback, ALockTheMessageThreadHoldsNeverStallsTheCallback)
{
    CoreOnJack program;
    ASSERT_TRUE (program.isRunning()) << program.describe();

    auto& core = program.core;
    core.startAudio();

    CallbackWatcher watcher;
    core.addAudioCallback (&watcher);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return watcher.lastBlockMs.load() > 0.0; }));

    // The graph's callback lock: the message thread takes it to suspend and prepare the graph.
    constexpr double holdMs = 600.0;
    {
        const juce::ScopedLock held (core.getProcessingGraph().getCallbackLock());
        watcher.startWatching();
        juce::Thread::sleep ((int) holdMs);
        watcher.watching = false;
    }

    const auto periodMs = 1000.0 * JackServer::getBlockSize() / JackServer::sampleRate;
    EXPECT_LT (watcher.longestGapMs.load(), holdMs / 2)
        << "the device stood still while the lock was held; period " << periodMs << " ms";
    EXPECT_GT (watcher.blocksWatched.load(), (int) (holdMs / periodMs / 4));

    core.removeAudioCallback (&watcher);
}

TEST (JackDeviceCallback, BlocksThatOverrunThePeriodNeverLetTheInputsReachTheOutputs)
{
    CoreOnJack program;
    ASSERT_TRUE (program.isRunning()) << program.describe();

    auto& core = program.core;
    auto& router = core.getRouter();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 2
                                                     && router.getNumHardwareOutputChannels() >= 2; }));

    // Nothing is routed from an input to an output.
    auto overrunner = std::make_shared<PeriodOverrunner>();
    router.addNode (overrunner, 10);
    core.startAudio();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return core.getProcessingGraph().isGraphReady() && overrunner->blocks.load() > 0; }, 10000));

    velunor::test::JackToneClient tone ("velunor-tone", 441.0, 0.5f, 6.0);
    ASSERT_TRUE (tone.isOpen()) << tone.getError();
    ASSERT_TRUE (tone.connectToProgram());
    velunor::test::pumpFor (500);

    const auto xrunsBefore = tone.getXRunCount();
    tone.startRecording();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tone.getNumRecorded() >= (int) (4 * JackServer::sampleRate); }, 20000));

    EXPECT_GT (tone.getXRunCount(), xrunsBefore) << "the overruns must make the server miss periods, or this shows nothing";

    const auto numRecorded = tone.getNumRecorded();

    for (int port = 0; port < 2; ++port)
    {
        int loudSamples = 0;

        for (int i = 0; i < numRecorded; ++i)
            if (tone.getRecorded (port)[(size_t) i] != 0.0f)
                ++loudSamples;

        EXPECT_EQ (loudSamples, 0) << "output " << port + 1 << " carried sound with nothing routed to it";
    }
}
