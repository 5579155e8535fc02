// The widget gallery on the virtual display: every widget in its states, all embedded images,
// a folder tree, a grid, the palette and the title bars, saved as pictures for a person to look
// at (test-shots/GuiWidgetGallery-*.png). Clicks and drags go through the display with a real
// pointer (xdotool).
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "app/MainWindow.h"
#include "app/widgets/SpecialLooks.h"
#include "app/VelunorLook.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "app/widgets/FlashingIconButton.h"
#include "app/widgets/FlatButton.h"
#include "app/widgets/Flasher.h"
#include "app/widgets/FolderTree.h"
#include "app/widgets/GridLayout.h"
#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "app/widgets/OkCancelButtons.h"
#include "app/ProjectProgressWindow.h"

using velunor::test::VirtualDisplay;

namespace
{
    // Finds an embedded file by its generated resource name, such as "PowerSymbol_svg", not by its
    // file name. The lookup fills in size, which the decoder needs because the data carries no
    // length. The caller owns the drawable that comes back.
    std::unique_ptr<juce::Drawable> galleryIcon (const char* resourceName)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }


    /** A component that paints one thing through the look-and-feel (meters, palette, slider text). */
    struct GalleryPainter final : public juce::Component
    {
        // The painter is handed this component as well as the graphics context, so a lambda reads
        // the size and the look-and-feel at paint time instead of capturing them. It must not be
        // empty: paint() calls it without a check.
        explicit GalleryPainter (std::function<void (juce::Graphics&, GalleryPainter&)> p) : painter (std::move (p)) {}
        void paint (juce::Graphics& g) override   { painter (g, *this); }
        std::function<void (juce::Graphics&, GalleryPainter&)> painter;
    };

    // A row without children. Its text doubles as its unique name, so leaves under one parent need
    // different texts.
    struct GalleryLeaf final : public juce::TreeViewItem
    {
        explicit GalleryLeaf (juce::String n) : text (std::move (n)) {}
        bool mightContainSubItems() override            { return false; }
        juce::String getUniqueName() const override     { return text; }
        // A tree view starts a drag just for items whose description is neither void nor an empty
        // string, so this text is what makes a leaf draggable.
        juce::var getDragSourceDescription() override   { return "GalleryLeaf"; }
        void paintItem (juce::Graphics& g, int w, int h) override
        {
            g.fillAll (juce::Colour (isSelected() ? 0xffa9b3c2 : 0xff212125));
            g.setColour (isSelected() ? juce::Colours::black : juce::Colours::white);
            g.drawText (text, 23, 0, w - 23, h, juce::Justification::centredLeft, true);
        }
        juce::String text;
    };

    struct GalleryFolderTree final : public FolderTree
    {
        // The root is a member, not a heap object, so the tree points into itself and the
        // destructor has to undo the link. Hiding the root makes its children look like the top
        // level.
        GalleryFolderTree()
        {
            setRootItem (&root);
            setRootItemVisible (false);
            setMultiSelectEnabled (true);
            setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff212125));
        }

        ~GalleryFolderTree() override
        {
            // Members are destroyed before the base class. Without these two steps the tree view's
            // own destructor would still hold a pointer to the dead root.
            root.clearSubItems();
            setRootItem (nullptr);
        }

        // The name goes straight under the root, whatever is selected.
        void newFolder (const juce::String& name) override          { root.addFolder (name); }
        void deleteFolder (FolderItem*, bool) override              {}

        FolderItem root { "root" };
    };

    /** Holds the folder tree and the grid: drags between their items need a container. */
    struct GalleryDragArea final : public juce::Component,
                                   public juce::DragAndDropContainer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff151515)); }
    };

    // Shows a component in a real desktop window for the length of a scope. The window owns
    // neither the content nor the look-and-feel, so both must be declared before it and outlive
    // it.
    struct GalleryWindow
    {
        GalleryWindow (const juce::String& title, juce::Component& content, juce::LookAndFeel& look, int x, int y)
            : window (title, juce::Colour (0xff151515), juce::DocumentWindow::closeButton)
        {
            window.setLookAndFeel (&look);
            // The true makes the window take its size from the content, so the content needs its
            // size before it gets here.
            window.setContentNonOwned (&content, true);
            window.setTopLeftPosition (x, y);
            window.setVisible (true);
            // A snapshot or a pointer click needs a native window that is on screen, and that
            // happens through the message loop. The further 200 ms leave time for the first
            // painting.
            velunor::test::pumpUntil ([this] { return window.getPeer() != nullptr && window.isShowing(); });
            velunor::test::pumpFor (200);
        }

        ~GalleryWindow()
        {
            // Detaches the content first, so that it is no longer a child of the window, then the
            // look-and-feel, which must have no users left when it is destroyed.
            window.clearContentComponent();
            window.setLookAndFeel (nullptr);
        }

        juce::DocumentWindow window;
    };
}

