// The show's routing on real devices that change under it: the test's JACK server started again
// with fewer channels, inputs only, outputs only, stopped, and back with all of them. Every
// connection is kept while its channel is gone and comes back with it, and a project saved in
// between loses none; choosing JACK in the options opens its input and output together.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/AudioCoreTestHelpers.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectManager.h"
#include "rig/JackServer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

#include <tuple>

using velunor::test::JackServer;

namespace
{
    juce::AudioIODeviceType* jackTypeOf (AudioCore& core)
    {
        for (auto* type : core.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                return type;

        return nullptr;
    }

    /** The test server's device opened in the core with whatever inputs and outputs it has. */
    bool openJackDevice (AudioCore& core)
    {
        core.closeAudioDevice();

        JackServer::retryWhileBusy (core, [&core]
        {
            auto* type = jackTypeOf (core);

            if (type == nullptr)
                return;

            type->scanForDevices();
            core.setCurrentAudioDeviceType ("JACK", true);
            auto setup = core.getAudioDeviceSetup();
            setup.inputDeviceName = type->getDeviceNames (true)[0];
            setup.outputDeviceName = type->getDeviceNames (false)[0];
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
            core.setAudioDeviceSetup (setup, true);
        });

        return velunor::test::flushMessages() && core.getCurrentAudioDevice() != nullptr;
    }

    struct JackRoutingRig
    {
        JackRoutingRig()
        {
            juce::String error;
            ready = JackServer::ensureRunning (error) && JackServer::restartWithChannels (8, 8, error);
            EXPECT_TRUE (ready) << error;
        }

        ~JackRoutingRig()
        {
            model->getAudioCore()->closeAudioDevice();
            model = nullptr;
            juce::String error;
            JackServer::restartWithChannels (JackServer::numChannels, JackServer::numChannels, error);
        }

        AudioEngine::Router& router()   { return model->getAudioCore()->getRouter(); }

        bool ready = false;
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
    };
}

// A chain fed by inputs 5-6 and playing to outputs 7-8, and input 1 straight to output 1, on a
// device that changes: each row starts the server again with its channels (or stops it) and
// saves the project. What a row's device lacks is kept, not dropped; with every channel back,
// all of it plays again, and each project saved in between opens with all of it.
TEST (JackRouting, ADeviceChangeKeepsEveryConnectionAndAProjectSavedMeanwhileLosesNone)
{
    JackRoutingRig rig;
    ASSERT_TRUE (rig.ready);
    auto& core = *rig.model->getAudioCore();
    ASSERT_TRUE (openJackDevice (core));
    ASSERT_EQ (core.getNumDeviceInputChannels(), 8);

    auto chain = velunor::test::makeStereoChain (*rig.model->getProcessorManager()->getChainManager(), "Band");
    const auto band = (int) chain->getProcessorId();
    const std::vector<std::tuple<int, int, int, int>> routing { { 1, 4, band, 0 }, { 1, 5, band, 1 },
                                                                { band, 0, 2, 6 }, { band, 1, 2, 7 }, { 1, 0, 2, 0 } };

    for (auto [from, fromChannel, to, toChannel] : routing)
        ASSERT_TRUE (rig.router().addConnection (from, to, fromChannel, toChannel, true));

    const auto playing = [&]
    {
        int n = 0;

        for (auto [from, fromChannel, to, toChannel] : routing)
            n += rig.router().isConnected (from, fromChannel, to, toChannel) ? 1 : 0;

        return n;
    };

    struct Row { const char* name; int inputs, outputs; bool deviceThere; int playing; };
    const Row rows[] {
        { "fewer channels", 2, 2, true,  1 },
        { "inputs only",    8, 0, true,  2 },
        { "outputs only",   0, 8, true,  2 },
        { "device gone",    0, 0, false, 0 },
        { "back again",     8, 8, true,  5 },
    };

    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("routing-across-devices");
    ASSERT_TRUE (folder.createDirectory());
    auto& projects = *rig.model->getProjectManager();
    juce::Array<juce::File> saved;

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::String error;

        if (row.deviceThere)
        {
            ASSERT_TRUE (JackServer::restartWithChannels (row.inputs, row.outputs, error)) << error;
            ASSERT_TRUE (openJackDevice (core));
        }
        else
        {
            core.closeAudioDevice();
            JackServer::stopKeepingName();
            ASSERT_TRUE (velunor::test::flushMessages());
        }

        EXPECT_EQ (core.getNumDeviceInputChannels(), row.inputs);
        EXPECT_EQ (core.getNumDeviceOutputChannels(), row.outputs);
        EXPECT_EQ (playing(), row.playing);
        EXPECT_EQ ((int) rig.router().getKeptConnections().size(), 5 - row.playing);

        const auto file = folder.getChildFile (juce::String (row.name).replaceCharacter (' ', '-') + ".rack2");
        ASSERT_TRUE (projects.saveProjectToFile (file, false, false, true));
        saved.add (file);
    }

