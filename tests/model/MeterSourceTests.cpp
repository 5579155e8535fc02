/*
 * Checks what a MeterSource reports after audio and MIDI blocks were pushed into it: levels, clip
 * flags, channel counts and MIDI activity, with inputs and outputs kept apart. makeBlock and
 * makeSilentBlock build blocks with a known peak, and the push helpers pass them in under a
 * RealtimeGuard before the tests read the result back. Levels depend on the blocks pushed before,
 * so the order of pushes is part of each expectation. The last test lets one thread push while
 * another resizes and reads, and checks ranges there because exact values depend on timing.
 */
#include <gtest/gtest.h>

#include "model/MeterSource.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using velunor::test::ChangeCounter;
using velunor::test::RealtimeGuard;

/** Holds the resize flag of a MeterSource the way setNumChannels does while it resizes. */
struct MeterSourceTestAccess
{
    // Sets the flag without touching the entries, so a push meets a resize in progress without a
    // second thread and without depending on timing. A test has to release it again before it
    // expects pushes to count.
    static void holdResizeLock (MeterSource& source)    { source.resizeLock.store (true); }
    static void releaseResizeLock (MeterSource& source) { source.resizeLock.store (false); }
};

namespace
{
    constexpr int meterBlockSize = 256;

    /** A block whose channel c holds the peak peaks[c] at one sample and quieter signal elsewhere. */
    juce::AudioBuffer<float> makeBlock (const std::vector<float>& peaks)
    {
        juce::AudioBuffer<float> buffer ((int) peaks.size(), meterBlockSize);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto peak = peaks[(size_t) c];

            // The other samples alternate between plus and minus half the peak, for example 0.25
            // and -0.25 for a peak of 0.5. A meter that read the first sample or an average would
            // therefore report a wrong level.
            for (int i = 0; i < meterBlockSize; ++i)
                buffer.setSample (c, i, peak * 0.5f * (i % 2 == 0 ? 1.0f : -1.0f));

            // Puts the peak at a different place in each channel: sample 37 in channel 0, 74 in
            // channel 1, and 259 % 256 = 3 in channel 6. The modulo keeps it inside the block.
            buffer.setSample (c, (37 * (c + 1)) % meterBlockSize, peak);
        }

        return buffer;
    }

    juce::AudioBuffer<float> makeSilentBlock (int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, meterBlockSize);
        // A new AudioBuffer of this size holds undefined samples. clear zeroes them and also marks
        // the buffer as cleared, which makes it a different input from a block with zeros written
        // into it.
        buffer.clear();
        return buffer;
    }

    void pushInputs (MeterSource& source, const juce::AudioBuffer<float>& buffer)
    {
        // The guard covers the push alone; the caller has built the block before, and that
        // allocates.
        RealtimeGuard guard;
        source.pushInputLevels (buffer);
    }

    void pushOutputs (MeterSource& source, const juce::AudioBuffer<float>& buffer)
    {
        RealtimeGuard guard;
        source.pushOutputLevels (buffer);
    }

    void pushMidi (MeterSource& source, const juce::MidiBuffer& midi)
    {
        RealtimeGuard guard;
        source.pushMidiActivity (midi);
    }
}

TEST (MeterSource, StartsWithoutChannelsOrActivity)
{
    MeterSource source;
    EXPECT_EQ (source.getNumChannels (true), 0);
    EXPECT_EQ (source.getNumChannels (false), 0);
    EXPECT_EQ (source.getMidiActivity(), 0.0f);

    // pushing into no entries is harmless
    pushInputs (source, makeBlock ({ 0.5f, 0.5f }));
    // The push must not have created entries, so channel 0 is still out of range and reads as
    // zero.
    EXPECT_EQ (source.getLevel (0, true), 0.0f);
}

