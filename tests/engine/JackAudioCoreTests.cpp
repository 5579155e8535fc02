// The audio core on a real device: the private JACK server of the test rig (dummy backend,
// 48 kHz, 256 samples, 8 in, 8 out). The device opens from "AudioMidiSettings.xml", blocks
// arrive, and device changes re-prepare the running engine.
#include <gtest/gtest.h>

#include "engine/AudioCoreTestHelpers.h"

#include "services/SettingsStore.h"
#include "engine/JackDeviceType.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/ScriptedPrompts.h"

#include <atomic>
#include <cstdlib>
#include <functional>

using velunor::test::channelSet;
using velunor::test::flushMessages;
using velunor::test::JackServer;
using velunor::test::pumpUntil;
using velunor::test::writeDeviceState;

namespace
{
    /** Counts the device's blocks. */
    struct BlockCounter final : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            ++count;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        std::atomic<int> count { 0 };
    };

    bool jackRuns()
    {
        juce::String error;
        const auto ok = JackServer::ensureRunning (error);
        EXPECT_TRUE (ok) << error.toStdString();
        return ok;
    }

    void loadSettings (AudioCore& core)
    {
        velunor::test::JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    }

    /** Blocks keep arriving: n more than there were. */
    bool blocksArrive (BlockCounter& counter, int n)
    {
        const auto target = counter.count.load() + n;
        return pumpUntil ([&] { return counter.count.load() >= target; }, 10000);
    }

    void expectRunningOnJack (AudioCore& core)
    {
        auto* device = core.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
        EXPECT_TRUE (device->isOpen());
        EXPECT_EQ (core.getCurrentAudioDeviceType(), "JACK");
        EXPECT_EQ (core.getSampleRate(), JackServer::sampleRate);
        EXPECT_EQ (core.getBufferSize(), JackServer::getBlockSize());
        EXPECT_EQ (core.getNumDeviceOutputChannels(), JackServer::numChannels);
    }
}

//==============================================================================
TEST (JackAudioCore, OpensFromSettingsInJucesOwnStateFormatAndRuns)
{
    ASSERT_TRUE (jackRuns());

    // The device state exactly as JUCE writes it for the JACK device.
    std::unique_ptr<juce::XmlElement> state;
    {
        juce::AudioDeviceManager manager;
        velunor::test::JackServer::retryWhileBusy (manager, [&manager]
        {
            manager.initialise (8, 8, nullptr, false);
            manager.setCurrentAudioDeviceType ("JACK", true);
        });
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        const auto setup = manager.getAudioDeviceSetup();
        manager.closeAudioDevice();
        velunor::test::JackServer::retryWhileBusy (manager, [&manager, &setup] { manager.setAudioDeviceSetup (setup, true); });
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        state = manager.createStateXml();
        manager.closeAudioDevice();
    }
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    EXPECT_TRUE (state->hasAttribute ("audioDeviceRate"));
    writeDeviceState (state.get());

    AudioCore core (nullptr);
    loadSettings (core);
    expectRunningOnJack (core);
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_EQ (core.getCurrentAudioDevice()->getName(), state->getStringAttribute ("audioOutputDeviceName"));

    BlockCounter counter;
    core.addAudioCallback (&counter);
    core.startAudio();
    ASSERT_TRUE (flushMessages());

    EXPECT_TRUE (blocksArrive (counter, 20));
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), core.getNumActiveOutputChannels (true));
    EXPECT_EQ (core.getNumInputLabels(), core.getNumInputChannels());
    EXPECT_EQ (core.getProcessingGraph().getSampleRate(), JackServer::sampleRate);
    EXPECT_TRUE (velunor::test::ScriptedPrompts::current().getRequests().empty());

    core.removeAudioCallback (&counter);
    core.closeAudioDevice();
}

TEST (JackAudioCore, DefaultSettingsAndATypeOnlyStateOpenJack)
{
    ASSERT_TRUE (jackRuns());

    struct Case { const char* name; const char* state; };

    for (auto c : { Case { "no settings file", nullptr }, Case { "type only", "<DEVICESETUP deviceType=\"JACK\"/>" } })
    {
        getAppDataFile ("AudioMidiSettings.xml").deleteFile();

        if (c.state != nullptr)
        {
            const auto state = juce::parseXML (c.state);
            writeDeviceState (state.get());
        }

        AudioCore core (nullptr);
        loadSettings (core);
        SCOPED_TRACE (c.name);
        expectRunningOnJack (core);
        ASSERT_FALSE (HasFatalFailure());

        BlockCounter counter;
        core.addAudioCallback (&counter);
        EXPECT_TRUE (blocksArrive (counter, 10));
        core.removeAudioCallback (&counter);

        // Saved and read back, the same device opens again.
        core.saveAudioMidiSettings();
        core.closeAudioDevice();

        AudioCore again (nullptr);
        loadSettings (again);
        expectRunningOnJack (again);
        again.closeAudioDevice();
    }
}

