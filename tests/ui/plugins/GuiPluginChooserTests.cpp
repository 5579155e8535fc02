/*
 * Opens the plug-in chooser on a virtual display, works it with real clicks and key presses, and
 * checks what was picked and what the chooser shows next. Each test builds a GuiChooserRig, which
 * stores the view and sort settings, scans plug-in files into a new model's catalogue and binds
 * the shared chooser to it. Where a pick is tested, the test shows the chooser, acts, waits for
 * the box to close and reads the names the rig gathered. Settings, prompts and the chooser are
 * shared between tests, so the rig's destructor puts back what its constructor changed. Results
 * arrive through the message loop, hence the polling with pumpUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginPictureStore.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/PluginThumbnailGenerator.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/RecentPluginsComp.h"

using velunor::test::pumpUntil;
using velunor::test::TestPlugins;
using velunor::test::VirtualDisplay;

namespace
{
    /** A model whose catalogue scanned real plug-ins, a chooser bound to it that shows itself to
        be clicked, and the picks it delivered. */
    struct GuiChooserRig
    {
        // View type 0 gives text rows and 1 gives thumbnail grids. Both settings are written
        // before the chooser is fetched, so they are already in place when it is bound to this
        // rig's catalogue.
        explicit GuiChooserRig (int viewType, const juce::Array<juce::File>& plugins)
        {
            prompts.letUserChoosePlugins = true;
            appProperties->setValue (SettingsKeys::pluginMenuViewType.toString(), viewType);
            // The first test expects this stored 3 to come back as PluginListTree::byManufacturer.
            appProperties->setValue (SettingsKeys::pluginMenuSortType.toString(), 3);

            // Scanned in the order given, so types[i] belongs to plugins[i]; the tests choose
            // plug-ins by that index.
            for (const auto& file : plugins)
                types.add (velunor::test::scanPluginType (catalogue(), file));

            // Fetched first without a catalogue and then with this rig's, so that the chooser
            // starts from no catalogue rather than from one an earlier test bound.
            PluginMenuComponent::getInstance (nullptr, velunor::test::TestAppContext::settings());
            chooser = &PluginMenuComponent::getInstance (&catalogue(), velunor::test::TestAppContext::settings());
            velunor::test::pumpPostedMessages();
        }

        // Runs while the model still exists, since members are destroyed after this body. Open
        // boxes go first, then the chooser is torn down, and last the settings and pictures are
        // removed so that the next rig does not find them.
        ~GuiChooserRig()
        {
            velunor::test::ShownComponent::dismissCallOuts();
            chooser->teardown();
            prompts.letUserChoosePlugins = false;
            appProperties->removeValue (SettingsKeys::pluginMenuViewType);
            appProperties->removeValue (SettingsKeys::pluginMenuSortType);
            thumbnails.deleteRecursively();
        }

        PluginTypeManager& catalogue() const   { return *model->getPluginTypeManager(); }

        // Opens the chooser at a one-pixel target area and waits until its search field has the
        // keyboard, so keys typed next arrive there. The callback holds this rig, which must
        // outlive the showing. A failed ASSERT leaves only this method, not the test that called
        // it.
        void show()
        {
            chooser->showMenu ({ 300, 100, 1, 1 }, [this] (juce::PluginDescription d) { picked.add (d.descriptiveName); });
            ASSERT_TRUE (pumpUntil ([this] { return chooser->isShowing() && chooser->isShowing() && chooser->getSearchField()->hasKeyboardFocus (true); }));
            velunor::test::pumpFor (200);
        }

        // Valid only while the chooser sits in a call-out box: the result of the parent search is
        // dereferenced without a check.
        juce::CallOutBox& box() const   { return *chooser->findParentComponentOfClass<juce::CallOutBox>(); }

        // Waits for both the chooser to be hidden and the last call-out box to be gone; false
        // means the wait timed out.
        bool closes() const   { return pumpUntil ([this] { return ! chooser->isShowing() && velunor::test::ShownComponent::openCallOuts().isEmpty(); }); }

        /** The screen centre of a visible tree row. */
        juce::Point<int> rowCentre (juce::TreeViewItem& item) const
        {
            // Passing true gives the row's position relative to the tree's own top-left corner,
            // scrolling included, which is what localPointToGlobal needs.
            return chooser->getListTree()->localPointToGlobal (item.getItemPosition (true).getCentre());
        }

        /** A JPEG of the plug-in's name in a colour of its own, where the image service names it. */
        void writePicture (const juce::PluginDescription& d, juce::Colour colour) const
        {
            juce::Image image (juce::Image::RGB, 240, 160, true);
            {
                // The block ends the Graphics context before the image is encoded, so the drawing
                // is complete by then.
                juce::Graphics g (image);
                g.fillAll (colour);
                g.setColour (juce::Colours::white);
                g.setFont (28.0f);
                g.drawFittedText (d.descriptiveName, image.getBounds().reduced (8), juce::Justification::centred, 2);
            }
            juce::MemoryOutputStream out;
            juce::JPEGImageFormat().writeImageToStream (image, out);
            // The tests look pictures up through the same file-name function, so a name worked out
            // here matches theirs for an equal description.
            thumbnails.getChildFile (PluginDatabaseController::getThumbnailFileName (d)).replaceWithData (out.getData(), out.getDataSize());
        }

        // Refers to the shared prompts object, so the flag set through it lasts beyond the rig
        // unless the destructor clears it.
        velunor::test::ScriptedPrompts& prompts = velunor::test::ScriptedPrompts::current();
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        juce::File thumbnails = PluginPictureStore::getFolder();
        juce::Array<juce::PluginDescription> types;
        // Not owned: the address of the instance that getInstance returns, set in the constructor.
        PluginMenuComponent* chooser = nullptr;
        // Gathers the picks of successive showings in order of delivery and is not cleared between
        // them, so a second pick makes its size 2.
        juce::StringArray picked;
    };

    // The order is part of the tests: they take 0 (testGain), 2 (the three-band EQ) and 6 (the
    // stereo compressor) by index. The last three are the ones whose names hold "comp"; one more
    // such plug-in would break the search test's count of three.
    juce::Array<juce::File> guiChooserPlugins()
    {
        const auto lsp = juce::File ("/usr/lib/vst/lsp-plugins");
        return { TestPlugins::testGain(), TestPlugins::testNoSidechain(), TestPlugins::dpfThreeBandEq(), TestPlugins::dpfPingPongPan(),
                 juce::File ("/usr/lib/vst/MVerb-vst.so"), juce::File ("/usr/lib/vst/Kars-vst.so"),
                 lsp.getChildFile ("compressor-stereo.so"), lsp.getChildFile ("compressor-mono.so"), lsp.getChildFile ("comp-delay-mono.so") };
    }

    // Walks the component tree depth first and adds the cells it meets, without looking inside a
    // cell. It appends, so callers that poll must clear the array first. The pointers are borrowed
    // and go stale when the list is rebuilt.
    void collectChooserCells (juce::Component& c, juce::Array<PluginGrid::PluginGridCell*>& cells)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* cell = dynamic_cast<PluginGrid::PluginGridCell*> (child))
                cells.add (cell);
            else
                collectChooserCells (*child, cells);
        }
    }
}