TEST (MeterSource, ClipFlagIsSetOnlyStrictlyAboveThresholdAndStaysUntilReset)
{
    struct Case { float peak; bool clips; };
    // The cases close in on the limit from both sides: 0.98 itself does not clip, 0.9801 does.
    const Case cases[] {
        { 0.5f,    false },
        { 0.98f,   false },
        { 0.9801f, true },
        { -0.9801f, true },  // magnitude counts, not sign
        { 1.5f,    true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        // A new source for each case, since a sticky flag would otherwise carry over into the next
        // one.
        MeterSource source;
        source.setNumChannels (1, 1);

        pushInputs (source, makeBlock ({ c.peak }));
        EXPECT_EQ (source.getClip (0, true), c.clips);
        EXPECT_FALSE (source.getClip (0, false)) << "inputs and outputs are separate";

        // The silent blocks let the level decay, which must not take the flag with it.
        for (int i = 0; i < 5; ++i)
            pushInputs (source, makeSilentBlock (1));

        EXPECT_EQ (source.getClip (0, true), c.clips) << "the flag is sticky";

        source.resetClipFlags();
        EXPECT_FALSE (source.getClip (0, true));
    }
}

TEST (MeterSource, ResetClearsClipFlagsOfInputsAndOutputs)
{
    MeterSource source;
    source.setNumChannels (2, 3);
    pushInputs (source, makeBlock ({ 1.0f, 1.0f }));
    pushOutputs (source, makeBlock ({ 1.0f, 0.1f, 1.0f }));

    EXPECT_TRUE (source.getClip (1, true));
    EXPECT_FALSE (source.getClip (1, false));
    EXPECT_TRUE (source.getClip (2, false));

    source.resetClipFlags();

    // Runs to 3 because there are three outputs. Input channel 2 does not exist and reads as false
    // like any channel out of range.
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_FALSE (source.getClip (c, true));
        EXPECT_FALSE (source.getClip (c, false));
    }

    EXPECT_FLOAT_EQ (source.getLevel (0, false), 1.0f) << "levels are not touched by a reset";
}

TEST (MeterSource, LevelHoldsLouderPeaksAndOtherwiseDecaysPerBlock)
{
    // -1 stands for a buffer flagged as cleared; 0 for a block of written zeros.
    struct Case { const char* what; std::vector<float> peaks; std::vector<float> levels; };
    // A peak above the held level replaces it; otherwise the level is multiplied by 0.9, so 0.5
    // goes to 0.45 and then 0.405. The comparison uses the level before the decay: 0.46 after 0.5
    // gives 0.45 and not 0.46, and an equal peak decays as well.
    const Case cases[] {
        { "decay after silence",             { 0.5f, -1.0f, -1.0f }, { 0.5f, 0.45f, 0.405f } },
        { "decay after written zeros",       { 0.5f, 0.0f, 0.0f },   { 0.5f, 0.45f, 0.405f } },
        { "louder peak replaces the level",  { 0.2f, 0.7f },         { 0.2f, 0.7f } },
        { "quieter peak decays the level",   { 0.5f, 0.3f },         { 0.5f, 0.45f } },
        { "peak between decayed and held",   { 0.5f, 0.46f },        { 0.5f, 0.45f } },
        { "equal peak decays",               { 0.5f, 0.5f },         { 0.5f, 0.45f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MeterSource source;
        source.setNumChannels (1, 1);

        for (size_t i = 0; i < c.peaks.size(); ++i)
        {
            const auto block = c.peaks[i] < 0.0f ? makeSilentBlock (1) : makeBlock ({ c.peaks[i] });
            pushOutputs (source, block);
            EXPECT_NEAR (source.getLevel (0, false), c.levels[i], 1.0e-6f) << "block " << i;
        }

        EXPECT_EQ (source.getLevel (0, true), 0.0f) << "inputs and outputs are separate";
    }
}

TEST (MeterSource, OnlyChannelsPresentInBothBufferAndEntriesAreUpdated)
{
    MeterSource source;
    source.setNumChannels (2, 2);

    // more buffer channels than entries: the extra channel is ignored
    pushInputs (source, makeBlock ({ 0.1f, 0.2f, 0.99f }));
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 0.1f);
    EXPECT_FLOAT_EQ (source.getLevel (1, true), 0.2f);
    EXPECT_FALSE (source.getClip (1, true));
    EXPECT_EQ (source.getLevel (2, true), 0.0f);

    // fewer buffer channels than entries: the extra entry neither rises nor decays
    pushInputs (source, makeSilentBlock (1));
    // Channel 0 decays from 0.1 to 0.09, while channel 1 got no data and stays at 0.2.
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 0.09f);
    EXPECT_FLOAT_EQ (source.getLevel (1, true), 0.2f);

    juce::AudioBuffer<float> noChannels;
    pushInputs (source, noChannels);
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 0.09f);
}

