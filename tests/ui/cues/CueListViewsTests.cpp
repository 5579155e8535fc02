// The floating cue-list windows and the live cue list against a real cue-list manager (the
// windows need the display).
#include <gtest/gtest.h>

#include "cues/CommentCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "rig/TestAppContext.h"

namespace
{
    struct CueViewsFixture
    {
        CueListManager& lists() const   { return *model->getCueListManager(); }

        CueList* addListWithCues (std::initializer_list<const char*> comments) const
        {
            auto* list = lists().addCueList();

            for (auto* text : comments)
            {
                auto* cue = new CommentCue();
                cue->setComment (text, false);
                list->insertCue (cue, -1, true);
            }

            return list;
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        CueListWindowManager windows { model->getCueListManager(), model.get() };
    };

    const juce::ValueTree* findCueViewsEntry (const juce::ValueTree& tree, int listUid, juce::ValueTree& found)
    {
        for (const auto& entry : tree)
            if ((int) entry["CueListId"] == listUid)
                return &(found = entry);

        return nullptr;
    }
}

//==============================================================================
TEST (GuiCueListWindowManager, SavesEveryListInOrderAndRestoresWindowsWhereTheyWere)
{
    CueViewsFixture f;
    auto* first = f.addListWithCues ({ "Intro" });
    auto* second = f.addListWithCues ({ "Verse" });

    f.windows.showWindow (second);
    auto* window = f.windows.findWindow (second);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (f.windows.findWindow (first), nullptr);
    window->setTopLeftPosition (140, 90);

    // A visible window is left where it is.
    f.windows.showWindow (second);
    EXPECT_EQ (f.windows.getNumWindows(), 1);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 90));

    f.windows.setSelectedLiveListId (second->getUid());
    juce::ValueTree stored ("CueListWindows");
    f.windows.saveToValueTree (stored);

    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ ((int) stored.getChild (0)["CueListId"], first->getUid());
    EXPECT_FALSE ((bool) stored.getChild (0)["ListVisible"]);
    EXPECT_TRUE ((bool) stored.getChild (1)["ListVisible"]);
    EXPECT_TRUE (stored.getChild (1).getChildWithName ("CueListWindowState")["WindowState"].toString().isNotEmpty());
    EXPECT_EQ ((int) stored["SelectedLiveListId"], second->getUid());

    // Closed, moved elsewhere in between, then restored: back at the stored place.
    f.windows.closeAllWindows();
    EXPECT_EQ (f.windows.getNumWindows(), 0);
    f.windows.setSelectedLiveListId (0);
    f.windows.restoreFromValueTree (stored);

    auto* reopened = f.windows.findWindow (second);
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getPosition(), juce::Point<int> (140, 90));
    EXPECT_EQ (f.windows.findWindow (first), nullptr);
    EXPECT_EQ (f.windows.getSelectedLiveListId(), second->getUid());

    // "ListVisible" false closes an open window, keeping its state in the list.
    juce::ValueTree entry;
    ASSERT_NE (findCueViewsEntry (stored, second->getUid(), entry), nullptr);
    reopened->setTopLeftPosition (300, 200);
    entry.setProperty ("ListVisible", false, nullptr);
    f.windows.restoreFromValueTree (stored);
    EXPECT_EQ (f.windows.findWindow (second), nullptr);
    EXPECT_TRUE (second->getWindowState()["WindowState"].toString().isNotEmpty());

    // An unknown list id is skipped, and a missing live list id means none.
    juce::ValueTree unknown ("CueListWindows");
    juce::ValueTree stray ("CueListWorkspaceEntry");
    stray.setProperty ("CueListId", 424242, nullptr);
    stray.setProperty ("ListVisible", true, nullptr);
    unknown.appendChild (stray, nullptr);
    f.windows.setSelectedLiveListId (second->getUid());
    f.windows.restoreFromValueTree (unknown);
    EXPECT_EQ (f.windows.getNumWindows(), 0);
    EXPECT_EQ (f.windows.getSelectedLiveListId(), 0);
}

TEST (GuiCueListWindowManager, ADeletedListLosesItsWindow)
{
    CueViewsFixture f;
    auto* list = f.addListWithCues ({ "Intro" });
    f.addListWithCues ({});
    f.windows.showWindow (list);
    ASSERT_EQ (f.windows.getNumWindows(), 1);

    f.lists().removeCueList (list);
    f.lists().dispatchPendingMessages();
    EXPECT_EQ (f.windows.getNumWindows(), 0);
}

//==============================================================================
TEST (GuiLiveCueList, ShowsTheChosenListAndRemembersItAsTheLiveList)
{
    CueViewsFixture f;
    auto* intro = f.addListWithCues ({ "House lights", "Walk-in" });
    auto* show = f.addListWithCues ({ "Band on" });
    LiveCueList live (&f.windows, &f.lists(), f.model.get());

    EXPECT_EQ (live.getWidth(), 600);
    EXPECT_EQ (live.getHeight(), 400);
    EXPECT_EQ (live.getListCombo().getNumItems(), 2);
    EXPECT_EQ (live.getCueListComponent().getCueList(), nullptr);
    EXPECT_FALSE (live.getCueListComponent().isVisible());
    EXPECT_EQ (f.windows.getSelectedLiveListId(), 0);

    live.selectListById (intro->getUid());
    EXPECT_EQ (live.getCueListComponent().getCueList(), intro);
    EXPECT_EQ (live.getCueListComponent().getRowTexts().size(), 2);
    EXPECT_TRUE (live.getCueListComponent().getRowTexts()[0].endsWith ("House lights"));
    EXPECT_EQ (f.windows.getSelectedLiveListId(), intro->getUid());

    // A workspace restore names the list to show.
    juce::ValueTree restored ("CueListWindows");
    restored.setProperty ("SelectedLiveListId", show->getUid(), nullptr);
    f.windows.restoreFromValueTree (restored);
    f.windows.dispatchPendingMessages();
    EXPECT_EQ (live.getCueListComponent().getCueList(), show);

    // The add button makes a new list and shows it.
    const auto before = f.lists().getNumCueLists();
    dynamic_cast<juce::Button*> (live.findChildWithID ("addButton"))->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return f.lists().getNumCueLists() == before + 1; }));
    EXPECT_EQ (live.getCueListComponent().getCueList(), f.lists().getCueList (before));
    EXPECT_EQ (live.getListCombo().getNumItems(), before + 1);

    // A deleted list leaves the view empty.
    f.lists().removeCueList (f.lists().getCueList (before));
    EXPECT_EQ (live.getCueListComponent().getCueList(), nullptr);
}
