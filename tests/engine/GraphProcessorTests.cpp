/*
 * Exercises GraphProcessor in its three roles: as an audio callback that runs one processor, as
 * the play head that processor asks for its position, and as a transport moved by hand or by MIDI
 * beat clock. Most tests hand it blocks themselves or call it directly, so each sample count can
 * be worked out exactly; the JACK tests let a real device thread call it and judge by counters.
 * What happens inside a block is noted in atomics by a small plug-in and a probe callback, and
 * read back by the test. State is checked right after a call, while change broadcasts are waited
 * for by pumping the message loop.
 */
#include <gtest/gtest.h>

#include "engine/GraphProcessor.h"
#include "rig/ChangeCounter.h"
#include "rig/FakeAudioDevice.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using velunor::test::ChangeCounter;
using velunor::test::RealtimeGuard;

namespace
{
    /** The smallest plug-in: writes a constant into every output channel and keeps what its play
        head told it, as a hosted plug-in would see it. */
    class PlayHeadReader final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
    public:
        // A quarter is exact in a float, so outputs can be compared with ==, and it differs both
        // from silence (0) and from the 1.0 that Blocks puts into the output beforehand.
        static constexpr float outputValue = 0.25f;

        PlayHeadReader()
            : velunor::test::StubProcessor<juce::AudioProcessor> (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

        const juce::String getName() const override { return "PlayHeadReader"; }
        void prepareToPlay (double, int) override {}

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), outputValue, buffer.getNumSamples());

            if (auto* head = getPlayHead())
            {
                // Without an answer from the play head nothing below is noted: the seen values
                // keep what an earlier block left, though the block itself is still counted.
                if (const auto position = head->getPosition())
                {
                    // A missing field turns into -1, which no case here expects. With tempo,
                    // seconds and ppq all missing, the comparison further down gets -1 against (-1
                    // / 60) * -1 = 0.0167 and counts an inconsistency.
                    const auto bpm = position->getBpm().orFallback (-1.0);
                    const auto seconds = position->getTimeInSeconds().orFallback (-1.0);
                    // The check on this value is exact on purpose: at 120 BPM and 2.0 s, (120 /
                    // 60) * 2.0 has to give 4.0 to the last bit. That holds only if the same tempo
                    // and time are behind all three fields, so a tempo changed by another thread
                    // halfway through an answer would be counted.
                    const auto ppq = position->getPpqPosition().orFallback (-1.0);

                    if (! GraphProcessor::isValidTempo (bpm))
                        invalidTempos.fetch_add (1);

                    // The play head derives the quarter-note position from the same values.
                    if (ppq != (bpm / 60.0) * seconds)
                        inconsistentPositions.fetch_add (1);

                    // The values are stored one by one, so another thread can catch a new tempo
                    // beside an old signature. A test that waits for several of them has to ask
                    // for all in one condition.
                    seenTempo.store (bpm);
                    seenSamples.store (position->getTimeInSamples().orFallback (-1));
                    seenPlaying.store (position->getIsPlaying());

                    if (const auto signature = position->getTimeSignature())
                    {
                        seenNumerator.store (signature->numerator);
                        seenDenominator.store (signature->denominator);
                    }
                    else
                    {
                        // Zero stands for "no signature reported", so that a signature from an
                        // earlier block is not taken for a current one.
                        seenNumerator.store (0);
                        seenDenominator.store (0);
                    }
                }
            }

            // Counted last: whoever reads a new count also finds the values of that block, or of a
            // later one, already stored.
            blocks.fetch_add (1);
        }

        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }

        // Atomics, because processBlock may run on a device thread while the test thread reads.
        // The two error counters add up over the reader's whole life and are not reset, so one
        // check at the end of a test covers all its blocks.
        std::atomic<int> blocks { 0 };
        std::atomic<int> invalidTempos { 0 };
        std::atomic<int> inconsistentPositions { 0 };
        std::atomic<double> seenTempo { 0.0 };
        std::atomic<juce::int64> seenSamples { -1 };
        std::atomic<bool> seenPlaying { false };
        std::atomic<int> seenNumerator { 0 };
        std::atomic<int> seenDenominator { 0 };
    };

    /** Device blocks handed to the callback by hand: 2 inputs, 2 outputs. */
    struct Blocks
    {
        // The inputs are silent and the outputs start at 1.0, so a callback that leaves the output
        // untouched cannot pass for one that wrote silence.
        explicit Blocks (int numSamplesIn) : numSamples (numSamplesIn), input (2, numSamplesIn), output (2, numSamplesIn)
        {
            input.clear();
            fillOutput (1.0f);
        }

        void fillOutput (float value)
        {
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (output.getWritePointer (channel), value, numSamples);
        }

        // Compares every sample of both channels exactly, without a tolerance: the expected
        // values, 0 and 0.25, are written as they are and not computed.
        bool outputIs (float value) const
        {
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    if (output.getSample (channel, i) != value)
                        return false;
            return true;
        }

        // audio thread: no locks, no allocation
        void run (GraphProcessor& graph)
        {
            // The pointers come from buffers allocated in the constructor and the callback context
            // is empty, so this call adds no allocation of its own and can stand under a
            // RealtimeGuard.
            graph.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), input.getNumChannels(),
                                                    output.getArrayOfWritePointers(), output.getNumChannels(),
                                                    numSamples, {});
        }

        int numSamples;
        juce::AudioBuffer<float> input, output;
    };

    /** A graph processor playing a PlayHeadReader on a prepared fake device, as the audio core
        wires it (the processor's play head is the graph processor). */
    struct PreparedGraphProcessor
    {
        explicit PreparedGraphProcessor (int blockSize = 64, double rate = 48000.0)
            : device (2, 2, rate, blockSize)
        {
            // The processor gets its play head and the graph gets its processor and rate before
            // the device is announced, so the first block already finds everything in place.
            reader.setPlayHead (&graph);
            graph.setProcessor (&reader);
            graph.setSampleRate (rate);
            graph.audioDeviceAboutToStart (&device);
        }

        ~PreparedGraphProcessor()
        {
            // Undone in reverse: first the device stops, then the graph lets go of the reader. No
            // callback may still be running on another thread when this is reached.
            graph.audioDeviceStopped();
            graph.setProcessor (nullptr);
        }

        // The order of these members matters: they are destroyed from the last to the first, so
        // the graph goes while the reader and the device it was given still exist.
        velunor::test::FakeAudioDevice device;
        PlayHeadReader reader;
        GraphProcessor graph;
    };
}

