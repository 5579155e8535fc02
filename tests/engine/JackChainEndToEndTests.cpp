// End to end on the test rig's JACK dummy server with the whole model root: a tone played into
// the program's inputs goes through a chain of the project's VST3 fixture and a Debian VST2
// plug-in and comes back out of its outputs at the expected level; the chain is duplicated while
// the audio runs, without an xrun or a gap; and the rig plays for ten minutes (or
// VELUNOR_SOAK_SECONDS) with no xrun and no allocation on the audio thread. An xrun, an over-long
// block or a glitch in the recording counts against the program unless the machine itself stood
// still around it (MachineStallMonitor). These run one at a time (ctest runs them serially).
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/JackEndToEndHelpers.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/HostedPluginHelpers.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"

#include <cstdlib>

using namespace velunor::test;

namespace
{
    constexpr float unityTolerance = 1.0e-5f;   // the three-band EQ at 0 dB sums its bands back: unity within float rounding

    /** The model root on the test server's JACK device, with the tone client connected to its
        first two inputs and outputs. */
    struct ModelOnJack
    {
        explicit ModelOnJack (double recordingSeconds) : tone ("velunor-tone", 441.0, 0.5f, recordingSeconds) {}

        ~ModelOnJack()
        {
            if (guarded != nullptr)
                core().getGraphProcessor().setProcessor (&core().getProcessingGraph());
        }

        AudioCore& core() const            { return *f.model->getAudioCore(); }
        ChainManager& chains() const       { return *f.manager().getChainManager(); }

        void openDevice()
        {
            ASSERT_TRUE (serverRunning) << serverError;

            if (core().getCurrentAudioDevice() == nullptr)
            {
                JackServer::retryWhileBusy (core(), [this] { core().loadAudioMidiSettings(); });
                core().startAudio();
            }

            ASSERT_NE (core().getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
            ASSERT_EQ (core().getCurrentAudioDeviceType(), "JACK");

            ASSERT_TRUE (pumpUntil ([&] { return f.router().getNumHardwareInputChannels() >= 2
                                             && f.router().getNumHardwareOutputChannels() >= 2; }));
        }

        /** A stereo chain patched from inputs 1-2 to outputs 1-2. */
        std::shared_ptr<ProcessorChain> newPatchedChain (const juce::String& name)
        {
            auto chain = chains().createChain (name, false, {}, false, nullptr);
            ProcessorChain::ChainSettings s;
            chain->getSettings (s);
            s.busesLayout = juce::AudioProcessor::BusesLayout();
            s.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
            s.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
            chain->applySettings (s, false, false);
            chains().patchChainIo (chain.get(), AudioEngine::Router::hardwareInputNodeId,
                                   AudioEngine::Router::hardwareOutputNodeId, 0, 0);
            return chain;
        }

        /** A plug-in of the type appended to the chain through the processor manager. */
        std::shared_ptr<PluginContainer> appendPlugin (ProcessorChain& chain, const juce::PluginDescription& type)
        {
            auto plugin = f.manager().createPlugin (type, 0, &chain, false);

            if (plugin != nullptr)
                chain.insertPlugin (plugin, -1);

            return plugin;
        }

        /** From here on the device callback runs the graph through a GuardedGraph (timing every
            block; with guardAllocations, under the real-time guard too). Connects the tone client
            and starts recording once JACK has settled. */
        void startTone (bool guardAllocations)
        {
            ASSERT_TRUE (pumpUntil ([&] { return core().getProcessingGraph().isGraphReady(); }, 10000));

            guarded = std::make_unique<GuardedGraph> (core().getProcessingGraph(), guardAllocations);
            core().getGraphProcessor().setProcessor (guarded.get());

            ASSERT_TRUE (tone.isOpen()) << tone.getError();
            ASSERT_TRUE (tone.connectToProgram());

            // JACK reorders its clients when ports are connected, which can cost a period or
            // two: counting starts once the connections have settled.
            pumpFor (1000);
            machine = watchTheMachine();
            xrunsBefore = tone.getXRunCount();
            tone.startRecording();
        }

        RunVerdict judge() const   { return judgeRun (tone, xrunsBefore, *guarded, *machine); }

        /** Pumps the message thread until that many more seconds are recorded. */
        bool recordFor (double seconds)
        {
            const auto target = tone.getNumRecorded() + (int) (seconds * JackServer::sampleRate);
            return pumpUntil ([&] { return tone.getNumRecorded() >= target; }, (int) (seconds * 1000.0) + 10000);
        }

        juce::String serverError;
        const bool serverRunning = JackServer::ensureRunning (serverError);   // before the model opens its device
        ManagerFixture f;
        JackToneClient tone;
        std::unique_ptr<GuardedGraph> guarded;
        std::unique_ptr<MachineStallMonitor> machine;
        int xrunsBefore = 0;
    };

