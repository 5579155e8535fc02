// The small pages that set the one thing their cue recalls or says, on cues of a real model with
// its main content, shown on the test display: the comment page, the controller map page, the
// global snapshot page, and the view set and workspace pages.
#include <gtest/gtest.h>

#include "app/Workspace.h"
#include "app/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "cues/CommentCue.h"
#include "cues/ControllerMapCue.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/ViewSetCue.h"
#include "cues/WorkspaceCue.h"
#include "model/ViewSet.h"
#include "ui/cues/CommentCueEditor.h"
#include "ui/cues/ControllerMapCueEditor.h"
#include "ui/cues/SendPagesTestRig.h"
#include "ui/cues/GlobalsnapshotCueEditor.h"
#include "ui/cues/ViewSetCueEditor.h"
#include "ui/cues/WorkspaceCueEditor.h"
#include "ui/plugins/PluginWindowManager.h"

using namespace velunor::test;

namespace
{
    /** The colour a list page paints under the row's text, read from the row painted alone. */
    juce::Colour recallPageRowColour (juce::ListBoxModel& page, int row)
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (image);
            page.paintListBoxItem (row, g, 200, 20, false);
        }
        return image.getPixelAt (195, 2);
    }

    /** A page of type Page on a cue of type CueType, owned here and shown while it lives. */
    template <typename Page, typename CueType>
    struct RecallPageRig : SendPagesRig
    {
        ~RecallPageRig()
        {
            shown.reset();
            page.reset();
        }

        /** Makes the page on the cue, as the editor does (a page made before goes first), and
            shows it. */
        Page& open()
        {
            shown.reset();
            page.reset();
            page.emplace (cue, *model);
            show (*page);
            sendPagesSettle();
            return *page;
        }

        CueType* cue = add<CueType>();
        std::optional<Page> page;
    };
}

TEST (GuiCommentCueEditor, EachKeystrokeNamesTheCueAndARefreshNeverOverwritesTheFieldBeingTyped)
{
    RecallPageRig<CommentCueEditor, CommentCue> rig;
    rig.cue->setComment ("Doors", false);
    auto& page = rig.open();
    auto& field = sendPagesChild<juce::TextEditor> (page, "commentEditor");
    EXPECT_EQ (field.getText(), "Doors");

    ASSERT_TRUE (sendPagesFocus (field));
    field.moveCaretToEnd();
    field.insertTextAtCaret (" ope");
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getComment(), "Doors ope");
    EXPECT_EQ (rig.cue->getName(), "Doors ope") << "the default name follows each keystroke";

    // A change from elsewhere while the field is typed in leaves the text alone.
    rig.cue->setComment ("Changed elsewhere", true);
    sendPagesSettle();
    EXPECT_EQ (field.getText(), "Doors ope");
    field.insertTextAtCaret ("n");
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getComment(), "Doors open");
    rig.shoot ("GuiCommentCueEditor-page");

    // Out of the field, refreshes show the cue again; an empty field empties the name.
    field.giveAwayKeyboardFocus();
    sendPagesSettle();
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    rig.cue->setComment ("Interval", true);
    sendPagesSettle();
    EXPECT_EQ (field.getText(), "Interval");

    field.grabKeyboardFocus();
    field.selectAll();
    field.insertTextAtCaret ({});
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getComment(), "");
    EXPECT_EQ (rig.cue->getName(), "");
}

TEST (GuiControllerMapCueEditor, ANewCueShowsTheActiveMapAClickChoosesAndADeletedMapLeavesNoneSelected)
{
    RecallPageRig<ControllerMapCueEditor, ControllerMapCue> rig;
    auto& controllers = *rig.model->getControllerManager();
    auto* second = controllers.addNewMap();
    auto* third = controllers.addNewMap();
    controllers.setActiveMap (second);

    auto& page = rig.open();
    EXPECT_EQ (rig.cue->getMapId(), 0);
    EXPECT_EQ (page.getList().getSelectedRow(), 1) << "id 0 stands for the active map";
    EXPECT_EQ (page.getNumRows(), 3);
    rig.shoot ("GuiControllerMapCueEditor-page");

    page.chooseRow (2);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getMapId(), (int) third->getId());
    EXPECT_EQ (page.getList().getSelectedRow(), 2);

    // A keyboard move of the selection does not change the cue.
    page.getList().selectRow (0);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getMapId(), (int) third->getId());

    page.chooseRow (7);
    EXPECT_EQ (rig.cue->getMapId(), (int) third->getId()) << "no map at that row";

    const auto thirdId = (int) third->getId();
    controllers.removeMap (2);
    page.refresh();
    EXPECT_EQ (page.getNumRows(), 2);
    EXPECT_EQ (page.getList().getNumSelectedRows(), 0);
    EXPECT_EQ (rig.cue->getMapId(), thirdId) << "the stored id stays";
}