//==============================================================================
TEST (GraphProcessor, StartsMutedFreeStoppedAtZeroAt120In4Over4)
{
    GraphProcessor graph;

    EXPECT_FALSE (graph.isOutputMuted());
    EXPECT_FALSE (graph.isPlaying());
    EXPECT_EQ (graph.getSamplePosition(), 0);
    EXPECT_EQ (graph.getTempo(), 120.0);
    EXPECT_EQ (graph.getTimeSigNumerator(), 4);
    EXPECT_EQ (graph.getTimeSigDenominator(), 4);
    // The rate before anyone sets one. SampleRateTakesOnlyUsableRates relies on the same value to
    // show that a refused rate changes nothing.
    EXPECT_EQ (graph.getSampleRate(), 44100.0);
    EXPECT_EQ (graph.getCurrentProcessor(), nullptr);
}

TEST (GraphProcessor, TheCallbackRunsTheProcessorOrWritesSilenceAndAdvancesWhilePlaying)
{
    struct Case
    {
        const char* name;
        bool muted;
        bool playing;
    };

    // Mute and play are independent, so all four combinations are run: mute decides what is heard
    // and whether the processor runs, play alone decides whether the position moves.
    const Case cases[] = {
        { "running, stopped", false, false },
        { "running, playing", false, true },
        { "muted, stopped", true, false },
        { "muted, playing", true, true },
    };

    constexpr int blockSize = 64;
    constexpr int numBlocks = 5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        PreparedGraphProcessor prepared (blockSize);
        auto& graph = prepared.graph;
        graph.setOutputMuted (c.muted);
        if (c.playing)
            graph.startTransport();

        Blocks blocks (blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            // Refilled before every block; otherwise the correct output of the previous block
            // would still be there and would hide a block that wrote nothing.
            blocks.fillOutput (1.0f);
            const auto before = graph.getSamplePosition();

            {
                // The guard's scope holds the callback alone, since the expectations below may
                // allocate when they build their messages.
                RealtimeGuard guard;
                blocks.run (graph);
            }

            // Measured per block and not only at the end, so a block counted twice and another one
            // missed cannot cancel out. Over five playing blocks of 64 the position reaches 320,
            // muted or not.
            EXPECT_EQ (graph.getSamplePosition() - before, c.playing ? blockSize : 0) << "block " << b;
            EXPECT_TRUE (blocks.outputIs (c.muted ? 0.0f : PlayHeadReader::outputValue)) << "block " << b;
        }

        EXPECT_EQ (prepared.reader.blocks.load(), c.muted ? 0 : numBlocks) << "muting skips the processor";
    }
}

TEST (GraphProcessor, MutingAndUnmutingMidStreamKeepsThePositionCounting)
{
    PreparedGraphProcessor prepared (32);
    auto& graph = prepared.graph;
    Blocks blocks (32);
    graph.startTransport();

    {
        // The mute switches are inside the guard along with the blocks, so they are held to the
        // same rules as the callback.
        RealtimeGuard guard;
        blocks.run (graph);
        graph.setOutputMuted (true);
        blocks.run (graph);
        blocks.run (graph);
        graph.setOutputMuted (false);
        blocks.run (graph);
    }

    // Four blocks of 32 start at 0, 32, 64 and 96 and end at 128. The reader runs in the first and
    // the last only, so it counts 2 blocks and last saw 96.
    EXPECT_EQ (graph.getSamplePosition(), 4 * 32);
    EXPECT_EQ (prepared.reader.blocks.load(), 2);
    EXPECT_EQ (prepared.reader.seenSamples.load(), 3 * 32) << "the plug-in sees the position at the start of its block";
    EXPECT_TRUE (prepared.reader.seenPlaying.load());
}

