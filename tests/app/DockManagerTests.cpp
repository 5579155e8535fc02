// The docking framework in a real window on the virtual display: column widths and stacking,
// collapsing and expanding, reordering, the stored layout and its round trip, restore clamping,
// and docking with the real pointer (xdotool): reorder, move across, float, dock by the header.
#include <gtest/gtest.h>

#include "app/DockManager.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"

using velunor::test::ShownComponent;
using velunor::test::VirtualDisplay;
using velunor::test::pumpFor;
using velunor::test::pumpUntil;

namespace
{
    // Its size decides the size of the panel around it: a docked panel is as wide as its content
    // and 22 pixels taller. The plain colour tells the panels apart in the snapshots.
    struct DockTestContent final : public juce::Component
    {
        DockTestContent (int w, int h, juce::Colour c) : colour (c)   { setSize (w, h); }
        void paint (juce::Graphics& g) override                       { g.fillAll (colour); }
        juce::Colour colour;
    };

    /** A window whose content is a dock manager (its own host) with panels of 224 pixels by
        100, 120, 140 ... plus the title bar, docked by the ids' columns. */
    struct DockTestRig
    {
        // Builds the layout completely before the window appears. The counter n runs on from the
        // left list into the right one, so with { 100, 110, 120 } and { 600 } panel 600 gets a
        // content height of 160 and a panel height of 182.
        DockTestRig (std::initializer_list<int> leftIds, std::initializer_list<int> rightIds)
        {
            manager = std::make_unique<DockManager>();
            manager->setSize (900, 600);
            manager->setHostComponent (manager.get());
            manager->setMainComponent (&mainView);

            int n = 0;
            for (auto ids : { leftIds, rightIds })
            {
                for (auto id : ids)
                {
                    auto content = std::make_unique<DockTestContent> (224, 100 + 20 * n, juce::Colour::fromHSV ((float) n / 8.0f, 0.5f, 0.6f, 1.0f));
                    auto* panel = manager->addPanel (std::move (content), nullptr, id, "Panel " + juce::String (id));
                    // Copying an initializer_list copies the reference to its elements and not the
                    // elements, so equal begin pointers identify the left list. Column 0 is the
                    // left one, 1 the right.
                    manager->dockPanel (panel, ids.begin() == leftIds.begin() ? 0 : 1);
                    ++n;
                }
            }

            shown = std::make_unique<ShownComponent> (*manager, juce::Point<int> (40, 40), "Docking");
        }

        // The window goes first, while the manager it shows still exists. The manager goes next,
        // while mainView, a member to which it was given a pointer, is still alive.
        ~DockTestRig()
        {
            shown.reset();
            manager.reset();
        }

        juce::DocumentWindow& window() const   { return shown->getWindow(); }

        DockablePanelComponent* panel (int id) const   { return manager->getPanelById (id); }

        // Lists the column's panels in stacking order, hidden ones included: in the round trip
        // test panel 120 is hidden and still appears in the order.
        juce::Array<int> order (DockAreaComponent& area) const
        {
            juce::Array<int> ids;
            for (auto* p : area.getPanels())
                ids.add (p->getPanelId());
            return ids;
        }

        /** A panel's top-left corner on the screen. A floating panel is a child window of
            the main window: its bounds are in the window's coordinates. */
        juce::Point<int> screenTopLeftOf (int id) const
        {
            auto* p = panel (id);
            return p->isOnDesktop() ? window().localPointToGlobal (p->getPosition()) : p->getScreenPosition();
        }

        /** The middle of a panel's title bar (left of its buttons) on the screen. */
        juce::Point<int> titleOf (int id) const
        {
            // 10 pixels down is inside the 22-pixel title bar, and 80 pixels across is clear of
            // the buttons for the 224-pixel panels used here.
            return screenTopLeftOf (id) + juce::Point<int> (80, 10);
        }

        struct MainView final : public juce::Component
        {
            void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xff151515)); }
        } mainView;

        std::unique_ptr<DockManager> manager;
        std::unique_ptr<ShownComponent> shown;
    };

    // The parentheses of the call protect the commas between the braces. An array written with
    // bare braces inside EXPECT_EQ would be split into several macro arguments.
    juce::Array<int> dockIds (std::initializer_list<int> ids)   { return juce::Array<int> (ids); }
}

