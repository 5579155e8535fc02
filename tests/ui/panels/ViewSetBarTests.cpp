// The view-set bar and its grid, operated through their buttons: corner numbers, the add
// button, the right-click menu (rename, renumber, clone, delete) answered through the prompt
// seam, the grid's size, and a drag in the grid that the bar follows.
#include <gtest/gtest.h>

#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/ViewSetBar.h"
#include "ui/panels/ViewSetGrid.h"
#include "ui/plugins/PluginWindowManager.h"

using namespace velunor::test;

namespace
{
    /** A window manager with view sets "One", "Two", "Three" (the second current) and its bar
        500 px wide in a window at the top left of the display. */
    struct ViewSetBarRig
    {
        ViewSetBarRig()
        {
            // The first set is created unnamed and renamed through index 0; the other two get
            // their names on creation. Index 1 is recalled last, which leaves "Two" current
            // whatever the additions did.
            windows.addViewSet (false);
            windows.recallViewSet (0);
            windows.getViewSet (0)->setName ("One");
            windows.addViewSet ("Two");
            windows.addViewSet ("Three");
            windows.recallViewSet (1);

            // The bar is built on a manager that already holds the three sets, and the window is
            // built last because it wraps the finished bar.
            bar = std::make_unique<ViewSetBar> (windows, commands);
            bar->setSize (500, 40);
            display = std::make_unique<ShownComponent> (*bar, juce::Point<int>(), "view sets");
        }

        ~ViewSetBarRig()
        {
            // The window refers to the bar, so it goes first. The bar goes next, while the window
            // manager and command manager it was given are still alive.
            display.reset();
            bar.reset();
        }

        /** "One 1*|Two 2|..." : names, corner numbers and the lit one. */
        juce::String shown() const
        {
            // Reads the bar's own buttons, not the manager, so a bar that missed a change gives a
            // different string from names(), which asks the manager.
            juce::StringArray parts;
            for (int i = 0; i < bar->getNumButtons(); ++i)
            {
                auto* b = bar->getViewSetButton (i);
                parts.add (b->getButtonText() + " " + b->getCornerText() + (b->getToggleState() ? "*" : ""));
            }
            return parts.joinIntoString ("|");
        }

        juce::String names() const
        {
            juce::StringArray n;
            for (int i = 0; i < windows.getNumViewSets(); ++i)
                n.add (windows.getViewSet (i)->getName());
            return n.joinIntoString ("|");
        }

        /** Right-clicks view-set button i with the menu answered by item. */
        void rightClickButton (int index)
        {
            // The answers must be queued in prompts before this call, since the wait ends once
            // none are left. The last pump delivers what the chosen action posted. A failed
            // assertion leaves this method but not the test.
            ASSERT_TRUE (clickPointerAt (bar->getViewSetButton (index)->getScreenBounds().getCentre(), { 3, 1, {} }));
            ASSERT_TRUE (pumpUntil ([this] { return prompts.numUnanswered() == 0; }));
            ASSERT_TRUE (pumpPostedMessages());
        }

        ViewSetGrid* openGrid() const
        {
            // The grid lives in a call-out box placed directly on the desktop, so the search goes
            // through the top-level components and their children. It returns null when no box
            // holds a grid. The pointer is good only while that box is open, so fetch it again
            // after a dismissal.
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                    for (auto* child : box->getChildren())
                        if (auto* grid = dynamic_cast<ViewSetGrid*> (child))
                            return grid;
            return nullptr;
        }

        // Members are destroyed in reverse order, so the prompts outlast everything that may ask
        // them, and the model outlasts the window manager built on it. Keep users below what they
        // use.
        ScriptedPrompts prompts;
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
        std::unique_ptr<ViewSetBar> bar;
        std::unique_ptr<ShownComponent> display;
    };
}