TEST (GraphProcessor, ThePlayHeadAnswersPositionTempoAndBars)
{
    struct Case
    {
        const char* name;
        juce::int64 position;
        double sampleRate, bpm;
        int numerator, denominator;
        double seconds, ppq;
        bool hasSignature;
        double lastBarStart;
    };

    // Seconds are position / rate and ppq is seconds * bpm / 60. A bar lasts numerator * 4 /
    // denominator quarter notes, and the last bar start is the largest multiple of that not above
    // ppq. For 7/8 at 90 BPM: 441000 / 44100 = 10 s, ppq 15, bar 3.5, four whole bars fit, so 14.
    // For 6/8 the bar is 3 quarters long, and ppq 5 lies in the bar that began at 3.
    const Case cases[] = {
        { "4/4", 96000, 48000.0, 120.0, 4, 4, 2.0, 4.0, true, 4.0 },
        { "3/4", 96000, 48000.0, 120.0, 3, 4, 2.0, 4.0, true, 3.0 },
        { "6/8 at ppq 5", 120000, 48000.0, 120.0, 6, 8, 2.5, 5.0, true, 3.0 },
        { "7/8 at 90 BPM", 441000, 44100.0, 90.0, 7, 8, 10.0, 15.0, true, 14.0 },
        { "numerator 0: no signature", 96000, 48000.0, 120.0, 0, 4, 2.0, 4.0, false, 0.0 },
        { "denominator 0: no signature", 96000, 48000.0, 120.0, 4, 0, 2.0, 4.0, false, 0.0 },
        { "at zero", 0, 48000.0, 120.0, 4, 4, 0.0, 0.0, true, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        GraphProcessor graph;
        graph.setSampleRate (c.sampleRate);
        // The combined setter is needed here: it passes a signature holding a 0 through as given,
        // while the single setters ignore a 0 and would leave 4/4 in the rows that expect no
        // signature.
        graph.setTempoAndTimeSignature (c.bpm, c.numerator, c.denominator);

        // A return to zero while beat-clock sync is on goes to the clock offset: a way to put the
        // position anywhere.
        graph.setActive (true);
        graph.setOffset ((int) c.position);
        graph.returnToZero();

        juce::Optional<juce::AudioPlayHead::PositionInfo> answer;
        {
            // A plug-in asks for the position from inside its audio block, so the answer has to
            // come under the same rules as the callback. The result is declared outside the scope
            // to outlive the guard.
            RealtimeGuard guard;
            answer = graph.getPosition();
        }

        // An ASSERT and not an EXPECT, because everything below dereferences the answer.
        ASSERT_TRUE (answer.hasValue());
        EXPECT_EQ (*answer->getTimeInSamples(), c.position);
        EXPECT_DOUBLE_EQ (*answer->getTimeInSeconds(), c.seconds);
        EXPECT_DOUBLE_EQ (graph.getTimeInSeconds(), c.seconds);
        EXPECT_DOUBLE_EQ (*answer->getBpm(), c.bpm);
        EXPECT_DOUBLE_EQ (*answer->getPpqPosition(), c.ppq);
        EXPECT_FALSE (answer->getIsPlaying());
        EXPECT_EQ (answer->getTimeSignature().hasValue(), c.hasSignature);
        EXPECT_EQ (answer->getPpqPositionOfLastBarStart().hasValue(), c.hasSignature);

        if (c.hasSignature)
        {
            EXPECT_EQ (answer->getTimeSignature()->numerator, c.numerator);
            EXPECT_EQ (answer->getTimeSignature()->denominator, c.denominator);
            EXPECT_DOUBLE_EQ (*answer->getPpqPositionOfLastBarStart(), c.lastBarStart);
        }

        // These fields have to stay unset, so that a plug-in can tell "not known" from a real
        // value such as bar 0.
        EXPECT_FALSE (answer->getLoopPoints().hasValue());
        EXPECT_FALSE (answer->getFrameRate().hasValue());
        EXPECT_FALSE (answer->getBarCount().hasValue());
        EXPECT_FALSE (answer->getHostTimeNs().hasValue());
        EXPECT_FALSE (answer->getEditOriginTime().hasValue());
        EXPECT_FALSE (answer->getIsRecording());
        EXPECT_FALSE (answer->getIsLooping());
    }
}

TEST (GraphProcessor, SettersIgnoreInvalidValuesAndStillBroadcast)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (GraphProcessor&)> change;
        double tempo;
        int numerator, denominator;
    };

    // A refused value leaves the starting 120 BPM and 4/4 alone. The combined setter hangs on the
    // tempo: with a bad one the signature is dropped too, so (0, 6, 8) stays at 120 and 4/4, while
    // with a good one even the numerator 0 goes in.
    const std::vector<Case> cases = {
        { "tempo 90", [] (GraphProcessor& g) { g.setTempo (90.0); }, 90.0, 4, 4 },
        { "tempo 0", [] (GraphProcessor& g) { g.setTempo (0.0); }, 120.0, 4, 4 },
        { "tempo -10", [] (GraphProcessor& g) { g.setTempo (-10.0); }, 120.0, 4, 4 },
        { "tempo NaN", [=] (GraphProcessor& g) { g.setTempo (nan); }, 120.0, 4, 4 },
        { "tempo infinite", [=] (GraphProcessor& g) { g.setTempo (inf); }, 120.0, 4, 4 },
        { "numerator 7", [] (GraphProcessor& g) { g.setTimeSigNumerator (7); }, 120.0, 7, 4 },
        { "numerator 0", [] (GraphProcessor& g) { g.setTimeSigNumerator (0); }, 120.0, 4, 4 },
        { "denominator 8", [] (GraphProcessor& g) { g.setTimeSigDenominator (8); }, 120.0, 4, 8 },
        { "denominator -2", [] (GraphProcessor& g) { g.setTimeSigDenominator (-2); }, 120.0, 4, 4 },
        { "all three", [] (GraphProcessor& g) { g.setTempoAndTimeSignature (100.0, 6, 8); }, 100.0, 6, 8 },
        { "all three, tempo 0", [] (GraphProcessor& g) { g.setTempoAndTimeSignature (0.0, 6, 8); }, 120.0, 4, 4 },
        { "all three, tempo infinite", [=] (GraphProcessor& g) { g.setTempoAndTimeSignature (inf, 6, 8); }, 120.0, 4, 4 },
        { "all three take the signature as given", [] (GraphProcessor& g) { g.setTempoAndTimeSignature (100.0, 0, 8); }, 100.0, 0, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A new graph for every row, so that each one starts from the defaults and no value taken
        // in one row can be mistaken for the result of the next.
        GraphProcessor graph;
        ChangeCounter changes (graph);

        c.change (graph);

        // The values are read before the message loop is pumped: a setter has to take effect at
        // once, and only its broadcast may come later.
        EXPECT_EQ (graph.getTempo(), c.tempo);
        EXPECT_EQ (graph.getTimeSigNumerator(), c.numerator);
        EXPECT_EQ (graph.getTimeSigDenominator(), c.denominator);
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; })) << "a change is broadcast in every case";
    }
}