// Shows the thumbnail view with some pictures present and some absent, then picks from a vendor
// folder with a click.
TEST (GuiPluginChooser, AGridCellPicksItsPluginAndTheRecentColumnShowsTheLastUsed)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiChooserRig rig (1, guiChooserPlugins());

    const juce::Colour tints[] = { juce::Colour (0xff2d6a8f), juce::Colour (0xff8f2d5a), juce::Colour (0xff4a8f2d) };
    // With nine plug-ins, indices 0, 1, 3, 4, 6 and 7 get a picture while 2, 5 and 8 get none. The
    // files are written before the chooser is shown, so they exist when the cells look for them.
    for (int i = 0; i < rig.types.size(); ++i)
        if (i % 3 != 2)
            rig.writePicture (rig.types.getReference (i), tints[i % 3]);

    // Three different plug-ins, hence the three cells expected in the recent panel below.
    for (int i : { 6, 2, 0 })
        rig.catalogue().addToRecentPlugins (rig.types.getReference (i));

    rig.show();
    EXPECT_EQ (rig.chooser->getListTree()->getSortType(), PluginListTree::byManufacturer);
    ASSERT_EQ (rig.chooser->getRecentPanel()->getGrid().getNumChildComponents(), 3);

    // Vendor folders start closed: the first opens with a click on its image, the rest as told.
    auto* root = rig.chooser->getListTree()->getRootItem();
    auto* firstFolder = root->getSubItem (0);
    ASSERT_NE (dynamic_cast<PluginListTree::PluginListFolder*> (firstFolder), nullptr);
    // Aims ten pixels in from the row's top-left corner, where the folder's image is, instead of
    // at the row's centre.
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.chooser->getListTree()->localPointToGlobal (firstFolder->getItemPosition (true).getPosition().translated (10, 10))));
    EXPECT_TRUE (pumpUntil ([&] { return firstFolder->isOpen(); }));
    // Starts at 1 because the click has already opened folder 0.
    for (int i = 1; i < root->getNumSubItems(); ++i)
        root->getSubItem (i)->setOpen (true);

    juce::Array<PluginGrid::PluginGridCell*> cells;
    // Gathers the cells afresh on each poll, so no pointer is kept from a list that has since been
    // rebuilt. It waits for a picture to have been tried, not found, because three plug-ins have
    // no file. An empty list passes the inner loop but fails the minimum of four.
    ASSERT_TRUE (pumpUntil ([&]
    {
        cells.clearQuick();
        collectChooserCells (*rig.chooser->getListTree(), cells);
        for (auto* cell : cells)
            if (! cell->hasTriedPicture())
                return false;
        return cells.size() >= 4;
    })) << cells.size() << " cells";
    // The recent panel has a grid of its own, so the wait on the list's cells says nothing about
    // its images.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.chooser->getRecentPanel()->getGrid().isLoadingImages(); }));
    velunor::test::pumpFor (200);
    VirtualDisplay::saveSnapshot (rig.box(), "GuiPluginChooser-Thumbnails");

    // A cell of the list, clicked: its plug-in, once, and the box closes.
    auto* target = cells[1];
    // The name is copied before the click, so the check does not depend on the cell once the box
    // has closed.
    const auto name = target->getDescription().descriptiveName;
    ASSERT_TRUE (velunor::test::clickPointerAt (target->getScreenBounds().getCentre()));
    EXPECT_TRUE (rig.closes());
    // The pick is waited for on its own, as it may be delivered after the box has closed.
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() == 1; }));
    EXPECT_EQ (rig.picked, juce::StringArray (name));
}