// Stacking is each panel's height plus a 2-pixel gap. Heights of 122, 142 and 162 put the tops at
// 0, 122 + 2 = 124 and 124 + 142 + 2 = 268. The main view takes the width that the two columns
// leave over, here 900 - 224 - 5 = 671.
TEST (GuiDocking, ColumnWidthsAndStackingFollowThePanelsCollapseAndExpand)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DockTestRig rig ({ 100, 110, 120 }, {});
    auto& left = rig.manager->getLeftArea();
    auto& right = rig.manager->getRightArea();

    EXPECT_EQ (left.getWidth(), 224);
    EXPECT_EQ (right.getWidth(), 5) << "a column without panels";
    EXPECT_EQ (rig.mainView.getBounds(), juce::Rectangle<int> (224, 0, 900 - 224 - 5, 600));

    // A lambda, so that the positions are read again after each change of the column.
    const auto tops = [&] { return juce::Array<int> { rig.panel (100)->getY(), rig.panel (110)->getY(), rig.panel (120)->getY() }; };
    EXPECT_EQ (tops(), dockIds ({ 0, 124, 268 }));
    EXPECT_EQ (rig.panel (110)->getBounds(), juce::Rectangle<int> (0, 124, 224, 142));

    rig.panel (110)->setRolledUp (true);
    EXPECT_EQ (rig.panel (110)->getHeight(), 22);
    // The rolled-up panel keeps its place, and the one below moves up to 124 + 22 + 2 = 148.
    EXPECT_EQ (tops(), dockIds ({ 0, 124, 148 }));

    // Collapsed: 55-pixel icons with 2-pixel gaps, their contents in hidden floaters.
    left.setExpanded (false);
    EXPECT_EQ (left.getWidth(), 55);
    EXPECT_EQ (rig.mainView.getX(), 55);
    EXPECT_EQ (tops(), dockIds ({ 0, 57, 114 }));
    // Panel 110 is still rolled up, yet its icon is 55 pixels high like the others. The rolled-up
    // state is kept apart from the icon view and shows again on expanding.
    for (int id : { 100, 110, 120 })
    {
        EXPECT_TRUE (rig.panel (id)->isIconView());
        EXPECT_EQ (rig.panel (id)->getBounds().getWidth(), 55);
        EXPECT_EQ (rig.panel (id)->getHeight(), 55);
        EXPECT_FALSE (rig.panel (id)->getFloater().isVisible());
    }
    // The floater holds the very same content component and not a copy, so the content has to move
    // back into the panel when the column expands, as checked below.
    EXPECT_EQ (rig.panel (100)->getFloater().getContent(), rig.panel (100)->getContentComponent());
    EXPECT_FALSE (left.getExpandButton().getToggleState()) << "the left button shows on while expanded";
    VirtualDisplay::saveSnapshot (rig.window(), "GuiDocking-collapsed-column");

    // Expanded again: each dock height back, the rolled-up panel its title bar.
    left.setExpanded (true);
    EXPECT_EQ (left.getWidth(), 224);
    EXPECT_EQ (rig.panel (100)->getHeight(), 122);
    EXPECT_EQ (rig.panel (110)->getHeight(), 22);
    EXPECT_EQ (rig.panel (120)->getHeight(), 162);
    EXPECT_EQ (rig.panel (100)->getContentComponent()->getParentComponent(), rig.panel (100));
    EXPECT_TRUE (left.getExpandButton().getToggleState());

    // An empty column widens while a panel is dragged over it, and narrows when it leaves.
    const juce::DragAndDropTarget::SourceDetails drag ("DOCKPANEL:Panel 100", rig.panel (100), { 2, 30 });
    // Calls the drop target directly in the order JUCE uses for a drag: enter, move, exit. No
    // pointer is involved, so the widths can be read between the steps.
    right.itemDragEnter (drag);
    right.itemDragMove (drag);
    EXPECT_EQ (right.getWidth(), 224);
    right.setExpanded (false);
    right.itemDragMove (drag);
    // The width offered to a drag follows the column's state: 224 pixels when expanded, 55 when
    // collapsed. On exit the empty column returns to its 5 pixels in either case.
    EXPECT_EQ (right.getWidth(), 55);
    EXPECT_TRUE (right.getExpandButton().getToggleState()) << "the right button shows on while collapsed";
    right.itemDragExit (drag);
    EXPECT_EQ (right.getWidth(), 5);
}