TEST (GraphProcessor, SampleRateTakesOnlyUsableRates)
{
    GraphProcessor graph;
    // Puts the position at 96000 samples before any rate is set, which makes the rate visible as
    // time: about 2.18 s at 44100 Hz and exactly 2.0 s at 48000 Hz.
    graph.setActive (true);
    graph.setOffset (96000);
    graph.returnToZero();

    for (auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        graph.setSampleRate (rate);
        EXPECT_EQ (graph.getSampleRate(), 44100.0) << rate;
    }

    graph.setSampleRate (48000.0);
    EXPECT_EQ (graph.getSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ (graph.getTimeInSeconds(), 2.0);
    EXPECT_DOUBLE_EQ (*graph.getPosition()->getTimeInSeconds(), 2.0);
}

TEST (GraphProcessor, TransportStartStopAndReturnToZeroBroadcast)
{
    PreparedGraphProcessor prepared (100);
    auto& graph = prepared.graph;
    Blocks blocks (100);
    ChangeCounter changes (graph);

    graph.startTransport();
    EXPECT_TRUE (graph.isPlaying());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; }));

    blocks.run (graph);
    blocks.run (graph);
    EXPECT_EQ (graph.getSamplePosition(), 200);

    // Set back to 0 before each step, so that the broadcast of the step before does not satisfy
    // the next wait.
    changes.count = 0;
    graph.stopTransport();
    EXPECT_FALSE (graph.isPlaying());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; }));
    blocks.run (graph);
    EXPECT_EQ (graph.getSamplePosition(), 200) << "stopped: the position stays";

    changes.count = 0;
    graph.returnToZero();
    EXPECT_EQ (graph.getSamplePosition(), 0);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; }));

    // While beat-clock sync is on, zero is the clock offset; with sync off it is 0 again.
    graph.setOffset (1234);
    graph.returnToZero();
    EXPECT_EQ (graph.getSamplePosition(), 0) << "the offset only counts while sync is on";
    graph.setActive (true);
    graph.returnToZero();
    EXPECT_EQ (graph.getSamplePosition(), 1234);
    graph.setActive (false);
    graph.returnToZero();
    EXPECT_EQ (graph.getSamplePosition(), 0);
}