// The pictures the grid shows are the ones the program took of the plug-ins' own windows.
TEST (GuiPluginChooser, TheGridShowsThePicturesTakenOfOpenedPluginWindows)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Indices 0 and 1 are opened and photographed below; index 2 stays closed as the
    // counter-example.
    GuiChooserRig rig (1, { TestPlugins::testGain(), TestPlugins::dpfThreeBandEq(), TestPlugins::dpfPingPongPan() });
    velunor::test::TestAppContext::settings().setValue (SettingsKeys::createPluginImages, true);

    // Declared outside the window manager's block because the capture callback fills it there and
    // the checks read it after the manager has gone.
    juce::Array<juce::File> captured;
    {
        PluginWindowManager windows (rig.model.get(), *rig.model->getContext().settings);
        windows.addViewSet (false);
        windows.recallViewSet (0);
        // Counts a capture only when its file was written, so the waits below cannot be met by a
        // failed one.
        windows.getThumbnailGenerator().onCaptured = [&] (const juce::File& file, bool written)
        {
            if (written)
                captured.add (file);
        };

        // Adding a plug-in opens its window, which is photographed 1.5 s later.
        for (int i : { 0, 1 })
        {
            auto plugin = rig.model->getProcessorManager()->createPlugin (rig.types[i], 0, nullptr, false);
            ASSERT_NE (plugin, nullptr);
            // The window is made through the message loop, so the test polls for it before using
            // the pointer.
            ASSERT_TRUE (pumpUntil ([&] { return windows.getWindow (plugin->getProcessorId()) != nullptr; }));
            windows.getWindow (plugin->getProcessorId())->setTopLeftPosition (juce::Point<int> (40, 40));
            // One file is expected after the first plug-in and two after the second. The limit of
            // 6000 ms leaves room beyond the 1.5 s delay.
            ASSERT_TRUE (pumpUntil ([&] { return captured.size() == i + 1; }, 6000)) << rig.types[i].name;
            // Hides this window before the next plug-in's opens, so the two are not on screen
            // together.
            windows.hideAllWindows();
        }
    }

    rig.show();
    auto* root = rig.chooser->getListTree()->getRootItem();
    for (int i = 0; i < root->getNumSubItems(); ++i)
        root->getSubItem (i)->setOpen (true);

    juce::Array<PluginGrid::PluginGridCell*> cells;
    ASSERT_TRUE (pumpUntil ([&]
    {
        cells.clearQuick();
        collectChooserCells (*rig.chooser->getListTree(), cells);
        // The count is tested first because all_of is true for an empty list. Three cells are
        // expected, the unopened plug-in's among them.
        return cells.size() == 3 && std::all_of (cells.begin(), cells.end(), [] (auto* cell) { return cell->hasTriedPicture(); });
    })) << cells.size() << " cells";

    for (auto* cell : cells)
    {
        const auto& d = cell->getDescription();
        const auto file = rig.thumbnails.getChildFile (PluginDatabaseController::getThumbnailFileName (d));
        SCOPED_TRACE (d.name);

        // This cell has tried for a picture as well, so an invalid image here means none was
        // found, not that loading is still going on.
        if (d.name == rig.types[2].name)
        {
            EXPECT_FALSE (cell->getPicture().isValid()) << "never opened, never photographed";
            continue;
        }

        // Ties the file the cell should read to one reported by the capture callback; a picture
        // left over from elsewhere would not do.
        ASSERT_TRUE (captured.contains (file));
        const auto written = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (written.isValid());
        // Compares the size of the cell's picture with the file decoded separately, not the
        // pixels.
        EXPECT_EQ (cell->getPicture().getBounds(), written.getBounds());
    }

    velunor::test::pumpFor (200);
    VirtualDisplay::saveSnapshot (rig.box(), "GuiPluginChooser-CapturedPictures");
}

