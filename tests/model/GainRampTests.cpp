/*
 * Checks a gain ramp that fades or crossfades audio one block at a time. The tests call start with
 * a direction and block size, then send constant-valued buffers through applyToBuffer or
 * crossfadeBuffers, so the output shows the gain each sample received. Progress is kept in the
 * ramp object (rampActive, fadingOut, stepIndex): a processed block uses up one step and the last
 * step ends the ramp, so the number and order of calls matter. The processing calls run under a
 * RealtimeGuard, while buffers are built and compared outside it.
 */
#include <gtest/gtest.h>

#include "model/GainRamp.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/RealtimeGuard.h"

#include <functional>
#include <utility>
#include <vector>

using velunor::test::rampGain;
using velunor::test::RealtimeGuard;

namespace
{
    // Absolute tolerance, about eight float steps at 1.0: enough for rounding in the
    // interpolation, far below the gain change of one step.
    constexpr float rampTolerance = 1.0e-6f;

    juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        // AudioBuffer leaves new samples uninitialised, so every channel is filled. Taking the
        // write pointer also marks the buffer as not cleared, so the ramp can't skip it as silent.
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        return buffer;
    }

    // ASSERT_NEAR stops at the first wrong sample instead of reporting hundreds. It returns from
    // this helper only; the calling test goes on.
    void expectChannelIs (const juce::AudioBuffer<float>& buffer, int channel,
                          const std::function<float (int)>& expected)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (channel, i), expected (i), rampTolerance) << "channel " << channel << ", sample " << i;
    }

    void apply (GainRamp& ramp, juce::AudioBuffer<float>& buffer)
    {
        // The guard covers just the ramp call, because creating buffers allocates.
        RealtimeGuard guard;
        ramp.applyToBuffer (buffer);
    }
}

TEST (GainRamp, IsInactiveUntilStarted)
{
    GainRamp ramp;
    EXPECT_FALSE (ramp.rampActive.load());

    auto buffer = makeConstant (2, 64, 0.7f);
    apply (ramp, buffer);
    expectChannelIs (buffer, 1, [] (int) { return 0.7f; });
}

TEST (GainRamp, FadeLastsAbout1024SamplesInWholeBlocks)
{
    struct Case { int blockSize; int expectedBlocks; };
    // The step count is 1024 / blockSize in integer division, but at least one for larger blocks:
    // 100 gives 10 blocks (1000 samples), 3 gives 341 (1023 samples), 2048 gives 1.
    const Case cases[] {
        { 512, 2 }, { 256, 4 }, { 1024, 1 }, { 2048, 1 }, { 100, 10 }, { 3, 341 }, { 2, 512 },
        { 1, 0 }, { 0, 0 }, { -64, 0 },  // start does nothing: the switch is immediate
    };

    for (const auto& c : cases)
    {
        for (const bool fadeOut : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "block size " << c.blockSize << (fadeOut ? ", fade-out" : ", fade-in"));

            GainRamp ramp;
            ramp.start (fadeOut, c.blockSize);
            EXPECT_EQ (ramp.rampActive.load(), c.expectedBlocks > 0);

            // Keeps the buffer at one sample or more for the block sizes 0 and -64.
            auto buffer = makeConstant (1, juce::jmax (1, c.blockSize), 1.0f);
            int blocks = 0;

            // The cap lies well above the longest expected ramp (512 blocks), so a ramp that never
            // ends fails the count below instead of hanging the test.
            while (ramp.rampActive.load() && blocks <= 2000)
            {
                EXPECT_EQ (ramp.fadingOut.load(), fadeOut);
                apply (ramp, buffer);
                ++blocks;
            }

            EXPECT_EQ (blocks, c.expectedBlocks);
            EXPECT_EQ (ramp.stepIndex.load(), 0) << "an ended ramp is ready for the next start";

            if (c.expectedBlocks == 0)
                expectChannelIs (buffer, 0, [] (int) { return 1.0f; });
        }
    }
}