TEST (GuiViewSetBar, ButtonsCarryTheirPositionsAndTheAddButtonAppendsOne)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ViewSetBarRig rig;
    EXPECT_EQ (rig.shown(), "One 1|Two 2*|Three 3");
    // View-set buttons are 90 px wide and start 42 px in, so the third begins at 42 + 180 = 222
    // and ends at 312. The drop-down button begins at 500 - 84 = 416, which leaves bare background
    // between them.
    EXPECT_EQ (rig.bar->getViewSetButton (2)->getBounds(), juce::Rectangle<int> (42 + 2 * 90, 0, 90, 40));
    EXPECT_EQ (rig.bar->getDropDownButton().getBounds(), juce::Rectangle<int> (500 - 84, 0, 42, 40));

    // The add button runs the window manager's command, through a command manager that knows it.
    juce::ApplicationCommandManager commands;
    // The rig's own command manager has no commands registered, so a second manager and a second
    // bar are used. Both bars watch the same window manager, which is why the rig's bar must gain
    // the fourth button too.
    commands.registerAllCommandsForTarget (&rig.windows);
    commands.setFirstCommandTarget (&rig.windows);
    ViewSetBar bar (rig.windows, commands);
    bar.setSize (500, 40);
    bar.getAddViewSetButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return bar.getNumButtons() == 4; }));
    ASSERT_EQ (rig.windows.getNumViewSets(), 4);
    EXPECT_EQ (bar.getNumButtons(), 4);
    EXPECT_EQ (bar.getViewSetButton (3)->getCornerText(), "4");
    EXPECT_EQ (rig.bar->getViewSetButton (3)->getCornerText(), "4") << "every bar follows the manager";
    commands.setFirstCommandTarget (nullptr);

    VirtualDisplay::saveSnapshot (*rig.bar, "view-set-bar");
    ASSERT_TRUE (clickPointerAt (rig.bar->getViewSetButton (0)->getScreenBounds().getCentre()));
    EXPECT_EQ (rig.windows.getCurrentViewSetIndex(), 0) << "a click recalls";
}

TEST (GuiViewSetBar, TheRightClickMenuRenamesRenumbersClonesAndDeletes)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ViewSetBarRig rig;
    juce::StringArray menuItems;
    rig.prompts.onMenu = [&] (const juce::PopupMenu& menu)
    {
        // Cleared for each menu, so the list describes the latest one. The iterator stands before
        // the first item until next() is called.
        menuItems.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            menuItems.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));
    };

    // Rename: set directly on the view set, without a broadcast.
    int broadcasts = 0;
    struct Counter final : juce::ChangeListener { int& n; explicit Counter (int& c) : n (c) {} void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; } } counter (broadcasts);
    rig.windows.addChangeListener (&counter);
    // Answers are queued in the order they are asked for: first the menu item by its ID, then the
    // text for the name prompt. IDs do not follow the menu's order, as the list below shows.
    rig.prompts.expectMenuItem (1);
    rig.prompts.expectName ("Drums");
    rig.rightClickButton (0);
    EXPECT_EQ (menuItems, juce::StringArray ({ "Rename View Set=1", "Renumber View Set=4", "Clone View Set=2", "Delete View Set=3" }));
    EXPECT_EQ (rig.prompts.getRequests().back().title, "Rename View Set");
    EXPECT_EQ (rig.prompts.getRequests().back().label, "View Set Name:");
    // The prompt opens with the old name filled in.
    EXPECT_EQ (rig.prompts.getRequests().back().text, "One");
    EXPECT_EQ (rig.shown(), "Drums 1|Two 2*|Three 3");
    // Change messages are delivered asynchronously, so a count of zero means something only after
    // the queue has been pumped.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (broadcasts, 0) << "a rename from the bar is not broadcast";
    // The rig outlives the counter, so the listener has to be removed before the counter goes out
    // of scope. It also keeps the later steps out of the count.
    rig.windows.removeChangeListener (&counter);

    // Renumber 1 to 3: the set moves to the end, the corners still count 1, 2, 3.
    rig.prompts.expectMenuItem (4);
    // Numbers in the prompt count from 1. Moving the first of Drums, Two, Three to place 3 gives
    // Two, Three, Drums; the light stays with "Two", whose index drops from 1 to 0.
    rig.prompts.expectName ("3");
    rig.rightClickButton (0);
    EXPECT_EQ (rig.prompts.getRequests().back().title, "Change View Set Number");
    EXPECT_EQ (rig.prompts.getRequests().back().text, "1");
    EXPECT_EQ (rig.shown(), "Two 1*|Three 2|Drums 3");

    // A number that is no number moves the set to the end as well.
    rig.prompts.expectMenuItem (4);
    rig.prompts.expectName ("abc");
    rig.rightClickButton (0);
    // The moved set is the current one this time: "Two" goes from first to last and its light goes
    // with it.
    EXPECT_EQ (rig.names(), "Three|Drums|Two");
    EXPECT_EQ (rig.shown(), "Three 1|Drums 2|Two 3*");

    // Clone: a copy at the end, named "... Copy", current.
    rig.prompts.expectMenuItem (2);
    // The cloned set, "Drums", is not the current one, yet its copy becomes current. No name is
    // queued because cloning asks for none.
    rig.rightClickButton (1);
    EXPECT_EQ (rig.shown(), "Three 1|Drums 2|Two 3|Drums Copy 4*");

    // Delete the current one: its neighbour is recalled first.
    rig.prompts.expectMenuItem (3);
    rig.rightClickButton (3);
    EXPECT_EQ (rig.shown(), "Three 1|Drums 2|Two 3*");

    // A dismissed menu does nothing.
    rig.prompts.expectMenuItem (0);
    // JUCE reports a dismissed menu as result 0, which is no item's ID.
    rig.rightClickButton (0);
    EXPECT_EQ (rig.shown(), "Three 1|Drums 2|Two 3*");

    // Down to one: the last view set stays.
    for (int i = 0; i < 3; ++i)
    {
        // There are three attempts for three sets: the first two remove "Three" and "Drums", and
        // the last is aimed at "Two", the one set left. The menu still appears and takes its
        // answer that time, but the set remains.
        rig.prompts.expectMenuItem (3);
        rig.rightClickButton (0);
    }
    EXPECT_EQ (rig.windows.getNumViewSets(), 1);
    EXPECT_EQ (rig.shown(), "Two 1*");
    EXPECT_EQ (rig.prompts.numUnanswered(), 0);
}