// A panel moved up passes a neighbour when y is above that neighbour's middle, and one moved down
// when y is below the neighbour's top. Panel 120 at y 214 passes 110, whose middle is 215, but not
// 100, whose middle is 81. Panel 100 at y 145 passes 110, whose top is 144, while y 144 itself
// leaves it in place.
TEST (GuiDocking, MovingAPanelComparesWithTheMiddleGoingUpAndWithTheTopGoingDown)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DockTestRig rig ({ 100, 110, 120 }, {});
    auto& left = rig.manager->getLeftArea();

    // In the column's coordinates (below its 20-pixel header) the tops are 20, 144 and 288,
    // the middles 81, 215 and 369.
    struct Case { int moved; int y; std::initializer_list<int> order; };
    const Case cases[] {
        { 120, 250, { 100, 110, 120 } },   // above its own top, below the middle above: stays
        { 120, 214, { 100, 120, 110 } },
        { 120, 21,  { 120, 100, 110 } },
        { 100, 144, { 100, 110, 120 } },   // down onto the next top exactly: stays
        { 100, 145, { 110, 100, 120 } },
        { 100, 300, { 110, 120, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moved) + " to y " + juce::String (c.y));
        // Each case changes the order, so the column is first put back to 100, 110, 120 through a
        // stored PanelOrder. The assertion after it keeps a failed reset from being taken for a
        // wrong move.
        juce::ValueTree state ("LeftArea");
        state.appendChild (juce::ValueTree ("PanelOrder", { { "Index0", 100 }, { "Index1", 110 }, { "Index2", 120 } }), nullptr);
        left.restoreState (state);
        ASSERT_EQ (rig.order (left), dockIds ({ 100, 110, 120 }));

        left.movePanel (rig.panel (c.moved), { 30, c.y });
        EXPECT_EQ (rig.order (left), dockIds (c.order));
    }
}

