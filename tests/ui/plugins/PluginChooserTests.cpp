/*
 * Drives the plug-in chooser's parts, from the list tree and picture grid to the recent panel and
 * the menu component that joins them, over a small catalogue of invented plug-in types. Most
 * checks turn a widget's state into plain text or numbers: the tree becomes a list of lines, the
 * grid's loading progress a string of digits. Much of the traffic between the parts travels as
 * posted messages, so a test that changes something often has to run the message loop before it
 * looks. The settings, the thumbnail folder, the scripted prompts and the chooser instance are
 * shared between tests, so those that touch them put them in order before or after use.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/widgets/FolderItem.h"
#include "app/widgets/MarvessaLookAndFeel.h"
#include "model/DataModule.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginPictureStore.h"
#include "model/PluginTypeManager.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "storage/StoredFileWriter.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/RecentPluginsComp.h"

namespace
{
    // Builds a description without any plug-in on disk. One name serves as both short and
    // descriptive name, so a test can compare either with the same literal.
    juce::PluginDescription chooserType (const juce::String& name, const juce::String& maker, const juce::String& category,
                                         const juce::String& format, const juce::String& file, int uid)
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = name;
        d.manufacturerName = maker;
        d.category = category;
        d.pluginFormatName = format;
        d.fileOrIdentifier = file;
        d.uniqueId = uid;
        // The two ids are kept apart so that they cannot be mistaken for each other: uid 11 gives
        // a deprecated id of 1011.
        d.deprecatedUid = uid + 1000;
        return d;
    }

    /** A catalogue of hand-made types: six, one of them hidden. */
    struct ChooserCatalogue
    {
        // The order of the list matters, because tests address the types by index: 0 is "Comp
        // One", 1 "Big COMPRESSOR", 2 "Reverb", 3 "Echo", 4 "Hidden comp" and 5 "Solo". A new type
        // belongs at the end.
        ChooserCatalogue()
        {
            // The entries are chosen to trip a careless search or grouping. "Comp" also occurs in
            // the maker of "Reverb" and the category of "Echo", "Reverb" lies in Bolt's folder
            // though its maker is another, and "zed" holds a single plug-in.
            for (const auto& d : { chooserType ("Comp One", "Acme", "Dynamics", "VST3", "/p/acme/CompOne.vst3", 11),
                                   chooserType ("Big COMPRESSOR", "Bolt", "Dynamics", "VST", "/p/bolt/BigComp.so", 12),
                                   chooserType ("Reverb", "Compton", "Reverb", "VST", "/p/bolt/Reverb.so", 13),
                                   chooserType ("Echo", "Acme", "Compression", "AudioUnit", "/p/acme/Echo.component", 14),
                                   chooserType ("Hidden comp", "Acme", "Dynamics", "VST3", "/p/acme/Hidden.vst3", 15),
                                   chooserType ("Solo", "Zed", "Tools", "VST3", "/p/zed/Solo.vst3", 16) })
                add (d);

            // This has to follow the loop, since the identifier comes from the entry that the loop
            // put at index 4.
            catalogue().setHidden (types.getReference (4).createIdentifierString(), true);
        }

        // The destructor body runs before the members are destroyed, so the model is still there
        // to take the hidden mark off again. It works from the identifier in the types array, so
        // it does not matter that a test has emptied the known list.
        ~ChooserCatalogue()
        {
            catalogue().setHidden (types.getReference (4).createIdentifierString(), false);
        }

        // Keeps a copy beside the one in the known list. Tests that clear the list can therefore
        // still use types[0] to add a plug-in back or to pick it.
        void add (const juce::PluginDescription& d)
        {
            types.add (d);
            catalogue().getKnownPluginList().addType (d);
        }

        PluginTypeManager& catalogue() const   { return *model->getPluginTypeManager(); }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        juce::Array<juce::PluginDescription> types;
    };

    /** The tree as lines: folders end in "/", text rows are names, a grid row is "[names]". */
    juce::StringArray describeChooserTree (juce::TreeViewItem& item, int depth = 0)
    {
        juce::StringArray lines;

        // Only the children are described, not the item itself, so calling this on the root leaves
        // the root's own name out. An item of a kind not handled below adds no line.
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* sub = item.getSubItem (i);
            const auto indent = juce::String::repeatedString ("  ", depth);

            if (auto* folder = dynamic_cast<PluginListTree::PluginListFolder*> (sub))
            {
                lines.add (indent + folder->getName() + "/");
                // The folder's content goes directly after its own line, one level deeper, so a
                // plug-in in "acme/" reads "  Comp One" with two spaces in front.
                lines.addArray (describeChooserTree (*sub, depth + 1));
            }
            else if (auto* text = dynamic_cast<PluginListTree::PluginListTextItem*> (sub))
            {
                lines.add (indent + text->getDescription().descriptiveName);
            }
            else if (auto* grid = dynamic_cast<PluginListTree::PluginListThumbnailsItem*> (sub))
            {
                // A grid without plug-ins joins to an empty string and reads "[]", which is how
                // the trailing row of the tree appears in the expected lines.
                juce::StringArray names;
                for (const auto& d : grid->getPlugins())
                    names.add (d.descriptiveName);
                lines.add (indent + "[" + names.joinIntoString (",") + "]");
            }
        }

        return lines;
    }

    juce::StringArray chooserTreeLines (PluginListTree& tree)
    {
        return describeChooserTree (*tree.getRootItem());
    }

    // Makes a finished single click: press and release share one place and time, and the drag flag
    // is false. The target is both the event's component and its originator, which lets a test
    // tell a grid which cell was hit.
    juce::MouseEvent chooserMouseUp (juce::Component& target, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, { 5.0f, 5.0f }, now, 1, false);
    }

    /** A picture of that width (and 12 high) in PNG, whatever name it gets. */
    juce::MemoryBlock chooserPicture (int width)
    {
        // The width is the picture's mark of identity. A test that stored one 10 wide and reads
        // back a width of 10 knows that its own picture was loaded.
        juce::Image image (juce::Image::RGB, width, 12, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** An empty "Thumbnails" folder for the test, emptied again at its end. */
    struct ChooserThumbnails
    {
        // The member's initialiser has run by now, so the first delete removes whatever an earlier
        // run left at that path. The folder is then taken from the picture store, so that the
        // tests use the same place as the code they exercise.
        ChooserThumbnails()  { folder.deleteRecursively(); folder = PluginPictureStore::getFolder(); }
        ~ChooserThumbnails() { folder.deleteRecursively(); }

        juce::File folder = StoredFileWriter::getOwnedFolder().getChildFile ("Thumbnails");
    };
}

//==============================================================================
TEST (PluginListTree, GroupsByEachSortTypeAndPullsUpLoneFoldersInTheTextView)
{
    ChooserCatalogue c;
    PluginListTree tree (c.catalogue());

    // Each expected list ends in "[]", the trailing row, and none contains "Hidden comp". Lone
    // plug-ins are pulled up only when sorting by location: "Solo" loses its folder there but
    // keeps "Zed/" by maker and "Tools/" by category. The "p" that starts each path is not shown,
    // as it is the only folder on its level.
    struct Case { int sortType; juce::StringArray lines; };
    const Case cases[] = {
        // By location: "zed" holds one plug-in only and stands in the level above.
        { PluginListTree::byFolder,       { "acme/", "  Comp One", "  Echo", "bolt/", "  Big COMPRESSOR", "  Reverb", "Solo", "[]" } },
        { PluginListTree::byManufacturer, { "Acme/", "  Comp One", "  Echo", "Bolt/", "  Big COMPRESSOR", "Compton/", "  Reverb", "Zed/", "  Solo", "[]" } },
        { PluginListTree::byName,         { "Big COMPRESSOR", "Comp One", "Echo", "Reverb", "Solo", "[]" } },
        { PluginListTree::byCategory,     { "Compression/", "  Echo", "Dynamics/", "  Big COMPRESSOR", "  Comp One", "Reverb/", "  Reverb", "Tools/", "  Solo", "[]" } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.sortType);
        // The tree is read straight after this call without running the message loop, so a change
        // of sort type has to rebuild the items before it returns.
        tree.setSortType (k.sortType);
        EXPECT_EQ (chooserTreeLines (tree).joinIntoString ("|"), k.lines.joinIntoString ("|"));
    }
}

// Both plug-ins lie in "/only/one", so the top level has one sub-folder and so has the next.
// Neither name may appear, and the two plug-ins stand at the top.
TEST (PluginListTree, ALevelOfOneSubFolderShowsItsContentInItsPlace)
{
    ChooserCatalogue c;
    c.catalogue().getKnownPluginList().clear();

    for (const auto& d : { chooserType ("Left", "A", "X", "VST", "/only/one/Left.so", 1),
                           chooserType ("Right", "A", "X", "VST", "/only/one/Right.so", 2) })
        c.catalogue().getKnownPluginList().addType (d);

    // The list is filled before the tree is built, so the constructor alone must show it. No sort
    // type is set yet, which makes the first check one of the initial grouping by location.
    PluginListTree tree (c.catalogue());
    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "Left", "Right", "[]" }));

    // By vendor: the one folder "A" is skipped the same way.
    tree.setSortType (PluginListTree::byManufacturer);
    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "Left", "Right", "[]" }));
}

