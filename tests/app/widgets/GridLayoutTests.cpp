// GridLayout: cells rows first and columns first, the required size, reordering by a drop;
// LiquidButtonBar, OkCancelButtons and FlatButton geometry.
#include <gtest/gtest.h>

#include "rig/MessagePump.h"
#include "app/widgets/FlatButton.h"
#include "app/widgets/GridLayout.h"
#include "app/widgets/LiquidButtonBar.h"
#include "app/widgets/OkCancelButtons.h"

namespace
{
    // A GridLayout whose children are named by their creation index, so their order after a drop
    // can be read back as text. cells owns them in creation order; a drop changes the grid's own
    // child list instead.
    struct GridTestGrid final : public GridLayout
    {
        GridTestGrid (int children, int w, int h)
        {
            for (int i = 0; i < children; ++i)
            {
                auto* c = cells.add (new juce::Component (juce::String (i)));
                addAndMakeVisible (c);
            }
            // Sized once the children are in, so the layout this triggers sees them. A size of 0
            // by 0 is no change for a new component and triggers none.
            setSize (w, h);
        }

        // Keeps the indices as the grid reports them. Dropping 0 onto 3 records "0>3" although the
        // child ends at index 2.
        void itemMoved (int from, int to) override   { moves.add (juce::String (from) + ">" + juce::String (to)); }

        juce::String order() const
        {
            juce::StringArray names;
            for (auto* c : getChildren())
                names.add (c->getName());
            return names.joinIntoString (",");
        }

        juce::String boundsOf (int child) const
        {
            return getChildComponent (child)->getBounds().toString();
        }

        // Plays a drag that ends at the target's centre. The grid is asked for its interest first,
        // so a refused description does not reach itemDropped. Both indices must name existing
        // children.
        void dropOnto (int dragged, int target, const juce::String& description = dragDescription)
        {
            SourceDetails details (description, getChildComponent (dragged), getChildComponent (target)->getBounds().getCentre());
            if (isInterestedInDragSource (details))
                itemDropped (details);
        }

        juce::OwnedArray<juce::Component> cells;
        juce::StringArray moves;
    };
}

TEST (GridLayout, PlacesChildrenInCellsAndReportsTheSizeItNeeds)
{
    // Cells are 100 by 100 at first. Rows first, a width of 250 holds two columns, so child 4
    // lands in column 0, row 2, at (0 + 1, 200). Columns first, a height of 250 holds two rows, so
    // child 3 lands in column 1, row 1, at (100, 100 + 1). Along the fill direction the required
    // size is that of one line of all five cells, 500; across it, that of the three lines needed
    // now, 300. An empty grid still asks for one cell.
    const struct { const char* what; int children, w, h; bool columnsFirst; int child; const char* bounds; int requiredH, requiredW; } cases[] {
        { "250 wide: two columns, third child in row 2",   5, 250, 100, false, 2, "1 100 100 100",  300, 500 },
        { "250 wide: fifth child",                         5, 250, 100, false, 4, "1 200 100 100",  300, 500 },
        { "0 wide: one column",                            3, 0,   0,   false, 2, "1 200 100 100",  300, 300 },
        { "columns first, 250 high: second column",        5, 100, 250, true,  3, "100 101 100 100", 500, 300 },
        { "no children",                                   0, 250, 100, false, -1, "",              100, 100 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GridTestGrid grid (c.children, c.w, c.h);
        grid.setFillColumnsFirst (c.columnsFirst);
        // Laid out by hand, because the 0 by 0 case got no layout from setSize and the fill
        // direction is set after the size.
        grid.resized();

        if (c.child >= 0)
        {
            EXPECT_EQ (grid.boundsOf (c.child), juce::String (c.bounds));
        }

        EXPECT_EQ (grid.getRequiredHeight(), c.requiredH);
        EXPECT_EQ (grid.getRequiredWidth(), c.requiredW);
    }

    GridTestGrid grid (2, 250, 100);
    // A width of 0 keeps the present 100 and changes the height alone. Both setters lay the cells
    // out at once: with a width of 60 the second cell starts at 60 + 1 = 61.
    grid.setCellSize (0, 50);
    EXPECT_EQ (grid.boundsOf (1), "101 0 100 50");
    grid.setCellWidth (60);
    EXPECT_EQ (grid.boundsOf (1), "61 0 60 50");
}

TEST (GridLayout, DroppingAChildOnAnotherMovesItThere)
{
    const struct { int from, to; const char* order; const char* moved; } cases[] {
        { 0, 3, "1,2,0,3", "0>3" },   // onto the last: it ends just before the last
        { 0, 2, "1,2,0,3", "0>2" },   // onto a middle child from before: it ends at that index
        { 3, 1, "0,3,1,2", "3>1" },   // from after: it ends at the target's index
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.moved);
        GridTestGrid grid (4, 400, 100);
        grid.dropOnto (c.from, c.to);
        EXPECT_EQ (grid.order(), juce::String (c.order));
        EXPECT_EQ (grid.moves, juce::StringArray { c.moved });
        // Where child 0 was dragged away, index 0 now means child 1, which stood at x = 101 before
        // the drop.
        EXPECT_EQ (grid.boundsOf (0), "1 0 100 100");   // laid out again
    }

    // Other drags, strangers and drops beside every child do nothing.
    GridTestGrid grid (4, 400, 100);
    grid.dropOnto (0, 3, "ListFolder7");
    juce::Component stranger;
    // These two calls go past the interest check, so itemDropped itself has to turn down a source
    // that is no child and a position over no child: y = 150 is below the 100 pixel high cells.
    grid.itemDropped ({ GridLayout::dragDescription, &stranger, { 50, 50 } });
    grid.itemDropped ({ GridLayout::dragDescription, grid.getChildComponent (0), { 50, 150 } });
    EXPECT_EQ (grid.order(), "0,1,2,3");
    EXPECT_TRUE (grid.moves.isEmpty());
}

