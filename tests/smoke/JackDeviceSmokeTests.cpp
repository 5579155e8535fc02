// The real audio device of the tests: a private JACK server with its dummy backend, opened
// through juce::AudioDeviceManager with the "JACK" device type.
#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "rig/JackServer.h"
#include "rig/MessagePump.h"

#include <atomic>

using velunor::test::JackServer;

namespace
{
    struct CountingCallback final : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[ch], numSamples);

            blocks.fetch_add (1);
            samples.fetch_add (numSamples);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override { started = true; }
        void audioDeviceStopped() override {}

        std::atomic<int> blocks { 0 };
        std::atomic<juce::int64> samples { 0 };
        std::atomic<bool> started { false };
    };
}

TEST (JackDeviceSmoke, DummyServerOpensAndTheCallbackRunsForASecond)
{
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    juce::AudioDeviceManager manager;
    auto* device = JackServer::openDevice (manager);
    ASSERT_NE (device, nullptr) << "JACK type opened no device";
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), JackServer::sampleRate);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), JackServer::getBlockSize());

    CountingCallback callback;
    manager.addAudioCallback (&callback);

    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return callback.blocks.load() > 0; }, 5000));
    const auto first = callback.blocks.load();
    velunor::test::pumpFor (1000);
    const auto after = callback.blocks.load();

    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();

    // One second at 48 kHz / 256 is 187.5 blocks; the dummy backend is paced by the clock, but a
    // loaded machine may delay the non-real-time server, so only require steady growth.
    EXPECT_TRUE (callback.started.load());
    EXPECT_GT (after - first, 50);
    EXPECT_EQ (callback.samples.load() % JackServer::getBlockSize(), 0);
}