// Brings one rig into a state with reordered, resized, rolled-up, hidden, collapsed and floating
// parts, saves it and loads it into a second rig built from the same ids. What the second rig
// shows beyond its starting layout can come only from the saved tree, which outlives the first
// rig.
TEST (GuiDocking, SavingThenRestoringReproducesTheLayoutAndSavingTwiceKeepsOneSet)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::ValueTree saved ("DockablePanelLayout");

    {
        DockTestRig rig ({ 100, 110, 120, 140 }, { 600, 610 });
        auto& left = rig.manager->getLeftArea();
        // y 25 is above the first panel's middle at 81, so 140 goes from the bottom to the top. A
        // new rig would have 100 first, which makes the restored order visible.
        left.movePanel (rig.panel (140), { 30, 25 });
        rig.panel (100)->setSize (224, 200);
        rig.panel (110)->setRolledUp (true);
        rig.panel (120)->hidePanel();
        rig.manager->getRightArea().setExpanded (false);
        rig.panel (610)->detach();
        rig.panel (610)->setBounds (300, 200, 250, 180);
        left.addPanel (rig.panel (610));      // the floating bounds recorded ...
        left.removePanel (rig.panel (610));   // ... and taken again when it floats
        rig.panel (610)->setBounds (300, 200, 250, 180);
        // The bounds are saved for a floating panel, so the test stops if 610 did not come loose
        // from the column again.
        ASSERT_FALSE (rig.panel (610)->isDocked());
        EXPECT_EQ (rig.panel (610)->getFloatingBounds(), juce::Rectangle<int> (300, 200, 250, 180));

        rig.manager->saveLayout (saved);
        // A ValueTree is a handle to shared data. Without a real copy the second save would change
        // both sides, and the comparison below would hold whatever it wrote.
        const auto first = saved.createCopy();
        rig.manager->saveLayout (saved);
        // Six panels and two columns make 8 children. A save that appended without clearing would
        // leave 16.
        EXPECT_EQ (saved.getNumChildren(), 6 + 2) << "one set of children, not two";
        EXPECT_TRUE (saved.isEquivalentTo (first));
        // The panels are written first and the columns after them, so with six panels the columns
        // are children 6 and 7.
        EXPECT_EQ (saved.getChild (6).getType().toString(), "LeftArea");
        EXPECT_EQ (saved.getChild (7).getType().toString(), "RightArea");
        EXPECT_EQ (saved.getChild (6).getChildWithName ("PanelOrder").getProperty ("Index0").toString(), "140");
    }

    DockTestRig restored ({ 100, 110, 120, 140 }, { 600, 610 });
    restored.manager->restoreLayout (saved);

    EXPECT_EQ (restored.order (restored.manager->getLeftArea()), dockIds ({ 140, 100, 110, 120 }));
    // 610 floats, so the right column is left with 600.
    EXPECT_EQ (restored.order (restored.manager->getRightArea()), dockIds ({ 600 }));
    EXPECT_FALSE (restored.manager->getRightArea().isExpanded());
    EXPECT_TRUE (restored.panel (600)->isIconView());
    EXPECT_EQ (restored.panel (100)->getHeight(), 200);
    EXPECT_TRUE (restored.panel (110)->isRolledUp());
    EXPECT_FALSE (restored.panel (120)->isVisible());
    EXPECT_FALSE (restored.panel (610)->isDocked());
    EXPECT_TRUE (restored.panel (610)->isOnDesktop());
    EXPECT_EQ (restored.panel (610)->getBounds(), juce::Rectangle<int> (300, 200, 250, 180));

    juce::ValueTree again ("DockablePanelLayout");
    // Saving the restored rig must give the same tree again, which also catches values that were
    // lost on the way and have no expectation of their own above.
    restored.manager->saveLayout (again);
    EXPECT_TRUE (again.isEquivalentTo (saved)) << again.toXmlString() << "\n---\n" << saved.toXmlString();
}

// A rectangle is moved and never resized. With x 1200 and width 250 it would end at 1450, so x
// becomes 1280 - 250 = 1030. With y 700 and height 180 it would end at 880, so y becomes 800 - 180
// = 620. When it is larger than the displays, the top-left corner wins, which keeps the title bar
// within reach.
TEST (GuiDocking, ARestoredFloatingPanelIsKeptOnTheDisplaysOnEveryEdge)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    const juce::Rectangle<int> displays (0, 0, 1280, 800);

    struct Case { juce::Rectangle<int> stored, expected; const char* what; };
    const Case cases[] {
        { { 100, 100, 250, 180 },  { 100, 100, 250, 180 }, "inside: unchanged" },
        { { 1200, 100, 250, 180 }, { 1030, 100, 250, 180 }, "past the right edge" },
        { { 100, 700, 250, 180 },  { 100, 620, 250, 180 }, "past the bottom edge" },
        { { 100, -40, 250, 180 },  { 100, 0, 250, 180 },   "above the top" },
        { { -60, 100, 250, 180 },  { 0, 100, 250, 180 },   "left of the left edge" },
        { { -60, -40, 250, 180 },  { 0, 0, 250, 180 },     "off the top-left corner" },
        { { 1500, 900, 250, 180 }, { 1030, 620, 250, 180 }, "off the bottom-right corner" },
        { { 50, 50, 1400, 900 },   { 0, 0, 1400, 900 },    "larger than the displays: its top-left corner stays on them" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DockablePanelComponent::keepOnDisplays (c.stored, displays), c.expected) << c.what;

    // Through a stored layout, on the real display.
    DockTestRig rig ({ 100 }, {});
    juce::ValueTree stored ("dockablePanel", { { "ID", 100 }, { "docked", false }, { "xPos", -60 }, { "yPos", 790 },
                                               { "Width", 250 }, { "Height", 180 } });
    // x -60 is pulled to the left edge and y 790 to 180 pixels above the bottom edge, in one
    // restore.
    rig.panel (100)->restoreState (stored);
    // Reads the real display's bounds, because the fixed 1280 x 800 rectangle above serves only
    // the direct calls.
    const auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    EXPECT_EQ (rig.panel (100)->getBounds(), juce::Rectangle<int> (total.getX(), total.getBottom() - 180, 250, 180));
    EXPECT_TRUE (rig.panel (100)->isOnDesktop());
    EXPECT_TRUE (rig.panel (100)->isVisible());
}

