// End to end on the test rig's JACK dummy server: a tone played into the program's inputs by a
// small JACK client goes through the router and the processing graph and comes back out of the
// program's outputs at the processor's gain, sample for sample, with no xrun and no allocation on
// the audio thread over ten seconds (an xrun counts unless the machine itself stood still around
// it, see MachineStallMonitor); a hosted plug-in in the live graph changes the sound as its
// parameter says. These run one at a time (ctest runs them serially).
#include <gtest/gtest.h>

#include "engine/GraphTestProcessor.h"
#include "engine/JackEndToEndHelpers.h"
#include "model/HostedPluginHelpers.h"

#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"

using velunor::test::JackServer;
using velunor::test::JackToneClient;
using velunor::test::GuardedGraph;
using velunor::test::findDelay;
using velunor::test::countMismatches;

namespace
{
    /** The program on the test server's JACK device, with a processor routed from inputs 1 and
        2 to outputs 1 and 2 through the graph, and the tone client connected to both sides. */
    struct ProgramOnJack
    {
        ProgramOnJack() = default;

        /** The device callback runs the graph through a GuardedGraph (timing its blocks; with
            guardAllocations, under the real-time guard too). */
        void start (std::shared_ptr<juce::AudioProcessor> processor, bool guardAllocations = false)
        {
            ASSERT_TRUE (serverRunning) << serverError;

            JackServer::retryWhileBusy (core, [this] { core.loadAudioMidiSettings(); });
            ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
            ASSERT_EQ (core.getCurrentAudioDeviceType(), "JACK");
            core.getProcessingGraph().setNumberOfThreads (1);

            auto& router = core.getRouter();
            ASSERT_TRUE (velunor::test::pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 2
                                                             && router.getNumHardwareOutputChannels() >= 2; }))
                << router.getNumHardwareInputChannels() << " in, " << router.getNumHardwareOutputChannels() << " out";

            router.addNode (processor, nodeId);

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_TRUE (router.addConnection (1, nodeId, ch, ch, false));
                ASSERT_TRUE (router.addConnection (nodeId, 2, ch, ch, false));
            }

            guarded = std::make_unique<GuardedGraph> (core.getProcessingGraph(), guardAllocations);
            core.getGraphProcessor().setProcessor (guarded.get());

            core.startAudio();
            ASSERT_TRUE (velunor::test::pumpUntil ([&] { return core.getProcessingGraph().isGraphReady()
                                                             && core.getProcessingGraph().getNumGraphNodes() >= 3; }, 10000));

            ASSERT_TRUE (tone.isOpen()) << tone.getError();
            ASSERT_TRUE (tone.connectToProgram());

            // JACK reorders its clients when ports are connected, which can cost a period or
            // two: counting starts once the connections have settled.
            velunor::test::pumpFor (1000);
            machine = velunor::test::watchTheMachine();
            xrunsBefore = tone.getXRunCount();
            tone.startRecording();
        }

        velunor::test::RunVerdict judge() const   { return velunor::test::judgeRun (tone, xrunsBefore, *guarded, *machine); }

        ~ProgramOnJack()
        {
            core.getGraphProcessor().setProcessor (&core.getProcessingGraph());
            core.muteAndStopAudio();
            core.closeAudioDevice();
        }

        static constexpr int nodeId = 10;
        juce::String serverError;
        const bool serverRunning = JackServer::ensureRunning (serverError);
        AudioCore core { nullptr };
        std::unique_ptr<GuardedGraph> guarded;   // deleted before the core, once the destructor has taken it out of the callback
        JackToneClient tone { "velunor-tone", 441.0, 0.5f, 11.0 };
        std::unique_ptr<velunor::test::MachineStallMonitor> machine;
        int xrunsBefore = 0;
    };
}