TEST (GuiViewSetBar, TheBackgroundOpensAGridOfFiveCellsPerRowWhoseDragTheBarFollows)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ViewSetBarRig rig;

    // The background, right of the third button, with the right button: the grid opens.
    ASSERT_TRUE (movePointerTo (rig.bar->getScreenPosition() + juce::Point<int> (500 - 100, 20)));
    // At x = 400 the point lies between the third button's end at 312 and the drop-down button at
    // 416. The check makes sure the click will hit the bar itself and not a child.
    ASSERT_EQ (rig.bar->getComponentAt (500 - 100, 20), rig.bar.get());
    ASSERT_TRUE (clickPointerAt (rig.bar->getScreenPosition() + juce::Point<int> (500 - 100, 20), { 3, 1, {} }));
    ASSERT_TRUE (pumpUntil ([&] { return rig.openGrid() != nullptr; }));
    auto* grid = rig.openGrid();
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getWidth(), 500);
    EXPECT_EQ (grid->getHeight(), 42) << "three sets, one row";
    EXPECT_TRUE (grid->getGridButton (1)->getToggleState());
    // The box closes asynchronously, so the test waits until no grid is found. The old pointer
    // must not be used after this; it is assigned again when the grid is reopened.
    grid->findParentComponentOfClass<juce::CallOutBox>()->dismiss();
    pumpUntil ([&] { return rig.openGrid() == nullptr; });
    ASSERT_EQ (rig.openGrid(), nullptr);

    // Six 90-pixel buttons cover the 500-pixel bar up to its right-hand buttons: the drop-down
    // button opens the grid then.
    for (auto* name : { "Four", "Five", "Six" })
        rig.windows.addViewSet (name);
    // Makes "One" current, so the drag below moves the lit set and shows whether the light travels
    // with it.
    rig.windows.recallViewSet (0);
    ASSERT_TRUE (pumpUntil ([&] { return rig.bar->getNumButtons() == 6; }));
    ASSERT_EQ (rig.bar->getNumButtons(), 6);
    // Six buttons would reach 42 + 6 * 90 = 582, past the bar's width. The point at 400 now falls
    // in the fourth one, which spans 312 to 402, so the background can no longer be clicked there.
    EXPECT_NE (rig.bar->getComponentAt (500 - 100, 20), rig.bar.get());

    ASSERT_TRUE (clickPointerAt (rig.bar->getDropDownButton().getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return rig.openGrid() != nullptr; }));
    grid = rig.openGrid();
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getWidth(), 500);
    EXPECT_EQ (grid->getHeight(), 2 * 42) << "six sets, five 96-pixel cells per row";
    // Five cells of 96 px take 480 of the 500 px, so a sixth does not fit. Index 4 ends the first
    // row at x = 385, and index 5 starts the second row at x = 1, y = 42.
    EXPECT_EQ (grid->getGridButton (4)->getBounds(), juce::Rectangle<int> (4 * 96 + 1, 0, 96, 42)) << "cells start 1 px in";
    EXPECT_EQ (grid->getGridButton (5)->getBounds(), juce::Rectangle<int> (1, 42, 96, 42));
    EXPECT_TRUE (grid->getGridButton (0)->getToggleState());
    VirtualDisplay::saveSnapshot (*grid, "view-set-grid");

    // Drag the first grid button onto the third.
    ASSERT_TRUE (dragPointer (grid->getGridButton (0)->getScreenBounds().getCentre(),
                              grid->getGridButton (2)->getScreenBounds().getCentre(), 12));
    // Both the manager's order and the bar's buttons are waited for, since the bar catches up
    // through a message. Dropping the first set on the third cell shifts "Two" and "Three" one
    // place left, and the current index follows "One" from 0 to 2.
    EXPECT_TRUE (pumpUntil ([&] { return rig.names() == "Two|Three|One|Four|Five|Six" && rig.shown() == "Two 1|Three 2|One 3*|Four 4|Five 5|Six 6"; }))
        << rig.names() << " / " << rig.shown();
    EXPECT_EQ (rig.windows.getCurrentViewSetIndex(), 2);

    juce::StringArray gridShown;
    // Builds the same text as the rig's shown(), but from the grid's buttons, so grid and bar can
    // be held against one expected string.
    for (int i = 0; i < grid->getNumButtons(); ++i)
    {
        auto* b = grid->getGridButton (i);
        gridShown.add (b->getButtonText() + " " + b->getCornerText() + (b->getToggleState() ? "*" : ""));
    }
    EXPECT_EQ (gridShown.joinIntoString ("|"), "Two 1|Three 2|One 3*|Four 4|Five 5|Six 6") << "the grid's corners show positions after a drag";
    EXPECT_EQ (rig.shown(), "Two 1|Three 2|One 3*|Four 4|Five 5|Six 6") << "the bar follows with the current set lit";

    // A click in the grid recalls by id.
    ASSERT_TRUE (clickPointerAt (grid->getGridButton (3)->getScreenBounds().getCentre()));
    // "Four" lies beyond the drop position and kept index 3. The light must leave index 2, where
    // the drag had put it.
    EXPECT_TRUE (pumpUntil ([&] { return rig.windows.getCurrentViewSet()->getName() == "Four"; }));
    EXPECT_TRUE (grid->getGridButton (3)->getToggleState());
    EXPECT_FALSE (grid->getGridButton (2)->getToggleState());
}