TEST (PluginListTree, ASearchListsMatchingNamesFlatInAnyCaseAndNeverTheHidden)
{
    ChooserCatalogue c;
    PluginListTree tree (c.catalogue());
    // Grouping by maker is set on purpose: without a search it would give folders, so the flat
    // result below shows that a search overrides the grouping.
    tree.setSortType (PluginListTree::byManufacturer);
    juce::TextEditor field;
    field.addListener (&tree);

    // Neither maker "Compton" nor category "Compression" counts; "Hidden comp" stays hidden.
    for (const auto* text : { "comp", "COMP", "Comp" })
    {
        SCOPED_TRACE (text);
        // The second argument asks the field to tell its listeners, and the tree is one of them.
        // That notice is posted, not sent at once, hence the pump before the lines are read.
        field.setText (text, true);
        velunor::test::pumpPostedMessages();
        EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "Big COMPRESSOR", "Comp One", "[]" }));
        auto* first = tree.getRootItem()->getSubItem (0);
        EXPECT_TRUE (first->isSelected()) << "the first row is selected for the keyboard";
        EXPECT_EQ (tree.getNumSelectedItems(), 1);
    }

    // With no match, only the trailing row is left.
    field.setText ("zzz", true);
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "[]" }));

    // The search stays in force through a change of sort or view and of the catalogue, with
    // the first row selected again; an empty field lists everything, grouped.
    field.setText ("comp", true);
    velunor::test::pumpPostedMessages();

    // Each entry rebuilds the tree in another way and leaves its effect in place for the next one.
    // The view goes to thumbnails and back so that the same text lines can be expected, and the
    // catalogue's change message is asynchronous, so that entry pumps by itself.
    const std::function<void()> changes[] = {
        [&] { tree.setSortType (PluginListTree::byName); },
        [&] { tree.setViewType (1); tree.setViewType (0); },
        [&] { c.catalogue().getKnownPluginList().sendChangeMessage(); velunor::test::pumpPostedMessages(); },
    };

    for (const auto& change : changes)
    {
        change();
        EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "Big COMPRESSOR", "Comp One", "[]" }));
        EXPECT_TRUE (tree.getRootItem()->getSubItem (0)->isSelected());
        EXPECT_EQ (tree.getSearchText(), "comp");
    }

    field.setText ({}, true);
    velunor::test::pumpPostedMessages();
    // The sort type is still by name from the first of the changes above, not by maker as at the
    // start, so the full list comes back without folders.
    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "Big COMPRESSOR", "Comp One", "Echo", "Reverb", "Solo", "[]" }));

    field.removeListener (&tree);
}

