// The listen bus: node 158 plays what the processor in listen pushes, one waiting block per block,
// mono on both sides, never what reaches its inputs, and never allocates on the audio thread.
#include <gtest/gtest.h>

#include "engine/ListenProcessor.h"
#include "rig/RealtimeGuard.h"

#include <thread>

namespace
{
    constexpr int listenBlockSize = 256;

    float value (int channel, int sample)   { return (float) (channel + 1) + (float) sample / 1000.0f; }

    /** A pushed block: channel c holds (c + 1) + sample / 1000. */
    juce::AudioBuffer<float> pushedBlock (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, value (ch, i));

        return buffer;
    }

    /** One block of the bus, its inputs filled with something it must not play. */
    juce::AudioBuffer<float> playBlock (ListenProcessor& bus, int numSamples = listenBlockSize)
    {
        juce::AudioBuffer<float> out (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.7f, numSamples);

        juce::MidiBuffer midi;
        velunor::test::RealtimeGuard guard;
        bus.processBlock (out, midi);
        return out;
    }
}

TEST (ListenProcessor, IsTheBuiltInNode158WithTwoOutputs)
{
    ListenProcessor bus (nullptr);

    EXPECT_EQ (bus.getProcessorId(), 158);
    EXPECT_EQ (bus.getName(), "Listen Bus");
    EXPECT_EQ (bus.getControllableType(), "Listen-Bus-Processor");
    EXPECT_EQ (bus.getProcessorType(), VnProcessorBase::builtInNode);
    EXPECT_EQ (bus.getParameterName (VnProcessorBase::audioMuteId), "PFL");
    EXPECT_EQ (bus.getParameterText (VnProcessorBase::audioMuteId), "");
    EXPECT_FALSE (bus.hasAudioInput());
    EXPECT_TRUE (bus.hasAudioOutput());
    EXPECT_FALSE (bus.hasMidiInput());
    EXPECT_FALSE (bus.hasMidiOutput());
    EXPECT_FALSE (bus.acceptsMidi());
    EXPECT_EQ (bus.getNumPrograms(), 0);
    EXPECT_EQ (bus.getTotalNumOutputChannels(), 2);
}

TEST (ListenProcessor, PlaysWhatIsPushedAndNeverItsInputs)
{
    struct Case
    {
        const char* what;
        int pushedChannels, channelCount, pushedSamples;
        int leftSource, rightSource;     // channel of the pushed block heard on each side; -1 silent
        int audibleSamples;
    };

    const Case cases[] = {
        { "nothing in listen",   0, 0, 0,               -1, -1, 0 },
        { "stereo",              2, 2, listenBlockSize,  0,  1, listenBlockSize },
        { "mono on both sides",  1, 1, listenBlockSize,  0,  0, listenBlockSize },
        { "mono count, 2 chans", 2, 1, listenBlockSize,  0,  0, listenBlockSize },
        { "8 channels: 0 and 1", 8, 8, listenBlockSize,  0,  1, listenBlockSize },
        { "shorter block",       2, 2, 100,              0,  1, 100 },
    };

    for (auto& c : cases)
    {
        ListenProcessor bus (nullptr);
        bus.prepareToPlay (48000.0, listenBlockSize);

        if (c.pushedChannels > 0)
        {
            auto block = pushedBlock (c.pushedChannels, c.pushedSamples);
            velunor::test::RealtimeGuard guard;
            bus.pushListenBuffer (block, c.channelCount);
        }

        auto out = playBlock (bus);

        for (int side = 0; side < 2; ++side)
        {
            const auto source = side == 0 ? c.leftSource : c.rightSource;

            for (int i = 0; i < listenBlockSize; ++i)
            {
                const auto expected = (source >= 0 && i < c.audibleSamples) ? value (source, i) : 0.0f;
                ASSERT_EQ (out.getSample (side, i), expected) << c.what << ", side " << side << " @" << i;
            }
        }

        EXPECT_EQ (playBlock (bus).getMagnitude (0, listenBlockSize), 0.0f) << c.what << ": one push plays once";
    }
}

TEST (ListenProcessor, TwoPushesWaitForTwoBlocksAndAThirdIsDropped)
{
    ListenProcessor bus (nullptr);
    bus.prepareToPlay (48000.0, listenBlockSize);

    juce::AudioBuffer<float> blocks[3];

    for (int n = 0; n < 3; ++n)
    {
        blocks[n] = pushedBlock (2, listenBlockSize);
        blocks[n].applyGain ((float) (n + 1));
        velunor::test::RealtimeGuard guard;
        bus.pushListenBuffer (blocks[n], 2);
    }

    EXPECT_EQ (playBlock (bus).getSample (1, 10), 1.0f * value (1, 10));
    EXPECT_EQ (playBlock (bus).getSample (1, 10), 2.0f * value (1, 10));
    EXPECT_EQ (playBlock (bus).getMagnitude (0, listenBlockSize), 0.0f) << "the third push was dropped";
}

TEST (ListenProcessor, PlaysASilentPushAsSilence)
{
    ListenProcessor bus (nullptr);
    bus.prepareToPlay (48000.0, listenBlockSize);

    auto loud = pushedBlock (2, listenBlockSize);
    bus.pushListenBuffer (loud, 2);
    playBlock (bus);

    juce::AudioBuffer<float> silent (2, listenBlockSize);
    silent.clear();
    bus.pushListenBuffer (silent, 2);
    EXPECT_EQ (playBlock (bus).getMagnitude (0, listenBlockSize), 0.0f);
}

TEST (ListenProcessor, APushLargerThanPreparedNeverAllocates)
{
    // Wider and longer than the slots were prepared for: the bus keeps what it plays (two
    // channels of a prepared block) without growing on the audio thread.
    ListenProcessor bus (nullptr);
    bus.prepareToPlay (48000.0, 64);

    auto big = pushedBlock (16, 1024);
    {
        velunor::test::RealtimeGuard guard;
        bus.pushListenBuffer (big, 16);
    }

    auto out = playBlock (bus, 64);
    EXPECT_EQ (out.getSample (0, 63), value (0, 63));
    EXPECT_EQ (out.getSample (1, 63), value (1, 63));
}

TEST (ListenProcessorConcurrency, OneProducerOneConsumerHandOverWholeBlocks)
{
    // The processor in listen pushes on one thread while node 158 plays on another: every block
    // heard is one whole pushed block (its two channels consistent), never a mix of two.
    ListenProcessor bus (nullptr);
    bus.prepareToPlay (48000.0, 64);

    std::atomic<bool> done { false };

    std::thread producer ([&] {
        juce::AudioBuffer<float> block (2, 64);

        for (int n = 1; n <= 20000; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), (float) n * (ch == 0 ? 1.0f : -1.0f), 64);

            bus.pushListenBuffer (block, 2);
        }

        done = true;
    });

    juce::AudioBuffer<float> out (2, 64);
    juce::MidiBuffer midi;
    int heard = 0;

    while (! done.load() || heard == 0)
    {
        bus.processBlock (out, midi);
        const auto left = out.getSample (0, 0);

        if (left != 0.0f)
        {
            ++heard;
            ASSERT_EQ (out.getSample (0, 63), left);
            ASSERT_EQ (out.getSample (1, 0), -left);
            ASSERT_EQ (out.getSample (1, 63), -left);
        }
    }

    producer.join();
    EXPECT_GT (heard, 0);
}
