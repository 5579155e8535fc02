// The smaller shared widgets: the tool window's style flags, the simple tree's double click,
// labels that pass the mouse on, and the draggable list row.
#include <gtest/gtest.h>

#include "app/widgets/DraggableListBoxItem.h"
#include "app/widgets/PassMouseLabel.h"
#include "app/widgets/SimpleTreeView.h"
#include "app/widgets/ToolBoxStyleWindow.h"

namespace
{
    // Makes a single, undragged click of the main mouse, with the position in the target's own
    // coordinates. Handlers are called with it directly, so no window or real pointer is needed.
    juce::MouseEvent simpleWidgetsEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, position, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
    }

    // Notes each event with the position as it arrives, which shows whether the sender converted
    // it to this component's coordinates.
    struct SimpleWidgetsCatcher final : public juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override   { events.add ("down " + e.getPosition().toString()); }
        void mouseUp (const juce::MouseEvent& e) override     { events.add ("up " + e.getPosition().toString()); }
        juce::StringArray events;
    };

    // The text is empty so that no glyph can cover the pixel that the colour checks read from the
    // middle of the row.
    struct SimpleWidgetsRow final : public DraggableListBoxItem
    {
        using DraggableListBoxItem::DraggableListBoxItem;
        juce::String getText() override             { return {}; }
        juce::var getDragDescription() override     { return "row"; }
    };

    // Four rows, so that rows 2 and 3 exist to be selected. Clicks are kept in one list to show
    // their order as well as their number.
    struct SimpleWidgetsModel final : public juce::ListBoxModel
    {
        int getNumRows() override                   { return 4; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        void listBoxItemClicked (int row, const juce::MouseEvent&) override        { clicks.add ("click " + juce::String (row)); }
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override  { clicks.add ("double " + juce::String (row)); }
        juce::StringArray clicks;
    };
}

TEST (ToolBoxStyleWindow, IsSemiTransparentOffTheTaskBarAndHasItsOwnTitleBarOnly)
{
    ToolBoxStyleWindow window ("Cue List", juce::Colours::black, juce::DocumentWindow::closeButton, nullptr, false);
    // An ordinary window with the same settings, giving the flags that the tool window's are
    // compared with.
    juce::DocumentWindow plain ("Cue List", juce::Colours::black, juce::DocumentWindow::closeButton, false);

    // Drawn by the window, never a native one besides, also when the window uses none.
    for (bool nativeTitleBar : { false, true })
    {
        plain.setUsingNativeTitleBar (nativeTitleBar);
        window.setUsingNativeTitleBar (nativeTitleBar);
        const auto flags = window.getDesktopWindowStyleFlags();
        const auto plainFlags = plain.getDesktopWindowStyleFlags();
        EXPECT_NE (flags & juce::ComponentPeer::windowIsSemiTransparent, 0);
        // The exclusive or turns the plain window's task bar flag round: where the plain window
        // has it, 0 is expected here.
        EXPECT_EQ (flags & juce::ComponentPeer::windowAppearsOnTaskbar, (plainFlags & juce::ComponentPeer::windowAppearsOnTaskbar) ^ juce::ComponentPeer::windowAppearsOnTaskbar);
        // With a native title bar requested, a plain DocumentWindow sets this flag, so the second
        // pass is the one that needs the tool window to drop it.
        EXPECT_EQ (flags & juce::ComponentPeer::windowHasTitleBar, 0) << nativeTitleBar;
    }
}

TEST (SimpleTreeView, ADoubleClickHandsACopyOfTheItemsTreeAndItsFlag)
{
    SimpleTreeView view ("snapshots");
    juce::ValueTree data ("Snapshot");
    data.setProperty ("id", 12, nullptr);
    auto* item = new SimpleTreeView::SimpleTreeViewItem ("Verse", 0, data);
    // The root takes ownership of the item. The raw pointer stays good for as long as the view
    // keeps it.
    view.getRoot().addSubItem (item);

    juce::ValueTree received;
    int flag = -1;
    // Calling an empty std::function throws, so the item has to check for a callback first.
    item->itemDoubleClicked (simpleWidgetsEvent (view, {}));   // no callback yet: nothing happens
    view.onItemDoubleClicked = [&] (juce::ValueTree t, int f) { received = t; flag = f; };
    item->itemDoubleClicked (simpleWidgetsEvent (view, {}));

    EXPECT_EQ ((int) received["id"], 12);
    EXPECT_EQ (flag, 0);
    // A ValueTree is a reference to shared data, and assigning one copies just the reference. If
    // the item handed out its own tree, this change would turn the id in data into 13 too.
    received.setProperty ("id", 13, nullptr);
    EXPECT_EQ ((int) data["id"], 12);   // a copy
    EXPECT_FALSE (item->mightContainSubItems());
    EXPECT_TRUE (view.getRoot().mightContainSubItems());
}

