// Global snapshot cues on the rig of real plug-ins.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotCue.h"
#include "cues/PluginSnapshotCue.h"
#include "cues/RigCueHelpers.h"
#include "model/SnapshotListBase.h"

using namespace velunor::test;

TEST (GlobalSnapshotCue, FadesThePluginsThenRecallsTheSnapshotOnTheStepAfter)
{
    // Both lengths must end in the same state. 100 ms takes 20 fade steps and a recall on step 21,
    // while no fade recalls on step 1.
    for (const juce::int64 fadeMs : { (juce::int64) 100, (juce::int64) 0 })
    {
        SCOPED_TRACE (fadeMs);
        GlobalSnapshotRig rig;
        auto* gain = parameterNamed (*rig.loose, "Gain");
        gain->setValue (0.2f);
        rig.loose->setAudioMute (true, false);
        auto* stored = rig.snapshots().createSnapshot ("Verse");
        ASSERT_NE (stored, nullptr);

        // The live values move away from the stored 0.2 and muted, so the recall has something
        // visible to change.
        gain->setValue (0.8f);
        rig.loose->setAudioMute (false, false);

        GlobalSnapshotCue cue;
        cue.setGlobalSnapshot (stored, false);
        cue.setFadeTime (fadeMs);
        EXPECT_EQ (cue.getName(), "Verse");

        std::vector<float> gains;
        std::vector<bool> mutes;
        const auto done = runActionSteps (cue, *rig.model, 100, [&] (int step)
        {
            gains.push_back (gain->getValue());
            mutes.push_back (rig.loose->isAudioMuted());

            // While fading, the plug-in names this cue as its triggering cue. Without a fade the
            // first step is also the last, so there is no such moment to check.
            if (step == 1 && fadeMs > 0)
            {
                EXPECT_EQ (rig.loose->getTriggeringCue(), &cue);
            }
        });

        ASSERT_EQ (done, fadeMs > 0 ? 21 : 1);

        if (fadeMs > 0)
        {
            // The way from 0.8 to 0.2 is cut into 20 parts of 0.03, so step 1 gives 0.77 and step
            // 20, at index 19, arrives at 0.2.
            EXPECT_NEAR (gains.front(), 0.8f - 0.6f / 20.0f, 1.0e-4f);
            EXPECT_NEAR (gains[19], 0.2f, 1.0e-4f);
            EXPECT_FALSE (mutes[19]) << "settings come with the recall, not the fade";
        }

        EXPECT_TRUE (mutes.back());
        EXPECT_NEAR (gains.back(), 0.2f, 1.0e-4f);
        EXPECT_EQ (rig.snapshots().getActiveSnapshot(), stored);
        EXPECT_EQ (rig.loose->getTriggeringCue(), nullptr);
    }
}

TEST (GlobalSnapshotCue, ReFiringPreparesTheFadeOnceAtTheFirstStepNotWhenFired)
{
    // Firing runs under the cue-list manager's lock: the fade over the rig is prepared later,
    // on the first action step, from the values the plug-ins have then.
    GlobalSnapshotRig rig;
    auto* gain = parameterNamed (*rig.loose, "Gain");
    gain->setValue (0.2f);
    auto* stored = rig.snapshots().createSnapshot ("Verse");
    ASSERT_NE (stored, nullptr);
    gain->setValue (0.8f);

    GlobalSnapshotCue cue;
    cue.setGlobalSnapshot (stored, false);
    cue.setFadeTime (100);
    // The limit of 10 steps is reached before the cue is done, which returns -1. Ten parts of 0.03
    // bring 0.8 down to 0.5.
    ASSERT_EQ (runActionSteps (cue, *rig.model, 10), -1) << "halfway through the fade";
    EXPECT_NEAR (gain->getValue(), 0.5f, 1.0e-4f);

    const GlobalSnapshot::PluginState* state = nullptr;

    for (auto* candidate : stored->getPluginStates())
        if (candidate->pluginId == rig.loose->getProcessorId())
            state = candidate;

    ASSERT_NE (state, nullptr);
    const auto stepsBefore = state->fadeSteps;

    // The cue is started again in the middle of its fade, and the step count stored in the
    // snapshot must not change until an action step runs.
    cue.start (rig.model.get());
    EXPECT_EQ (state->fadeSteps, stepsBefore) << "nothing prepared when fired";

    // The value moves between start and first step to tell the two moments apart. Preparing now
    // gives 0.6 - 0.02 = 0.58, whereas preparing at the start, from 0.5, would give 0.485.
    gain->setValue (0.6f);
    cue.performActionStep (nullptr, rig.model.get());
    EXPECT_NEAR (gain->getValue(), 0.6f - 0.4f / 20.0f, 1.0e-4f) << "prepared from the value at the first step";
}

TEST (GlobalSnapshotCue, APluginSnapshotCueTakingOverAPluginCancelsIt)
{
    GlobalSnapshotRig rig;
    auto* stored = rig.snapshots().createSnapshot ("Verse");
    rig.loose->getSnapshotList()->addNewSnapshot ("Own");

    GlobalSnapshotCue cue;
    cue.setGlobalSnapshot (stored, false);
    // Both fades last far longer than the single step each cue performs, so the takeover happens
    // while the first cue is still fading.
    cue.setFadeTime (1000);
    cue.start (rig.model.get());
    cue.performActionStep (nullptr, rig.model.get());
    ASSERT_EQ (rig.loose->getTriggeringCue(), &cue);

    PluginSnapshotCue other;
    other.setPluginId (rig.loose->getProcessorId(), false);
    other.setSnapshot (rig.loose->getSnapshotList()->getSnapshot (0), false);
    other.setFadeTime (1000);
    other.start (rig.model.get());
    other.performActionStep (nullptr, rig.model.get());

    // The cue that loses the plug-in is asked to stop, and the one that took it over goes on.
    EXPECT_TRUE (cue.isStopRequested());
    EXPECT_FALSE (other.isStopRequested());
}

TEST (GlobalSnapshotCue, AMissingSnapshotEndsOnTheFirstStep)
{
    GlobalSnapshotRig rig;
    GlobalSnapshotCue cue;
    cue.setFadeTime (100);
    // The 100 ms fade is not waited out when there is no snapshot to fade to.
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (rig.snapshots().getActiveSnapshot(), nullptr);
}
