// The device's test tone: made on the message thread, added to every output by the device
// callback without allocating or freeing there, and released on the message thread once played.
#include <gtest/gtest.h>

#include "engine/GraphProcessor.h"
#include "engine/TestTonePlayer.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <atomic>
#include <thread>

namespace
{
    /** Runs device blocks of the callback, each under the real-time guard, and keeps what output
        0 received; the other outputs must have received the same. */
    struct ToneBlocks
    {
        ToneBlocks (int numOutputs, int blockSize) : outputs (numOutputs, blockSize) {}

        template <typename Callback>
        void run (int numBlocks, Callback&& callback)
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                outputs.clear();

                {
                    velunor::test::RealtimeGuard guard;
                    callback (outputs.getArrayOfWritePointers(), outputs.getNumChannels(), outputs.getNumSamples());
                }

                for (int channel = 1; channel < outputs.getNumChannels(); ++channel)
                    for (int i = 0; i < outputs.getNumSamples(); ++i)
                        if (outputs.getSample (channel, i) != outputs.getSample (0, i))
                            ++differentOutputs;

                for (int i = 0; i < outputs.getNumSamples(); ++i)
                    received.add (outputs.getSample (0, i));
            }
        }

        juce::AudioBuffer<float> outputs;
        juce::Array<float> received;
        int differentOutputs = 0;
    };
}

TEST (TestTonePlayer, OneSecondOf440HzFadedInAndOutReachesEveryOutputOnceAndIsReleasedOnTheMessageThread)
{
    const auto tone = TestTonePlayer::makeTone (48000.0);
    ASSERT_EQ (tone.getNumSamples(), 48000);
    EXPECT_FLOAT_EQ (tone.getSample (0, 0), 0.0f) << "faded in from silence";
    EXPECT_NEAR (tone.getMagnitude (0, 4800, 24000), 0.5f, 1.0e-3f) << "half scale between the fades";
    EXPECT_NEAR (tone.getSample (0, 47999), 0.0f, 1.0e-3f) << "faded out to silence";

    // A 440 Hz sine: about 440 upward zero crossings a second.
    int crossings = 0;
    for (int i = 1; i < tone.getNumSamples(); ++i)
        crossings += tone.getSample (0, i - 1) < 0.0f && tone.getSample (0, i) >= 0.0f ? 1 : 0;
    EXPECT_NEAR (crossings, 440, 1);

    TestTonePlayer player;
    EXPECT_FALSE (player.isPlaying());
    player.play (48000.0);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (player.holdsTone());

    // 200 blocks of 256 on three outputs: the whole tone, then silence.
    ToneBlocks blocks (3, 256);
    blocks.run (200, [&] (float* const* outputs, int numOutputs, int numSamples) { player.addTo (outputs, numOutputs, numSamples); });

    ASSERT_EQ (blocks.received.size(), 200 * 256);
    EXPECT_EQ (blocks.differentOutputs, 0);

    int wrong = 0;
    for (int i = 0; i < blocks.received.size(); ++i)
        wrong += blocks.received[i] != (i < tone.getNumSamples() ? tone.getSample (0, i) : 0.0f) ? 1 : 0;
    EXPECT_EQ (wrong, 0) << "the tone once, sample for sample, then nothing";

    // Played: the buffer is let go on the message thread, not in a block.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! player.holdsTone(); }, 10000));

    // A rate the device cannot have plays nothing.
    player.play (0.0);
    EXPECT_FALSE (player.holdsTone());
}

TEST (TestTonePlayer, PlayingAgainStartsOverAndANullOutputIsSkipped)
{
    TestTonePlayer player;
    player.play (44100.0);

    ToneBlocks first (2, 512);
    first.run (4, [&] (float* const* outputs, int numOutputs, int numSamples) { player.addTo (outputs, numOutputs, numSamples); });

    // Replaced mid-way: the new tone starts from its beginning (the old buffer goes here, on the
    // message thread).
    player.play (44100.0);
    ToneBlocks again (2, 512);
    again.run (4, [&] (float* const* outputs, int numOutputs, int numSamples) { player.addTo (outputs, numOutputs, numSamples); });
    EXPECT_EQ (again.received, first.received);

    juce::AudioBuffer<float> one (1, 64);
    one.clear();
    float* withAGap[] { nullptr, one.getWritePointer (0) };
    {
        velunor::test::RealtimeGuard guard;
        player.addTo (withAGap, 2, 64);
    }
    EXPECT_GT (one.getMagnitude (0, 0, 64), 0.0f);
}

// The device callback adds the tone after the block, muted or not, and stays allocation-free.
TEST (TestTonePlayer, TheDeviceCallbackPlaysTheToneUnderTheRealtimeGuard)
{
    GraphProcessor callback;
    callback.setOutputMuted (true);
    callback.getTestTone().play (48000.0);

    ToneBlocks blocks (8, 256);
    const juce::AudioIODeviceCallbackContext context;
    blocks.run (200, [&] (float* const* outputs, int numOutputs, int numSamples)
    {
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, numOutputs, numSamples, context);
    });

    const auto tone = TestTonePlayer::makeTone (48000.0);
    EXPECT_EQ (blocks.differentOutputs, 0);
    EXPECT_EQ (blocks.received[24000], tone.getSample (0, 24000));
    EXPECT_EQ (blocks.received[49000], 0.0f);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! callback.getTestTone().holdsTone(); }, 10000));
}

// One thread plays blocks as a device does while the message thread starts the tone again and
// again: every block reads a whole tone or none, and each replaced tone is freed only after the
// block that read it.
TEST (TestTonePlayerConcurrency, RestartsWhileTheDeviceThreadPlaysNeverFreeAToneInUse)
{
    TestTonePlayer player;
    std::atomic<bool> running { true };
    std::atomic<int> blocksPlayed { 0 };
    std::atomic<int> outOfRange { 0 };

    std::thread device ([&]
    {
        juce::AudioBuffer<float> outputs (2, 64);

        while (running.load())
        {
            outputs.clear();
            player.addTo (outputs.getArrayOfWritePointers(), 2, 64);

            if (outputs.getMagnitude (0, 64) > 0.5001f)
                ++outOfRange;

            ++blocksPlayed;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        player.play (8000.0);
        const auto before = blocksPlayed.load();
        while (blocksPlayed.load() < before + 2)
            std::this_thread::yield();
    }

    running = false;
    device.join();

    EXPECT_EQ (outOfRange.load(), 0) << "one tone at a time, at half scale";
    EXPECT_GT (blocksPlayed.load(), 400);
}