TEST (GainRamp, EachBlockRampsBetweenTheGainsOfItsStep)
{
    struct Case
    {
        const char* what;
        bool fadeOut;
        int blockSize;
        std::vector<std::pair<float, float>> blockGains;  // first gain of a block, first gain of the next
    };

    // With n steps, the gain at the start of step k is (1 - k/n) squared for a fade-out and k/n
    // for a fade-in. For 256 samples n is 4, so step 1 starts at 0.75 * 0.75 = 0.5625 or at 0.25.
    const Case cases[] {
        { "fade-out, 2 steps, square law", true,  512, { { 1.0f, 0.25f }, { 0.25f, 0.0f } } },
        { "fade-out, 4 steps, square law", true,  256, { { 1.0f, 0.5625f }, { 0.5625f, 0.25f }, { 0.25f, 0.0625f }, { 0.0625f, 0.0f } } },
        { "fade-in, 4 steps, linear",      false, 256, { { 0.0f, 0.25f }, { 0.25f, 0.5f }, { 0.5f, 0.75f }, { 0.75f, 1.0f } } },
        { "fade-in, 1 step, linear",       false, 1024, { { 0.0f, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainRamp ramp;
        ramp.start (c.fadeOut, c.blockSize);

        for (size_t block = 0; block < c.blockGains.size(); ++block)
        {
            SCOPED_TRACE (testing::Message() << "block " << block);
            ASSERT_TRUE (ramp.rampActive.load());

            const auto [from, to] = c.blockGains[block];
            // A fresh buffer per block, since the ramp scales samples in place and gains would
            // otherwise multiply up.
            auto buffer = makeConstant (2, c.blockSize, 1.0f);
            apply (ramp, buffer);

            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_EQ (buffer.getSample (channel, 0), from);
                // The last sample stops one increment short of the next block's first gain, so no
                // gain is repeated at the boundary: from 1.0 to 0.25 over 512 samples it is 0.25 +
                // 0.75 / 512, about 0.2515.
                EXPECT_NEAR (buffer.getSample (channel, c.blockSize - 1), to - (to - from) / (float) c.blockSize, rampTolerance);
                // The init-captures copy from and to because C++17 lambdas can't capture
                // structured bindings directly.
                expectChannelIs (buffer, channel, [&, from = from, to = to] (int i) { return rampGain (from, to, i, c.blockSize); });
            }
        }

        EXPECT_FALSE (ramp.rampActive.load());
    }
}

TEST (GainRamp, ClearedBufferIsSkippedButTheStepAdvances)
{
    GainRamp ramp;
    ramp.start (false, 256);

    juce::AudioBuffer<float> cleared (2, 256);
    cleared.clear();
    apply (ramp, cleared);
    // The flag survives only if the ramp never asked for a write pointer.
    EXPECT_TRUE (cleared.hasBeenCleared());

    auto buffer = makeConstant (1, 256, 1.0f);
    apply (ramp, buffer);
    // Step 1 of 4 starts at 0.25; had the silent block not counted, this would be 0.
    EXPECT_EQ (buffer.getSample (0, 0), 0.25f) << "the second block applies the second step";
}

TEST (GainRamp, StartingAgainRestartsFromTheFirstStep)
{
    GainRamp ramp;
    ramp.start (true, 256);

    auto buffer = makeConstant (1, 256, 1.0f);
    apply (ramp, buffer);
    apply (ramp, buffer);

    // Two of four fade-out steps are used up here. The new start must reset the step and take over
    // both direction and block size: 512 samples give two steps, the first from 0 to 0.5.
    ramp.start (false, 512);
    buffer = makeConstant (1, 512, 1.0f);
    apply (ramp, buffer);
    expectChannelIs (buffer, 0, [] (int i) { return rampGain (0.0f, 0.5f, i, 512); });
}

TEST (GainRamp, CrossfadeSumsTheFadedOutAndFadedInBuffersIntoTheDestination)
{
    constexpr int blockSize = 512;  // two steps
    constexpr float dryValue = 1.0f, wetValue = 0.5f;

    const auto fadeOutGain = [] (int block, int i)
    {
        // The square is taken at the block's ends and interpolated linearly between them, not per
        // sample: block 0 runs from 1 to 0.25, block 1 from 0.25 to 0.
        const auto from = 1.0f - 0.5f * (float) block, to = 1.0f - 0.5f * (float) (block + 1);
        return rampGain (from * from, to * to, i, blockSize);
    };

    const auto fadeInGain = [] (int block, int i)
    {
        return rampGain (0.5f * (float) block, 0.5f * (float) (block + 1), i, blockSize);
    };

    struct Case { const char* what; bool intoWet; int dryChannels; int wetChannels; };
    // The destination is always one of the two sources, so the mix must work in place. At the
    // start of block 1 a shared channel holds 1.0 * 0.25 + 0.5 * 0.5 = 0.5.
    const Case cases[] {
        { "into the wet buffer",                   true,  2, 2 },
        { "into the dry buffer",                   false, 2, 2 },
        { "into a dry buffer with more channels",  false, 2, 1 },
        { "into a wet buffer with more channels",  true,  1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainRamp ramp;
        ramp.start (true, blockSize);

        for (int block = 0; block < 2; ++block)
        {
            SCOPED_TRACE (testing::Message() << "block " << block);
            auto dry = makeConstant (c.dryChannels, blockSize, dryValue);
            auto wet = makeConstant (c.wetChannels, blockSize, wetValue);
            auto& destination = c.intoWet ? wet : dry;

            {
                RealtimeGuard guard;
                ramp.crossfadeBuffers (dry, wet, destination);
            }

            // Only channels present in both buffers are summed; a destination's extra channels
            // carry just their own ramp.
            const auto shared = juce::jmin (c.dryChannels, c.wetChannels);

            for (int channel = 0; channel < destination.getNumChannels(); ++channel)
            {
                expectChannelIs (destination, channel, [&] (int i)
                {
                    const auto dryPart = dryValue * fadeOutGain (block, i);
                    const auto wetPart = wetValue * fadeInGain (block, i);

                    if (channel < shared)
                        return dryPart + wetPart;

                    return c.intoWet ? wetPart : dryPart;
                });
            }

            // The source that isn't the destination is ramped in place too, so callers can't
            // expect it unchanged.
            auto& other = c.intoWet ? dry : wet;
            expectChannelIs (other, 0, [&] (int i)
            {
                return c.intoWet ? dryValue * fadeOutGain (block, i) : wetValue * fadeInGain (block, i);
            });
        }

        EXPECT_FALSE (ramp.rampActive.load());
    }
}

TEST (GainRamp, CrossfadeWithAClearedSourceLeavesOnlyTheDestinationRamp)
{
    GainRamp ramp;
    // One step covers the whole fade. The wet buffer fades in after start (false) just as it does
    // after start (true) in the test above.
    ramp.start (false, 1024);

    juce::AudioBuffer<float> dry (2, 1024);
    dry.clear();
    auto wet = makeConstant (2, 1024, 1.0f);

    {
        RealtimeGuard guard;
        ramp.crossfadeBuffers (dry, wet, wet);
    }

    EXPECT_TRUE (dry.hasBeenCleared());
    expectChannelIs (wet, 1, [] (int i) { return rampGain (0.0f, 1.0f, i, 1024); });
}
