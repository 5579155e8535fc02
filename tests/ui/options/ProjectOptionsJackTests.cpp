// The solo mode switched on the test rig's JACK dummy server: two mono chains, the first soloed
// in place through the project options, the mode then switched to "Listen via PFL Bus" and the
// chain un-soloed: a JACK client hears both chains again.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "ui/options/GenericProjectOptions.h"
#include "ui/options/ProjectOptionsWindow.h"

#include <cmath>

using velunor::test::JackServer;
using velunor::test::pumpUntil;

// The steps build on one another: the device has to be open before chains are patched to its
// channels, and the solo mode is set before audio starts. The ASSERTs stop the test where a later
// step would use something that is not there.
TEST (ProjectOptionsJack, AChainSoloedInPlaceThenSwitchedToPflAndUnSoloedLetsEveryChainBeHeard)
{
    juce::String serverError;
    ASSERT_TRUE (JackServer::ensureRunning (serverError)) << serverError;

    DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
    auto& core = *model->getAudioCore();
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    auto& router = core.getRouter();
    // The channel counts are polled, not read once. Two of each are needed because the chains
    // below use channels 0 and 1.
    ASSERT_TRUE (pumpUntil ([&] { return router.getNumHardwareInputChannels() >= 2 && router.getNumHardwareOutputChannels() >= 2; }));

    // Input 1 through "First" to output 1, input 2 through "Second" to output 2.
    auto& chains = *model->getProcessorManager()->getChainManager();
    // Reads the new chain's settings, replaces only the bus layout and applies them again, so the
    // other settings keep their values.
    const auto monoChain = [&chains] (const juce::String& name, int channel)
    {
        auto chain = chains.createChain (name, false, {}, false, nullptr);
        ProcessorChain::ChainSettings s;
        chain->getSettings (s);
        // The layout is emptied first; otherwise add() would append the mono buses to those
        // already there.
        s.busesLayout = juce::AudioProcessor::BusesLayout();
        s.busesLayout.inputBuses.add (juce::AudioChannelSet::mono());
        s.busesLayout.outputBuses.add (juce::AudioChannelSet::mono());
        chain->applySettings (s, false, false);
        // The same channel number on both sides means that what comes back on a port tells which
        // chain let it through.
        chains.patchChainIo (chain.get(), AudioEngine::Router::hardwareInputNodeId, AudioEngine::Router::hardwareOutputNodeId,
                             channel, channel);
        return chain;
    };

    auto first = monoChain ("First", 0);
    auto second = monoChain ("Second", 1);
    auto& project = model->getProjectManager()->getProject();

    ProjectOptionsWindow options (*model->getProjectManager(), *model, juce::LookAndFeel::getDefaultLookAndFeel());
    auto* general = options.getPage<GenericProjectOptions> (ProjectOptionsWindow::generalTab);
    ASSERT_NE (general, nullptr);
    // triggerClick() only posts the click, so the mode changes once messages are pumped.
    general->getSipButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return project.getUseSIPmode(); }));

    core.startAudio();
    ASSERT_TRUE (pumpUntil ([&] { return core.getProcessingGraph().isGraphReady(); }, 10000));
    velunor::test::JackToneClient tone ("velunor-solo-mode", 441.0, 0.5f, 60.0);
    ASSERT_TRUE (tone.isOpen()) << tone.getError();
    ASSERT_TRUE (tone.connectToProgram());
    tone.startRecording();

    // The level of the last tenth of a second that came back on a port.
    const auto levelOf = [&tone] (int port)
    {
        const int window = (int) (JackServer::sampleRate / 10);
        const int end = tone.getNumRecorded();

        // Too little recorded counts as silence, which keeps hears() polling and the start index
        // from going negative.
        if (end < window)
            return 0.0;

        const auto& recorded = tone.getRecorded (port);
        double sum = 0.0;

        for (int i = end - window; i < end; ++i)
            sum += (double) recorded[(size_t) i] * recorded[(size_t) i];

        // Root mean square: a sine of peak 0.5 has a mean square of 0.125, whose root is about
        // 0.354.
        return std::sqrt (sum / window);
    };

    // The tone's level is 0.35 (0.5 peak); heard means well above the noise, silent well below.
    const auto hears = [&] (bool firstHeard, bool secondHeard)
    {
        // Polled because the measured window still holds sound from before a change until new
        // samples have filled it.
        return pumpUntil ([&]
        {
            // A level between the limits fits neither state: 0.1 fails the first comparison when
            // the chain should be heard and the second when it should be silent.
            return (levelOf (0) > 0.2) == firstHeard && (levelOf (0) < 0.01) == ! firstHeard
                && (levelOf (1) > 0.2) == secondHeard && (levelOf (1) < 0.01) == ! secondHeard;
        }, 10000);
    };

    EXPECT_TRUE (hears (true, true)) << "both chains, nothing soloed: " << levelOf (0) << " " << levelOf (1);

    first->setListen (true, false);
    EXPECT_TRUE (first->isSoloed());
    EXPECT_TRUE (second->isMutedBySolo());
    EXPECT_TRUE (hears (true, false)) << "the first soloed in place: " << levelOf (0) << " " << levelOf (1);

    general->getPflButton().triggerClick();
    // The un-solo must wait for the posted click, or it would still run in the solo-in-place mode.
    ASSERT_TRUE (pumpUntil ([&] { return ! project.getUseSIPmode(); }));
    first->setListen (false, false);
    // This mute was set under the previous mode and has to be lifted under the new one.
    EXPECT_FALSE (second->isMutedBySolo());
    EXPECT_FALSE (first->isSoloed());
    EXPECT_TRUE (hears (true, true)) << "every chain again once un-soloed: " << levelOf (0) << " " << levelOf (1);

    core.muteAndStopAudio();
    core.closeAudioDevice();
}
