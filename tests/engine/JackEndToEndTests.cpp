// End to end on the test rig's JACK dummy server: a tone played into the program's inputs by a
// small JACK client goes through the router and the processing graph and comes back out of the
// program's outputs at the processor's gain, sample for sample, with no xrun and no allocation on
// the audio thread over ten seconds. These run one at a time (ctest runs them serially).
#include <gtest/gtest.h>

#include "engine/GraphTestProcessor.h"

#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

using velunor::test::JackServer;
using velunor::test::JackToneClient;

namespace
{
    /** Runs the processing graph for the device callback under a real-time guard that counts
        what the audio thread allocates or frees while the graph renders (workers included in
        the graph's own tests). */
    class GuardedGraph final : public juce::AudioProcessor
    {
    public:
        explicit GuardedGraph (AudioEngine::ProcessingGraph& g) : graph (g) {}

        std::atomic<size_t> violations { 0 };
        std::atomic<int> blocks { 0 };

        const juce::String getName() const override   { return "Guarded"; }
        void prepareToPlay (double rate, int block) override
        {
            graph.setRateAndBufferSizeDetails (rate, block);
            graph.prepareToPlay (rate, block);
        }
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            velunor::test::RealtimeGuard guard (velunor::test::RealtimeGuard::OnViolation::countOnly);
            graph.processBlock (buffer, midi);
            violations += guard.getViolationCount();
            ++blocks;
        }
        double getTailLengthSeconds() const override   { return 0.0; }
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }
        juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
        bool hasEditor() const override                { return false; }
        int getNumPrograms() override                  { return 0; }
        int getCurrentProgram() override               { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override   { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        AudioEngine::ProcessingGraph& graph;
    };

    /** The delay, in samples, at which the recording is the tone times the gain; -1 when there
        is none up to maxDelay. */
    int findDelay (const std::vector<float>& played, const std::vector<float>& recorded, int numSamples, float gain, int maxDelay)
    {
        for (int d = 0; d <= maxDelay; ++d)
        {
            bool matches = true;

            for (int i = 4096; i < 4096 + 512 && matches; ++i)
                matches = std::abs (recorded[(size_t) i] - gain * played[(size_t) (i - d)]) < 1.0e-6f;

            if (matches && numSamples > 4096 + 512)
                return d;
        }

        return -1;
    }
}

TEST (JackEndToEnd, AToneGoesThroughTheGraphAtTheExpectedGainWithNoXrun)
{
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    AudioCore core (nullptr);
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    ASSERT_EQ (core.getCurrentAudioDeviceType(), "JACK");
    core.getProcessingGraph().setNumberOfThreads (1);

    // The program's inputs 1 and 2 through a processor at half gain to its outputs 1 and 2.
    auto& router = core.getRouter();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 2
                                                     && router.getNumHardwareOutputChannels() >= 2; }))
        << router.getNumHardwareInputChannels() << " in, " << router.getNumHardwareOutputChannels() << " out";
    auto halfGain = std::make_shared<velunor::test::GraphTestProcessor> (2, 2, 0.5f);
    router.addNode (halfGain, 10);

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_TRUE (router.addConnection (1, 10, ch, ch, false));
        ASSERT_TRUE (router.addConnection (10, 2, ch, ch, false));
    }

    GuardedGraph guarded (core.getProcessingGraph());
    core.getGraphProcessor().setProcessor (&guarded);
    core.startAudio();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return core.getProcessingGraph().isGraphReady() && guarded.blocks.load() > 10; }, 10000));

    JackToneClient tone ("velunor-tone", 441.0, 0.5f, 11.0);
    ASSERT_TRUE (tone.isOpen()) << tone.getError();
    ASSERT_TRUE (tone.connectToProgram());

    // JACK reorders its clients when ports are connected, which can cost a period or two: the
    // count starts once the connections have settled.
    velunor::test::pumpFor (1000);
    const auto xrunsBefore = core.getXRunCount();
    const auto clientXrunsBefore = tone.getXRunCount();
    tone.startRecording();
    velunor::test::pumpFor (10000);

    const auto numRecorded = tone.getNumRecorded();
    EXPECT_GE (numRecorded, (int) (9.5 * JackServer::sampleRate)) << "ten seconds of blocks";
    EXPECT_EQ (tone.getXRunCount() - clientXrunsBefore, 0);
    EXPECT_EQ (core.getXRunCount() - xrunsBefore, 0);
    EXPECT_EQ (guarded.violations.load(), 0u) << "the audio thread allocated or freed while the graph rendered";

    // Sample for sample: the tone at half gain, at one constant delay, on both outputs.
    const auto delay = findDelay (tone.getPlayed(), tone.getRecorded (0), numRecorded, 0.5f, 4 * JackServer::blockSize);
    ASSERT_GE (delay, 0) << "the tone at half gain never came back";

    for (int port = 0; port < 2; ++port)
    {
        const auto& recorded = tone.getRecorded (port);
        int mismatches = 0;

        for (int i = delay + JackServer::blockSize; i < numRecorded; ++i)
            if (std::abs (recorded[(size_t) i] - 0.5f * tone.getPlayed()[(size_t) (i - delay)]) > 1.0e-6f)
                ++mismatches;

        EXPECT_EQ (mismatches, 0) << "output " << port + 1 << ", delay " << delay;
    }

    core.getGraphProcessor().setProcessor (&core.getProcessingGraph());
    core.muteAndStopAudio();
    core.closeAudioDevice();
}