    // Each project saved on the way opens with the whole routing, on the device that has it all.
    for (auto& file : saved)
    {
        SCOPED_TRACE (file.getFileName());

        // Saved without a device, the project holds no buffer size of a device: "No" keeps this one.
        if (file.getFileName().contains ("gone"))
            velunor::test::ScriptedPrompts::current().expectCancel();

        ASSERT_TRUE (projects.openProjectFile (file, false));
        ASSERT_TRUE (velunor::test::flushMessages());
        EXPECT_EQ (playing(), 5);
        EXPECT_TRUE (rig.router().getKeptConnections().empty());
    }
}

// After a start without JACK, "JACK" chosen in the audio options opens its default input and
// output together; a first device chosen on one side alone takes the other side's default.
TEST (JackRouting, ChoosingJackOpensItsDefaultInputAndOutputTogether)
{
    JackRoutingRig rig;
    ASSERT_TRUE (rig.ready);
    auto& core = *rig.model->getAudioCore();

    // As after a start without a JACK server: another type current, nothing open, and JACK's
    // devices never listed.
    core.closeAudioDevice();
    auto setup = core.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = {};
    core.setAudioDeviceSetup (setup, true);

    for (auto* type : core.getAvailableDeviceTypes())
        if (type->getTypeName() != "JACK")
            core.setCurrentAudioDeviceType (type->getTypeName(), true);

    ASSERT_NE (core.getCurrentAudioDeviceType(), "JACK");
    core.closeAudioDevice();

    JackServer::retryWhileBusy (core, [&core] { core.chooseDeviceType ("JACK"); });
    ASSERT_TRUE (velunor::test::flushMessages());
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (core.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (core.getAudioDeviceSetup().inputDeviceName.isNotEmpty());
    EXPECT_TRUE (core.getAudioDeviceSetup().outputDeviceName.isNotEmpty());
    EXPECT_EQ (core.getNumDeviceInputChannels(), 8);
    EXPECT_EQ (core.getNumDeviceOutputChannels(), 8);

    // The options' device boxes: an output chosen while neither side had a device.
    auto* jack = jackTypeOf (core);
    ASSERT_NE (jack, nullptr);
    juce::AudioDeviceManager::AudioDeviceSetup none, outputOnly;
    outputOnly.outputDeviceName = jack->getDeviceNames (false)[0];
    const auto chosen = AudioCore::withDefaultOtherSide (*jack, outputOnly, none, false);
    EXPECT_EQ (chosen.inputDeviceName, jack->getDeviceNames (true)[jack->getDefaultDeviceIndex (true)]);

    // Once a side has a device, the user's "none" on the other side is kept.
    const auto kept = AudioCore::withDefaultOtherSide (*jack, outputOnly, outputOnly, false);
    EXPECT_TRUE (kept.inputDeviceName.isEmpty());
}
