// Plug-in state cues on a real plug-in of the global snapshot rig.
#include <gtest/gtest.h>

#include "cues/PluginStateCue.h"
#include "cues/RigCueHelpers.h"

using namespace velunor::test;

TEST (PluginStateCue, SetsTheFourSwitchesUnlessTheTargetIsIsolated)
{
    GlobalSnapshotRig rig;
    auto& plugin = *rig.loose;

    PluginStateCue cue;
    cue.setPluginId (plugin.getProcessorId(), false);
    // These four values are the opposite of the state the plug-in starts in, so a switch that is
    // not written keeps its old value and fails a check.
    cue.setEnableProcessing (false, false);
    cue.setBypass (true, false);
    cue.setAudioMute (true, false);
    cue.setMidiMute (true, false);

    // The isolated run comes first, while the plug-in is still untouched. The same cue can then be
    // fired again because runActionSteps() starts it anew.
    plugin.setIsolated (true, false);
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_TRUE (plugin.isProcessingEnabled());
    EXPECT_FALSE (plugin.isBypassed());

    plugin.setIsolated (false, false);
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_FALSE (plugin.isProcessingEnabled());
    EXPECT_TRUE (plugin.isBypassed());
    EXPECT_TRUE (plugin.isAudioMuted());
    EXPECT_TRUE (plugin.isMidiMuted());
    EXPECT_FALSE (rig.gainInDrums->isMidiMuted()) << "no other processor is touched";
}

TEST (PluginStateCue, ANewCueTurnsProcessingOnWhileAStoredOneWithoutSwitchesTurnsEverythingOn)
{
    PluginStateCue fresh;
    EXPECT_TRUE (fresh.getEnableProcessing());
    EXPECT_FALSE (fresh.getBypass() || fresh.getAudioMute() || fresh.getMidiMute());

    // The tree holds only the type id. Loading sets each missing switch to true instead of keeping
    // the defaults checked above, so bypass and both mutes come on together with processing.
    juce::ValueTree tree ("VNCue");
    tree.setProperty ("CueTypeId", CueTypeIds::pluginState, nullptr);

    PluginStateCue loaded;
    loaded.load (tree, true);
    EXPECT_TRUE (loaded.getEnableProcessing() && loaded.getBypass() && loaded.getAudioMute() && loaded.getMidiMute());
}
