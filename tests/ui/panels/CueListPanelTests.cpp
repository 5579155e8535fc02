// The "Cue Lists" side panel on a real model: adding opens the new list's window, renaming and
// deleting act on the selected row (and on none without one), a double click opens the clicked
// list, and the list's place in the panel.
#include <gtest/gtest.h>

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/panels/CueListPanel.h"

using velunor::test::ScriptedPrompts;
using velunor::test::VirtualDisplay;

namespace
{
    // Holds a real model, its cue list windows and the panel, with no main window. Members are
    // built in the order declared and destroyed in reverse, so the panel goes before the window
    // manager and the model whose pointers it was given.
    struct CueListPanelFixture
    {
        CueListManager& lists() const   { return *model->getCueListManager(); }

        // Searches exactly two levels down, since the buttons sit in a bar inside the panel. If
        // the name is not found the failure is recorded and a shared dummy button returned, so
        // callers still hold a valid reference.
        juce::Button& button (const juce::String& name)
        {
            for (auto* child : panel.getChildren())
                for (auto* grandChild : child->getChildren())
                    if (grandChild->getName() == name)
                        if (auto* b = dynamic_cast<juce::Button*> (grandChild))
                            return *b;

            ADD_FAILURE() << "no button " << name;
            static juce::TextButton none;
            return none;
        }

        // triggerClick only posts the click, so the messages are pumped here and the button's
        // action has run by the time this returns.
        void click (const juce::String& name)
        {
            button (name).triggerClick();
            ASSERT_TRUE (velunor::test::pumpPostedMessages());
        }

        // Keeps the manager's order, so comparing the result checks the positions of the lists as
        // well as their names.
        juce::StringArray names() const
        {
            juce::StringArray result;
            for (int i = 0; i < lists().getNumCueLists(); ++i)
                result.add (lists().getCueList (i)->getName());
            return result;
        }

        juce::ApplicationCommandManager commands;
        juce::Component mainContent;
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        CueListWindowManager windows { model->getCueListManager(), model.get(), commands, mainContent };
        CueListPanel panel { model.get(), model->getCueListManager(), &windows, commands };
    };

    // Makes a left-button event at a fixed point near the top left of the component, with no drag.
    // numClicks is the part that varies: 1 for a single click and 2 for a double one.
    juce::MouseEvent cueListPanelClick (juce::Component& on, int numClicks)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on,
                                 juce::Time::getCurrentTime(), { 10.0f, 5.0f }, juce::Time::getCurrentTime(), numClicks, false);
    }
}

TEST (GuiCueListPanel, AddCreatesTheNextListAndOpensItsWindow)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Declared before the fixture, so it is destroyed after it and is still in place while the
    // panel and the windows go down.
    ScriptedPrompts prompts;
    CueListPanelFixture f;
    EXPECT_EQ (f.panel.getListBox().getModel()->getNumRows(), 0);
    EXPECT_EQ (f.panel.getListBox().getName(), "cueListBox");

    f.click ("createbutton");
    // Stops the test if the list was not added, because the next line looks it up by index.
    ASSERT_EQ (f.names(), juce::StringArray ("Cue List 1"));
    auto* window = f.windows.findWindow (f.lists().getCueList (0));
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());

    f.click ("createbutton");
    EXPECT_EQ (f.names(), juce::StringArray ({ "Cue List 1", "Cue List 2" }));
    EXPECT_NE (f.windows.findWindow (f.lists().getCueList (1)), nullptr);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.panel.getListBox().getModel()->getNumRows() == 2; }));

    // Closes the windows while the lists they show and the model still exist, so their teardown is
    // not left to the end of the fixture.
    f.windows.closeAllWindows();
}