TEST (GuiGlobalsnapshotCueEditor, TheRecalledSnapshotsRowIsSelectedAndGreenUntilItIsDeleted)
{
    RecallPageRig<GlobalsnapshotCueEditor, GlobalSnapshotCue> rig;
    auto& snapshots = *rig.model->getGlobalSnapshotList();
    snapshots.createSnapshot ("Verse");
    auto* chorus = snapshots.createSnapshot ("Chorus");
    const auto green = juce::Colour (0xff99eb3f);

    auto& page = rig.open();
    EXPECT_EQ (page.getList().getNumSelectedRows(), 0);
    EXPECT_NE (recallPageRowColour (page, 1), green);

    page.chooseRow (1);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getGlobalSnapshotId(), (int) chorus->getId());
    EXPECT_EQ (rig.cue->getName(), "Chorus");
    EXPECT_EQ (page.getList().getSelectedRow(), 1);
    EXPECT_EQ (recallPageRowColour (page, 1), green);
    EXPECT_NE (recallPageRowColour (page, 0), green);
    rig.shoot ("GuiGlobalsnapshotCueEditor-page");

    // Chosen again after a rename: the cue takes the snapshot's present name.
    snapshots.renameSnapshot (chorus, "Last Chorus");
    page.chooseRow (1);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getName(), "Last Chorus");

    const auto storedId = rig.cue->getGlobalSnapshotId();
    snapshots.deleteSnapshot (chorus);
    page.refresh();
    EXPECT_EQ (page.getRecalledSnapshot(), nullptr);
    EXPECT_EQ (page.getList().getNumSelectedRows(), 0);
    EXPECT_NE (recallPageRowColour (page, 0), green);
    EXPECT_EQ (rig.cue->getGlobalSnapshotId(), storedId);
}

TEST (GuiViewSetCueEditor, TheChooserNamesTheCueAndADeletedViewSetLeavesNothingChosen)
{
    RecallPageRig<ViewSetCueEditor, ViewSetCue> rig;
    auto& windows = rig.ui->getPluginWindowManager();
    windows.addViewSet ("Mixing");
    auto* stage = windows.addViewSet ("Stage");

    auto& page = rig.open();
    auto& chooser = sendPagesChild<juce::ComboBox> (page, "cmbWorkspace");
    EXPECT_EQ (sendPagesItems (chooser), windows.getViewSet (0)->getName() + "|Mixing|Stage");
    EXPECT_EQ (chooser.getSelectedId(), 0);

    chooser.setSelectedId (3, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getViewSetId(), stage->getId());
    EXPECT_EQ (rig.cue->getName(), "Recall View Set: Stage");
    EXPECT_EQ (chooser.getSelectedId(), 3);
    rig.shoot ("GuiViewSetCueEditor-page");

    // A new name shows at the next refresh; the cue keeps the name it was given.
    windows.renameViewSet (stage, "Stage Left");
    page.refresh();
    EXPECT_EQ (chooser.getText(), "Stage Left");
    EXPECT_EQ (rig.cue->getName(), "Recall View Set: Stage");

    const auto storedId = stage->getId();
    windows.removeViewSet (stage);
    page.refresh();
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (chooser.getNumItems(), 2);
    EXPECT_EQ (rig.cue->getViewSetId(), storedId);
}

TEST (GuiWorkspaceCueEditor, TheChooserNamesTheCueAndADeletedWorkspaceLeavesNothingChosen)
{
    RecallPageRig<WorkspaceCueEditor, WorkspaceCue> rig;
    auto& workspaces = rig.ui->getWorkspaceManager();

    {
        // No workspace yet: nothing to choose.
        auto& page = rig.open();
        EXPECT_EQ (sendPagesChild<juce::ComboBox> (page, "cmbWorkspace").getNumItems(), 0);
        EXPECT_EQ (sendPagesChild<juce::ComboBox> (page, "cmbWorkspace").getTextWhenNoChoicesAvailable(), "(no choices)");
    }

    workspaces.addNewWorkspace()->setName ("Rehearsal");
    auto* show = workspaces.addNewWorkspace();
    show->setName ("Show");

    auto& page = rig.open();
    auto& chooser = sendPagesChild<juce::ComboBox> (page, "cmbWorkspace");
    EXPECT_EQ (sendPagesItems (chooser), "Rehearsal|Show");

    chooser.setSelectedId (2, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getWorkspaceId(), show->getId());
    EXPECT_EQ (rig.cue->getName(), "Recall Workspace Show");
    rig.shoot ("GuiWorkspaceCueEditor-page");

    const auto storedId = show->getId();
    workspaces.removeWorkspace (1, false);
    page.refresh();
    EXPECT_EQ (sendPagesItems (chooser), "Rehearsal");
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (rig.cue->getWorkspaceId(), storedId);

    // Without the main content the page offers nothing.
    SendPagesRig bare;
    bare.ui.reset();
    auto* lone = bare.add<WorkspaceCue>();
    WorkspaceCueEditor lonePage (lone, *bare.model);
    EXPECT_EQ (sendPagesChild<juce::ComboBox> (lonePage, "cmbWorkspace").getNumItems(), 0);
}