// Each value in the stored layout is wrong or missing in its own way, and the expectations show
// which part falls back to a default and which keeps what it had. The second half goes on with the
// state this leaves: the left column expanded, the right one collapsed.
TEST (GuiDocking, StoredLayoutsWithMissingOrWrongValuesChangeOnlyWhatTheyName)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DockTestRig rig ({ 100, 110 }, { 600 });
    auto& left = rig.manager->getLeftArea();
    // Collapsed beforehand, so that both results can be seen: the invalid tree must leave it so,
    // and the later layout without a "LeftArea" must expand it.
    left.setExpanded (false);

    rig.manager->restoreLayout (juce::ValueTree());
    EXPECT_FALSE (left.isExpanded()) << "an invalid tree changes nothing";

    juce::ValueTree layout ("DockablePanelLayout");
    // No panel has the id 999, so this entry must be passed over without stopping the ones after
    // it.
    layout.appendChild (juce::ValueTree ("dockablePanel", { { "ID", 999 }, { "docked", false } }), nullptr);
    // The columns are 0 and 1, so 7 names neither.
    layout.appendChild (juce::ValueTree ("dockablePanel", { { "ID", 110 }, { "docked", true }, { "dockPos", 7 } }), nullptr);
    juce::ValueTree right ("RightArea");
    right.appendChild (juce::ValueTree ("PanelOrder", { { "Index0", 100 } }), nullptr);   // not a panel of that column
    right.setProperty ("DockAreaExpanded", false, nullptr);
    layout.appendChild (right, nullptr);

    rig.manager->restoreLayout (layout);
    EXPECT_TRUE (left.isExpanded()) << "no \"LeftArea\": the column expands";
    EXPECT_EQ (rig.order (left), dockIds ({ 100, 110 })) << "an unknown dock position leaves the panel where it was";
    EXPECT_TRUE (rig.panel (110)->isVisible()) << "\"Visible\" missing reads as shown";
    EXPECT_EQ (rig.panel (110)->getHeight(), 142) << "\"dockHeight\" missing keeps the dock height";
    EXPECT_EQ (rig.order (rig.manager->getRightArea()), dockIds ({ 600 }));
    EXPECT_FALSE (rig.manager->getRightArea().isExpanded());

    // Toggling, and docking every floating panel before a window mode change.
    rig.manager->togglePanel (rig.panel (100));
    EXPECT_FALSE (rig.panel (100)->isVisible());
    // 110 stood at 124 below panel 100 and moves to the top once 100 is hidden.
    EXPECT_EQ (rig.panel (110)->getY(), 0) << "a hidden panel takes no room";
    rig.manager->togglePanel (rig.panel (100));
    EXPECT_TRUE (rig.panel (100)->isVisible());
    // A null panel has to be accepted. There is no state to compare, so returning normally is the
    // whole check.
    rig.manager->togglePanel (nullptr);

    rig.panel (100)->detach();
    ASSERT_FALSE (rig.panel (100)->isDocked());
    rig.manager->dockFloatingPanels();
    // A panel docked again goes to the end of its column and not back to its old place: 100 was
    // first and is now below 110.
    EXPECT_EQ (rig.order (left), dockIds ({ 110, 100 }));
    EXPECT_FALSE (rig.panel (600)->isVisible()) << "a panel in icon view is hidden";
}