TEST (MeterSource, ReadsOutOfRangeGiveZeroAndFalse)
{
    MeterSource source;
    source.setNumChannels (2, 1);
    pushInputs (source, makeBlock ({ 1.0f, 1.0f }));
    pushOutputs (source, makeBlock ({ 1.0f }));

    struct Case { int channel; bool input; };
    // Two inputs and one output make channel 1 valid on one side and out of range on the other, so
    // a check against the wrong count would show. The full-scale pushes make a stray read visible
    // as 1.0 or true.
    const Case cases[] { { -1, true }, { 2, true }, { 1000, true }, { -1, false }, { 1, false }, { 2, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (source.getLevel (c.channel, c.input), 0.0f) << c.channel << (c.input ? " in" : " out");
        EXPECT_FALSE (source.getClip (c.channel, c.input)) << c.channel << (c.input ? " in" : " out");
    }
}

TEST (MeterSource, ResizeKeepsExistingEntriesAndAddsFreshOnes)
{
    MeterSource source;
    source.setNumChannels (2, 2);
    pushInputs (source, makeBlock ({ 0.3f, 1.0f }));
    pushOutputs (source, makeBlock ({ 0.6f, 0.99f }));

    // One call grows the inputs from two to four and shrinks the outputs from two to one, so both
    // directions are covered together.
    source.setNumChannels (4, 1);
    EXPECT_EQ (source.getNumChannels (true), 4);
    EXPECT_EQ (source.getNumChannels (false), 1);
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 0.3f);
    EXPECT_FLOAT_EQ (source.getLevel (1, true), 1.0f);
    EXPECT_TRUE (source.getClip (1, true));
    EXPECT_EQ (source.getLevel (2, true), 0.0f);
    EXPECT_FALSE (source.getClip (3, true));
    EXPECT_FLOAT_EQ (source.getLevel (0, false), 0.6f);

    // an entry removed and added again starts fresh
    source.setNumChannels (4, 2);
    // Output 1 held 0.99 with its clip flag set before it was removed, so an old entry coming back
    // would show here.
    EXPECT_EQ (source.getLevel (1, false), 0.0f);
    EXPECT_FALSE (source.getClip (1, false));

    source.setNumChannels (0, 0);
    EXPECT_EQ (source.getNumChannels (true), 0);
    EXPECT_EQ (source.getLevel (0, true), 0.0f);
}

TEST (MeterSource, SetNumChannelsSendsAChangeMessage)
{
    MeterSource source;
    ChangeCounter counter (source);

    source.setNumChannels (2, 2);
    // Change messages arrive later through the message loop, which therefore has to be pumped.
    // Several changes may be merged into one message, so the test asks for at least one.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return counter.count > 0; }));
}

TEST (MeterSource, PushWhileResizingChangesNothing)
{
    MeterSource source;
    source.setNumChannels (1, 1);
    pushInputs (source, makeBlock ({ 0.5f }));
    pushOutputs (source, makeBlock ({ 0.5f }));

    MeterSourceTestAccess::holdResizeLock (source);
    // Both pushes would be visible if they got through: the input would rise to 1.0 and clip, and
    // the output would decay from 0.5 to 0.45.
    pushInputs (source, makeBlock ({ 1.0f }));
    pushOutputs (source, makeSilentBlock (1));
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 0.5f);
    EXPECT_FALSE (source.getClip (0, true));
    EXPECT_FLOAT_EQ (source.getLevel (0, false), 0.5f);
    MeterSourceTestAccess::releaseResizeLock (source);

    // Pushing works again after the release. The 1.0 seen here comes from this block, since the
    // one pushed during the resize was dropped.
    pushInputs (source, makeBlock ({ 1.0f }));
    EXPECT_FLOAT_EQ (source.getLevel (0, true), 1.0f);
    EXPECT_TRUE (source.getClip (0, true));
}

TEST (MeterSource, MidiActivityIsFullAfterMidiAndCountsDownPerBlock)
{
    MeterSource source;
    juce::MidiBuffer withNote, empty;
    withNote.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 17);

    pushMidi (source, empty);
    EXPECT_EQ (source.getMidiActivity(), 0.0f) << "never below zero";

    pushMidi (source, withNote);
    EXPECT_FLOAT_EQ (source.getMidiActivity(), 1.0f);

    pushMidi (source, empty);
    EXPECT_FLOAT_EQ (source.getMidiActivity(), 0.99f);

    // One empty block has already gone in and the loop adds 98 more, so 99 of the 100 steps are
    // used and 0.01 is left.
    for (int i = 1; i < 99; ++i)
        pushMidi (source, empty);

    EXPECT_FLOAT_EQ (source.getMidiActivity(), 0.01f);

    pushMidi (source, empty);
    EXPECT_EQ (source.getMidiActivity(), 0.0f) << "100 blocks after the MIDI";

    pushMidi (source, empty);
    EXPECT_EQ (source.getMidiActivity(), 0.0f);

    pushMidi (source, withNote);
    EXPECT_FLOAT_EQ (source.getMidiActivity(), 1.0f) << "MIDI restarts the count";
}