TEST (PassMouseLabel, HandsPressesToItsGrandparentOrItsParentInTheirCoordinates)
{
    SimpleWidgetsCatcher box, header;
    box.setBounds (0, 0, 200, 100);
    box.addChildComponent (header);
    header.setBounds (10, 20, 150, 40);
    PassMouseLabel label ("name", "Reverb");
    header.addChildComponent (label);
    label.setBounds (5, 5, 100, 20);

    // The label sits at (5, 5) in the header and the header at (10, 20) in the box, so (1, 2)
    // becomes (1 + 5 + 10, 2 + 5 + 20) = (16, 27) for the grandparent. For the parent alone it is
    // (6, 7).
    label.mouseDown (simpleWidgetsEvent (label, { 1.0f, 2.0f }));
    EXPECT_EQ (box.events, juce::StringArray { "down 16, 27" });
    EXPECT_TRUE (header.events.isEmpty());

    label.passToParentOnly();
    label.mouseUp (simpleWidgetsEvent (label, { 1.0f, 2.0f }));
    EXPECT_EQ (header.events, juce::StringArray { "up 6, 7" });

    PassMouseLabel orphan ("name", "alone");
    // Without a parent the event has to be dropped, not sent through a null pointer.
    orphan.mouseDown (simpleWidgetsEvent (orphan, {}));   // nobody to hand it to
}

TEST (DraggableListBoxItem, SelectsByModifiersReportsClicksAndPaintsItsStateColours)
{
    SimpleWidgetsModel model;
    juce::ListBox list ("list", &model);
    // Without this, the shift press below would replace the selection of row 2 instead of
    // extending it.
    list.setMultipleSelectionEnabled (true);
    list.setBounds (0, 0, 200, 100);
    // Makes the list read the model's row count; a row beyond the count it knows cannot be
    // selected.
    list.updateContent();
    SimpleWidgetsRow row (list);
    row.setSize (200, 20);
    // The row component is not inside the list; its number alone says which row it acts for, so
    // one component can play row 2 and then row 3.
    row.setRow (2);

    row.mouseDown (simpleWidgetsEvent (row, {}));
    row.mouseUp (simpleWidgetsEvent (row, {}));
    EXPECT_TRUE (list.isRowSelected (2));
    row.setRow (3);
    // Shift extends the selection from row 2 to row 3. This press gets no release, yet "click 3"
    // is expected, so the press alone must report it. The first press and release together give a
    // single "click 2".
    row.mouseDown (simpleWidgetsEvent (row, {}, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (list.isRowSelected (2));
    EXPECT_TRUE (list.isRowSelected (3));
    row.mouseDoubleClick (simpleWidgetsEvent (row, {}));
    EXPECT_EQ (model.clicks, juce::StringArray ({ "click 2", "click 3", "double 3" }));

    const auto centre = [&row]
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        row.paint (g);
        return image.getPixelAt (100, 10).getARGB();
    };

    // Highlighted wins over active. With no flag set the row paints no fill, and the cleared image
    // stays fully transparent.
    const struct { bool highlighted, active, selected; juce::uint32 fill; } cases[] {
        { true,  true,  false, 0xffff097a },
        { false, true,  false, 0xff379bc0 },
        { false, false, false, 0x00000000 },
        { false, false, true,  0xffa9b3c2 },
    };

    for (auto& c : cases)
    {
        row.setHighlighted (c.highlighted);
        row.setActive (c.active);
        row.setSelected (c.selected);
        EXPECT_EQ (centre(), c.fill);
    }
}