TEST (GuiViewSetGrid, ItsMenuRenamesThroughTheManagerClonesAndDeletes)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ViewSetBarRig rig;
    // This grid stands in a window of its own instead of a call-out box, so it stays put between
    // menus. It is placed 100 px down, clear of the 40 px high bar, so that clicks meant for it do
    // not land on the bar.
    ViewSetGrid grid (rig.windows);
    grid.setSize (500, 42);
    ShownComponent shownGrid (grid, { 0, 100 }, "grid", juce::Colours::black);

    const auto rightClick = [&] (int index)
    {
        // Works like the rig's rightClickButton, so answers must be queued first. A failed
        // assertion returns from the lambda and not from the test.
        ASSERT_TRUE (clickPointerAt (grid.getGridButton (index)->getScreenBounds().getCentre(), { 3, 1, {} }));
        ASSERT_TRUE (pumpUntil ([&] { return rig.prompts.numUnanswered() == 0; }));
        ASSERT_TRUE (pumpPostedMessages());
    };

    juce::StringArray menuItems;
    rig.prompts.onMenu = [&] (const juce::PopupMenu& menu)
    {
        menuItems.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            menuItems.add (it.getItem().text);
    };

    rig.prompts.expectMenuItem (1);
    rig.prompts.expectName ("Keys");
    rightClick (2);
    // Unlike the bar's menu, this one has no entry for renumbering.
    EXPECT_EQ (menuItems, juce::StringArray ({ "Rename View Set", "Clone View Set", "Delete View Set" }));
    EXPECT_EQ (rig.names(), "One|Two|Keys");
    EXPECT_EQ (grid.getGridButton (2)->getButtonText(), "Keys");
    // A rename from the grid does reach the bar through the manager's change message, whereas the
    // bar's own rename sends none. That delivery is asynchronous, hence the wait.
    EXPECT_TRUE (pumpUntil ([&] { return rig.bar->getViewSetButton (2)->getButtonText() == "Keys"; })) << "the manager told the bar";

    rig.prompts.expectMenuItem (2);
    rightClick (0);
    EXPECT_EQ (rig.names(), "One|Two|Keys|One Copy");
    EXPECT_EQ (grid.getNumButtons(), 4);
    // The copy is appended at index 3 and becomes current, although the set it was made from was
    // not.
    EXPECT_TRUE (grid.getGridButton (3)->getToggleState());

    rig.prompts.expectMenuItem (3);
    rightClick (1);
    EXPECT_EQ (rig.names(), "One|Keys|One Copy");
    EXPECT_EQ (grid.getNumButtons(), 3);
    // Removing "Two" moves "One Copy" from the fourth cell to the third, and its corner number
    // changes from 4 to 3 with it.
    EXPECT_EQ (grid.getGridButton (2)->getCornerText(), "3");
}
