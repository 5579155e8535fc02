/*
 * Feeds taps at chosen moments to the tempo tapper and checks the tempo in beats per minute that
 * each tap answers, 0 standing for no answer yet. A test first writes the tap settings to the
 * shared test store, then hands the tapper that store and a clock moved by hand, and from there
 * alternates between moving the clock and tapping. Each interval becomes a tempo of 60000 / ms,
 * and the answer is the mean of those tempos, not the tempo of the mean interval. The last test
 * sends the same taps through GraphProcessor to see when the transport takes the tempo over.
 */
#include <gtest/gtest.h>

#include "engine/GraphProcessor.h"
#include "engine/TempoTapper.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"

#include <vector>

using velunor::test::ChangeCounter;
using velunor::test::TestAppContext;

namespace
{
    /** A clock the test moves by hand. It starts well above 0, because a last tap time of 0
        means "no sequence". */
    struct ManualClock
    {
        // The function made by source() reads this member through a captured pointer, so the clock
        // must stay where it is and outlive whatever taps with it. The tests therefore declare it
        // before the tapper or the graph.
        double nowMs = 100000.0;
        TempoTapper::TimeSource source() { return [this] { return nowMs; }; }
    };

    // Writes to the store that all these tests share, so each test sets both values before its
    // first tap and relies on nothing an earlier one left.
    void storeTapSettings (int maxTapCount, bool useAllTaps)
    {
        TestAppContext::settings().setValue ("MaxTapCount", maxTapCount);
        TestAppContext::settings().setValue ("UseAllTaps", useAllTaps);
    }
}

//==============================================================================
TEST (TempoTapper, AnswersTheMeanOfTheRecentIntervalsAsTheSettingsAsk)
{
    struct Case
    {
        const char* name;
        int maxTapCount;
        bool useAllTaps;
        std::vector<double> intervalsMs;   // between consecutive taps; the first tap comes first
        std::vector<double> expected;      // what each tap returns, the first included
    };

    // Worked example for the window of four: 1000, 500, 500, 500 and 250 ms are 60, 120, 120, 120
    // and 240 bpm. The answers grow from 60 over 90 and 100 to 420 / 4 = 105; then the 60 drops
    // out and 600 / 4 = 150 remains. With UseAllTaps the answer stays 0 until MaxTapCount taps
    // have come, which is MaxTapCount - 1 intervals.
    const Case cases[] = {
        { "steady 500 ms, all answered", 4, false, { 500, 500, 500 }, { 0, 120, 120, 120 } },
        { "mean of the intervals so far", 4, false, { 500, 600, 400 }, { 0, 120, 110, (120.0 + 100.0 + 150.0) / 3.0 } },
        { "use all taps waits for three intervals", 4, true, { 500, 500, 500, 500 }, { 0, 0, 0, 120, 120 } },
        { "use all taps with varying intervals", 4, true, { 500, 600, 400 }, { 0, 0, 0, (120.0 + 100.0 + 150.0) / 3.0 } },
        { "only the last MaxTapCount intervals count", 2, false, { 500, 250, 1000 }, { 0, 120, 180, 150 } },
        { "MaxTapCount 2 answers at once with use all taps", 2, true, { 500, 250 }, { 0, 120, 180 } },
        { "five intervals, window of four", 4, false, { 1000, 500, 500, 500, 250 }, { 0, 60, 90, 100, 105, 150 } },
        { "a MaxTapCount below 1 counts as 1", 0, true, { 500, 250 }, { 0, 120, 240 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        storeTapSettings (c.maxTapCount, c.useAllTaps);

        ManualClock clock;
        TempoTapper tapper;
        tapper.setTapSettings (&TestAppContext::settings());
        tapper.setTimeSource (clock.source());

        // The first tap has no interval before it, so there is one answer more than there are
        // intervals.
        std::vector<double> answers { tapper.tap() };

        for (auto interval : c.intervalsMs)
        {
            clock.nowMs += interval;
            answers.push_back (tapper.tap());
        }

        // Stops here on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ (answers.size(), c.expected.size());

        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_NEAR (answers[i], c.expected[i], 1.0e-9) << "tap " << i;

        EXPECT_TRUE (tapper.isTapping());
    }
}

TEST (TempoTapper, LoweringMaxTapCountDropsOneOldValuePerTap)
{
    storeTapSettings (4, false);

    ManualClock clock;
    TempoTapper tapper;
    tapper.setTapSettings (&TestAppContext::settings());
    tapper.setTimeSource (clock.source());

    tapper.tap();
    for (auto interval : { 1000.0, 500.0, 250.0 })   // 60, 120, 240
    {
        clock.nowMs += interval;
        tapper.tap();
    }

    clock.nowMs += 250.0;                            // 240; four values now
    EXPECT_NEAR (tapper.tap(), (60.0 + 120.0 + 240.0 + 240.0) / 4.0, 1.0e-9);

    // Changed in the middle of a sequence: the tapper looks at the store again on its next tap,
    // with no new call to setTapSettings.
    storeTapSettings (2, false);

    // Five values after the append, two allowed: only the oldest goes.
    clock.nowMs += 500.0;                            // 120
    EXPECT_NEAR (tapper.tap(), (120.0 + 240.0 + 240.0 + 120.0) / 4.0, 1.0e-9);

    // One value comes and one goes, so four are still averaged although two are allowed; a lowered
    // limit does not shorten a list that taps keep filling.
    clock.nowMs += 500.0;                            // 120
    EXPECT_NEAR (tapper.tap(), (240.0 + 240.0 + 120.0 + 120.0) / 4.0, 1.0e-9);
}

TEST (TempoTapper, TheTimeOutEndsTheSequenceSoTheNextTapStartsAnew)
{
    storeTapSettings (4, false);

    ManualClock clock;
    TempoTapper tapper;
    tapper.setTapSettings (&TestAppContext::settings());
    tapper.setTimeSource (clock.source());
    ChangeCounter changes (tapper);

    EXPECT_FALSE (tapper.isTapping());
    EXPECT_EQ (tapper.tap(), 0.0);
    EXPECT_TRUE (tapper.isTapping());
    EXPECT_TRUE (tapper.isTimerRunning());
    EXPECT_EQ (tapper.getTimerInterval(), 2000);
    // The change message is delivered through the message loop, so the count moves only once
    // messages are pumped.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; })) << "the first tap broadcasts";

    clock.nowMs += 500.0;
    EXPECT_EQ (tapper.tap(), 120.0);

    // 2000 ms after the last tap the timer ends the sequence.
    clock.nowMs += 2500.0;
    // The first tap has already raised the count; without this the wait for the time-out's
    // broadcast would end at once.
    changes.count = 0;
    // Called directly, since the real timer runs on real time and knows nothing of the manual
    // clock.
    tapper.timerCallback();

    EXPECT_FALSE (tapper.isTapping());
    EXPECT_FALSE (tapper.isTimerRunning());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return changes.count > 0; })) << "the time-out broadcasts";

    EXPECT_EQ (tapper.tap(), 0.0) << "a tap after the time-out only starts a new sequence";
    clock.nowMs += 1000.0;
    // 1000 ms alone is 60; had the earlier 120 survived, the mean would be 90.
    EXPECT_EQ (tapper.tap(), 60.0) << "the old intervals are gone";
}