// The steps build on one another, each starting from the layout the last one left, so their order
// matters. Panel 110 goes from the left column to floating and then into the right one, and 120
// crosses over, which leaves 100 alone on the left for the button checks.
TEST (GuiDocking, DockingWithTheRealPointer)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DockTestRig rig ({ 100, 110, 120 }, { 600 });
    auto& left = rig.manager->getLeftArea();
    auto& right = rig.manager->getRightArea();
    using namespace velunor::test;

    // 10 pixels is no drag yet.
    ASSERT_TRUE (dragPointer (rig.titleOf (100), rig.titleOf (100) + juce::Point<int> (0, 10), 2));
    EXPECT_EQ (rig.order (left), dockIds ({ 100, 110, 120 }));
    EXPECT_TRUE (rig.panel (100)->isDocked());
    EXPECT_FALSE (left.isDragAndDropActive());

    // Reorder within the column: below the top of the next panel.
    ASSERT_TRUE (dragPointer (rig.titleOf (100), rig.panel (110)->getScreenBounds().getTopLeft() + juce::Point<int> (80, 40)));
    EXPECT_EQ (rig.order (left), dockIds ({ 110, 100, 120 }));

    // Across to the other column.
    ASSERT_TRUE (dragPointer (rig.titleOf (120), right.getScreenBounds().getTopLeft() + juce::Point<int> (100, 300)));
    EXPECT_EQ (rig.order (left), dockIds ({ 110, 100 }));
    EXPECT_EQ (rig.order (right), dockIds ({ 600, 120 }));
    EXPECT_EQ (rig.panel (120)->getDockArea(), &right);

    // Out of both columns: it floats at the mouse with its floating size.
    const auto dropPoint = rig.mainView.getScreenBounds().getCentre();
    ASSERT_TRUE (dragPointer (rig.titleOf (110), dropPoint));
    // The panel may come loose only after the drag call has returned, so messages are pumped for
    // up to 2000 ms until it does.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.panel (110)->isDocked(); }, 2000));
    EXPECT_TRUE (rig.panel (110)->isOnDesktop());
    EXPECT_EQ (rig.order (left), dockIds ({ 100 }));
    // The panel's top-left corner, and not the point where its title was gripped, lands on the
    // drop point.
    EXPECT_EQ (rig.screenTopLeftOf (110), dropPoint);
    EXPECT_EQ (rig.panel (110)->getHeight(), 142);
    VirtualDisplay::saveSnapshot (rig.window(), "GuiDocking-floating-panel");

    // Released over the panels of a column it stays afloat; over a column's header it docks.
    ASSERT_TRUE (dragPointer (rig.titleOf (110), rig.panel (600)->getScreenBounds().getCentre()));
    EXPECT_FALSE (rig.panel (110)->isDocked());
    // 10 pixels down is within the column's 20-pixel header, which is what makes this drop dock
    // where the one before did not.
    ASSERT_TRUE (dragPointer (rig.titleOf (110), right.getScreenBounds().getTopLeft() + juce::Point<int> (120, 10)));
    EXPECT_TRUE (rig.panel (110)->isDocked());
    EXPECT_EQ (rig.panel (110)->getDockArea(), &right);
    EXPECT_EQ (rig.order (right).getFirst(), 110) << "at the mouse: above the first panel's middle";

    // The roll-up, close and expand buttons.
    const auto buttonCentre = [] (juce::Component& c, const juce::String& name)
    {
        for (auto* child : c.getChildren())
            if (child->getName() == name)
                return child->getScreenBounds().getCentre();
        return juce::Point<int>();
    };

    ASSERT_TRUE (clickPointerAt (buttonCentre (*rig.panel (100), "rollUpButton")));
    EXPECT_TRUE (rig.panel (100)->isRolledUp());
    EXPECT_EQ (rig.panel (100)->getHeight(), 22);
    ASSERT_TRUE (clickPointerAt (buttonCentre (*rig.panel (100), "rollUpButton")));
    EXPECT_FALSE (rig.panel (100)->isRolledUp());
    EXPECT_EQ (rig.panel (100)->getHeight(), 122);

    ASSERT_TRUE (clickPointerAt (buttonCentre (*rig.panel (100), "CloseButton")));
    EXPECT_FALSE (rig.panel (100)->isVisible());
    // Closing hides the panel without removing it from the column, so a toggle brings it back for
    // the next steps.
    rig.manager->togglePanel (rig.panel (100));

    ASSERT_TRUE (clickPointerAt (left.getExpandButton().getScreenBounds().getCentre()));
    EXPECT_FALSE (left.isExpanded());
    EXPECT_EQ (left.getWidth(), 55);

    // An icon click shows its floater beside the column; a second click hides it.
    ASSERT_TRUE (clickPointerAt (rig.panel (100)->getScreenBounds().getCentre()));
    auto& floater = rig.panel (100)->getFloater();
    EXPECT_TRUE (floater.isVisible());
    // The floater opens with its top-left corner on the icon's top-right corner, so it lies beside
    // the column and leaves the icon free for the second click.
    EXPECT_EQ (floater.getScreenBounds().getTopLeft(), rig.panel (100)->getScreenBounds().getTopRight());
    VirtualDisplay::saveSnapshot (rig.window(), "GuiDocking-icon-floater");
    ASSERT_TRUE (clickPointerAt (rig.panel (100)->getScreenBounds().getCentre()));
    EXPECT_FALSE (floater.isVisible());

    ASSERT_TRUE (clickPointerAt (left.getExpandButton().getScreenBounds().getCentre()));
    EXPECT_TRUE (left.isExpanded());
    // Rolling up, closing and collapsing have all been undone, and the panel has its first dock
    // height of 100 + 22 again.
    EXPECT_EQ (rig.panel (100)->getHeight(), 122);
}