// In this view the plug-ins of a level share one grid row after its folders, instead of a row
// each. The top level gets such a row even when it is empty, which is why sorting by category ends
// in two "[]" lines: the level's own grid and the trailing row.
TEST (PluginListTree, ThumbnailViewEndsEachLevelWithOneGridRow)
{
    ChooserCatalogue c;
    PluginListTree tree (c.catalogue());
    tree.setViewType (1);

    struct Case { int sortType; juce::StringArray lines; };
    const Case cases[] = {
        // The top level holds only folders: an empty grid row, then the trailing one.
        { PluginListTree::byCategory, { "Compression/", "  [Echo]", "Dynamics/", "  [Big COMPRESSOR,Comp One]", "Reverb/", "  [Reverb]",
                                        "Tools/", "  [Solo]", "[]", "[]" } },
        // "Solo" pulled up from its one-plug-in folder joins the top level's grid.
        { PluginListTree::byFolder,   { "acme/", "  [Comp One,Echo]", "bolt/", "  [Big COMPRESSOR,Reverb]", "[Solo]", "[]" } },
        { PluginListTree::byName,     { "[Big COMPRESSOR,Comp One,Echo,Reverb,Solo]", "[]" } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.sortType);
        tree.setSortType (k.sortType);
        EXPECT_EQ (chooserTreeLines (tree).joinIntoString ("|"), k.lines.joinIntoString ("|"));
    }

    // A search in the thumbnail view selects the grid of its matches (the trailing empty one
    // never): the keyboard starts on its first cell.
    juce::TextEditor field;
    field.addListener (&tree);
    field.setText ("comp", true);
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "[Big COMPRESSOR,Comp One]", "[]" }));
    EXPECT_EQ (tree.getNumSelectedItems(), 1);
    EXPECT_TRUE (tree.getRootItem()->getSubItem (0)->isSelected());
    // The trailing grid refuses selection, so the keyboard cannot land on a row that has no cell
    // to mark.
    EXPECT_FALSE (tree.getRootItem()->getSubItem (1)->canBeSelected());
    field.removeListener (&tree);
}