TEST (JackAudioCore, DeviceChangesRePrepareTheRunningEngine)
{
    ASSERT_TRUE (jackRuns());

    AudioCore core (nullptr);
    loadSettings (core);
    expectRunningOnJack (core);
    ASSERT_FALSE (HasFatalFailure());
    core.startAudio();

    BlockCounter counter;
    core.addAudioCallback (&counter);
    ASSERT_TRUE (blocksArrive (counter, 10));

    // JACK keeps its own rate and block size: the requests go through and the device stays at
    // the server's values.
    EXPECT_TRUE (core.setBufferSize (512));
    EXPECT_TRUE (core.setSampleRate (44100.0));
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getBufferSize(), JackServer::getBlockSize());
    EXPECT_TRUE (blocksArrive (counter, 10));

    // Fewer channels through the device manager's own setup: the device reopens, the handling
    // re-prepares the graph and gives the router the new counts.
    auto setup = core.getAudioDeviceSetup();
    setup.inputChannels = channelSet ({ 0, 1, 2, 3 });
    setup.outputChannels = channelSet ({ 0, 1 });
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    ASSERT_TRUE (core.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (core.getRouter().getNumHardwareInputChannels(), 4);
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), 2);
    EXPECT_TRUE (core.isProcessingRunning());
    EXPECT_EQ (core.getProcessingGraph().getBlockSize(), JackServer::getBlockSize());
    EXPECT_TRUE (blocksArrive (counter, 10));

    // A virtual output while running: one more hardware channel, and blocks go on.
    core.addVirtualOutputChannel();
    core.setActiveOutputChannels (channelSet ({ 0, 1, 2 }));
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), 4);
    EXPECT_TRUE (blocksArrive (counter, 10));

    core.muteAndStopAudio();
    EXPECT_TRUE (blocksArrive (counter, 5)) << "the device keeps running while the engine is stopped";

    core.removeAudioCallback (&counter);
    core.closeAudioDevice();
}

// Every client libjack opens, also one that finds no server, starts a thread that libjack gives
// up on after a second on a busy machine, and then crashes in: the JACK type asks libjack only
// while the server's socket exists.
TEST (JackAudioCore, LibjackIsAskedForDevicesOnlyWhileTheServerRuns)
{
    ASSERT_TRUE (jackRuns());

    AudioCore core (nullptr);
    JackDeviceType* jack = nullptr;

    for (auto* type : core.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jack = dynamic_cast<JackDeviceType*> (type);

    ASSERT_NE (jack, nullptr);
    const auto handedOn = jack->getNumScansHandedOn();

    jack->scanForDevices();
    EXPECT_EQ (jack->getNumScansHandedOn(), handedOn + 1);
    EXPECT_FALSE (jack->getDeviceNames (false).isEmpty());

    // A server name that nothing serves: no devices, nothing to open, and libjack left alone.
    const juce::String server (std::getenv ("JACK_DEFAULT_SERVER"));
    setenv ("JACK_DEFAULT_SERVER", "velunor-no-such-server", 1);
    jack->scanForDevices();
    EXPECT_FALSE (JackDeviceType::isServerRunning());
    EXPECT_EQ (jack->getNumScansHandedOn(), handedOn + 1);
    EXPECT_TRUE (jack->getDeviceNames (false).isEmpty());
    EXPECT_TRUE (jack->getDeviceNames (true).isEmpty());
    EXPECT_EQ (jack->createDevice ("system", "system"), nullptr);

    // The server named again: its ports come back, and the device opens on it.
    setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    jack->scanForDevices();
    EXPECT_TRUE (JackDeviceType::isServerRunning());
    EXPECT_EQ (jack->getNumScansHandedOn(), handedOn + 2);
    ASSERT_FALSE (jack->getDeviceNames (false).isEmpty());
    getAppDataFile ("AudioMidiSettings.xml").deleteFile();
    loadSettings (core);
    expectRunningOnJack (core);
    core.closeAudioDevice();
}