// Goes through five steps on one rig: a pick by row, Escape, closing by command, two quick clicks
// and a sort change. The picked list grows across them, so each step's count builds on the one
// before.
TEST (GuiPluginChooser, ATypedSearchAndItsRowPickAndEscapeClosesWithoutAPick)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiChooserRig rig (0, guiChooserPlugins());
    rig.catalogue().addToRecentPlugins (rig.types.getReference (2));
    rig.catalogue().addToRecentPlugins (rig.types.getReference (0));
    rig.show();

    // Real key presses 60 ms apart, so the search text grows letter by letter and is complete only
    // once the field reads "comp".
    ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "60", "comp" }));
    auto* tree = rig.chooser->getListTree();
    ASSERT_TRUE (pumpUntil ([&] { return rig.chooser->getSearchField()->getText() == "comp"; }));
    velunor::test::pumpFor (200);

    // Only names holding "comp", flat: the LSP compressors and the delay compensator.
    auto* root = tree->getRootItem();
    juce::StringArray rows;
    // Items that are not plug-in rows would be skipped. Later steps pair rows[i] with getSubItem
    // (i), which holds while the root has nothing but matching rows.
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<PluginListTree::PluginListTextItem*> (root->getSubItem (i)))
            rows.add (row->getDescription().descriptiveName);
    ASSERT_EQ (rows.size(), 3) << rows.joinIntoString (", ");
    for (const auto& row : rows)
        EXPECT_TRUE (row.containsIgnoreCase ("comp")) << row;
    // The first match is already selected before anything is clicked.
    EXPECT_TRUE (root->getSubItem (0)->isSelected());
    VirtualDisplay::saveSnapshot (rig.box(), "GuiPluginChooser-TextSearch");

    ASSERT_TRUE (velunor::test::clickPointerAt (rig.rowCentre (*root->getSubItem (1))));
    EXPECT_TRUE (rig.closes());
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() == 1; }));
    EXPECT_EQ (rig.picked, juce::StringArray (rows[1]));

    // The next showing keeps the search; Escape in the field closes it without a pick.
    rig.show();
    EXPECT_EQ (rig.chooser->getSearchField()->getText(), "comp");
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Escape" }));
    EXPECT_TRUE (rig.closes());
    // Leaves time for a late pick to arrive, so the unchanged count of 1 means something.
    velunor::test::pumpFor (200);
    EXPECT_EQ (rig.picked.size(), 1);

    // The plug-in manager's command closes a showing chooser, without a pick.
    rig.show();
    rig.chooser->closeIfShowing();
    EXPECT_TRUE (rig.closes());
    EXPECT_EQ (rig.picked.size(), 1);

    // Two fast clicks on two rows: one pick, the first.
    rig.show();
    // Both points are worked out before the clicks, as the first click closes the box and may take
    // the rows away.
    const auto first = rig.rowCentre (*root->getSubItem (0));
    const auto second = rig.rowCentre (*root->getSubItem (2));
    // Keeps the first click from joining an earlier one as a double click.
    velunor::test::waitOutDoubleClick();
    // Both clicks go out in a single xdotool run, so the second follows without the test waiting
    // for the box to close.
    ASSERT_TRUE (velunor::test::runXdotool ({ "mousemove", juce::String (first.x), juce::String (first.y), "click", "1",
                                              "mousemove", juce::String (second.x), juce::String (second.y), "click", "1" }));
    EXPECT_TRUE (rig.closes());
    // Accepts two or more so that an unwanted third pick still gets past the wait and fails the
    // comparison below. The expected text is rows[1] from the earlier click, then rows[0] from
    // this one.
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() >= 2; }));
    velunor::test::pumpFor (200);   // and no second pick after it
    EXPECT_EQ (rig.picked.joinIntoString ("|"), rows[1] + "|" + rows[0]);

    // A sort change keeps the search in force, as the field keeps its text.
    rig.chooser->getSortSelector()->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.chooser->getSearchField()->getText(), "comp");
    // Three matches and one more root item make four in this sort order; the whole catalogue of
    // nine would give away a lost search.
    EXPECT_EQ (root->getNumSubItems(), rows.size() + 1);
}