TEST (PluginListTree, TheKeyboardWalksRowsAndGridCellsAndReturnPicksWhatItIsOn)
{
    ChooserCatalogue c;
    PluginListTree tree (c.catalogue());
    // The width decides how many cells fit in a grid row, and the steps further down count on
    // three. Another size would change where Up and Down lead.
    tree.setSize (400, 500);
    juce::StringArray picked;
    // Setting the callback starts a new showing, and a showing accepts one pick only. It must
    // therefore be called again before each further pick that should arrive.
    const auto pickNext = [&] { tree.setSelectionCallback ([&picked] (juce::PluginDescription d) { picked.add (d.descriptiveName); }); };

    // Where the keyboard is: the selected text row, or the selected grid's marked cell.
    const auto position = [&]
    {
        // The grid is asked first, since a selected grid is also a selected tree item. If there is
        // no grid or no marked cell, the text row and then the folder are tried, and "-" stands
        // for no selection at all.
        auto* grid = tree.getSelectedGrid();

        if (auto* cell = grid != nullptr ? grid->getCell (grid->getKeyboardCell()) : nullptr)
            return "[" + cell->getDescription().descriptiveName + "]";

        if (auto* row = dynamic_cast<PluginListTree::PluginListTextItem*> (tree.getSelectedItem (0)))
            return row->getDescription().descriptiveName;

        auto* folder = dynamic_cast<FolderItem*> (tree.getSelectedItem (0));
        return folder != nullptr ? folder->getName() + "/" : juce::String ("-");
    };

    // One key press and the position it must lead to, written as the position lambda gives it:
    // plain for a text row, in brackets for a grid cell, with a slash for a folder.
    struct Step { int key; const char* then; };

    // The steps build on each other, each starting where the one before ended, so one wrong move
    // can make the later ones fail too. The first pump gives the rows their layout before the key
    // arrives, the second lets what the key posted take effect.
    const auto walk = [&] (std::initializer_list<Step> steps)
    {
        for (const auto& step : steps)
        {
            velunor::test::pumpPostedMessages();   // the tree lays its rows (and grids) out
            EXPECT_TRUE (tree.keyPressed (juce::KeyPress (step.key)));
            velunor::test::pumpPostedMessages();
            EXPECT_EQ (position(), juce::String (step.then)) << juce::KeyPress (step.key).getTextDescription();
        }
    };

    // Text rows by name: the first Down selects the first row; Return picks the row it is on.
    tree.setSortType (PluginListTree::byName);
    pickNext();
    walk ({ { juce::KeyPress::downKey, "Big COMPRESSOR" }, { juce::KeyPress::downKey, "Comp One" }, { juce::KeyPress::downKey, "Echo" },
            { juce::KeyPress::upKey, "Comp One" } });
    EXPECT_TRUE (tree.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The pick reaches the callback through the message loop, so it has to be waited for.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return picked == juce::StringArray ("Comp One"); }));

    // One grid of five cells, three to a row at this width: Left and Right step, Up and Down
    // go a row (Down into the short last row lands on its last cell), and Up in the top row
    // stays where there is no row above.
    tree.clearSelectedItems();
    tree.setViewType (1);
    pickNext();
    // The rows are cells 0 to 2 (Big COMPRESSOR, Comp One, Echo) and 3 to 4 (Reverb, Solo). Down
    // from cell 2 would be cell 5, which does not exist, so it stops at 4. Left gives 3, Up gives
    // 0, and a further Up or Left at cell 0 changes nothing but still counts as handled.
    walk ({ { juce::KeyPress::downKey, "[Big COMPRESSOR]" }, { juce::KeyPress::rightKey, "[Comp One]" }, { juce::KeyPress::rightKey, "[Echo]" },
            { juce::KeyPress::downKey, "[Solo]" }, { juce::KeyPress::leftKey, "[Reverb]" }, { juce::KeyPress::upKey, "[Big COMPRESSOR]" },
            { juce::KeyPress::upKey, "[Big COMPRESSOR]" }, { juce::KeyPress::rightKey, "[Comp One]" }, { juce::KeyPress::leftKey, "[Big COMPRESSOR]" },
            { juce::KeyPress::leftKey, "[Big COMPRESSOR]" } });
    ASSERT_EQ (tree.getSelectedGrid()->getNumColumns(), 3);
    EXPECT_TRUE (tree.getSelectedGrid()->getCell (0)->hasKeyboardMark());
    // Does by direct call what Return does by key, and picks the marked cell, where the walk
    // ended.
    EXPECT_TRUE (tree.pickSelected());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return picked.size() == 2; }));
    EXPECT_EQ (picked[1], "Big COMPRESSOR");

    // Grids in folders: Right opens a folder, Down leaves a grid for the next folder, Up comes
    // back to its last cell.
    tree.clearSelectedItems();
    tree.setSortType (PluginListTree::byFolder);
    // The first Right only opens "acme/" and leaves the selection on it, so another Down is needed
    // to enter the grid. Coming back from "bolt/" the mark goes to Echo, the cell nearest to where
    // the keyboard came from, not to the grid's first cell.
    walk ({ { juce::KeyPress::downKey, "acme/" }, { juce::KeyPress::rightKey, "acme/" }, { juce::KeyPress::downKey, "[Comp One]" },
            { juce::KeyPress::rightKey, "[Echo]" }, { juce::KeyPress::downKey, "bolt/" }, { juce::KeyPress::upKey, "[Echo]" } });

    // Every row and cell has the plug-in's full name as its tooltip.
    auto* grid = tree.getSelectedGrid();
    ASSERT_NE (grid, nullptr);
    for (int i = 0; i < grid->getNumCells(); ++i)
        EXPECT_EQ (grid->getCell (i)->getTooltip(), grid->getCell (i)->getDescription().descriptiveName);

    tree.setViewType (0);
    velunor::test::pumpPostedMessages();
    // The row count covers only what is visible, so plug-ins in closed folders are not checked
    // here. Folder and grid rows fail the cast and are passed over.
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
    {
        if (auto* text = dynamic_cast<PluginListTree::PluginListTextItem*> (tree.getItemOnRow (row)))
        {
            EXPECT_EQ (text->getTooltip(), text->getDescription().descriptiveName);
        }
    }
}

TEST (PluginListTree, AnEmptyCatalogueShowsTheTrailingRowAndSaysSo)
{
    ChooserCatalogue c;
    // The catalogue is emptied before the tree exists, so the notice must come from the first
    // build and not from a later change.
    c.catalogue().getKnownPluginList().clear();
    PluginListTree tree (c.catalogue());
    tree.setSize (480, 400);

    EXPECT_EQ (chooserTreeLines (tree), juce::StringArray ({ "[]" }));
    EXPECT_TRUE (tree.getEmptyNotice().isVisible());

    // The plug-in manager is offered only when there is a way to open it.
    auto* button = tree.getEmptyNotice().findChildWithID ("chooser-plugin-manager-button");
    ASSERT_NE (button, nullptr);
    EXPECT_FALSE (button->isVisible());
    int opened = 0;
    // Giving the tree an action is what makes the button appear, and it does so at once, without
    // the message loop.
    tree.setPluginManagerAction ([&opened] { ++opened; });
    EXPECT_TRUE (button->isVisible());
    // The click is posted, not carried out here, so the counter is polled on the next line.
    dynamic_cast<juce::Button*> (button)->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return opened == 1; }));

    // A scan that finds something lists it and takes the notice away.
    c.catalogue().getKnownPluginList().addType (c.types[0]);
    // The known list announces its change asynchronously, so the tree is polled until it has
    // caught up. With a single plug-in in the catalogue, no folder is shown above it.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return chooserTreeLines (tree) == juce::StringArray ({ "Comp One", "[]" }); }));
    EXPECT_FALSE (tree.getEmptyNotice().isVisible());
}

