#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "control/LtcTestSignal.h"
#include "rig/RealtimeGuard.h"

#include <atomic>
#include <thread>
#include <vector>

using velunor::test::LtcTestSignal;
using velunor::test::RealtimeGuard;

namespace
{
    constexpr int ltcBlockSize = 256;
    constexpr double ltcSampleRate = 48000.0;

    /** Notes every frame it hears, with the reader's own record as it stood during the call. */
    struct LtcRecorder final : public LTCreader::Listener
    {
        explicit LtcRecorder (LTCreader& r) : reader (r) {}

        void timecodeReceived (const LTCreader::Timecode& t) override
        {
            heard.push_back (t);
            recordDuringCall.push_back (reader.getTimecode());

            if (removeItselfAfter > 0 && (int) heard.size() == removeItselfAfter)
                reader.removeListener (this);
        }

        LTCreader& reader;
        std::vector<LTCreader::Timecode> heard, recordDuringCall;
        int removeItselfAfter = 0;
    };

    bool sameTime (const LTCreader::Timecode& a, const LTCreader::Timecode& b)
    {
        return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
    }

    juce::String ltcText (const LTCreader::Timecode& t)
    {
        return juce::String::formatted ("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
    }

    /** Feeds the samples through the reader in blocks of 256, each block under the real-time
        guard; every `blocksPerCallback` blocks the timer's work runs, as it would on the message
        thread. Counts the blocks that came back with anything but silence. */
    int feedLtc (LTCreader& reader, const std::vector<float>& samples, int blocksPerCallback)
    {
        juce::AudioBuffer<float> buffer (1, ltcBlockSize);
        juce::MidiBuffer midi;
        int blocksNotCleared = 0;
        int block = 0;

        for (size_t start = 0; start < samples.size(); start += ltcBlockSize, ++block)
        {
            buffer.clear();
            const auto count = (int) juce::jmin ((size_t) ltcBlockSize, samples.size() - start);
            buffer.copyFrom (0, 0, samples.data() + start, count);

            {
                const RealtimeGuard guard;
                reader.processBlock (buffer, midi);
            }

            if (buffer.getMagnitude (0, 0, ltcBlockSize) != 0.0f)
                ++blocksNotCleared;

            if (blocksPerCallback > 0 && block % blocksPerCallback == blocksPerCallback - 1)
                reader.timerCallback();
        }

        reader.timerCallback();
        return blocksNotCleared;
    }
}

//==============================================================================
TEST (LTCreader, ANewReaderIsTheTimecodeNodeAndReadsNothing)
{
    LTCreader reader (nullptr);

    EXPECT_EQ (reader.getProcessorId(), 160);
    EXPECT_EQ (reader.getName(), "Timecode");
    EXPECT_EQ (reader.getControllableType(), "TCinput");
    EXPECT_EQ (reader.getProcessorType(), VnProcessorBase::builtInNode);
    EXPECT_EQ (reader.getTotalNumInputChannels(), 1);
    EXPECT_EQ (reader.getTotalNumOutputChannels(), 0);
    ASSERT_NE (reader.getBus (true, 0), nullptr);
    EXPECT_EQ (reader.getBus (true, 0)->getName(), "TC input");
    EXPECT_TRUE (reader.hasAudioInput());
    EXPECT_FALSE (reader.hasAudioOutput() || reader.hasMidiInput() || reader.hasMidiOutput());
    EXPECT_FALSE (reader.acceptsMidi() || reader.producesMidi() || reader.hasEditor());

    EXPECT_FALSE (reader.isEnabled());
    EXPECT_FALSE (reader.isTimerRunning());
    const auto t = reader.getTimecode();
    EXPECT_TRUE (sameTime (t, {}));
    EXPECT_EQ (t.frameRate, 30);

    // Disabled, the audio passes untouched and nothing is decoded.
    const LtcTestSignal ltc (25, ltcSampleRate, { 1, 0, 0, 0 }, 10);
    LtcRecorder recorder (reader);
    reader.addListener (&recorder);
    EXPECT_EQ (feedLtc (reader, ltc.samples, 1), (int) (ltc.samples.size() + ltcBlockSize - 1) / ltcBlockSize)
        << "every block keeps its audio";
    EXPECT_TRUE (recorder.heard.empty());
    reader.removeListener (&recorder);
}

TEST (LTCreader, EnablingStartsTheTimerOnceAndDisablingStopsIt)
{
    LTCreader reader (nullptr);

    reader.setEnabled (true);
    EXPECT_TRUE (reader.isEnabled());
    EXPECT_TRUE (reader.isTimerRunning());
    EXPECT_EQ (reader.getTimerInterval(), 33);

    reader.setEnabled (true);
    EXPECT_TRUE (reader.isTimerRunning());

    reader.setEnabled (false);
    EXPECT_FALSE (reader.isEnabled());
    EXPECT_FALSE (reader.isTimerRunning());
}

TEST (LTCreader, EveryFrameAt24_25And30FpsReachesTheListenersInOrder)
{
    for (const int fps : { 24, 25, 30 })
    {
        SCOPED_TRACE (fps);

        // Three seconds from 10:59:58:00: across a second, a minute and an hour.
        const LTCreader::Timecode start { 10, 59, 58, 0 };
        const LtcTestSignal ltc (fps, ltcSampleRate, start, 3 * fps);

        LTCreader reader (nullptr);
        LtcRecorder recorder (reader);
        reader.addListener (&recorder);
        reader.setEnabled (true);

        // The timer runs about every six blocks (33 ms of 5.3 ms blocks).
        EXPECT_EQ (feedLtc (reader, ltc.samples, 6), 0) << "an enabled reader clears every block";

        // The last frame is complete only when the next one's sync word arrives.
        ASSERT_EQ (recorder.heard.size(), ltc.frames.size() - 1);

        for (size_t i = 0; i < recorder.heard.size(); ++i)
        {
            const auto& heard = recorder.heard[i];
            EXPECT_TRUE (sameTime (heard, ltc.frames[i])) << "frame " << i << ": " << ltcText (heard) << " for " << ltcText (ltc.frames[i]);
            EXPECT_EQ (heard.frameRate, 30) << "the record does not report the code's own rate";
        }

        int highestFrame = 0;
        for (const auto& heard : recorder.heard)
            highestFrame = juce::jmax (highestFrame, heard.frames);
        EXPECT_EQ (highestFrame, fps - 1);

        EXPECT_TRUE (sameTime (reader.getTimecode(), recorder.heard.back()));
        reader.setEnabled (false);
    }
}

TEST (LTCreader, FramesDecodedBetweenTwoCallbacksAreDeliveredOneByOneOldestFirst)
{
    const LtcTestSignal ltc (25, ltcSampleRate, { 1, 2, 3, 4 }, 12);

    LTCreader reader (nullptr);
    LtcRecorder first (reader), second (reader);
    first.removeItselfAfter = 3;
    reader.addListener (&first);
    reader.addListener (static_cast<LTCreader::Listener*> (nullptr));
    reader.addListener (&second);
    reader.addListener (&second);
    reader.setEnabled (true);

    feedLtc (reader, ltc.samples, 0);   // one callback at the end

    ASSERT_EQ (second.heard.size(), 11u) << "added twice, called once per frame";

    for (size_t i = 0; i < second.heard.size(); ++i)
    {
        EXPECT_TRUE (sameTime (second.heard[i], ltc.frames[i])) << i;
        EXPECT_TRUE (sameTime (second.recordDuringCall[i], ltc.frames[i])) << "the record holds the frame being delivered";
    }

    EXPECT_EQ (first.heard.size(), 3u) << "a listener that removed itself is not called again";
    EXPECT_TRUE (sameTime (reader.getTimecode(), ltc.frames[10]));

    // Off keeps the last frame; frames decoded but not delivered before reading went off are
    // not delivered once it is on again.
    const LtcTestSignal later (25, ltcSampleRate, { 2, 0, 0, 0 }, 12);
    juce::AudioBuffer<float> buffer (1, (int) later.samples.size());
    buffer.copyFrom (0, 0, later.samples.data(), buffer.getNumSamples());
    juce::MidiBuffer midi;
    reader.processBlock (buffer, midi);
    reader.setEnabled (false);
    EXPECT_TRUE (sameTime (reader.getTimecode(), ltc.frames[10]));

    reader.setEnabled (true);
    reader.timerCallback();
    EXPECT_EQ (second.heard.size(), 11u);
    reader.removeListener (&second);
}

TEST (LTCreader, NoiseAndSilenceDecodeNothing)
{
    LTCreader reader (nullptr);
    LtcRecorder recorder (reader);
    reader.addListener (&recorder);
    reader.setEnabled (true);

    juce::Random random (22);
    std::vector<float> noise ((size_t) ltcSampleRate * 2);
    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;

    EXPECT_EQ (feedLtc (reader, noise, 6), 0);
    EXPECT_EQ (feedLtc (reader, std::vector<float> ((size_t) ltcSampleRate), 6), 0);
    EXPECT_TRUE (recorder.heard.empty());
    reader.removeListener (&recorder);
}

//==============================================================================
TEST (LTCreaderConcurrency, FramesCrossFromTheAudioThreadToTheMessageThreadInOrder)
{
    // Ten seconds of code decoded on an "audio thread" while the "message thread" delivers.
    const LtcTestSignal ltc (30, ltcSampleRate, { 0, 0, 0, 0 }, 300);

    LTCreader reader (nullptr);
    LtcRecorder recorder (reader);
    reader.addListener (&recorder);
    reader.setEnabled (true);

    // A real device feeds one frame per frame period and the timer drains them 30 times a second;
    // here the feed runs far faster, so it holds back whenever it gets a hundred frames ahead of
    // what the "message thread" has delivered (the queue holds 255), however slow that thread is.
    const auto samplesPerFrame = (size_t) ltcSampleRate / 30;
    std::atomic<size_t> delivered { 0 };
    std::atomic<bool> fed { false };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (1, ltcBlockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start + ltcBlockSize <= ltc.samples.size(); start += ltcBlockSize)
        {
            buffer.copyFrom (0, 0, ltc.samples.data() + start, ltcBlockSize);
            reader.processBlock (buffer, midi);

            while (start / samplesPerFrame > delivered.load() + 100)
                std::this_thread::yield();

            if (start % (ltcBlockSize * 16) == 0)
                std::this_thread::yield();
        }

        fed = true;
    });

    while (! fed.load())
    {
        reader.timerCallback();
        delivered = recorder.heard.size();
    }

    audioThread.join();
    reader.timerCallback();

    ASSERT_GE (recorder.heard.size(), ltc.frames.size() - 2);

    for (size_t i = 0; i < recorder.heard.size(); ++i)
        EXPECT_TRUE (sameTime (recorder.heard[i], ltc.frames[i])) << i;

    reader.removeListener (&recorder);
}
