// Gain cues on a real plug-in of the global snapshot rig.
#include <gtest/gtest.h>

#include "cues/CueFactory.h"
#include "cues/GainChangeCue.h"
#include "cues/RigCueHelpers.h"

using namespace velunor::test;

// A fade of 100 ms takes 20 steps of the 5 ms tick, and one more step finishes the cue. The gains
// arrive on step 19, step 20 holds them and step 21 sets the mute.
TEST (GainChangeCue, ARampMovesInEqualStepsAndMutesOnlyOnItsLastStep)
{
    GlobalSnapshotRig rig;
    auto& plugin = *rig.loose;
    plugin.setInputGain (1.0f, false);
    plugin.setOutputGain (1.0f, false);
    plugin.setAudioMute (false, false);

    GainChangeCue cue;
    cue.setPluginId (plugin.getProcessorId(), false);
    cue.setInputGain (0.5f, false);
    cue.setOutputGain (2.0f, false);
    cue.setAudioMute (true, false);
    cue.setFadeTime (100);

    std::vector<float> inputs, outputs;
    std::vector<bool> mutes;

    // The callback reads the plug-in after each step, so index 0 holds the values of step 1.
    const auto done = runActionSteps (cue, *rig.model, 100, [&] (int)
    {
        inputs.push_back (plugin.getInputGain());
        outputs.push_back (plugin.getOutputGain());
        mutes.push_back (plugin.isAudioMuted());
    });

    ASSERT_EQ (done, 21);
    // The input falls by 0.5 / 19, about 0.026 a step, while the output rises by 1 / 19, about
    // 0.053.
    EXPECT_NEAR (inputs[0], 1.0f - 0.5f / 19.0f, 1.0e-5f);
    EXPECT_NEAR (inputs[9] - inputs[10], 0.5f / 19.0f, 1.0e-5f);
    EXPECT_NEAR (outputs[0], 1.0f + 1.0f / 19.0f, 1.0e-5f);
    EXPECT_NEAR (inputs[18], 0.5f, 1.0e-5f) << "reached on step 19";
    EXPECT_NEAR (outputs[18], 2.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (inputs[19], 0.5f);

    for (int step = 0; step < 20; ++step)
        EXPECT_FALSE (mutes[(size_t) step]) << "step " << step + 1;

    EXPECT_TRUE (mutes[20]);
    EXPECT_FLOAT_EQ (inputs[20], 0.5f);
    EXPECT_FLOAT_EQ (outputs[20], 2.0f);
}

TEST (GainChangeCue, NoFadeSetsEverythingAtOnceAndAnIsolatedTargetKeepsItsGains)
{
    GlobalSnapshotRig rig;
    auto& plugin = *rig.loose;

    GainChangeCue cue;
    cue.setPluginId (plugin.getProcessorId(), false);
    cue.setInputGain (0.25f, false);
    cue.setOutputGain (3.0f, false);
    cue.setAudioMute (true, false);

    plugin.setIsolated (true, false);
    // The cue still finishes in one step when its target is isolated; it just leaves the plug-in
    // alone.
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_FLOAT_EQ (plugin.getInputGain(), 1.0f);
    EXPECT_FALSE (plugin.isAudioMuted());

    // The same cue is run again, so isolation has to be judged on each run.
    plugin.setIsolated (false, false);
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_FLOAT_EQ (plugin.getInputGain(), 0.25f);
    EXPECT_FLOAT_EQ (plugin.getOutputGain(), 3.0f);
    EXPECT_TRUE (plugin.isAudioMuted());
}

TEST (GainChangeCue, ANewCueTargetsZeroWhileAStoredOneWithoutGainsLoadsUnity)
{
    GainChangeCue fresh;
    EXPECT_EQ (fresh.getInputGain(), 0.0f);
    EXPECT_EQ (fresh.getOutputGain(), 0.0f);
    EXPECT_EQ (fresh.getName(), "Change Plugin Gain");

    juce::ValueTree tree ("VNCue");
    fresh.save (tree);
    // Removing the saved zeros makes the loader fall back on its own default, 1.0, which differs
    // from a new cue's 0.0.
    tree.removeProperty ("inputGain", nullptr);
    tree.removeProperty ("outputGain", nullptr);

    auto loaded = createCueForType (CueTypeIds::gainChange);
    loaded->load (tree, true);
    auto* gain = dynamic_cast<GainChangeCue*> (loaded.get());
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getInputGain(), 1.0f);
    EXPECT_EQ (gain->getOutputGain(), 1.0f);
}