TEST (PluginListTree, OnePickAShowingReachesTheCallbackAndTheTagsNameTheFormat)
{
    ChooserCatalogue c;
    PluginListTree tree (c.catalogue());
    juce::StringArray picked;
    tree.setSelectionCallback ([&picked] (juce::PluginDescription d) { picked.add (d.descriptiveName); });

    // Two picks arrive before the loop runs, as from a quick double click. The first wins and the
    // second is dropped, so only "Big COMPRESSOR" is reported.
    tree.pluginSelected (c.types[1]);
    tree.pluginSelected (c.types[0]);
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (picked, juce::StringArray ("Big COMPRESSOR"));

    // The next showing takes one pick again; without a callback a pick still counts.
    tree.setSelectionCallback ({});
    // An empty callback still starts a new showing, and the pick is recorded although nobody is
    // told of it.
    tree.pluginSelected (c.types[0]);
    EXPECT_TRUE (tree.hasChosen());

    // A click on a text row is a pick.
    tree.setSelectionCallback ([&picked] (juce::PluginDescription d) { picked.add (d.descriptiveName); });
    tree.setSortType (PluginListTree::byName);
    // Sorted by name, the rows are Big COMPRESSOR, Comp One, Echo and Reverb, so index 3 is
    // "Reverb". The sort is set first because the index would mean something else under another
    // grouping.
    auto* row = dynamic_cast<PluginListTree::PluginListTextItem*> (tree.getRootItem()->getSubItem (3));
    ASSERT_NE (row, nullptr);
    juce::Component anyComponent;
    row->itemClicked (chooserMouseUp (anyComponent, juce::ModifierKeys::leftButtonModifier));
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (picked, juce::StringArray ({ "Big COMPRESSOR", "Reverb" }));

    struct Tag { const char* format; const char* tag; juce::uint32 colour; };
    // Only "AudioUnit" is shortened; the other formats are their own tag. Plain "VST" shares its
    // colour with "VST3" and not with "VST2".
    for (const auto& t : { Tag { "AudioUnit", "AU", 0xffee9123 }, Tag { "VST2", "VST2", 0xff51b2e6 },
                           Tag { "VST3", "VST3", 0xff99eb3f }, Tag { "VST", "VST", 0xff99eb3f } })
    {
        EXPECT_EQ (PluginListTree::PluginListTextItem::formatTag (t.format), t.tag);
        EXPECT_EQ (PluginListTree::PluginListTextItem::formatTagColour (t.format).getARGB(), t.colour) << t.format;
    }
}

//==============================================================================
TEST (PluginGrid, CellsShowABadgePerFormatAFiveLetterNameAndShareTintsByIt)
{
    // Declared before the grid, so the cells that draw with it are destroyed first. It is a local
    // object, so the default must be reset before the test ends.
    MarvessaLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // The short name is the first five letters, or the whole name if it is shorter: "Compressor"
    // gives "Compr" and "Gate" stays "Gate". A format without a badge must give a null one, as
    // "LADSPA" does.
    struct Case { const char* format; const char* name; bool badge; const char* shortName; };
    const Case cases[] = {
        { "VST",       "Compressor", true,  "Compr" },
        { "VST3",      "Gate",       true,  "Gate" },
        { "AudioUnit", "Limit",      true,  "Limit" },
        { "LADSPA",    "Compressed", false, "Compr" },
    };

    PluginGrid grid;
    grid.setSize (480, 120);
    grid.setCellSize (120, 120);

    for (const auto& k : cases)
        grid.addPlugin (std::make_unique<juce::PluginDescription> (chooserType (k.name, "M", "C", k.format, "/x", 1)));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        auto* cell = dynamic_cast<PluginGrid::PluginGridCell*> (grid.getChildComponent (i));
        ASSERT_NE (cell, nullptr);
        EXPECT_EQ (cell->getBadge() != nullptr, cases[i].badge);
        EXPECT_EQ (cell->getShortName(), cases[i].shortName);
        // Cells stand edge to edge after a margin of one pixel: with a width of 120 they start at
        // 1, 121, 241 and 361.
        EXPECT_EQ (cell->getBounds(), juce::Rectangle<int> (120 * i + 1, 0, 120, 120));
        EXPECT_TRUE (cell->getTint().isOpaque());

        // Painted without a picture and with or without a badge.
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        cell->paintEntireComponent (g, false);
        // No picture has been loaded, so the tint fills the cell, and this point near the top left
        // corner is clear of the name and the badge.
        EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), cell->getTint().getARGB()) << "the placeholder's tint";

        if (auto* badge = cell->getBadge())
        {
            // The badge must stay in a box of 36 by 17 that touches the cell's right edge (84 + 36
            // = 120) and ends 17 above its bottom (86 + 17 = 103).
            EXPECT_TRUE (juce::Rectangle<int> (84, 86, 36, 17).contains (badge->getBoundsInParent().toNearestInt()))
                << badge->getBoundsInParent().toString();
        }
    }

    auto tintOf = [&grid] (int i) { return dynamic_cast<PluginGrid::PluginGridCell&> (*grid.getChildComponent (i)).getTint(); };
    EXPECT_EQ (tintOf (0), tintOf (3)) << "Compressor and Compressed share their first five letters";
    EXPECT_NE (tintOf (0), tintOf (1));

    // A name whose short name hashes below zero still gets a palette colour.
    juce::String negative;
    for (int i = 0; negative.isEmpty(); ++i)
        if (juce::String ("N" + juce::String (i)).hashCode() < 0)
            negative = "N" + juce::String (i);
    PluginGrid::PluginGridCell cell (std::make_unique<juce::PluginDescription> (chooserType (negative, "M", "C", "VST", "/x", 1)));
    EXPECT_TRUE (cell.getTint().isOpaque()) << negative;

    grid.deleteAllChildren();
    // Null hands drawing back to JUCE's built-in default, so no later test draws with the object
    // that dies with this one.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (PluginGrid, ACellReadsItsPictureFromTheStoreAtOnceWhenTheMouseEnters)
{
    ChooserThumbnails thumbnails;
    ASSERT_TRUE (thumbnails.folder.isDirectory());
    const auto d = chooserType ("Wide Delay", "Echo Works", "Delay", "VST", "/usr/lib/vst/WideDelay.so", -2);
    // The picture is encoded twice, once for its data and once for its size. Both temporaries live
    // until the whole expression ends, so the pointer stays valid during the write, and equal
    // input gives equal sizes.
    ASSERT_TRUE (PluginDatabaseController::getThumbnailFile (d).replaceWithData (chooserPicture (10).getData(), chooserPicture (10).getSize()));

    PluginGrid grid;
    grid.addPlugin (std::make_unique<juce::PluginDescription> (d));
    auto& cell = dynamic_cast<PluginGrid::PluginGridCell&> (*grid.getChildComponent (0));
    // Adding the cell does not load anything by itself. The loop has not run since, so the grid's
    // timer has had no chance to, and what follows is the work of the mouse alone.
    EXPECT_FALSE (cell.hasTriedPicture());
    cell.mouseEnter (chooserMouseUp (cell, {}));
    EXPECT_TRUE (cell.hasTriedPicture());
    EXPECT_EQ (cell.getPicture().getWidth(), 10);
}

