// Controller map cues against the rig's controller manager.
#include <gtest/gtest.h>

#include "cues/ControllerMapCue.h"
#include "cues/RigCueHelpers.h"

using namespace velunor::test;

TEST (ControllerMapCue, ActivatesItsMapAndIdZeroReactivatesTheCurrentOne)
{
    GlobalSnapshotRig rig;
    auto& controllers = rig.controllers();
    controllers.addNewMap();
    // The test uses the last two maps, so it does not depend on how many the rig starts with; with
    // fewer than two, the index below would go negative.
    ASSERT_GE (controllers.getNumMaps(), 2);
    auto* first = controllers.getMap (controllers.getNumMaps() - 2);
    auto* second = controllers.getMap (controllers.getNumMaps() - 1);
    controllers.setActiveMap (first);

    ControllerMapCue cue;
    EXPECT_EQ (cue.getName(), "Change Controller Map");

    cue.setMapId ((int) second->getId());
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (controllers.getActiveMap(), second);
    EXPECT_FALSE (first->isActive());

    // Id 0: the active map is deactivated and activated again.
    second->deactivate();
    // No map id is set, so this cue runs with 0. The map was deactivated beforehand, so finding it
    // active afterwards proves that it was activated anew.
    ControllerMapCue current;
    EXPECT_EQ (runActionSteps (current, *rig.model), 1);
    EXPECT_EQ (controllers.getActiveMap(), second);
    EXPECT_TRUE (second->isActive());

    // A map that no longer exists changes nothing.
    ControllerMapCue gone;
    // The run still reports 1, as it does for a map that is found.
    gone.setMapId (0x7abcdef);
    EXPECT_EQ (runActionSteps (gone, *rig.model), 1);
    EXPECT_EQ (controllers.getActiveMap(), second);
    EXPECT_TRUE (second->isActive());

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    ControllerMapCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getMapId(), cue.getMapId());
}