//==============================================================================
TEST (GraphProcessorBeatClock, CommandsMoveTheTransportAndTheTempoFollows)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        bool playingBefore;
        int command;
        double bpm;
        bool playingAfter;
        juce::int64 positionAfter;   // the position starts at 5000; the clock offset is 700
        double tempoAfter;
    };

    // Commands are 0 stop, 1 start and 2 continue. Only a stop that finds the transport playing
    // moves the position, from 5000 to the offset 700; start and continue leave it where it is.
    // Command and tempo are judged apart: the row with NaN still stops and returns, but keeps 120
    // BPM.
    const Case cases[] = {
        { "stop while playing: stop and return to the offset", true, 0, 130.0, false, 700, 130.0 },
        { "stop while stopped: nothing moves", false, 0, 130.0, false, 5000, 130.0 },
        { "start while stopped", false, 1, 125.0, true, 5000, 125.0 },
        { "start while playing", true, 1, 125.0, true, 5000, 125.0 },
        { "continue while stopped", false, 2, 99.0, true, 5000, 99.0 },
        { "tempo 0 is not taken", false, 1, 0.0, true, 5000, 120.0 },
        { "a negative tempo is not taken", true, 2, -30.0, true, 5000, 120.0 },
        { "NaN is not taken", true, 0, nan, false, 700, 120.0 },
        { "an infinite tempo is not taken", false, 1, inf, true, 5000, 120.0 },
        { "an unknown command only sets the tempo", true, 7, 110.0, true, 5000, 110.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        GraphProcessor graph;
        // The order creates two different places: the return to zero goes to 5000 while that is
        // the offset, and only then does the offset become 700. "Stayed" (5000) and "returned"
        // (700) can thus be told apart.
        graph.setActive (true);
        graph.setOffset (5000);
        graph.returnToZero();
        graph.setOffset (700);

        if (c.playingBefore)
            graph.startTransport();

        ChangeCounter changes (graph);

        // Called directly, past the clock's own asynchronous update, so the transport can be
        // checked on the next lines without waiting.
        graph.handleBeatClock (c.command, c.bpm);

        EXPECT_EQ (graph.isPlaying(), c.playingAfter);
        EXPECT_EQ (graph.getSamplePosition(), c.positionAfter);
        EXPECT_EQ (graph.getTempo(), c.tempoAfter);
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; }));
    }
}

TEST (GraphProcessorBeatClock, TheClockDrivesTheTransportThroughItsAsyncUpdate)
{
    // MIDI clock sends 24 pulses per quarter note: 60000 / 120 = 500 ms per beat, divided by 24
    // gives about 20.83 ms per pulse.
    constexpr double pulseMs = 60000.0 / 120.0 / 24.0;   // 120 BPM

    PreparedGraphProcessor prepared (64);
    auto& graph = prepared.graph;
    Blocks blocks (64);

    graph.setActive (true);
    graph.setOffset (480);

    // An invented time stamp in milliseconds that goes along with each message. The tempo is
    // measured from these stamps, so the test need not sleep and does not depend on how fast the
    // machine is.
    double now = 1000.0;
    graph.handleMessage (juce::MidiMessage::midiStart(), now);
    // The start is carried out only when the asynchronous update is delivered, hence the pumping.
    // It has to have happened before the blocks run, or they would not be counted.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return graph.isPlaying(); }));

    for (int b = 0; b < 10; ++b)
        blocks.run (graph);
    // Ten blocks of 64 counted from 0, not from 480: a start plays on from where the transport
    // stands, and the offset matters only for a return.
    EXPECT_EQ (graph.getSamplePosition(), 640);

    // Clock pulses at 120 BPM while playing: the transport takes the measured tempo.
    graph.setTempo (90.0);
    // Seven pulses enclose six intervals, 125 ms or a quarter of a beat, which is enough for one
    // measurement. The tempo was moved to 90 first, so the 120 awaited below cannot be the
    // starting value.
    for (int pulse = 0; pulse <= 6; ++pulse)
        graph.handleMessage (juce::MidiMessage::midiClock(), now += pulseMs);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return std::abs (graph.getTempo() - 120.0) < 1.0e-6; }));
    EXPECT_TRUE (graph.isPlaying());

    graph.handleMessage (juce::MidiMessage::midiStop(), now += pulseMs);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! graph.isPlaying(); }));
    EXPECT_EQ (graph.getSamplePosition(), 480) << "a stop returns to the clock offset";

    // Clock pulses after the stop repeat the stop command: the transport stays stopped.
    for (int pulse = 0; pulse < 13; ++pulse)
    {
        graph.handleMessage (juce::MidiMessage::midiClock(), now += pulseMs);
        // Delivers a pending update at once instead of waiting for the message loop, so each pulse
        // has had its effect before the next one comes.
        graph.handleUpdateNowIfNeeded();
    }

    EXPECT_FALSE (graph.isPlaying());
    EXPECT_EQ (graph.getSamplePosition(), 480);
}

