// The chain view's level meters on the test rig's JACK dummy server: an LSP oscillator in a
// chain lights its plug-in's output meter through the program's meter clock, and a click on a
// meter clears the clip marks.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/LevelMeter.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ChainViewComp.h"

#include <optional>

using namespace velunor::test;

// The tone takes the whole path: the dummy server runs the audio, the chain processes the
// oscillator, the plug-in keeps its levels and the meter reads them at the ticks of the updater.
// Each stage is waited for before the next one relies on it.
TEST (GuiJackChainMeters, AnOscillatorInAChainLightsItsOutputMeterAndAClickClearsTheClipMarks)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    const juce::File oscillatorFile ("/usr/lib/vst/lsp-plugins/oscillator-mono.so");
    ASSERT_TRUE (oscillatorFile.existsAsFile());

    juce::String serverError;
    ASSERT_TRUE (JackServer::ensureRunning (serverError)) << serverError;

    // Declared before the fixture and the view, the clock outlives the meters that tick with it.
    MeterUpdater updater (12);
    updater.setActive (true);

    ManagerFixture f;
    auto& core = *f.model->getAudioCore();
    JackServer::retryWhileBusy (core, [&] { core.loadAudioMidiSettings(); });
    core.startAudio();
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
    // The chain is patched to the hardware output below, so the output channels have to be there
    // first.
    ASSERT_TRUE (pumpUntil ([&] { return f.router().getNumHardwareOutputChannels() >= 2; }));

    auto& chains = *f.manager().getChainManager();
    auto chain = chains.createChain ("Test Tone", false, {}, false, nullptr);
    ProcessorChain::ChainSettings settings;
    chain->getSettings (settings);
    // The other settings keep the values just read; an empty layout makes sure that exactly one
    // stereo bus each way is left.
    settings.busesLayout = juce::AudioProcessor::BusesLayout();
    settings.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
    settings.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
    chain->applySettings (settings, false, false);
    chains.patchChainIo (chain.get(), AudioEngine::Router::hardwareInputNodeId, AudioEngine::Router::hardwareOutputNodeId, 0, 0);

    const auto type = f.scan (oscillatorFile);
    ASSERT_TRUE (type.name.isNotEmpty());
    auto oscillator = f.manager().createPlugin (type, 0, chain.get(), false);
    ASSERT_NE (oscillator, nullptr) << f.manager().getLastError();

    // The oscillator's full-scale sine would set the clip marks itself: about -5 dB, set before
    // it plays its first block, leaves them to the loud block below.
    juce::StringArray parameterNames;
    // The parameter is found by its name, and 0.75 is on the normalised scale from 0 to 1. The
    // texts are read after the change, so a failure message shows the values in use.
    for (auto* p : oscillator->getPlugin()->getParameters())
    {
        if (p->getName (40) == "gain")
            p->setValueNotifyingHost (0.75f);
        parameterNames.add (p->getName (40) + "=" + p->getCurrentValueAsText());
    }

    chain->insertPlugin (oscillator, -1);

    PluginWindowManager windows (f.model.get(), *f.model->getContext().settings);
    juce::ApplicationCommandManager commands;
    ChainViewComp view (*f.model, chains, windows, commands, updater);
    // One row for the chain and one for the add-chain button below it.
    view.setSize (420, 2 * ChainsContainer::rowPitch);
    std::optional<ShownComponent> shown;
    shown.emplace (view, juce::Point<int>(), "Chain meters");
    ASSERT_TRUE (shown->getWindow().isShowing());

    // The row and the box come with later messages, so the path is walked again on each call and
    // gives null until both exist.
    const auto outputMeterOfFirstBox = [&view]() -> LevelMeter*
    {
        auto* row = view.getContainer().getRow (0);
        auto* box = row != nullptr ? row->getPluginRow().getBox (0) : nullptr;
        return box != nullptr ? &box->getOutputMeter() : nullptr;
    };
    ASSERT_TRUE (pumpUntil ([&] { return outputMeterOfFirstBox() != nullptr; }));
    auto* meter = outputMeterOfFirstBox();
    EXPECT_EQ (meter->getSource(), static_cast<MeterSource*> (oscillator.get()));
    // The channel count is checked before channel 0 is read, as a meter may have no channels yet.
    EXPECT_TRUE (pumpUntil ([&] { return meter->isVisible() && meter->getNumChannels() > 0 && meter->getShownLevel (0) > 0.05f; }, 10000))
        << parameterNames.joinIntoString (", ");

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (view, "GuiJackChainMeters-playing").existsAsFile());

    // A clip mark shows until a click on a meter of the processor.
    EXPECT_FALSE (meter->getClipFlag (0)) << "the tone stays below the clip threshold";
    juce::AudioBuffer<float> loud (meter->getNumChannels(), 32);
    // A new buffer has undefined contents; cleared, it holds a single sample of 1.5, above the
    // full scale of 1.0.
    loud.clear();
    loud.setSample (0, 0, 1.5f);
    // The push is repeated until the plug-in itself reports the clip. The meter is waited for
    // separately, since it takes the mark over at a tick.
    pumpUntil ([&] { oscillator->pushOutputLevels (loud); return oscillator->getClip (0, false); });
    ASSERT_TRUE (pumpUntil ([&] { return meter->getClipFlag (0); }));
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (view, "GuiJackChainMeters-clipped").existsAsFile());

    const auto centre = meter->getLocalBounds().getCentre().toFloat();
    meter->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      meter, meter, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
    // The click clears the mark in the plug-in at once, while the meter still shows it until its
    // next tick.
    EXPECT_FALSE (oscillator->getClip (0, false));
    EXPECT_TRUE (pumpUntil ([&] { return ! meter->getClipFlag (0); }));

    // The window goes first, then the audio stops while the model and the plug-in still exist.
    shown.reset();
    core.stopAudio();
}