    double soakSeconds()
    {
        if (auto* text = std::getenv ("VELUNOR_SOAK_SECONDS"))
            return juce::jmax (1.0, juce::String (text).getDoubleValue());

        return 600.0;
    }
}

TEST (JackEndToEndChains, AToneGoesThroughAVst3AndAVst2ChainAndADuplicateMadeWhileItPlaysLeavesNoGap)
{
    ModelOnJack rig (12.0);
    rig.openDevice();
    ASSERT_FALSE (HasFatalFailure());

    auto vox = rig.newPatchedChain ("Vox");
    auto gain = rig.appendPlugin (*vox, rig.f.scan (TestPlugins::testGain()));
    ASSERT_NE (gain, nullptr) << rig.f.manager().getLastError();
    findParameter (*gain->getPlugin(), "Gain")->setValueNotifyingHost (0.25f);   // 0 to 2: half
    ASSERT_NE (rig.appendPlugin (*vox, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr) << rig.f.manager().getLastError();

    // The copy's VST3 runs without the guard's exemption: only the blocks are timed here.
    rig.startTone (false);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (rig.recordFor (2.0));

    // Duplicated while it plays: the copy is built beside the running audio.
    auto copy = rig.chains().duplicateChain (vox.get());
    ASSERT_NE (copy, nullptr);
    ASSERT_EQ (copy->getNumPlugins(), 2);
    ASSERT_TRUE (rig.recordFor (2.0));

    // Patched to the same outputs, the copy is heard beside the original: twice the level.
    const auto patchedAt = rig.tone.getNumRecorded();
    rig.chains().patchChainIo (copy.get(), AudioEngine::Router::hardwareInputNodeId,
                               AudioEngine::Router::hardwareOutputNodeId, 0, 0);
    ASSERT_TRUE (rig.recordFor (2.0));

    const auto& tone = rig.tone;
    const auto rate = (int) JackServer::sampleRate;
    const auto maxDelay = 4 * JackServer::getBlockSize();
    const auto numRecorded = tone.getNumRecorded();
    const auto verdict = rig.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;
    EXPECT_EQ (verdict.unexplainedLongBlocks, 0) << verdict.report;

    const auto delay = findDelay (tone, 0, maxDelay, 0.5f, maxDelay, unityTolerance);
    ASSERT_GE (delay, 0) << "the tone never came back at half level";
    EXPECT_EQ (findDelay (tone, 1, maxDelay, 0.5f, maxDelay, unityTolerance), delay);
    EXPECT_EQ (findDelay (tone, 0, patchedAt + rate, 1.0f, maxDelay, unityTolerance), delay) << "the copy is heard";

    for (int port = 0; port < 2; ++port)
    {
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), patchedAt, 0.5f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << ": a gap or a change before the copy was patched; " << verdict.report;
        EXPECT_EQ (countMismatches (tone, port, patchedAt + rate / 2, numRecorded, 1.0f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << " with the copy; " << verdict.report;
    }
}

TEST (JackEndToEndChains, TheWholeRigPlaysForTenMinutesWithoutXrunOrAllocation)
{
    const auto seconds = soakSeconds();
    ModelOnJack rig (seconds + 4.0);
    rig.openDevice();
    ASSERT_FALSE (HasFatalFailure());

    // The VST3 fixture's own code (JUCE's plug-in side) copies a vector on every block: it is
    // exempt from the guard, which watches the program's code and JUCE's hosting of the VST2.
    HostedPlugins hosted;
    auto instance = hosted.create (hosted.testGain());
    ASSERT_NE (instance, nullptr);
    findParameter (*instance, "Gain")->setValueNotifyingHost (0.25f);
    auto gain = std::make_shared<PluginContainer> (std::make_unique<GuardExemptPlugin> (std::move (instance)), rig.f.model.get());
    gain->setProcessorId (9000);

    auto vox = rig.newPatchedChain ("Vox");
    vox->insertPlugin (gain, -1);
    ASSERT_NE (rig.appendPlugin (*vox, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr) << rig.f.manager().getLastError();

    // A second chain on outputs 3-4 beside it, with its own EQ.
    auto keys = rig.chains().createChain ("Keys", false, {}, false, nullptr);
    ASSERT_NE (rig.appendPlugin (*keys, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr);
    rig.chains().patchChainIo (keys.get(), AudioEngine::Router::hardwareInputNodeId,
                               AudioEngine::Router::hardwareOutputNodeId, 0, 2);

    rig.startTone (true);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (rig.recordFor (seconds));

    const auto& tone = rig.tone;
    const auto maxDelay = 4 * JackServer::getBlockSize();
    const auto verdict = rig.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;
    EXPECT_EQ (verdict.unexplainedLongBlocks, 0) << verdict.report;
    EXPECT_GT (rig.guarded->blocks.load(), (int) (seconds * JackServer::sampleRate / JackServer::getBlockSize()) - 100);
    EXPECT_EQ (rig.guarded->violations.load(), 0u) << "the audio thread allocated or freed";

    const auto delay = findDelay (tone, 0, maxDelay, 0.5f, maxDelay, unityTolerance);
    ASSERT_GE (delay, 0) << "the tone never came back at half level";

    for (int port = 0; port < 2; ++port)
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), tone.getNumRecorded(), 0.5f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << ": a dropout or a glitch; " << verdict.report;

    // Taken out of the chain before the model goes: the manager does not know this container.
    vox->removePlugin (gain);
}