TEST (PluginGrid, BadPicturesLeaveThePlaceholderAndNothingOutsideIsRead)
{
    ChooserThumbnails thumbnails;
    const auto appData = StoredFileWriter::getOwnedFolder();

    // A picture outside the folder, where an unsafe name would lead.
    const auto outside = appData.getChildFile ("Outside.jpg");
    // A readable picture is put in the parent of the thumbnail folder, so a name that climbs out
    // with ".." would find something to load and the check on the picture would fail.
    ASSERT_TRUE (outside.replaceWithData (chooserPicture (20).getData(), chooserPicture (20).getSize()));

    // The first three cases write a bad file where the plain type's picture is looked for. The
    // last two have no maker function, because there the type's own names are the test.
    struct Case { const char* what; juce::PluginDescription type; std::function<void (const juce::File&)> make; };
    const auto plain = chooserType ("Plain", "M", "C", "VST", "/x/Plain.so", 1);
    const Case cases[] = {
        { "undecodable", plain, [] (const juce::File& f) { f.replaceWithText ("not a picture at all"); } },
        { "a FIFO", plain, [] (const juce::File& f)
          {
              // Opening a pipe that nobody writes to can block for good, so a loader that did not
              // look at the kind of file first would hang here. The wait makes sure the pipe
              // exists before the cell looks for it.
              juce::ChildProcess p;
              ASSERT_TRUE (p.start (juce::StringArray { "mkfifo", f.getFullPathName() }));
              p.waitForProcessToFinish (5000);
          } },
        { "too large", plain, [] (const juce::File& f)
          {
              // Starts as a proper PNG and is padded with zeros to one byte over the limit, so it
              // is the size and not the content that rules it out.
              auto bytes = chooserPicture (30);
              bytes.setSize ((size_t) PluginPictureStore::maxPictureFileBytes + 1, true);
              f.replaceWithData (bytes.getData(), bytes.getSize());
          } },
        { "a name with / and ..", chooserType ("../../Outside", "../..", "C", "../../Outside", "/x/Bad.so", 2), {} },
        { "a format of ..", chooserType ("..", "..", "..", "..", "..", 3), {} },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto candidates = PluginPictureStore::getCandidates (k.type, thumbnails.folder);
        ASSERT_FALSE (candidates.isEmpty());

        if (k.make)
            k.make (candidates[1]);

        PluginGrid grid;
        grid.setSize (100, 100);
        grid.addPlugin (std::make_unique<juce::PluginDescription> (k.type));
        auto& cell = dynamic_cast<PluginGrid::PluginGridCell&> (*grid.getChildComponent (0));
        // Loads directly instead of waiting for the timer. The attempt counts as made even when it
        // fails, which keeps the grid from trying the same cell again.
        cell.loadThumbnail();
        EXPECT_TRUE (cell.hasTriedPicture());
        EXPECT_FALSE (cell.getPicture().isValid());

        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        // There is no check on the result: painting a cell whose picture failed just has to get
        // through.
        cell.paintEntireComponent (g, false);

        // Three cases share one type and therefore the same paths, so what one leaves behind would
        // be found by the next.
        for (const auto& f : candidates)
            f.deleteFile();
    }

    EXPECT_TRUE (outside.deleteFile());
    EXPECT_FALSE (appData.getChildFile ("Outside").exists());
}