TEST (MeterSource, WeakReferencesBecomeNullWhenTheSourceIsDeleted)
{
    auto source = std::make_unique<MeterSource>();
    juce::WeakReference<MeterSource> meter (source.get());
    // Shows that the reference was valid before the deletion, so the null below comes from the
    // deletion.
    EXPECT_EQ (meter.get(), source.get());

    source.reset();
    EXPECT_EQ (meter.get(), nullptr);
}

//==============================================================================
TEST (MeterSourceConcurrency, AudioThreadPushesWhileMessageThreadResizesAndReads)
{
    // Lies below the clip threshold of 0.98, so a clip flag or a higher level in this test can
    // only come from damaged data.
    constexpr float maxPeak = 0.8f;
    constexpr int maxChannels = 8;

    MeterSource source;
    source.setNumChannels (2, 2);

    // The blocks and MIDI buffers are built up front, because the pushing thread runs under the
    // guard from start to end.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int b = 0; b < 4; ++b)
    {
        std::vector<float> peaks;
        for (int c = 0; c < maxChannels; ++c)
            peaks.push_back (maxPeak * (float) ((b + c) % 5) / 4.0f);
        blocks.push_back (makeBlock (peaks));
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    const juce::MidiBuffer noMidi;

    std::atomic<bool> stop { false };
    std::atomic<int> blocksPushed { 0 };
    // The pushing thread only sets this flag, and the test checks it after the join.
    std::atomic<bool> badOutputCount { false };

    std::thread audioThread ([&]
    {
        RealtimeGuard guard;

        for (int b = 0; ! stop.load(); ++b)
        {
            const auto& block = blocks[(size_t) b % blocks.size()];
            source.pushInputLevels (block);
            source.pushMidiActivity (b % 7 == 0 ? midi : noMidi);

            // the listen bus sizes its block from the output count while resizes go on
            const auto numOutputs = source.getNumChannels (false);
            if (numOutputs < 0 || numOutputs > maxChannels)
                badOutputCount.store (true);

            source.pushOutputLevels (block);
            blocksPushed.fetch_add (1);
        }
    });

    // A lambda because a failing ASSERT returns from the function it is in. Here that leaves only
    // the lambda, and the thread is still stopped and joined; returning from the test itself would
    // destroy a joinable std::thread, which ends the program.
    const auto resizeAndReadRepeatedly = [&]
    {
        // Waits for the first block, so that the resizes really overlap with pushes.
        while (blocksPushed.load() == 0)
            std::this_thread::yield();

        for (int round = 0; round < 2000; ++round)
        {
            // The inputs go through 0 to 8 and the outputs through 0, 3 and 6: round 1 sets 1 and
            // 3, round 2 sets 2 and 6, round 3 sets 3 and 0. Both sides thus grow, shrink and
            // become empty while blocks come in.
            source.setNumChannels (round % (maxChannels + 1), (round * 3) % (maxChannels + 1));

            for (const bool input : { true, false })
            {
                const auto n = source.getNumChannels (input);
                ASSERT_GE (n, 0);
                ASSERT_LE (n, maxChannels);

                // Starts one below and ends one past the valid channels, so reads out of range are
                // covered during the pushes too.
                for (int c = -1; c <= n; ++c)
                {
                    const auto level = source.getLevel (c, input);
                    ASSERT_GE (level, 0.0f);
                    ASSERT_LE (level, maxPeak);
                    ASSERT_FALSE (source.getClip (c, input)) << "no pushed peak is above the threshold";
                }
            }

            const auto activity = source.getMidiActivity();
            ASSERT_GE (activity, 0.0f);
            ASSERT_LE (activity, 1.0f);

            if (round % 10 == 0)
                source.resetClipFlags();
        }
    };

    resizeAndReadRepeatedly();

    stop.store (true);
    audioThread.join();
    EXPECT_GT (blocksPushed.load(), 0);
    EXPECT_FALSE (badOutputCount.load());
}
