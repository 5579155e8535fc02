// The device callback's player: the device outputs carry nothing but finished output, the
// processor's callback lock is only tried, and the audio thread never allocates or waits.
#include <gtest/gtest.h>

#include "engine/ProcessorPlayer.h"
#include "rig/FakeAudioDevice.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <atomic>
#include <thread>

namespace
{
    constexpr int playerBlockSize = 64;
    constexpr double playerRate = 48000.0;

    /** Multiplies what it gets by a gain. While it runs it looks at the device's output buffers
        (handed to it by the test) and notes any sample there that is neither silent nor the
        finished output (a block rendered in slices has its earlier slices written already). */
    class OutputWatcher final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
    public:
        explicit OutputWatcher (int channels = 2)
            : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::discreteChannels (channels))
                                              .withOutput ("Out", juce::AudioChannelSet::discreteChannels (channels))) {}

        const juce::String getName() const override   { return "OutputWatcher"; }
        void prepareToPlay (double, int) override      { ++prepares; }
        void releaseResources() override               { ++releases; }

        using juce::AudioProcessor::processBlock;
        // audio thread: no locks, no allocation
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            for (int channel = 0; channel < numWatched; ++channel)
                for (int i = 0; i < watchedSamples; ++i)
                    if (const auto sample = watched[channel][i]; sample != 0.0f && sample != finished (channel, i))
                        sawUnfinishedOutput = true;

            buffer.applyGain (gain);
            ++blocks;
            samplesRendered += buffer.getNumSamples();
        }

        void watch (float* const* outputs, int numChannels, int numSamples, const juce::AudioBuffer<float>& deviceInputs)
        {
            watched = outputs;
            numWatched = numChannels;
            watchedSamples = numSamples;
            inputs = &deviceInputs;
        }

        float finished (int channel, int sample) const
        {
            return channel < inputs->getNumChannels() ? gain * inputs->getSample (channel, sample) : 0.0f;
        }

        float gain = 0.5f;
        const juce::AudioBuffer<float>* inputs = nullptr;
        float* const* watched = nullptr;
        int numWatched = 0, watchedSamples = 0;
        std::atomic<bool> sawUnfinishedOutput { false };
        std::atomic<int> blocks { 0 }, samplesRendered { 0 }, prepares { 0 }, releases { 0 };
    };

    /** Device buffers as a device hands them over: outputs still holding an earlier cycle. */
    struct DeviceBlock
    {
        DeviceBlock (int numInputs, int numOutputs, int numSamplesIn)
            : numSamples (numSamplesIn), input (numInputs, numSamplesIn), output (numOutputs, numSamplesIn)
        {
            for (int channel = 0; channel < numInputs; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    input.setSample (channel, i, 0.001f * (float) (i + 1) + (float) channel);

            for (int channel = 0; channel < numOutputs; ++channel)
                juce::FloatVectorOperations::fill (output.getWritePointer (channel), 9.0f, numSamples);
        }

        // audio thread: no locks, no allocation
        void run (juce::AudioIODeviceCallback& callback)
        {
            callback.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), input.getNumChannels(),
                                                       output.getArrayOfWritePointers(), output.getNumChannels(),
                                                       numSamples, {});
        }

        bool outputIsSilent() const
        {
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                if (output.getMagnitude (channel, 0, numSamples) != 0.0f)
                    return false;
            return true;
        }

        int numSamples;
        juce::AudioBuffer<float> input, output;
    };
}

