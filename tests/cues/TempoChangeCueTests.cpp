// Tempo cues against the rig's graph processor.
#include <gtest/gtest.h>

#include "cues/TempoChangeCue.h"
#include "cues/RigCueHelpers.h"
#include "model/TempoRangeCases.h"

using namespace velunor::test;

// Records the tempo after every step and then checks the whole curve: the first step, the step of
// arrival, and that no value lies beyond the target in either direction.
TEST (TempoChangeCue, RampsTheTempoInFixedStepsAndNeverPastTheTarget)
{
    struct Case { float from, to; juce::int64 fadeMs; double firstStep; int reachedOnStep; int doneOnStep; };
    // The first step is the distance divided by the number of steps: 10 / 200 = 0.05 gives 120.05,
    // and -40 / 20 = -2 gives 138. For 12 ms it is 10 / 2 = 5, so 130 is reached on step 2, while
    // the cue ends only on step 4.
    const Case cases[] {
        { 120.0f, 130.0f, 1000, 120.05, 200, 201 },
        { 120.0f, 130.0f,   12, 125.0,    2,   4 },   // stays at 130 on the third step
        { 120.0f, 200.0f,    3, 200.0,    1,   2 },
        { 140.0f, 100.0f,  100, 138.0,   20,  21 },
        { 120.0f,  90.0f,    0,  90.0,    1,   1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + " over " + juce::String (c.fadeMs));
        GlobalSnapshotRig rig;
        // Starts in 4/4, so that the 7/8 of the cue can be told apart from it.
        rig.graph().setTempoAndTimeSignature (c.from, 4, 4);

        TempoChangeCue cue;
        cue.setTempo (c.to);
        cue.setTimeSigUpper (7);
        cue.setTimeSigLower (8);
        cue.setFadeTime (c.fadeMs);

        std::vector<double> tempi;
        std::vector<int> numerators;
        const auto done = runActionSteps (cue, *rig.model, 1000, [&] (int)
        {
            tempi.push_back (rig.graph().getTempo());
            numerators.push_back (rig.graph().getTimeSigNumerator());
        });

        ASSERT_EQ (done, c.doneOnStep);
        EXPECT_NEAR (tempi.front(), c.firstStep, 1.0e-4);
        EXPECT_EQ (numerators.front(), 7) << "the signature is written on every step";

        for (int step = 1; step <= (int) tempi.size(); ++step)
        {
            const auto tempo = tempi[(size_t) step - 1];
            EXPECT_TRUE (c.to > c.from ? tempo <= c.to : tempo >= c.to) << "step " << step;

            // The comparison is exact on purpose: the ramp has to land on the target itself, not
            // on a sum of float steps close to it.
            if (step >= c.reachedOnStep)
                EXPECT_EQ (tempo, (double) c.to) << "step " << step;
            else
                EXPECT_NE (tempo, (double) c.to) << "step " << step;
        }

        EXPECT_EQ (rig.graph().getTimeSigDenominator(), 8);
    }
}

TEST (TempoChangeCue, TheTimeSignatureIsNeverZeroAndAStoredTempoOutsideTheRangeIsNotTaken)
{
    TempoChangeCue cue;
    EXPECT_EQ (cue.getName(), "Tempo Change Action");

    // Values that are refused leave the previous ones in place, here the defaults of 120 and 4/4,
    // and are not clamped to the nearest allowed value.
    cue.setTempo (0.5f);
    cue.setTimeSigUpper (0);
    cue.setTimeSigLower (-3);
    EXPECT_EQ (cue.getTempo(), 120.0f);
    EXPECT_EQ (cue.getTimeSigUpper(), 4);
    EXPECT_EQ (cue.getTimeSigLower(), 4);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    // Written straight into the tree, past the setters, so that load() has to refuse the bad
    // values by itself.
    tree.setProperty ("Tempo", 0.5, nullptr);
    tree.setProperty ("TimeSigUpper", 0, nullptr);
    tree.setProperty ("TimeSigLower", 16, nullptr);

    TempoChangeCue loaded;
    loaded.load (tree, true);
    EXPECT_FLOAT_EQ (loaded.getTempo(), 120.0f) << "a stored 0.5 keeps the cue's tempo";
    EXPECT_EQ (loaded.getTimeSigUpper(), 4) << "a stored 0 keeps the current numerator";
    EXPECT_EQ (loaded.getTimeSigLower(), 16);

    GlobalSnapshotRig rig;
    // The numerator 3 differs from the cue's 4, which shows that the kept numerator is sent along
    // with the loaded denominator.
    rig.graph().setTempoAndTimeSignature (120.0, 3, 4);
    EXPECT_EQ (runActionSteps (loaded, *rig.model), 1);
    EXPECT_DOUBLE_EQ (rig.graph().getTempo(), 120.0);
    EXPECT_EQ (rig.graph().getTimeSigNumerator(), 4);
    EXPECT_EQ (rig.graph().getTimeSigDenominator(), 16);

    // The tempo range, through the setter and through a stored cue that is fired.
    for (const auto& c : velunor::test::tempoRangeCases())
    {
        SCOPED_TRACE (c.text);
        TempoChangeCue set;
        set.setTempo ((float) c.value);
        EXPECT_FLOAT_EQ (set.getTempo(), c.accepted ? (float) c.value : 120.0f);

        tree.setProperty ("Tempo", c.value, nullptr);
        TempoChangeCue stored;
        stored.load (tree, true);
        EXPECT_FLOAT_EQ (stored.getTempo(), c.accepted ? (float) c.value : 120.0f);

        // 77 is not the default tempo, so a cue that refused its stored value is still seen to
        // send its own 120.
        rig.graph().setTempo (77.0);
        runActionSteps (stored, *rig.model);
        // The cue holds the tempo as a float, so the expected value takes the same detour: 120.1
        // comes back as about 120.0999985, which an exact comparison with the double would reject.
        EXPECT_DOUBLE_EQ (rig.graph().getTempo(), c.accepted ? (double) (float) c.value : 120.0);
    }
}
