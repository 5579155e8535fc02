// The "Control Cues" page on a cue-list control cue of a real model, shown on the test display:
// the commands against the cue's control actions, the list and cue choosers rebuilt from the cue
// lists, the own group offered disabled, and lists and cues that are gone.
#include <gtest/gtest.h>

#include "cues/CommentCue.h"
#include "cues/CueControlCue.h"
#include "ui/cues/CueControlCueEditor.h"
#include "ui/cues/SendPagesTestRig.h"

using namespace velunor::test;

namespace
{
    /** The list "Main" with the group 1 "Opening" (holding the control cue) and the comment cue
        3 "Intro"; the list "Encore" with the comment cue 5 "Outro". */
    struct CueControlPageRig : SendPagesRig
    {
        CueControlPageRig()
        {
            encore->setName ("Encore");
            add<CommentCue> (encore, "5", "Outro");
        }

        ~CueControlPageRig()
        {
            shown.reset();
            page.reset();
        }

        CueControlCueEditor& open (CueControlCue* edited)
        {
            page.emplace (edited, *model);
            show (*page);
            return *page;
        }

        CueGroup* opening = add<CueGroup> (nullptr, "1", "Opening");
        CueControlCue* control = add<CueControlCue> (opening);
        CommentCue* intro = add<CommentCue> (nullptr, "3", "Intro");
        CueList* encore = lists().addCueList();
        std::optional<CueControlCueEditor> page;
    };
}

TEST (GuiCueControlCueEditor, CommandsAreTheControlActionsAndTheCueChooserShowsForTheTwoThatNeedACue)
{
    CueControlPageRig rig;
    auto& page = rig.open (rig.control);
    auto& command = sendPagesChild<juce::ComboBox> (page, "cmbCommand");
    auto& cueChooser = sendPagesChild<juce::ComboBox> (page, "cmbCue");
    juce::Label* captionFound = nullptr;
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Cue:")
            captionFound = label;
    ASSERT_NE (captionFound, nullptr);
    auto& cueCaption = *captionFound;

    EXPECT_EQ (sendPagesItems (command), "Fire Cue|Fire Next Cue In List|Go To Cue (Set as \"Next\")|Arm List");
    EXPECT_EQ (command.getSelectedId(), 2) << "a new cue fires the next cue";
    EXPECT_FALSE (cueChooser.isVisible());

    struct Case { int itemId; int action; bool needsCue; };
    const Case cases[] { { 1, 1, true }, { 2, 0, false }, { 3, 2, true }, { 4, 3, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        command.setSelectedId (c.itemId, juce::sendNotificationSync);
        sendPagesSettle();
        EXPECT_EQ (rig.control->getControlAction(), c.action);
        EXPECT_EQ (cueChooser.isVisible(), c.needsCue);
        EXPECT_TRUE (cueCaption.isVisible()) << "the caption stays";

        // And back from the cue: each action selects its command.
        rig.control->setControlAction (CueControlCue::goNext);
        sendPagesSettle();
        rig.control->setControlAction (c.action);
        sendPagesSettle();
        EXPECT_EQ (command.getSelectedId(), c.itemId);
    }

    // An action outside 0 to 3 leaves the command and the cue chooser as they were.
    rig.control->setControlAction (CueControlCue::fireCue);
    sendPagesSettle();
    rig.control->setControlAction (7);
    sendPagesSettle();
    EXPECT_EQ (command.getSelectedId(), 1);
    EXPECT_TRUE (cueChooser.isVisible());
}

TEST (GuiCueControlCueEditor, TheChoosersFollowTheListsAndKeepTheStoredUidsUntilChosenAgain)
{
    CueControlPageRig rig;
    rig.control->setControlAction (CueControlCue::fireCue);
    auto& page = rig.open (rig.control);
    auto& listChooser = sendPagesChild<juce::ComboBox> (page, "cmbList");
    auto& cueChooser = sendPagesChild<juce::ComboBox> (page, "cmbCue");

    EXPECT_EQ (sendPagesItems (listChooser), "Main|Encore");
    EXPECT_EQ (listChooser.getSelectedId(), 0);
    EXPECT_EQ (listChooser.getTextWhenNothingSelected(), "Select List");
    EXPECT_EQ (cueChooser.getNumItems(), 0);

    // Its own list: its own group is offered disabled.
    listChooser.setSelectedId (1, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (rig.control->getExternalListId(), rig.list->getUid());
    EXPECT_EQ (sendPagesItems (cueChooser), "(1 - Opening)|3 - Intro");
    EXPECT_EQ (cueChooser.getSelectedId(), 0);
    EXPECT_EQ (cueChooser.getTextWhenNothingSelected(), "Select Cue");

    cueChooser.setSelectedId (2, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (rig.control->getExternalCueId(), rig.intro->getUid());
    EXPECT_EQ (cueChooser.getText(), "3 - Intro");
    rig.shoot ("GuiCueControlCueEditor-page");

    // Another list keeps the cue uid, which is not among its cues.
    listChooser.setSelectedId (2, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (rig.control->getExternalListId(), rig.encore->getUid());
    EXPECT_EQ (rig.control->getExternalCueId(), rig.intro->getUid());
    EXPECT_EQ (sendPagesItems (cueChooser), "5 - Outro");
    EXPECT_EQ (cueChooser.getSelectedId(), 0);

    // A deleted list: nothing chosen, no cues, the stored uid kept.
    const auto encoreUid = rig.encore->getUid();
    rig.lists().deleteCueList (1, false);
    page.refresh();
    EXPECT_EQ (sendPagesItems (listChooser), "Main");
    EXPECT_EQ (listChooser.getSelectedId(), 0);
    EXPECT_EQ (cueChooser.getNumItems(), 0);
    EXPECT_EQ (rig.control->getExternalListId(), encoreUid);
}

TEST (GuiCueControlCueEditor, AControlCueAtTheTopOfItsListSeesEveryEntryEnabledItselfAmongThem)
{
    CueControlPageRig rig;
    auto* top = rig.add<CueControlCue> (nullptr, "4", "Jump");
    top->setControlAction (CueControlCue::setNextCue);
    top->setExternalListId (rig.list->getUid());
    auto& page = rig.open (top);
    EXPECT_EQ (sendPagesItems (sendPagesChild<juce::ComboBox> (page, "cmbCue")), "1 - Opening|3 - Intro|4 - Jump");
}