//==============================================================================
TEST (ProcessorPlayer, TheDeviceOutputsHoldNothingButFinishedOutput)
{
    struct Case
    {
        const char* name;
        int numInputs, numOutputs, numSamples;
    };

    const Case cases[] = {
        { "a block as prepared", 2, 2, playerBlockSize },
        { "a shorter block", 2, 2, 17 },
        { "a block two and a half times as long, in slices", 2, 2, playerBlockSize * 5 / 2 },
        { "more outputs than inputs", 2, 4, playerBlockSize },
        { "more inputs than outputs", 4, 2, playerBlockSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        velunor::test::FakeAudioDevice device (c.numInputs, c.numOutputs, playerRate, playerBlockSize);
        OutputWatcher watcher (juce::jmax (c.numInputs, c.numOutputs));
        ProcessorPlayer player;
        player.audioDeviceAboutToStart (&device);
        player.setProcessor (&watcher);

        DeviceBlock block (c.numInputs, c.numOutputs, c.numSamples);
        watcher.watch (block.output.getArrayOfWritePointers(), c.numOutputs, c.numSamples, block.input);

        {
            velunor::test::RealtimeGuard guard;
            block.run (player);
        }

        EXPECT_FALSE (watcher.sawUnfinishedOutput.load()) << "the device outputs held something while the processor ran";
        EXPECT_EQ (watcher.samplesRendered.load(), c.numSamples);

        for (int channel = 0; channel < c.numOutputs; ++channel)
            for (int i = 0; i < c.numSamples; ++i)
            {
                ASSERT_EQ (block.output.getSample (channel, i), watcher.finished (channel, i)) << "channel " << channel << ", sample " << i;
            }

        player.setProcessor (nullptr);
        player.audioDeviceStopped();
    }
}

TEST (ProcessorPlayer, ABlockIsSilentWithoutAProcessorOrWhileItIsSuspendedOrLocked)
{
    velunor::test::FakeAudioDevice device (2, 2, playerRate, playerBlockSize);
    OutputWatcher watcher;
    ProcessorPlayer player;
    player.audioDeviceAboutToStart (&device);

    DeviceBlock block (2, 2, playerBlockSize);
    block.run (player);
    EXPECT_TRUE (block.outputIsSilent()) << "no processor";

    player.setProcessor (&watcher);
    watcher.suspendProcessing (true);
    block = DeviceBlock (2, 2, playerBlockSize);
    block.run (player);
    EXPECT_TRUE (block.outputIsSilent()) << "suspended";
    EXPECT_EQ (watcher.blocks.load(), 0);
    watcher.suspendProcessing (false);

    // The message thread holds the processor's callback lock (as it does while it prepares or
    // suspends the processor): a block on the audio thread goes by in silence instead of waiting.
    {
        const juce::ScopedLock heldByTheMessageThread (watcher.getCallbackLock());
        block = DeviceBlock (2, 2, playerBlockSize);
        std::atomic<bool> done { false };
        std::thread audioThread ([&] { block.run (player); done = true; });

        for (int i = 0; i < 10000 && ! done.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_TRUE (done.load()) << "the block waited for the lock";
        audioThread.join();   // a block that did wait is let go when the lock is released below
    }

    EXPECT_TRUE (block.outputIsSilent()) << "locked";
    EXPECT_EQ (watcher.blocks.load(), 0);

    block = DeviceBlock (2, 2, playerBlockSize);
    block.run (player);
    EXPECT_EQ (watcher.blocks.load(), 1);
    EXPECT_FALSE (block.outputIsSilent());

    player.setProcessor (nullptr);
}

TEST (ProcessorPlayer, AProcessorIsPreparedForTheDeviceAndReleasedWhenReplaced)
{
    velunor::test::FakeAudioDevice device (2, 2, playerRate, playerBlockSize);
    OutputWatcher first, second;
    ProcessorPlayer player;

    player.setProcessor (&first);
    EXPECT_EQ (first.prepares.load(), 0) << "no device yet";

    player.audioDeviceAboutToStart (&device);
    EXPECT_EQ (first.prepares.load(), 1);
    EXPECT_EQ (first.getSampleRate(), playerRate);
    EXPECT_EQ (first.getBlockSize(), playerBlockSize);

    player.setProcessor (&second);
    EXPECT_EQ (second.prepares.load(), 1);
    EXPECT_EQ (first.releases.load(), 1);

    player.audioDeviceStopped();
    EXPECT_EQ (second.releases.load(), 1);
    player.setProcessor (nullptr);
    EXPECT_EQ (second.releases.load(), 1) << "released once, when the device stopped";
}

//==============================================================================
// The audio thread runs blocks without a pause while the message thread swaps processors: once
// setProcessor has returned, the processor it replaced is never run again.
TEST (ProcessorPlayerConcurrency, AReplacedProcessorIsNeverRunAfterSetProcessorReturns)
{
    velunor::test::FakeAudioDevice device (2, 2, playerRate, playerBlockSize);
    OutputWatcher a, b;
    ProcessorPlayer player;
    player.audioDeviceAboutToStart (&device);

    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        DeviceBlock block (2, 2, playerBlockSize);

        while (running.load())
            block.run (player);
    });

    for (int round = 0; round < 300; ++round)
    {
        auto& next = (round % 2 == 0) ? a : b;
        auto& previous = (round % 2 == 0) ? b : a;

        player.setProcessor (&next);
        const auto blocksOfPrevious = previous.blocks.load();

        // Two blocks of the new processor: any block the old one still had would have come first.
        const auto blocksOfNext = next.blocks.load();
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        while (next.blocks.load() < blocksOfNext + 2 && juce::Time::getMillisecondCounter() < giveUp)
            std::this_thread::sleep_for (std::chrono::microseconds (50));

        EXPECT_GE (next.blocks.load(), blocksOfNext + 2) << "round " << round;
        EXPECT_EQ (previous.blocks.load(), blocksOfPrevious) << "round " << round;

        if (round % 50 == 49)
            player.setProcessor (nullptr);
    }

    running = false;
    audioThread.join();
    player.setProcessor (nullptr);
    EXPECT_GT (a.blocks.load() + b.blocks.load(), 0);
}