TEST (PluginGrid, LoadsOneCellATickRestartsOnAddAndAnyButtonPicks)
{
    ChooserThumbnails thumbnails;
    PluginGrid grid;
    grid.setSize (400, 100);

    for (int i = 0; i < 3; ++i)
        grid.addPlugin (std::make_unique<juce::PluginDescription> (chooserType ("P" + juce::String (i), "M", "C", "VST", "/x", i)));

    // One digit per cell in the order they were added, "1" for a cell that has tried its picture.
    // None of them has a picture file here, so this shows attempts and not successes.
    const auto tried = [&grid]
    {
        juce::String s;
        for (auto* child : grid.getChildren())
            s << (dynamic_cast<PluginGrid::PluginGridCell&> (*child).hasTriedPicture() ? "1" : "0");
        return s;
    };

    EXPECT_TRUE (grid.isLoadingImages());
    EXPECT_EQ (tried(), "000");
    // Called by hand in place of the timer, which cannot fire while the loop is not running. That
    // makes the number of ticks exact.
    grid.loadNextThumbnail();
    EXPECT_EQ (tried(), "100");
    grid.loadNextThumbnail();
    EXPECT_EQ (tried(), "110");

    // A new cell starts the loading at the first cell again; cells that tried are passed over.
    grid.addPlugin (std::make_unique<juce::PluginDescription> (chooserType ("P3", "M", "C", "VST", "/x", 3)));
    EXPECT_EQ (grid.getLoadIndex(), 0);
    // The index is back at 0, but cells 0 and 1 have tried already. A single call goes past both
    // and loads cell 2, so no tick is wasted.
    grid.loadNextThumbnail();
    EXPECT_EQ (tried(), "1110");
    grid.loadNextThumbnail();
    EXPECT_EQ (tried(), "1111");
    // All four cells are done, and it takes this further call to notice it and end the loading.
    grid.loadNextThumbnail();
    EXPECT_FALSE (grid.isLoadingImages());

    // The timer loads the rest by itself.
    grid.addPlugin (std::make_unique<juce::PluginDescription> (chooserType ("P4", "M", "C", "VST", "/x", 4)));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! grid.isLoadingImages(); }));
    EXPECT_EQ (tried(), "11111");

    struct Listener final : PluginListSelectionSender::PluginListSelectionListener
    {
        void pluginSelected (juce::PluginDescription d) override   { names.add (d.descriptiveName); }
        juce::StringArray names;
    } listener;
    grid.addSelectionListener (&listener);
    // Registered twice on purpose: the listener must still hear of each pick once, or the names
    // below would come in pairs.
    grid.addSelectionListener (&listener);

    auto* cell = grid.getChildComponent (2);
    // The event goes to the grid's handler but carries the cell as its component, and from that
    // the grid learns which plug-in was hit. In the last call the component is the grid itself, so
    // there is nothing to pick.
    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::middleButtonModifier })
        grid.mouseUp (chooserMouseUp (*cell, button));
    grid.mouseUp (chooserMouseUp (grid, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (listener.names, juce::StringArray ({ "P2", "P2", "P2" })) << "each button once, the background nothing";
}

//==============================================================================
TEST (RecentPluginsComp, ShowsTheKnownRecentPluginsInOneColumnWithoutGaps)
{
    ChooserCatalogue c;
    auto& catalogue = c.catalogue();

    // The last one added is the most recent, so "Solo" at index 5 comes first in the panel. Index
    // 4 is left out, as that type is hidden.
    for (int i : { 0, 1, 2, 3, 5 })
        catalogue.addToRecentPlugins (c.types[i]);

    RecentPluginsComp panel (catalogue);
    panel.setBounds (0, 0, 113, 574);
    // The grid keeps one pixel free at the left, right and bottom and 22 at the top: 113 - 2 = 111
    // wide and 574 - 22 - 1 = 551 high.
    EXPECT_EQ (panel.getGrid().getBounds(), juce::Rectangle<int> (1, 22, 111, 551));
    ASSERT_EQ (panel.getGrid().getNumChildComponents(), 5);

    // The most recent first, cells 109 x 100 one under the other.
    auto* first = dynamic_cast<PluginGrid::PluginGridCell*> (panel.getGrid().getChildComponent (0));
    EXPECT_EQ (first->getDescription().descriptiveName, "Solo");
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (1, 0, 109, 100));

    // A type no longer known leaves no gap.
    catalogue.getKnownPluginList().removeType (c.types[3]);
    panel.refresh();
    ASSERT_EQ (panel.getGrid().getNumChildComponents(), 4);
    juce::StringArray names;
    for (int i = 0; i < 4; ++i)
    {
        auto* cell = dynamic_cast<PluginGrid::PluginGridCell*> (panel.getGrid().getChildComponent (i));
        names.add (cell->getDescription().descriptiveName);
        EXPECT_EQ (cell->getY(), 100 * i);
    }
    EXPECT_EQ (names, juce::StringArray ({ "Solo", "Reverb", "Big COMPRESSOR", "Comp One" }));
}