TEST (GuiWidgetGallery, EveryWidgetInItsStatesThePaletteAndTheTitleBars)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    VelunorLook look;
    // Components that have no look-and-feel of their own or from a parent fall back to this one,
    // which matters from their construction until a window adopts them.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    juce::Component content;
    content.setSize (980, 560);
    // Declared after content, so the parts and labels are deleted first and take themselves out of
    // a parent that still exists.
    juce::OwnedArray<juce::Component> parts;
    juce::OwnedArray<juce::Label> labels;

    // Hands the component to parts, shows it in content and gives it its bounds. A caption becomes
    // a label 2 px below, 10 px wider on both sides: bounds { 10, 10, 42, 42 } give a label at (0,
    // 54) of 62 by 16. An empty caption adds no label.
    const auto place = [&] (juce::Component* c, juce::Rectangle<int> bounds, const juce::String& caption = {}) -> juce::Component*
    {
        parts.add (c);
        content.addAndMakeVisible (c);
        c->setBounds (bounds);
        if (caption.isNotEmpty())
        {
            auto* label = labels.add (new juce::Label ({}, caption));
            label->setFont (juce::Font (12.0f));
            label->setJustificationType (juce::Justification::centredTop);
            content.addAndMakeVisible (label);
            label->setBounds (bounds.getX() - 10, bounds.getBottom() + 2, bounds.getWidth() + 20, 16);
        }
        return c;
    };

    // Icon buttons: large and small, on, disabled, pressed image, transparent, text below.
    const auto power = galleryIcon ("PowerSymbol_svg"), bypass = galleryIcon ("BypassOnSymbol_svg"), eye = galleryIcon ("EyeOn_svg");
    // One row per button state; the loop below turns each into a button, and the caption serves as
    // its name as well.
    const struct { const char* caption; int size; bool on, enabled, transparent, textBelow; } icons[] {
        { "normal", 42, false, true, false, false }, { "on", 42, true, true, false, false }, { "disabled", 42, false, false, false, false },
        { "24 px", 24, false, true, false, false }, { "24 px on", 24, true, true, false, false }, { "round", 42, false, true, true, false },
        { "text below", 56, false, true, false, true } };

    int x = 10;
    for (auto& c : icons)
    {
        auto* b = new IconButton (c.caption, c.caption);
        b->setImages (power.get(), bypass.get(), nullptr);
        // Sets the state without telling listeners, as no click has happened.
        b->setToggleState (c.on, juce::dontSendNotification);
        b->setEnabled (c.enabled);
        b->setAlwaysTransparent (c.transparent);
        if (c.textBelow)
        {
            b->setButtonText ("Listen");
            b->setTextBelowImage (true);
        }
        place (b, { x, 10, c.size, c.size }, c.caption);
        // A step of at least 70 keeps the captions, which are 20 px wider than their buttons, from
        // overlapping. Sizes 42 and 24 both advance by 70, size 56 by 76, so the seven buttons
        // take x from 10 to 506.
        x += juce::jmax (c.size, 50) + 20;
    }

    auto* flashing = new FlashingIconButton ("tap", "tap");
    flashing->setImages (eye.get(), nullptr, nullptr);
    place (flashing, { x, 10, 42, 42 }, "flashing");
    // Called by hand so that the phase changes now, without waiting for the timer.
    flashing->timerCallback();   // the dark phase
    x += 70;

    auto* flasher = new Flasher();
    flasher->setBaseColour (juce::Colour (0xff3b3b3b));
    flasher->setFlashColour (juce::Colour (0xff379bc0));
    place (flasher, { x, 10, 60, 42 }, "flasher step 8");
    // flash() and seven timer calls by hand add up to the eight steps named in the caption. The
    // message loop does not run in between, so no tick of the real timer slips in.
    flasher->flash();
    for (int i = 0; i < 7; ++i)
        flasher->timerCallback();
    // The window pumps messages before the snapshot, and a running timer would move the colour on
    // from this step.
    flasher->stopTimer();

    // Toggle buttons of height 30, text buttons, flat buttons.
    const struct { const char* text; bool on, enabled; } toggles[] { { "Listen on", true, true }, { "Listen off", false, true }, { "Disabled on", true, false } };
    x = 10;
    juce::ToggleButton* listenOff = nullptr;
    for (auto& t : toggles)
    {
        auto* toggle = new juce::ToggleButton (t.text);
        // Just one entry of the table starts off, and it is also enabled, so this picks the button
        // that the real click can switch on further down.
        if (! t.on)
            listenOff = toggle;
        toggle->setToggleState (t.on, juce::dontSendNotification);
        toggle->setEnabled (t.enabled);
        place (toggle, { x, 90, 130, 30 });
        x += 140;
    }

    auto* text = new juce::TextButton ("Text button");
    // After the loop x is 430, which puts this button right of the three toggles; the rest of the
    // row is placed relative to the same x, up to 810.
    place (text, { x, 90, 110, 28 });
    auto* textOn = new juce::TextButton ("On");
    textOn->setToggleState (true, juce::dontSendNotification);
    place (textOn, { x + 120, 90, 60, 28 });
    auto* flat = new FlatButton ("Chains", "Chains", "the chain view");
    flat->setCornerText ("F1");
    place (flat, { x + 190, 90, 90, 30 }, "flat, corner text");
    auto* flatOn = new FlatButton ("Cues", "Cues", {});
    flatOn->setCornerText ("F2");
    flatOn->setToggleState (true, juce::dontSendNotification);
    place (flatOn, { x + 290, 90, 90, 30 });

    // Combo boxes, progress bars, level meters, a fader, a scroll bar.
    auto* combo = new juce::ComboBox();
    // Item ids count up from 1 here, so "48000 Hz" is 1 and "96000 Hz" is 2. An id of 0 would mean
    // that nothing is selected.
    combo->addItemList ({ "48000 Hz", "96000 Hz" }, 1);
    combo->setSelectedId (1);
    place (combo, { 10, 150, 140, 24 }, "combo box");
    auto* comboOff = new juce::ComboBox();
    comboOff->addItemList ({ "Disabled" }, 1);
    comboOff->setSelectedId (1);
    comboOff->setEnabled (false);
    place (comboOff, { 160, 150, 140, 24 }, "disabled: no arrows");

    // A progress bar keeps a reference to its value and goes on reading it. Plain locals declared
    // here would end before parts deletes the bars, so these are static.
    static double half = 0.5, complete = 1.0;
    place (new juce::ProgressBar (half), { 320, 150, 180, 20 }, "progress 0.5");
    place (new juce::ProgressBar (complete), { 520, 150, 180, 20 }, "progress 1.0: stripes");

    x = 10;
    for (auto level : { 0.3f, 0.6f, 1.0f })
    {
        // The level is captured by value because painting happens long after this loop variable
        // has gone.
        place (new GalleryPainter ([level] (juce::Graphics& g, GalleryPainter& p) { p.getLookAndFeel().drawLevelMeter (g, p.getWidth(), p.getHeight(), level); }),
               { x, 210, 150, 20 }, "meter " + juce::String (level, 1));
        x += 170;
    }

    auto* fader = new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader->setRange (0.0, 1.0);
    fader->setValue (0.316);
    place (fader, { 720, 140, 40, 160 }, "fader");

    auto* scroll = new juce::ScrollBar (true);
    scroll->setRangeLimits (0.0, 100.0);
    // The second number is a length, not an end: the thumb covers 20 to 50 of the range 0 to 100.
    scroll->setCurrentRange (20.0, 30.0);
    place (scroll, { 790, 140, 14, 160 }, "scroll");

    // Button rows.
    auto* bar = new LiquidButtonBar();
    // This array owns the three buttons while the bar is merely their parent. It is declared after
    // parts, so the buttons go before the bar does. They are added before place() sizes the bar,
    // so they are there for that layout.
    juce::OwnedArray<juce::TextButton> barButtons;
    for (auto name : { "New", "Rename", "Delete" })
        bar->addAndMakeVisible (barButtons.add (new juce::TextButton (name)));
    place (bar, { 10, 260, 300, 26 }, "liquid button bar");
    place (new OkCancelButtons(), { 330, 260, 200, 26 }, "OK / Cancel");

    // The palette, by index.
    place (new GalleryPainter ([] (juce::Graphics& g, GalleryPainter& p)
    {
        // A cast to a reference throws when the type does not fit, so painting under a
        // look-and-feel without this palette fails loudly instead of drawing nothing.
        auto& marvessa = dynamic_cast<MarvessaLookAndFeel&> (p.getLookAndFeel());
        for (int i = 0; i < 9; ++i)
        {
            g.setColour (marvessa.getPaletteColour (i));
            // Swatches of 46 px at a step of 50 leave gaps of 4 px; the ninth ends at 8 * 50 + 46
            // = 446, inside the width of 450.
            g.fillRect (i * 50, 0, 46, 30);
            g.setColour (juce::Colours::black);
            g.setFont (13.0f);
            g.drawText (juce::String (i), i * 50, 0, 46, 30, juce::Justification::centred);
        }
    }), { 10, 320, 450, 30 }, "palette 0 to 8");

    place (new ProjectProgressWindow(), { 480, 320, 400, 100 });

    {
        // The scope closes this window before the title bars are shown, and it detaches content
        // while the parts are still alive.
        GalleryWindow window ("Widget gallery", content, look, 40, 40);
        const auto shot = VirtualDisplay::saveSnapshot (window.window, "GuiWidgetGallery-widgets");
        EXPECT_TRUE (shot.existsAsFile());

        // A click with the real pointer toggles the second toggle button on.
        auto* toggle = listenOff;
        ASSERT_NE (toggle, nullptr);
        // Were the button already on, the wait below would succeed at once and prove nothing about
        // the click.
        ASSERT_FALSE (toggle->getToggleState());
        // The pointer works in screen coordinates and the click comes back as a window event, so
        // the state changes once messages are pumped, not when this call returns.
        ASSERT_TRUE (velunor::test::clickPointerAt (toggle->getScreenBounds().getCentre()));
        EXPECT_TRUE (velunor::test::pumpUntil ([toggle] { return toggle->getToggleState(); }, 3000));
    }

    // The title bars: the main window's dots, another window's title.
    {
        juce::Component empty;
        empty.setSize (400, 40);
        // MainWindow is a type of its own, so the steps that GalleryWindow takes for the other
        // windows are done by hand here, in the same order, including the detaching at the end.
        MainWindow main ("Velunor 2", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        main.setLookAndFeel (&look);
        main.setContentNonOwned (&empty, true);
        main.setTopLeftPosition (40, 40);
        main.setVisible (true);
        velunor::test::pumpFor (200);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (main, "GuiWidgetGallery-mainwindow").existsAsFile());
        main.clearContentComponent();
        main.setLookAndFeel (nullptr);

        juce::Component optionsContent;
        optionsContent.setSize (400, 40);
        GalleryWindow options ("Options", optionsContent, look, 40, 140);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (options.window, "GuiWidgetGallery-options-window").existsAsFile());

        // Tabs of the options windows.
        SpecialLooks special;
        juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtLeft);
        tabs.setLookAndFeel (&special);
        tabs.setTabBarDepth (130);
        // The true in addTab gives each empty page to the tab component, which deletes it.
        for (auto name : { "Audio and MIDI", "Threads", "Autosave", "Messages" })
            tabs.addTab (name, juce::Colour (0xff3b3b3b), new juce::Component(), true);
        // The size has to be set before the window is made, since the window fits itself to its
        // content.
        tabs.setSize (460, 200);
        GalleryWindow tabWindow ("Tabs", tabs, special, 40, 260);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (tabs, "GuiWidgetGallery-tabs").existsAsFile());
        // The tabs were given this look-and-feel directly, apart from the window's own link, so it
        // needs its own release before special is destroyed.
        tabs.setLookAndFeel (nullptr);
    }

    // The default must stop pointing at look, a local that ends with this test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (GuiWidgetGallery, AllEmbeddedImages)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    VelunorLook look;

    constexpr int columns = 14, cell = 70;
    // Rounds up, so a last row that is partly filled still counts: 29 images give (29 + 13) / 14 =
    // 3 rows, 28 give 2.
    const int rows = (BinaryData::namedResourceListSize + columns - 1) / columns;

    // Nothing is captured: columns and cell can be used inside because they are compile-time
    // constants. As ordinary variables they would have to be captured.
    GalleryPainter sheet ([] (juce::Graphics& g, GalleryPainter&)
    {
        g.fillAll (juce::Colour (0xff151515));
        g.setFont (9.0f);

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            // Fills row by row: index 15 lands in column 1 of row 1, at (70, 70).
            const juce::Rectangle<int> area ((i % columns) * cell, (i / columns) * cell, cell, cell);
            g.setColour (juce::Colour (0xff8a8a8a));
            g.fillRect (area.reduced (2));

            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            // The two lists run in parallel, so one index fits both. The original file name is
            // needed for its extension, which the check for ".png" and the caption rely on.
            const juce::String file (BinaryData::originalFilenames[i]);
            // Leaves 54 by 42 px of the 70 px cell for the picture and keeps it clear of the name
            // along the bottom edge.
            const auto iconArea = area.reduced (8).withTrimmedBottom (12).toFloat();

            if (file.endsWith (".png"))
            {
                // The image cache finds the decoded picture again by its data, so a repaint soon
                // after does not decode it a second time.
                const auto image = juce::ImageCache::getFromMemory (data, size);
                // A picture that fits keeps its own size, a larger one is scaled down in
                // proportion: 24 by 24 stays as it is, 128 by 128 becomes 42 by 42.
                const bool small = image.getWidth() <= iconArea.getWidth() && image.getHeight() <= iconArea.getHeight();
                g.drawImageWithin (image, (int) iconArea.getX(), (int) iconArea.getY(), (int) iconArea.getWidth(), (int) iconArea.getHeight(),
                                   small ? juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize
                                         : juce::RectanglePlacement::centred);
            }
            else if (auto drawable = juce::Drawable::createFromImageData (data, (size_t) size))
            {
                // Data that yields no drawable skips this and leaves its cell with just the name.
                drawable->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
            }

            g.setColour (juce::Colours::black);
            // One line, squeezed to as little as half its width when the name is long.
            g.drawFittedText (file.upToLastOccurrenceOf (".", false, false), area.getX() + 2, area.getBottom() - 14, cell - 4, 12,
                              juce::Justification::centred, 1, 0.5f);
        }
    });
    sheet.setSize (columns * cell, rows * cell);

    GalleryWindow window ("Embedded images", sheet, look, 20, 20);
    const auto shot = VirtualDisplay::saveSnapshot (sheet, "GuiWidgetGallery-images");
    // Reading the file back shows that it holds a picture that can be decoded; a missing or broken
    // file gives an invalid image.
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    // 14 columns of 70 px make 980, so the whole sheet was saved at one pixel per unit.
    EXPECT_EQ (image.getWidth(), columns * cell);
}

