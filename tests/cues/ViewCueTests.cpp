// Workspace and view set cues against the main content component of a model.
#include <gtest/gtest.h>

#include "app/WorkspaceManager.h"
#include "cues/RigCueHelpers.h"
#include "cues/ViewSetCue.h"
#include "cues/WorkspaceCue.h"
#include "ui/plugins/PluginWindowManager.h"
#include "rig/TestAppContext.h"

using namespace velunor::test;

TEST (ViewSetCue, RecallsItsViewSetByIdAndNamesItself)
{
    GlobalSnapshotRig rig;
    auto& windows = rig.ui->getPluginWindowManager();
    windows.addViewSet ("Mixing");
    auto* stage = windows.addViewSet ("Stage");

    ViewSetCue cue;
    EXPECT_EQ (cue.getName(), "Recall View Set");
    cue.setViewSetId (stage);
    EXPECT_EQ (cue.getName(), "Recall View Set: Stage");

    // After the main content's own first view set and "Mixing".
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 2);

    // A view set that is gone changes nothing.
    windows.recallViewSet (0);
    ViewSetCue gone;
    gone.setViewSetId (nullptr);
    EXPECT_EQ (runActionSteps (gone, *rig.model), 1);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 0);

    // A stored cue keeps its view set.
    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    ViewSetCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getViewSetId(), stage->getId());
}

TEST (WorkspaceCue, RecallsItsWorkspaceWithItsViewSetAndIgnoresADeletedOne)
{
    GlobalSnapshotRig rig;
    auto& windows = rig.ui->getPluginWindowManager();
    auto& workspaces = rig.ui->getWorkspaceManager();
    windows.addViewSet ("Mixing");
    windows.addViewSet ("Stage");

    windows.recallViewSet (1);
    auto* show = workspaces.addNewWorkspace();
    show->setName ("Show");
    windows.recallViewSet (0);
    workspaces.addNewWorkspace()->setName ("Rehearsal");

    WorkspaceCue cue;
    EXPECT_EQ (cue.getName(), "Recall Workspace");
    cue.setWorkspaceId (show);
    EXPECT_EQ (cue.getName(), "Recall Workspace Show");

    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (workspaces.getActiveWorkspaceIndex(), 0);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 1);

    windows.recallViewSet (0);
    workspaces.removeWorkspace (0, false);
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 0) << "a deleted workspace does nothing";

    // Without a main content component the cue does nothing.
    DataModule::Ptr bare (new DataModule (TestAppContext::make()));
    EXPECT_EQ (runActionSteps (cue, *bare), 1);
}