// The chooser from the keyboard alone: a search, Return for the first match, Down into the
// list and the arrow keys to another, the search still in force in the other view; a tile's
// full name shown as its tooltip.
TEST (GuiPluginChooser, TheKeyboardPicksFromTheSearchInBothViewsAndATileShowsItsFullName)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiChooserRig rig (1, guiChooserPlugins());
    // The tree pointer is kept through all the showings and view changes of this test, while grids
    // and cells are fetched again.
    auto* tree = rig.chooser->getListTree();
    // Sends the keys one xdotool run at a time and stops at the first that fails.
    const auto keys = [] (const juce::StringArray& names)
    {
        for (const auto& name : names)
            if (! velunor::test::runXdotool ({ "key", name }))
                return false;
        return true;
    };

    // Thumbnails: the matches' grid is selected with its first cell marked; Return picks it.
    rig.show();
    ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "60", "comp" }));
    // Each typed letter rebuilds the list: wait for the last one before reading the cells.
    ASSERT_TRUE (pumpUntil ([&] { return rig.chooser->getSearchField()->getText() == "comp"; }));
    // Waits until the matches' grid is selected and its cell 0 marked, since Return picks the
    // marked cell.
    ASSERT_TRUE (pumpUntil ([&] { return tree->getSelectedGrid() != nullptr && tree->getSelectedGrid()->getKeyboardCell() == 0; }));
    auto* grid = tree->getSelectedGrid();
    // The test picks matches[0], [1] and [2] in turn, so it needs at least three.
    ASSERT_GE (grid->getNumCells(), 3);
    juce::StringArray matches;
    // Copies the names, which stay usable when later showings rebuild the cells.
    for (int i = 0; i < grid->getNumCells(); ++i)
        matches.add (grid->getCell (i)->getDescription().descriptiveName);
    velunor::test::pumpFor (200);
    VirtualDisplay::saveSnapshot (rig.box(), "GuiPluginChooser-KeyboardOnAGrid");

    ASSERT_TRUE (keys ({ "Return" }));
    EXPECT_TRUE (rig.closes());
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() == 1; }));
    EXPECT_EQ (rig.picked[0], matches[0]);

    // Shown again: Down takes the keyboard into the list, Right goes to the next cell.
    rig.show();
    ASSERT_TRUE (keys ({ "Down" }));
    // Passing true also accepts focus on a child of the tree. Without this wait, Right could still
    // go to the search field.
    ASSERT_TRUE (pumpUntil ([&] { return tree->hasKeyboardFocus (true); }));
    ASSERT_TRUE (keys ({ "Right" }));
    // Down kept cell 0 marked and Right moves to cell 1; returning too early would pick matches[0]
    // again.
    ASSERT_TRUE (pumpUntil ([&] { return tree->getSelectedGrid() != nullptr && tree->getSelectedGrid()->getKeyboardCell() == 1; }));
    ASSERT_TRUE (keys ({ "Return" }));
    EXPECT_TRUE (rig.closes());
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() == 2; }));
    EXPECT_EQ (rig.picked[1], matches[1]);

    // As text rows: still only the matches; two steps down from the field, then Return.
    rig.show();
    // The synchronous notification runs the view change before the call returns, so the rows can
    // be read straight away.
    rig.chooser->getViewSelector()->setSelectedItemIndex (0, juce::sendNotificationSync);
    auto* root = tree->getRootItem();
    juce::StringArray rows;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<PluginListTree::PluginListTextItem*> (root->getSubItem (i)))
            rows.add (row->getDescription().descriptiveName);
    // Equal arrays mean the same plug-ins in the same order, so an index means the same match in
    // both views.
    EXPECT_EQ (rows, matches);
    // Puts the keyboard back in the search field after the view change, because the key count
    // below starts from there.
    rig.chooser->getSearchField()->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return rig.chooser->getSearchField()->hasKeyboardFocus (false); }));
    // The first Down enters the list at row 0, the next two move to rows 1 and 2, and Return picks
    // matches[2].
    ASSERT_TRUE (keys ({ "Down", "Down", "Down", "Return" }));
    EXPECT_TRUE (rig.closes());
    EXPECT_TRUE (pumpUntil ([&] { return rig.picked.size() == 3; }));
    EXPECT_EQ (rig.picked[2], matches[2]);

    // A tile whose name is cut off shows it in full under the pointer.
    rig.chooser->getViewSelector()->setSelectedItemIndex (1, juce::sendNotificationSync);
    rig.show();
    // Without a parent the tooltip is a desktop window of its own; it appears after 200 ms and
    // lives until the test ends.
    juce::TooltipWindow tips (nullptr, 200);
    // The field still holds "comp" from the earlier showings, so it is emptied before the new
    // search is typed.
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "ctrl+a", "BackSpace" }));
    ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "60", "compressor" }));
    ASSERT_TRUE (pumpUntil ([&] { return rig.chooser->getSearchField()->getText() == "compressor"; }));
    ASSERT_TRUE (pumpUntil ([&] { return tree->getSelectedGrid() != nullptr; }));
    velunor::test::pumpFor (200);
    PluginGrid::PluginGridCell* cell = nullptr;
    // Finds the cell with the longest name by character count; the first one wins a tie. The
    // result is null only for an empty grid.
    for (int i = 0; i < tree->getSelectedGrid()->getNumCells(); ++i)
        if (auto* c = tree->getSelectedGrid()->getCell (i); cell == nullptr || c->getDescription().descriptiveName.length() > cell->getDescription().descriptiveName.length())
            cell = c;
    ASSERT_NE (cell, nullptr);
    const auto fullName = cell->getDescription().descriptiveName;
    // Makes sure the chosen name really is too wide for its tile, otherwise the tooltip would not
    // be showing a cut-off name.
    EXPECT_GT (juce::Font (15.0f).getStringWidth (fullName), cell->getWidth() - 2) << fullName << " fits its tile";
    // Kept as a plain rectangle, so the pointer move and the screenshot do not need the cell
    // afterwards.
    const auto cellBounds = cell->getScreenBounds();
    ASSERT_TRUE (velunor::test::movePointerTo (cellBounds.getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return tips.isVisible(); }, 5000)) << "no tooltip";
    // The tile is asked again from under the pointer: the cell found above may since have been rebuilt.
    auto* underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto* hovered = dynamic_cast<PluginGrid::PluginGridCell*> (underPointer);
    // The pointer may be over a child of the tile, in which case the tile is found among its
    // parents.
    if (hovered == nullptr && underPointer != nullptr)
        hovered = underPointer->findParentComponentOfClass<PluginGrid::PluginGridCell>();
    ASSERT_NE (hovered, nullptr);
    EXPECT_EQ (tips.getTipFor (*hovered), fullName);
    velunor::test::pumpFor (300);
    // Adds 260 pixels left and right and 60 above and below: a 100 by 80 tile would give 620 by
    // 200. The result is then clipped to the displays, so the grab stays on the screen.
    const auto around = cellBounds.expanded (260, 60)
                            .getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    juce::PNGImageFormat png;
    juce::FileOutputStream out (VirtualDisplay::getShotsFolder().getChildFile ("GuiPluginChooser-TileTooltip.png"));
    // A FileOutputStream opens an existing file at its end, so it is rewound and cut to length
    // zero to replace an older picture.
    out.setPosition (0);
    out.truncate();
    // Grabs the screen instead of a component snapshot, because the tooltip is a separate window
    // that the chooser would not paint.
    EXPECT_TRUE (png.writeImageToStream (velunor::test::ScreenPixels::grab (around), out));
}