// Runs each case on a fresh model with two lists, so a rename or a deletion in one case cannot
// show up in the next.
TEST (GuiCueListPanel, RenameAndDeleteActOnTheSelectedRowOnly)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    // answer scripts the replies before the button is clicked, and expected holds the names left
    // afterwards. questionsAsked tells a button that asked nothing apart from one whose question
    // changed nothing.
    struct Case
    {
        const char* what;
        int selectedRow;
        const char* button;
        std::function<void (ScriptedPrompts&)> answer;
        juce::StringArray expected;
        int questionsAsked;
    };

    // In the Cancel case the box returns 0 although \"Encore\" was typed, so the names must stay
    // as they were. The two buttons differ without a selection: rename asks nothing, while delete
    // asks and then removes nothing.
    const Case cases[] {
        { "rename without a selection asks nothing",  -1, "renameButton", [] (ScriptedPrompts&) {},                    { "Cue List 1", "Cue List 2" }, 0 },
        { "rename, OK",                                1, "renameButton", [] (ScriptedPrompts& p) { p.expectName ("Encore"); }, { "Cue List 1", "Encore" }, 1 },
        { "rename, Cancel",                            1, "renameButton", [] (ScriptedPrompts& p) { p.expect (ModalPrompts::Kind::nameBox, { 0, "Encore", {} }); },
                                                                                                                       { "Cue List 1", "Cue List 2" }, 1 },
        { "delete without a selection still asks",    -1, "deleteButton", [] (ScriptedPrompts& p) { p.expectOk(); },    { "Cue List 1", "Cue List 2" }, 1 },
        { "delete, Yes",                               0, "deleteButton", [] (ScriptedPrompts& p) { p.expectOk(); },    { "Cue List 2" }, 1 },
        { "delete, No",                                0, "deleteButton", [] (ScriptedPrompts& p) { p.expectCancel(); }, { "Cue List 1", "Cue List 2" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedPrompts prompts;
        CueListPanelFixture f;
        f.lists().addCueList();
        f.lists().addCueList();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());

        // A row of -1 means no selection. It is cleared explicitly, so the case does not depend on
        // what the list selects by itself.
        if (c.selectedRow >= 0)
            f.panel.getListBox().selectRow (c.selectedRow);
        else
            f.panel.getListBox().deselectAllRows();

        // The replies must be in place before the click, since the prompt opens while click()
        // pumps the messages.
        c.answer (prompts);
        f.click (c.button);

        EXPECT_EQ (f.names(), c.expected);
        // The first count catches a prompt too many or too few, and the second catches a scripted
        // reply that no prompt used up.
        EXPECT_EQ ((int) prompts.getRequests().size(), c.questionsAsked);
        EXPECT_EQ (prompts.numUnanswered(), 0);

        if (juce::String (c.button) == "deleteButton" && c.questionsAsked > 0)
        {
            EXPECT_EQ (prompts.getRequests().front().message, "Do you want to delete the selected cue list?");
        }
    }
}

TEST (GuiCueListPanel, ADoubleClickOpensTheClickedListsWindow)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    CueListPanelFixture f;
    f.lists().addCueList();
    f.lists().addCueList();
    // The list needs a real size for row 1 to have a position inside it and a component that can
    // be found there.
    f.panel.setSize (200, 200);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // The list paints its rows, so the row has no custom component: take the row component itself.
    auto& listBox = f.panel.getListBox();
    // The position is taken relative to the list box, which is also the coordinate system
    // getComponentAt expects.
    auto* row = listBox.getComponentAt (listBox.getRowPosition (1, true).getCentre());
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (listBox.getRowNumberOfComponent (row), 1);
    // Press, release and double click arrive in the order a real double click gives. They are
    // called on the row directly, so the pointer's position on the display plays no part.
    row->mouseDown (cueListPanelClick (*row, 1));
    row->mouseUp (cueListPanelClick (*row, 1));
    row->mouseDoubleClick (cueListPanelClick (*row, 2));

    // The window of list 0 must stay closed, which shows that the clicked row decides and not
    // simply the first one.
    EXPECT_EQ (f.windows.findWindow (f.lists().getCueList (0)), nullptr);
    ASSERT_NE (f.windows.findWindow (f.lists().getCueList (1)), nullptr);
    f.windows.closeAllWindows();
}

TEST (GuiCueListPanel, TheListTakesThePanelAboveTheButtonBar)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    CueListPanelFixture f;
    f.lists().addCueList();
    f.lists().addCueList()->setName ("Encore");
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    EXPECT_EQ (f.panel.getWidth(), 200);
    EXPECT_EQ (f.panel.getHeight(), 200);
    // The list ends at 2 + 166 = 168 and the button bar starts at 169, one pixel below. The bar
    // ends at 169 + 29 = 198, so a border of 2 pixels is left in the 200-pixel panel.
    EXPECT_EQ (f.panel.getListBox().getBounds(), juce::Rectangle<int> (2, 2, 196, 166));
    EXPECT_EQ (f.button ("createbutton").getParentComponent()->getBounds(), juce::Rectangle<int> (2, 169, 196, 29));

    f.panel.getListBox().selectRow (1);
    f.panel.setSize (220, 160);
    VirtualDisplay::saveSnapshot (f.panel, "GuiCueListPanel-TwoLists");
}