TEST (GraphProcessorBeatClock, WithStartAndStopIgnoredPulsesNeverMoveTheTransport)
{
    constexpr double pulseMs = 60000.0 / 100.0 / 24.0;   // 100 BPM

    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing ? "started by hand" : "stopped by hand");
        GraphProcessor graph;
        graph.setActive (true);

        // The clock's last command was a start, then a stop; from now on they are ignored.
        double now = 1000.0;
        // Each command is delivered before the next is sent; left pending together, the two could
        // merge into one update and the start would never reach the transport. Ignoring is
        // switched on only afterwards, so the clock still holds a real last command, which its
        // later pulses could repeat.
        graph.handleMessage (juce::MidiMessage::midiStart(), now);
        graph.handleUpdateNowIfNeeded();
        graph.handleMessage (juce::MidiMessage::midiStop(), now);
        graph.handleUpdateNowIfNeeded();
        graph.setIgnoreCommands (true);
        graph.setOffset (300);
        graph.returnToZero();

        if (playing)
            graph.startTransport();

        // Thirteen pulses 25 ms apart make twelve intervals, two measurements of six, and each
        // gives 60000 / (25 * 24) = 100 BPM.
        for (int pulse = 0; pulse <= 12; ++pulse)
        {
            graph.handleMessage (juce::MidiMessage::midiClock(), now += pulseMs);
            graph.handleUpdateNowIfNeeded();
        }

        // A further start while commands are ignored. In the round stopped by hand it would set
        // the transport going if it got through.
        graph.handleMessage (juce::MidiMessage::midiStart(), now += pulseMs);
        graph.handleUpdateNowIfNeeded();

        EXPECT_EQ (graph.isPlaying(), playing);
        EXPECT_EQ (graph.getSamplePosition(), 300) << "no return to zero either";
        EXPECT_NEAR (graph.getTempo(), 100.0, 1.0e-9) << "the tempo follows the clock";
    }
}

TEST (GraphProcessorBeatClock, ABurstOfPulsesNeverReachesTheTransport)
{
    GraphProcessor graph;
    graph.setActive (true);
    // Neither the default nor the clock's tempo, so the 120 expected at the end shows that the
    // clock did report something, and that it was not a value measured from the burst.
    graph.setTempo (128.0);

    // A MIDI driver hands over thirteen pulses at once: two measurements in no time.
    for (int pulse = 0; pulse < 13; ++pulse)
    {
        // Every pulse carries the same stamp, so the measured time between them is zero and no
        // usable tempo can come from it.
        graph.handleMessage (juce::MidiMessage::midiClock(), 5000.0);
        graph.handleUpdateNowIfNeeded();
    }

    EXPECT_EQ (graph.getTempo(), 120.0) << "the clock's own start tempo, never 250 000 BPM";
}

//==============================================================================
// The real device: the private JACK server's dummy backend, 48 kHz, 256 samples.
namespace
{
    /** Added to the device manager after the graph processor, so it runs right after it in every
        device block: looks at how far the transport moved since the previous block. */
    class TransportProbe final : public juce::AudioIODeviceCallback
    {
    public:
        explicit TransportProbe (const GraphProcessor& graphToWatch) : graph (graphToWatch) {}

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            // The device manager adds the output of later callbacks to that of the first, so this
            // one has to write silence to leave the graph's sound as it is. A channel pointer may
            // be null.
            for (int channel = 0; channel < numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[channel], numSamples);

            const auto position = graph.getSamplePosition();

            // The first block has no predecessor to compare with. From then on each block falls
            // into exactly one of the three counters, so at rest their sum is blocks - 1.
            if (blocks.load() > 0)
            {
                // With blocks of 256 samples, 0 means the transport stood still and 256 that it
                // advanced normally. Anything else, such as a return to zero or a block counted
                // twice, goes into other.
                const auto delta = position - lastPosition;

                if (delta == 0)
                    still.fetch_add (1);
                else if (delta == numSamples)
                    advancedByBlock.fetch_add (1);
                else
                    other.fetch_add (1);
            }

            lastPosition = position;
            lastBlockSize.store (numSamples);
            // Raised after the position and the counters are written: when waitBlocks sees its
            // target, the results of that block are already in place.
            blocks.fetch_add (1);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        struct Counts
        {
            int blocks, still, advancedByBlock, other;
            juce::int64 position;
        };

        // The values are loaded one after another while the device goes on, so a block may end in
        // between. Tests therefore ask for at least so many blocks, and for equality only where a
        // counter must not move at all.
        Counts snapshot() const
        {
            return { blocks.load(), still.load(), advancedByBlock.load(), other.load(), graph.getSamplePosition() };
        }

        /** Pumps the message loop until n more blocks have run. */
        bool waitBlocks (int n) const
        {
            // Counts from the moment of the call. The result is false if the pump gives up first,
            // so callers have to check it before they trust a snapshot.
            const auto target = blocks.load() + n;
            return velunor::test::pumpUntil ([&] { return blocks.load() >= target; }, 10000);
        }

        std::atomic<int> blocks { 0 }, still { 0 }, advancedByBlock { 0 }, other { 0 };
        std::atomic<int> lastBlockSize { 0 };

    private:
        // Only a reference: the graph has to outlive the probe, which JackGraph ensures by
        // declaring the probe after it.
        const GraphProcessor& graph;
        juce::int64 lastPosition = 0;   // the device thread's own
    };

    /** Opens the JACK device and plays a PlayHeadReader through a graph processor, probed. */
    struct JackGraph
    {
        // A constructor cannot use the fatal gtest assertions, so a failure shows in the members:
        // running stays false or device stays null. Each test has to assert both before it goes
        // on.
        JackGraph()
        {
            juce::String error;
            running = velunor::test::JackServer::ensureRunning (error);
            if (! running)
            {
                ADD_FAILURE() << error.toStdString();
                return;
            }

            device = velunor::test::JackServer::openDevice (manager);
            if (device == nullptr)
                return;

            reader.setPlayHead (&graph);
            graph.setProcessor (&reader);
            graph.setSampleRate (device->getCurrentSampleRate());
            // The graph is added first and the probe second. The other way round, the probe would
            // read the position before the graph had advanced it in that block.
            manager.addAudioCallback (&graph);
            manager.addAudioCallback (&probe);
        }

