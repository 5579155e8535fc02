// The audio-cue engine on a real device: the private JACK dummy server of the test rig, set to
// 64-sample blocks, with 32 cues streaming at once from WAV, AIFF, FLAC and MP3 files.
#include <gtest/gtest.h>

#include "engine/AudioCueTestFiles.h"
#include "engine/AudioCueTestRig.h"
#include "rig/JackServer.h"

#include <atomic>

using velunor::test::JackServer;
using velunor::test::pumpUntil;

namespace
{
    /** Sets the JACK server's block size for the test and sets it back afterwards. */
    struct JackBlockSize
    {
        explicit JackBlockSize (int frames)   { ok = velunor::test::runTool ({ "jack_bufsize", juce::String (frames) }); }
        ~JackBlockSize()                      { velunor::test::runTool ({ "jack_bufsize", juce::String (JackServer::getBlockSize()) }); }

        bool ok = false;
    };

    /** Runs the engine as the device's only callback, each block under the real-time guard,
        and plays its first outputs. */
    struct EngineCallback final : public juce::AudioIODeviceCallback
    {
        explicit EngineCallback (AudioCueEngine& e) : engine (e) {}

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override
        {
            buffer.setSize (AudioCueEngine::numOutputs, device->getCurrentBufferSizeSamples());
            engine.prepareToPlay (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
        }

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            velunor::test::RealtimeGuard guard (velunor::test::RealtimeGuard::OnViolation::countOnly);

            if (numSamples <= buffer.getNumSamples())
            {
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
                engine.processBlock (block, midi);

                for (int ch = 0; ch < numOutputs; ++ch)
                    juce::FloatVectorOperations::copy (outputs[ch], block.getReadPointer (ch), numSamples);
            }
            else
            {
                for (int ch = 0; ch < numOutputs; ++ch)
                    juce::FloatVectorOperations::clear (outputs[ch], numSamples);
            }

            violations += guard.getViolationCount();
            ++blocks;
        }

        void audioDeviceStopped() override {}

        AudioCueEngine& engine;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        std::atomic<int> blocks { 0 };
        std::atomic<size_t> violations { 0 };
    };
}

TEST (AudioCueJack, ThirtyTwoCuesStreamAtA64SampleBlockWithoutRunningDry)
{
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    JackBlockSize blockSize (64);
    ASSERT_TRUE (blockSize.ok);

    // Eight 4 s files, each played by four cues from different in points.
    std::vector<juce::File> files;

    for (auto* format : { "wav", "aiff", "flac", "mp3" })
    {
        files.push_back (velunor::test::makeAudioFile ({ juce::String (format) + "-mono", format, 48000.0, 4.0, "sine", 440.0, { 0.5 } }));
        files.push_back (velunor::test::makeAudioFile ({ juce::String (format) + "-stereo", format, 44100.0, 4.0, "sine", 550.0, { 0.5, 0.25 } }));
    }

    for (auto& f : files)
        ASSERT_TRUE (f.existsAsFile()) << f.getFullPathName();

    juce::AudioDeviceManager manager;
    auto* device = JackServer::openDevice (manager);
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), 64);

    AudioCueEngine engine (nullptr);
    EngineCallback callback (engine);
    manager.addAudioCallback (&callback);
    ASSERT_TRUE (pumpUntil ([&] { return callback.blocks.load() > 100; }));

    // Each cue gets a player (the 17th to the 32nd made while the device runs), lets it fill
    // its read-ahead, and starts.
    const auto xrunsBefore = device->getXRunCount();
    std::vector<std::unique_ptr<AudioCue>> cues;

    for (int i = 0; i < 32; ++i)
    {
        cues.push_back (velunor::test::AudioCueRig::makeCue (files[(size_t) i % files.size()], 0.5 * (i / (int) files.size())));
        auto& cue = *cues.back();
        cue.getLevelMatrix().setMasterLevel (1.0 / 32.0, false);

        ASSERT_TRUE (engine.assignPlayer (cue)) << i;
        ASSERT_TRUE (pumpUntil ([&] { return cue.getPlayer()->getNumBufferedSamples() >= AudioCuePlayer::readAheadSize / 2; })) << i;
        engine.playCue (cue);
    }

    EXPECT_EQ (engine.getNumPlayers(), 32);

    // Two seconds of all 32 playing: 1500 blocks of 64 at 48 kHz.
    const auto target = callback.blocks.load() + 1500;
    EXPECT_TRUE (pumpUntil ([&] { return callback.blocks.load() >= target; }, 30000));

    // Every cue played on through the two seconds (a player's position moves only with the
    // audio it has played).
    int underruns = 0;

    for (auto& cue : cues)
    {
        EXPECT_TRUE (cue->isPlayerActive());
        EXPECT_GE (cue->getPlayer()->getCurrentPosition(), cue->getInPoint() + 1.9) << cue->getFile().getFileName();
        underruns += cue->getPlayer()->getNumUnderruns();
    }

    // The read-ahead never ran dry and the audio thread kept to its promise. JACK's own xrun
    // count is recorded, not judged: the dummy driver runs without real-time scheduling and
    // counts a late wake-up of its timer as an xrun even with no client working at all, so on
    // a loaded machine it measures the load rather than the engine.
    EXPECT_EQ (underruns, 0);
    EXPECT_EQ (callback.violations.load(), 0u);
    testing::Test::RecordProperty ("jackXRuns", device->getXRunCount() - xrunsBefore);

    engine.stopAllCues();
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();
}