TEST (GuiPluginChooser, APickWhoseFileWentReportsTheErrorAndChangesNothing)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Works on a scratch copy, so deleting it leaves the fixture for the other tests. The rig
    // scans the copy while it exists, and the catalogue then lists a plug-in whose file is gone.
    const auto copy = velunor::test::copyToScratch (TestPlugins::dpfPingPongPan());
    GuiChooserRig rig (0, { copy });
    ASSERT_TRUE (copy.deleteFile());

    // Opened through the processor manager and not rig.show(), so the pick goes to the manager's
    // own loading code and the rig's picked list plays no part.
    rig.model->getProcessorManager()->showAddPluginMenu ({ 300, 100, 1, 1 });
    ASSERT_TRUE (pumpUntil ([&] { return rig.chooser->isShowing(); }));
    velunor::test::pumpFor (200);
    auto* row = rig.chooser->getListTree()->getRootItem()->getSubItem (0);
    ASSERT_NE (dynamic_cast<PluginListTree::PluginListTextItem*> (row), nullptr);
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.rowCentre (*row)));
    EXPECT_TRUE (rig.closes());

    // The failed load is reported through the message loop after the box closes; exactly one
    // message is expected.
    EXPECT_TRUE (pumpUntil ([&] { return rig.prompts.countOf (ModalPrompts::Kind::message) == 1; }));
    EXPECT_EQ (rig.prompts.getRequests().back().title, "Error loading plugin");
    EXPECT_EQ (rig.model->getProcessorManager()->getNumPlugins(), 0);
}