        ~JackGraph()
        {
            // Both callbacks leave the device before the processor is detached, so the device
            // thread is no longer inside the graph when its processor goes away.
            manager.removeAudioCallback (&probe);
            manager.removeAudioCallback (&graph);
            graph.setProcessor (nullptr);
            manager.closeAudioDevice();
        }

        bool running = false;
        juce::AudioDeviceManager manager;
        juce::AudioIODevice* device = nullptr;
        PlayHeadReader reader;
        GraphProcessor graph;
        TransportProbe probe { graph };
    };
}

TEST (JackGraphProcessor, TheTransportAdvancesByEveryBlockWhilePlayingMutedOrNotAndStaysWhileStopped)
{
    JackGraph jack;
    ASSERT_TRUE (jack.running);
    ASSERT_NE (jack.device, nullptr) << "JACK type opened no device";
    auto& graph = jack.graph;
    auto& probe = jack.probe;
    // Blocks watched in each phase: 30 * 256 / 48000 = 0.16 s of audio.
    constexpr int window = 30;

    // Stopped: the callbacks run, the plug-in runs, the position stays.
    ASSERT_TRUE (probe.waitBlocks (5));
    EXPECT_EQ (probe.lastBlockSize.load(), velunor::test::JackServer::getBlockSize());
    {
        const auto before = probe.snapshot();
        const auto processedBefore = jack.reader.blocks.load();
        ASSERT_TRUE (probe.waitBlocks (window));
        const auto after = probe.snapshot();

        EXPECT_GE (after.blocks - before.blocks, window);
        // One less than the window, because the reader runs before the probe within a block. If
        // the reader's count is taken between the two, it is already one ahead: probe at 5, reader
        // at 6, and when the probe reaches 35 the reader may have gained only 29.
        EXPECT_GE (jack.reader.blocks.load() - processedBefore, window - 1) << "the plug-in runs every block";
        EXPECT_EQ (after.advancedByBlock, before.advancedByBlock);
        EXPECT_EQ (after.other, before.other);
        EXPECT_EQ (after.position, before.position);
        EXPECT_EQ (after.position, 0);
    }

    // Playing: every block moves the position by exactly its size.
    graph.startTransport();
    ASSERT_TRUE (probe.waitBlocks (3));   // past the block the start fell into
    {
        const auto before = probe.snapshot();
        ASSERT_TRUE (probe.waitBlocks (window));
        const auto after = probe.snapshot();

        EXPECT_GE (after.advancedByBlock - before.advancedByBlock, window);
        EXPECT_EQ (after.still, before.still);
        // Compared with 0 and not with the earlier snapshot: nothing in this test returns to zero,
        // so no odd step may have occurred since the device opened.
        EXPECT_EQ (after.other, 0);
        EXPECT_GT (after.position, before.position);
        // The transport began at 0 and moves by whole blocks only, so a remainder would mean that
        // part of a block was counted.
        EXPECT_EQ (after.position % velunor::test::JackServer::getBlockSize(), 0);
        EXPECT_TRUE (jack.reader.seenPlaying.load());
    }

    // Muted while playing: the plug-in no longer runs, the position still moves every block.
    graph.setOutputMuted (true);
    // Lets a block that was already under way when the mute came run out, since it may still have
    // called the plug-in. Only after that does the reader's count have to stand still exactly.
    ASSERT_TRUE (probe.waitBlocks (3));
    {
        const auto before = probe.snapshot();
        const auto processedBefore = jack.reader.blocks.load();
        ASSERT_TRUE (probe.waitBlocks (window));
        const auto after = probe.snapshot();

        EXPECT_EQ (jack.reader.blocks.load(), processedBefore) << "muted: the processor is skipped";
        EXPECT_GE (after.advancedByBlock - before.advancedByBlock, window);
        EXPECT_EQ (after.still, before.still);
        EXPECT_EQ (after.other, 0);
    }

    // Stopped again: the position stays where it stopped.
    graph.setOutputMuted (false);
    // The mute is lifted as well, because the plug-in has to run again to notice the stop; while
    // muted, its seenPlaying would have kept the old true.
    graph.stopTransport();
    ASSERT_TRUE (probe.waitBlocks (3));
    {
        const auto before = probe.snapshot();
        ASSERT_TRUE (probe.waitBlocks (window));
        const auto after = probe.snapshot();

        EXPECT_EQ (after.advancedByBlock, before.advancedByBlock);
        EXPECT_EQ (after.other, 0);
        EXPECT_EQ (after.position, before.position);
        EXPECT_FALSE (jack.reader.seenPlaying.load());
    }

    EXPECT_EQ (jack.reader.invalidTempos.load(), 0);
    EXPECT_EQ (jack.reader.inconsistentPositions.load(), 0);
}