// Feeds unusable sizes and positions through restoreState. Panel 100 takes the floating width,
// height and position, and panel 110 the dock height, because one stored state is either floating
// or docked.
TEST (GuiDocking, StoredPanelSizesAndPositionsAreClampedAndNumbersNoIntHoldsReadAsNone)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DockTestRig rig ({ 100, 110 }, {});
    constexpr int maxSize = DockablePanelComponent::maxStoredPanelSize;

    struct Case { juce::var width, height, dockHeight; int expectedWidth, expectedHeight, expectedDockHeight; const char* what; };
    // The case without a dock height has to stay first. It expects the 142 that panel 110 starts
    // with, and the later cases leave other heights behind in the same rig.
    const Case cases[] {
        { -40, "wide", juce::var(),           1, 1, 142, "negative, text and missing (a window is at least 1 x 1; the dock height stays)" },
        { 250, 180, 150,                      250, 180, 150, "ordinary sizes as stored" },
        { 2000000000, 2000000000, 2000000000, maxSize, maxSize, maxSize, "two billion pixels: the limit" },
        { 1.0e30, -1.0e30, 1.0e300,           maxSize, 1, maxSize, "doubles no int holds: clamped too" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The positions are doubles far outside the range of int. Converting such a value directly
        // is undefined in C++, so it has to be dealt with before the conversion.
        juce::ValueTree floating ("dockablePanel", { { "ID", 100 }, { "docked", false }, { "xPos", 1.0e40 }, { "yPos", -1.0e40 },
                                                     { "Width", c.width }, { "Height", c.height } });
        rig.panel (100)->restoreState (floating);
        EXPECT_LE (rig.panel (100)->getWidth(), maxSize);
        EXPECT_EQ (rig.panel (100)->getWidth(), c.expectedWidth);
        EXPECT_EQ (rig.panel (100)->getHeight(), c.expectedHeight);
        const auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        // Only the top-left corner is held to the display. At the size limit the panel may reach
        // beyond it, so the check is that the offset lies between 0 and the display's width.
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (rig.panel (100)->getX() - total.getX(), total.getWidth())) << rig.panel (100)->getX();
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (rig.panel (100)->getY() - total.getY(), total.getHeight())) << rig.panel (100)->getY();

        juce::ValueTree docked ("dockablePanel", { { "ID", 110 }, { "docked", true }, { "dockPos", 0 } });
        // A void value stands for a property that is missing, so it is left out of the tree and
        // not stored as an empty one.
        if (! c.dockHeight.isVoid())
            docked.setProperty ("dockHeight", c.dockHeight, nullptr);
        rig.panel (110)->restoreState (docked);
        EXPECT_EQ (rig.panel (110)->getHeight(), c.expectedDockHeight);
    }
}