TEST (GuiWidgetGallery, AFolderTreeAndAGridTakeDragsFromTheRealPointer)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    VelunorLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // The parent of both the tree and the grid, declared first so that it outlives them.
    GalleryDragArea area;
    area.setSize (640, 320);

    GalleryFolderTree tree;
    auto* live = tree.root.createSubItem ("Live");
    auto* keys = live->createSubItem ("Keys");
    keys->addSubItem (new GalleryLeaf ("Rhodes"));
    live->addSubItem (new GalleryLeaf ("Vocal reverb"));
    tree.root.createSubItem ("Rehearsal");
    // The pointer is kept because the drop is expected to move this very item under the new
    // folder, not to replace it with a copy.
    auto* pad = new GalleryLeaf ("Pad");
    tree.root.addSubItem (pad);
    tree.root.addSubItem (new GalleryLeaf ("Lead"));
    // Both folders are opened so that their rows are in the picture.
    live->setOpen (true);
    keys->setOpen (true);
    area.addAndMakeVisible (tree);
    tree.setBounds (10, 10, 280, 300);

    struct GalleryGrid final : public GridLayout
    {
        // Keeps the latest move as text, "0>5" for a move from 0 to 5, so a failed check can print
        // what came instead.
        void itemMoved (int from, int to) override   { moved = juce::String (from) + ">" + juce::String (to); }
        juce::String moved;
    } grid;

    struct GalleryCell final : public juce::Component
    {
        GalleryCell (int n, juce::Colour c) : number (n), colour (c) { setName (juce::String (n)); }
        void paint (juce::Graphics& g) override
        {
            g.fillAll (colour);
            g.setColour (juce::Colours::black);
            g.drawRect (getLocalBounds().reduced (2), 1);
            g.setFont (20.0f);
            g.drawText (juce::String (number), getLocalBounds(), juce::Justification::centred);
        }
        void mouseDrag (const juce::MouseEvent&) override
        {
            // Drag events keep coming while the button is held, so a new drag starts only when
            // none is under way. The container is the GalleryDragArea further up the parent chain.
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this); container != nullptr && ! container->isDragAndDropActive())
                container->startDragging (GridLayout::dragDescription, this);
        }
        int number;
        juce::Colour colour;
    };

    // Declared after grid, so the cells are deleted while their parent still exists.
    juce::OwnedArray<GalleryCell> cells;
    for (int i = 0; i < 6; ++i)
        grid.addAndMakeVisible (cells.add (new GalleryCell (i, look.getPaletteColour (i))));
    grid.setCellSize (100, 100);
    area.addAndMakeVisible (grid);
    grid.setBounds (310, 10, 310, 200);

    GalleryWindow window ("Folders and grid", area, look, 60, 60);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (area, "GuiWidgetGallery-folders-before").existsAsFile());

    // Drag "Pad" onto the folder "Rehearsal" with the real pointer.
    const auto rowCentre = [&tree] (juce::TreeViewItem* item)
    {
        // (an open item's position takes in its sub-items: the row is its first item height)
        return tree.getViewport()->getViewedComponent()->localPointToGlobal (
                   item->getItemPosition (false).withHeight (item->getItemHeight()).getCentre());
    };
    const auto drag = [] (juce::Point<int> from, juce::Point<int> to)
    {
        // ASSERT macros return from the function they stand in, which is why this lambda returns
        // nothing; a failure here ends the lambda, and the check after the call still runs.
        ASSERT_TRUE (velunor::test::dragPointer (from, to));
    };

    auto* rehearsal = dynamic_cast<FolderItem*> (tree.root.getSubItem (1));
    // The cast gives null if the second top-level row is not a folder.
    ASSERT_NE (rehearsal, nullptr);
    drag (rowCentre (pad), rowCentre (rehearsal));
    // The drop is handled in the message loop, so the new parent shows up only after pumping.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return pad->getParentItem() == rehearsal; }));
    // Opened so that the moved item is visible in the second picture.
    rehearsal->setOpen (true);

    // Drag the first grid cell onto the last one: it ends just before it.
    drag (cells[0]->getScreenBounds().getCentre(), cells[5]->getScreenBounds().getCentre());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return grid.moved == "0>5"; })) << grid.moved;
    // Taking cell 0 out shifts the later ones down by one, so "before index 5" ends as index 4:
    // the order is now 1, 2, 3, 4, 0, 5.
    EXPECT_EQ (grid.getIndexOfChildComponent (cells[0]), 4);

    // A click on a folder's image closes or opens it; a right click offers rename and delete.
    const auto clickAt = [] (juce::Point<int> screen, int button)
    {
        // Buttons are numbered as X11 does it: 1 is the left one, 3 the right one.
        ASSERT_TRUE (velunor::test::clickPointerAt (screen, { button, 1, {} }));
    };
    const auto folderImage = [&tree] (juce::TreeViewItem* item)
    {
        // Item positions are relative to the scrolled content, so the conversion starts from the
        // viewed component and not from the tree. The offset lands on the folder's image, near the
        // top left corner of its row.
        return tree.getViewport()->getViewedComponent()->localPointToGlobal (item->getItemPosition (false).getPosition() + juce::Point<int> (8, 10));
    };

    clickAt (folderImage (live), 1);
    // Waiting for the folder to close before the next click makes the two clicks separate toggles,
    // one in each direction.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! live->isOpen(); }));
    clickAt (folderImage (live), 1);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return live->isOpen(); }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());   // the tree lays its rows out again

    auto& prompts = velunor::test::ScriptedPrompts::current();
    // The answers are queued before the click, because handling the click is what brings up the
    // menu and then the question for the name.
    prompts.expectMenuItem (1);
    prompts.expectName ("Rehearsal B");
    clickAt (rowCentre (rehearsal), 3);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return rehearsal->isSelected() && rehearsal->getName() == "Rehearsal B"; }));
    // The wait covers both conditions together; checking them again one by one tells which of them
    // failed.
    EXPECT_TRUE (rehearsal->isSelected());
    EXPECT_EQ (rehearsal->getName(), "Rehearsal B");
    EXPECT_EQ (prompts.numUnanswered(), 0);

    velunor::test::pumpFor (100);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (area, "GuiWidgetGallery-folders-after").existsAsFile());
    // Clears the default while look still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