TEST (TempoTapper, ATapAtTheSameMomentMeasuresNothing)
{
    storeTapSettings (4, false);

    ManualClock clock;
    TempoTapper tapper;
    tapper.setTapSettings (&TestAppContext::settings());
    tapper.setTimeSource (clock.source());

    tapper.tap();
    // An interval of 0 ms would divide 60000 by zero, so the tap answers 0 as a first tap does.
    EXPECT_EQ (tapper.tap(), 0.0) << "no interval, no infinite tempo";

    clock.nowMs += 500.0;
    EXPECT_EQ (tapper.tap(), 120.0) << "the repeated tap left no value behind";
}

TEST (TempoTapper, WithoutASettingsStoreTheDefaultsApply)
{
    storeTapSettings (2, true);   // not handed to the tapper

    ManualClock clock;
    TempoTapper tapper;
    tapper.setTimeSource (clock.source());

    tapper.tap();
    std::vector<double> answers;
    // As tempos: 120, 60, 120, 120, 120. The third answer tells the defaults from the stored
    // values: three intervals give 300 / 3 = 100, while a window of two would give 90.
    for (auto interval : { 500.0, 1000.0, 500.0, 500.0, 500.0 })
    {
        clock.nowMs += interval;
        answers.push_back (tapper.tap());
    }

    // MaxTapCount 4, UseAllTaps 0: every tap answers the mean of at most four intervals.
    const std::vector<double> expected { 120.0, 90.0, 100.0, 105.0, 105.0 };
    ASSERT_EQ (answers.size(), expected.size());
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_NEAR (answers[i], expected[i], 1.0e-9) << "tap " << i + 1;
}

//==============================================================================
TEST (GraphProcessorTapTempo, ATappedTempoBecomesTheTransportTempoOnlyWhenAnswered)
{
    struct Case
    {
        const char* name;
        bool useAllTaps;
        std::vector<double> tempoAfterTap;   // the transport tempo after taps 1 to 4, 400 ms apart
    };

    // Taps 400 ms apart make 150 bpm. 120 is the tempo the graph has before any answer, so it also
    // shows that an answer of 0 is not taken over.
    const Case cases[] = {
        { "answered from the second tap", false, { 120.0, 150.0, 150.0, 150.0 } },
        { "use all taps: from the fourth tap", true, { 120.0, 120.0, 120.0, 150.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        storeTapSettings (4, c.useAllTaps);

        ManualClock clock;
        GraphProcessor graph;
        graph.setTapSettings (&TestAppContext::settings());
        graph.setTimeSource (clock.source());

        for (size_t i = 0; i < c.tempoAfterTap.size(); ++i)
        {
            graph.tapTempo();
            EXPECT_DOUBLE_EQ (graph.getTempo(), c.tempoAfterTap[i]) << "after tap " << i + 1;
            // Moved after the check, so the first tap comes at the clock's starting time and has
            // no interval.
            clock.nowMs += 400.0;
        }

        EXPECT_TRUE (graph.isTapping());
    }
}