TEST (JackGraphProcessor, TempoAndTimeSignatureReachThePlugInsPlayHead)
{
    JackGraph jack;
    ASSERT_TRUE (jack.running);
    ASSERT_NE (jack.device, nullptr) << "JACK type opened no device";
    auto& graph = jack.graph;
    auto& reader = jack.reader;

    ASSERT_TRUE (jack.probe.waitBlocks (2));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return reader.seenTempo.load() == 120.0 && reader.seenNumerator.load() == 4; }));

    graph.setTempoAndTimeSignature (97.5, 7, 8);
    // The new values reach the reader only with a later block, so this polls, and it tests all
    // three together because they are stored one by one.
    EXPECT_TRUE (velunor::test::pumpUntil ([&]
    {
        return reader.seenTempo.load() == 97.5 && reader.seenNumerator.load() == 7 && reader.seenDenominator.load() == 8;
    }));

    // Three separate calls, between which a block may run and see a mixture such as 140 BPM in
    // 7/8. That is allowed; only the final state is awaited.
    graph.setTempo (140.0);
    graph.setTimeSigNumerator (3);
    graph.setTimeSigDenominator (4);
    EXPECT_TRUE (velunor::test::pumpUntil ([&]
    {
        return reader.seenTempo.load() == 140.0 && reader.seenNumerator.load() == 3 && reader.seenDenominator.load() == 4;
    }));

    graph.startTransport();
    // A position above 0 takes at least two playing blocks, since the plug-in is told where its
    // block starts and the first one starts at 0.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return reader.seenPlaying.load() && reader.seenSamples.load() > 0; }));

    EXPECT_EQ (reader.invalidTempos.load(), 0);
    EXPECT_EQ (reader.inconsistentPositions.load(), 0);
}

//==============================================================================
TEST (GraphProcessorConcurrency, MessageThreadWritesWhileTheCallbackRuns)
{
    constexpr int blockSize = 32;
    constexpr int numRounds = 3000;

    PreparedGraphProcessor prepared (blockSize);
    auto& graph = prepared.graph;
    graph.setActive (true);   // returns to zero go to the clock offset

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRun { 0 };
    std::atomic<int> badPositions { 0 };

    std::thread audioThread ([&]
    {
        // Built before the guard, because its buffers are allocated here; from the next line on,
        // everything this thread does is under the guard.
        Blocks blocks (blockSize);
        RealtimeGuard guard;

        while (! stop.load())
        {
            blocks.run (graph);

            // What a plug-in on a graph worker would ask outside the player's block.
            const auto position = graph.getPosition();
            // The time is tested as "not >= 0" and not as "< 0", so that NaN, for which every
            // comparison is false, counts as bad too.
            if (! position.hasValue() || ! GraphProcessor::isValidTempo (*position->getBpm())
                || ! (*position->getTimeInSeconds() >= 0.0))
                badPositions.fetch_add (1);

            blocksRun.fetch_add (1);
        }
    });

    // Waits until the audio thread has run its first block. Without this, the rounds below could
    // be over before the thread started, and nothing would overlap.
    while (blocksRun.load() == 0)
        std::this_thread::yield();

    const double tempos[] = { 60.0, 97.5, 120.0, 174.0 };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int round = 0; round < numRounds; ++round)
    {
        graph.setTempo (tempos[round % 4]);
        // Has to be ignored every time. If a 0 were stored even briefly, the audio thread could
        // catch it, and both the reader and the check in the loop above would count it.
        graph.setTempo (0.0);
        graph.setTimeSigNumerator (1 + round % 7);
        graph.setTimeSigDenominator (round % 2 == 0 ? 4 : 8);
        graph.setTempoAndTimeSignature (tempos[(round + 1) % 4], 3, 4);
        graph.setSampleRate (rates[round % 3]);
        graph.setOffset (round % 1000);

        if (round % 3 == 0)
            graph.startTransport();
        else
            graph.stopTransport();

        if (round % 5 == 0)
            graph.returnToZero();

        if (round % 10 == 0)
            graph.tapTempo();

        // Muted in one round out of four only, so the reader still gets blocks in which it can
        // check the play head.
        graph.setOutputMuted (round % 4 == 1);
        // The command works against the hand-made change above: in round 0 the transport is
        // started and then stopped by command 0, in round 1 stopped and then started by command 1,
        // in round 2 stopped and then continued. The audio thread so meets starts, stops and
        // returns in quick succession.
        graph.handleBeatClock (round % 3, tempos[round % 4]);
    }

    stop.store (true);
    // The join comes before the counters are read and before prepared is destroyed, whose
    // destructor stops the device and detaches the reader. The thread's lambda also refers to
    // locals of this function.
    audioThread.join();

    EXPECT_EQ (badPositions.load(), 0);
    EXPECT_EQ (prepared.reader.invalidTempos.load(), 0);
    EXPECT_EQ (prepared.reader.inconsistentPositions.load(), 0);
    // Without this the zeros above could also mean that the reader never ran and had nothing to
    // count.
    EXPECT_GT (prepared.reader.blocks.load(), 0);
}
