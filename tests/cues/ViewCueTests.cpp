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
    // The main content already has a view set at index 0, so "Mixing" becomes 1 and "Stage" 2.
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
    // The setter takes the view set but the cue stores its id, which is why the loaded cue is
    // compared by id.
    EXPECT_EQ (loaded.getViewSetId(), stage->getId());
}

TEST (WorkspaceCue, RecallsItsWorkspaceWithItsViewSetAndIgnoresADeletedOne)
{
    GlobalSnapshotRig rig;
    auto& windows = rig.ui->getPluginWindowManager();
    auto& workspaces = rig.ui->getWorkspaceManager();
    windows.addViewSet ("Mixing");
    windows.addViewSet ("Stage");

    // A workspace takes the view set that is current when it is added, so this has to come before
    // addNewWorkspace(). "Show" thereby belongs to view set 1.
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

    // Goes back to view set 0 before the second run, since a recall of "Show" would bring 1 again.
    // The cue still holds the id of the removed workspace, and "Rehearsal" in its former place
    // must not be recalled instead.
    windows.recallViewSet (0);
    workspaces.removeWorkspace (0, false);
    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_EQ (windows.getCurrentViewSetIndex(), 0) << "a deleted workspace does nothing";

    // Without a main content component the cue does nothing.
    DataModule::Ptr bare (new DataModule (TestAppContext::make()));
    EXPECT_EQ (runActionSteps (cue, *bare), 1);
}

TEST (LayoutRecallCue, EachKindStoresItsIdLastUnderItsOwnKeyAndReadsItBack)
{
    struct Case { std::unique_ptr<Cue> cue; int typeId; juce::Identifier key, otherKey; };
    Case cases[2];
    cases[0] = { std::make_unique<ViewSetCue>(), CueTypeIds::viewSet, CueIds::viewSetId, CueIds::workspaceId };
    cases[1] = { std::make_unique<WorkspaceCue>(), CueTypeIds::workspace, CueIds::workspaceId, CueIds::viewSetId };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key.toString());

        // An id with the top bit set is stored as its unsigned 32-bit value.
        juce::ValueTree stored ("VNCue");
        // 4294967291 is 2^32 - 5, the unsigned reading of the 32-bit pattern of -5, so loading
        // must give -5.
        stored.setProperty (c.key, (juce::int64) 4294967291LL, nullptr);
        c.cue->load (stored, false);

        auto* viewSetCue = dynamic_cast<ViewSetCue*> (c.cue.get());
        auto* workspaceCue = dynamic_cast<WorkspaceCue*> (c.cue.get());
        // Each case is one of these two kinds, so when the first cast is null the second is not.
        EXPECT_EQ (viewSetCue != nullptr ? viewSetCue->getViewSetId() : workspaceCue->getWorkspaceId(), -5);

        juce::ValueTree saved ("VNCue");
        c.cue->save (saved);
        EXPECT_EQ ((int) saved[CueIds::cueTypeId], c.typeId);
        // With only one property in the tree, being the last would say nothing about the order.
        ASSERT_GT (saved.getNumProperties(), 1);
        EXPECT_EQ (saved.getPropertyName (saved.getNumProperties() - 1), c.key);
        // The id must be widened as an unsigned value. Stored as a plain int it would be -5, and
        // the 64-bit comparison below would fail.
        EXPECT_TRUE (saved[c.key].isInt64());
        EXPECT_EQ ((juce::int64) saved[c.key], 4294967291LL);
        EXPECT_FALSE (saved.hasProperty (c.otherKey));

        // A clone is the same kind and stores the same id.
        juce::ValueTree savedCopy ("VNCue");
        c.cue->clone()->save (savedCopy);
        EXPECT_EQ ((int) savedCopy[CueIds::cueTypeId], c.typeId);
        EXPECT_EQ (savedCopy.getPropertyName (savedCopy.getNumProperties() - 1), c.key);
        EXPECT_EQ (savedCopy[c.key], saved[c.key]);
    }
}