TEST (GuiPluginChooser, AnEmptyCatalogueOffersThePluginManagerInASecondUserInterface)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiChooserRig rig (1, {});

    // A first user interface comes and goes; the chooser serves the next one.
    {
        UiComponent first (rig.model.get());
    }
    // With the first interface gone, the chooser holds no child components.
    EXPECT_EQ (rig.chooser->getNumChildComponents(), 0);

    // A second model with a cleared plug-in list. The interface is declared after it and so is
    // destroyed before it.
    DataModule::Ptr fresh (new DataModule (velunor::test::TestAppContext::make()));
    fresh->getPluginTypeManager()->getKnownPluginList().clear();
    UiComponent second (fresh.get());
    fresh->getProcessorManager()->showAddPluginMenu ({ 300, 100, 1, 1 });
    auto& chooser = PluginMenuComponent::getInstance (fresh->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    ASSERT_TRUE (pumpUntil ([&] { return chooser.isShowing(); }));
    auto& notice = chooser.getListTree()->getEmptyNotice();
    EXPECT_TRUE (pumpUntil ([&] { return notice.isShowing(); }));
    VirtualDisplay::saveSnapshot (*chooser.findParentComponentOfClass<juce::CallOutBox>(), "GuiPluginChooser-EmptyCatalogue");

    auto* button = notice.findChildWithID ("chooser-plugin-manager-button");
    ASSERT_NE (button, nullptr);
    // The click goes to a place on the screen, so the button must be visible there, not just
    // exist.
    ASSERT_TRUE (button->isShowing());
    ASSERT_TRUE (velunor::test::clickPointerAt (button->getScreenBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&] { return ! chooser.isShowing(); }));

    juce::DialogWindow* manager = nullptr;
    EXPECT_TRUE (pumpUntil ([&]
    {
        // The dialog is known only by its type and title, so it is searched for among the
        // top-level windows on each poll.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == "Plugin Manager")
                    manager = dialog;
        return manager != nullptr;
    })) << "the plug-in manager opens";
    // Closes the dialog while the model and interface it was opened from still exist. If none was
    // found the pointer is null and the delete does nothing.
    delete manager;
    velunor::test::pumpFor (50);
}