TEST (ButtonRows, LiquidBarOkCancelPairAndFlatButtonGeometry)
{
    struct Case { int width, buttons, gap; juce::BorderSize<int> margins; int button; const char* bounds; };
    // Each button gets an equal slot less the gap, half of which, rounded down, goes before it:
    // 300 / 3 = 100, so 97 wide from 100 + 1. With margins, (300 - 10 - 20) / 2 = 135, so 125 wide
    // from 10 + 135 + 5 = 150, and 30 - 2 - 4 = 24 high.
    const Case bars[] {
        { 300, 3, 3, {},             0, "1 0 97 30" },
        { 300, 3, 3, {},             1, "101 0 97 30" },
        { 300, 3, 3, {},             2, "201 0 97 30" },
        { 300, 2, 10, { 2, 10, 4, 20 }, 1, "150 2 125 24" },
    };

    for (auto& c : bars)
    {
        LiquidButtonBar bar;
        juce::OwnedArray<juce::TextButton> buttons;
        for (int i = 0; i < c.buttons; ++i)
            bar.addAndMakeVisible (buttons.add (new juce::TextButton()));

        bar.setGap (c.gap);
        // BorderSize is built as top, left, bottom, right, while setMargins takes top, bottom,
        // left, right.
        bar.setMargins (c.margins.getTop(), c.margins.getBottom(), c.margins.getLeft(), c.margins.getRight());
        bar.setSize (c.width, 30);
        bar.resized();
        EXPECT_EQ (buttons[c.button]->getBounds().toString(), juce::String (c.bounds)) << c.width << " wide, button " << c.button;
    }

    OkCancelButtons pair;
    // The two buttons share what a gap of 4 leaves: (200 - 4) / 2 = 98, the second from 98 + 4 =
    // 102.
    pair.setSize (200, 24);
    EXPECT_EQ (pair.getOkButton().getBounds().toString(), "0 0 98 24");
    EXPECT_EQ (pair.getCancelButton().getBounds().toString(), "102 0 98 24");
    EXPECT_EQ (pair.findChildWithID ("ok-button"), &pair.getOkButton());
    EXPECT_EQ (pair.getCancelButton().getButtonText(), "Cancel");

    const struct { int height, font; } flats[] { { 30, 10 }, { 20, 6 }, { 31, 10 } };
    for (auto& c : flats)
    {
        // With an empty text the button shows its name; a text of its own wins over the name, as
        // the last check shows.
        FlatButton button ("View", {}, "tip");
        button.setSize (80, c.height);
        EXPECT_EQ (button.getCornerFontHeight(), c.font);
        EXPECT_EQ (button.getButtonText(), "View");
    }
    EXPECT_EQ (FlatButton ("name", "Text", {}).getButtonText(), "Text");
}

TEST (ButtonRows, OkEndsTheDialogWith1AfterItsMessageAndFunctionCancelWith0)
{
    for (bool ok : { true, false })
    {
        SCOPED_TRACE (ok ? "OK" : "Cancel");
        // Starts at -1, which neither button returns, so the wait below can tell a result of 0
        // from no result yet.
        int called = 0, result = -1;
        juce::Component dialog;
        OkCancelButtons pair ([&called] { ++called; });
        dialog.addAndMakeVisible (pair);

        struct Counter final : public juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
            int count = 0;
        } changes;
        pair.addChangeListener (&changes);

        dialog.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
        (ok ? pair.getOkButton() : pair.getCancelButton()).triggerClick();

        // triggerClick and the modal callback both arrive through the message loop, so nothing has
        // happened until it is pumped. The counts are read without further pumping: the function
        // and the change message must have come by the time the result is in.
        EXPECT_TRUE (velunor::test::pumpUntil ([&result] { return result >= 0; }));
        EXPECT_EQ (result, ok ? 1 : 0);
        EXPECT_EQ (called, ok ? 1 : 0);
        EXPECT_EQ (changes.count, ok ? 1 : 0);
        // The counter goes out of scope before the pair does, so it is taken off the pair's list
        // first.
        pair.removeChangeListener (&changes);
    }
}