TEST (JackEndToEnd, AToneGoesThroughTheGraphAtTheExpectedGainWithNoXrun)
{
    ProgramOnJack program;
    auto halfGain = std::make_shared<velunor::test::GraphTestProcessor> (2, 2, 0.5f);
    program.start (halfGain, true);
    ASSERT_FALSE (HasFatalFailure());

    velunor::test::pumpFor (10000);

    auto& tone = program.tone;
    const auto numRecorded = tone.getNumRecorded();
    EXPECT_GE (numRecorded, (int) (9.5 * JackServer::sampleRate)) << "ten seconds of blocks";
    const auto verdict = program.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;
    EXPECT_EQ (verdict.unexplainedLongBlocks, 0) << verdict.report;
    EXPECT_EQ (program.guarded->violations.load(), 0u) << "the audio thread allocated or freed while the graph rendered";

    // Sample for sample: the tone at half gain, at one constant delay, on both outputs.
    const auto delay = findDelay (tone, 0, 4096, 0.5f, 4 * JackServer::getBlockSize());
    ASSERT_GE (delay, 0) << "the tone at half gain never came back";

    for (int port = 0; port < 2; ++port)
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), numRecorded, 0.5f, delay, 1.0e-6f, verdict.glitches), 0)
            << "output " << port + 1 << ", delay " << delay << "; " << verdict.report;
}

// The rig's judgement itself: a block the program overruns is held against it, however much the
// machine stalls around it.
TEST (JackEndToEnd, ABlockThatOverrunsThePeriodIsHeldAgainstTheProgram)
{
    struct Overrunning final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
        Overrunning() : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                        .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

        const juce::String getName() const override   { return "Overrunning"; }
        void prepareToPlay (double, int) override      {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
        {
            if (const auto ms = overrunMs.exchange (0.0); ms > 0.0)
                for (const auto until = juce::Time::getMillisecondCounterHiRes() + ms; juce::Time::getMillisecondCounterHiRes() < until;) {}
        }
        bool acceptsMidi() const override    { return false; }
        bool producesMidi() const override   { return false; }

        std::atomic<double> overrunMs { 0.0 };
    };

    ProgramOnJack program;
    auto processor = std::make_shared<Overrunning>();
    program.start (processor);
    ASSERT_FALSE (HasFatalFailure());

    velunor::test::pumpFor (500);
    processor->overrunMs = 3000.0 * JackServer::getBlockSize() / JackServer::sampleRate;   // three periods
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return processor->overrunMs.load() == 0.0; }));
    velunor::test::pumpFor (500);

    const auto verdict = program.judge();
    EXPECT_EQ (verdict.unexplainedLongBlocks, 1) << verdict.report;
    EXPECT_GE (verdict.unexplainedXruns, 1) << verdict.report;
}

TEST (JackEndToEnd, APluginInTheGraphChangesTheSoundAsItsParameterSays)
{
    velunor::test::HostedPlugins plugins;
    auto instance = plugins.create (plugins.testGain());
    ASSERT_NE (instance, nullptr);
    auto* gain = velunor::test::findParameter (*instance, "Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (0.5f);   // 0 to 2: unity

    auto container = std::make_shared<PluginContainer> (std::move (instance), nullptr);
    container->setProcessorId (ProgramOnJack::nodeId);

    ProgramOnJack program;
    program.start (container);
    ASSERT_FALSE (HasFatalFailure());

    auto& tone = program.tone;
    const auto rate = (int) JackServer::sampleRate;
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tone.getNumRecorded() > 2 * rate; }, 10000));

    // The gain moved by its parameter while the sound plays: unity, then a quarter.
    gain->setValueNotifyingHost (0.125f);
    const auto changedBefore = tone.getNumRecorded();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return tone.getNumRecorded() > changedBefore + 2 * rate; }, 10000));
    const auto numRecorded = tone.getNumRecorded();
    const auto verdict = program.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;

    const auto delay = findDelay (tone, 0, rate, 1.0f, 4 * JackServer::getBlockSize());
    ASSERT_GE (delay, 0) << "the tone never came back at unity";
    EXPECT_EQ (findDelay (tone, 1, rate, 1.0f, 4 * JackServer::getBlockSize()), delay);
    EXPECT_EQ (findDelay (tone, 0, changedBefore + rate, 0.25f, 4 * JackServer::getBlockSize()), delay) << "the new gain is heard";

    for (int port = 0; port < 2; ++port)
    {
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), changedBefore - 1024, 1.0f, delay, 1.0e-6f, verdict.glitches), 0)
            << port << "; " << verdict.report;
        EXPECT_EQ (countMismatches (tone, port, changedBefore + rate / 2, numRecorded, 0.25f, delay, 1.0e-6f, verdict.glitches), 0)
            << port << "; " << verdict.report;
    }
}