//==============================================================================
TEST (PluginMenuComponent, AFirstStartShowsThumbnailsByVendorOnceTheLoopRuns)
{
    ChooserCatalogue c;
    // With both values removed the chooser has to fall back on its defaults, as on a first start.
    appProperties->removeValue (SettingsKeys::pluginMenuViewType);
    appProperties->removeValue (SettingsKeys::pluginMenuSortType);

    auto& chooser = PluginMenuComponent::getInstance (c.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    // An instance left from earlier could hold other selections, so it is torn down and the next
    // call builds one that reads the settings just changed. The old reference must not be used
    // from here on.
    chooser.teardown();
    auto& fresh = PluginMenuComponent::getInstance (c.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    ASSERT_EQ (fresh.getNumChildComponents(), 7);
    EXPECT_EQ (fresh.getViewSelector()->getText(), "Thumbnails");
    EXPECT_EQ (fresh.getSortSelector()->getText(), "Vendor");

    // The initial state until the loop delivers the selectors' changes.
    auto* tree = fresh.getListTree();
    // The selectors already show their choices, but the tree learns of them by posted message.
    // Until the pump it keeps its own initial state, and after it both agree.
    EXPECT_EQ (tree->getSortType(), PluginListTree::byFolder);
    EXPECT_EQ (tree->getViewType(), 0);
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (tree->getSortType(), PluginListTree::byManufacturer);
    EXPECT_EQ (tree->getViewType(), 1);

    // Layout at 600 x 600.
    EXPECT_EQ (tree->getBounds(), juce::Rectangle<int> (0, 26, 487, 573));
    EXPECT_EQ (fresh.getRecentPanel()->getBounds(), juce::Rectangle<int> (487, 26, 113, 574));
    EXPECT_EQ (fresh.getSearchField()->getBounds(), juce::Rectangle<int> (1, 2, 150, 20));
    EXPECT_EQ (fresh.getSortSelector()->getBounds(), juce::Rectangle<int> (498, 1, 100, 22));
    EXPECT_EQ (fresh.getViewSelector()->getBounds(), juce::Rectangle<int> (328, 1, 100, 22));

    // Each change goes to the tree and the settings (index 1 "Name" is sort type 2).
    const struct { int index; int sortType; } sorts[] = { { 0, 0 }, { 1, 2 }, { 2, 3 }, { 3, 1 } };
    for (const auto& s : sorts)
    {
        fresh.getSortSelector()->setSelectedItemIndex (s.index, juce::sendNotificationSync);
        EXPECT_EQ (tree->getSortType(), s.sortType);
        // The fallback of -9 matches no index, so a value that was never written cannot pass for a
        // stored one.
        EXPECT_EQ (appProperties->getIntValue (SettingsKeys::pluginMenuSortType, -9), s.index);
    }

    fresh.getViewSelector()->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (tree->getViewType(), 0);
    EXPECT_EQ (appProperties->getIntValue (SettingsKeys::pluginMenuViewType, -9), 0);
    // The instance is shared and would otherwise outlive this test's catalogue.
    fresh.teardown();
}

TEST (PluginMenuComponent, AStoredIndexOutsideTheItemsKeepsTheInitialState)
{
    ChooserCatalogue c;
    // The sort selector has four entries and the view selector fewer than eight, so 7 selects
    // nothing in either.
    appProperties->setValue (SettingsKeys::pluginMenuSortType.toString(), 7);
    appProperties->setValue (SettingsKeys::pluginMenuViewType.toString(), 7);

    // The first call has no catalogue to offer and the second supplies one. The checks below look
    // at what the second call returns.
    PluginMenuComponent::getInstance (nullptr, velunor::test::TestAppContext::settings());
    auto& chooser = PluginMenuComponent::getInstance (c.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    velunor::test::pumpPostedMessages();

    // An index out of range leaves the selector without a selection, so it has no change to send.
    // The tree therefore stays as it was built and the stored 7 is not overwritten.
    EXPECT_EQ (chooser.getSortSelector()->getSelectedItemIndex(), -1);
    EXPECT_EQ (chooser.getViewSelector()->getSelectedItemIndex(), -1);
    EXPECT_EQ (chooser.getListTree()->getSortType(), PluginListTree::byFolder);
    EXPECT_EQ (chooser.getListTree()->getViewType(), 0);
    EXPECT_EQ (appProperties->getIntValue (SettingsKeys::pluginMenuSortType), 7) << "nothing was written";

    chooser.teardown();
    appProperties->removeValue (SettingsKeys::pluginMenuViewType);
    appProperties->removeValue (SettingsKeys::pluginMenuSortType);
}

TEST (PluginMenuComponent, ThePromptSeamAnswersWithAKnownTypeOrNone)
{
    ChooserCatalogue c;
    auto& prompts = velunor::test::ScriptedPrompts::current();
    auto& chooser = PluginMenuComponent::getInstance (c.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    juce::StringArray picked;
    const auto note = [&picked] (juce::PluginDescription d) { picked.add (d.descriptiveName); };

    // An answer is queued before each call and used up by it, so the order of the pairs matters: a
    // known type, then no choice, then an identifier that the catalogue does not contain.
    prompts.expectPlugin (c.types[2].createIdentifierString());
    chooser.showMenu ({}, note);
    prompts.expectNoPlugin();
    chooser.showMenu ({}, note);
    prompts.expectPlugin ("VST-Gone-1-2");
    chooser.showMenu ({}, note);

    // Only the first answer leads to a pick. The callback must have run inside showMenu, since the
    // loop is not pumped before this check.
    EXPECT_EQ (picked, juce::StringArray ("Reverb"));
    EXPECT_EQ (prompts.numUnanswered(), 0);
    EXPECT_FALSE (chooser.isShowing());
    chooser.teardown();
}
