// The filter editor of a global snapshot on a rig of real chains and plug-ins: the function and
// processor trees, All and None, the presets menu and the presets file, and the dialog.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotTestRig.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/GlobalSnapshotFilterDialog.h"
#include "ui/panels/GlobalSnapshotFilterEditor.h"

using velunor::test::ScriptedPrompts;
namespace FilterEditorKeys = GlobalSnapshotFilterKeys;

namespace
{
    // Builds a single click for a tree row without using the pointer. The rows look at x, where
    // the left part opens and closes and the rest toggles, and at the modifiers, which say which
    // button was pressed.
    juce::MouseEvent filterEditorClick (juce::Component& target, int x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> position ((float) x, 5.0f);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, position, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
    }

    // Pairs a rig of chains and plug-ins with one stored snapshot and an editor that starts out
    // bound to none. A test binds it with setSnapshot when it is ready, so it can look at the
    // unbound state or change the rig first.
    struct FilterEditorFixture
    {
        // The snapshot is stored while the rig has only its first plug-ins, so one added later has
        // no state in it. Its filter is then replaced by a default-constructed one, which gives
        // the tests the same flags to start from.
        FilterEditorFixture()
        {
            snapshot = rig.snapshots().createSnapshot ("Stored");
            snapshot->getFilter().copyFrom (GlobalSnapshotFilter());
        }

        // The id must be in the tree: the expectation names a missing one in the output but does
        // not stop the test, and the item is dereferenced right after it.
        GsFilterTreeItem& function (const juce::Identifier& id)
        {
            auto* item = editor->getFunctionsTree().findItem (id);
            EXPECT_NE (item, nullptr) << id.toString();
            return *item;
        }

        // An x of 100 lies well right of the 20 pixels that open and close a row, so the click
        // reaches the flag.
        void clickFunction (const juce::Identifier& id)
        {
            function (id).itemClicked (filterEditorClick (editor->getFunctionsTree(), 100));
        }

        // Finds the row by its processor and not by its position, so the tests do not depend on
        // the order of the chains. The processor must have a row, as the result is dereferenced.
        GSFilterProcessorsTree::gsTreeItem& processorRow (VnProcessorBase& processor)
        {
            auto* row = dynamic_cast<GSFilterProcessorsTree::gsTreeItem*> (
                LoadedProcessorsTree::findItemForProcessor (&editor->getProcessorsTree().getRootRow(), &processor));
            EXPECT_NE (row, nullptr) << processor.getName();
            return *row;
        }

        // Reads the snapshot's own filter and not the tree, so a check made through it shows that
        // the click reached the data and not just the display.
        bool processorFlag (const VnProcessorBase& p) const   { return snapshot->getFilter().isProcessorIncluded (p.getProcessorId()); }

        // Lists the three categories along with the single functions, so a loop over it checks the
        // colour of the parent rows too.
        juce::Array<juce::Identifier> functionIds() const
        {
            return { FilterEditorKeys::bypassProcessing, FilterEditorKeys::pluginSettings, FilterEditorKeys::routingCategory, FilterEditorKeys::audioPatch, FilterEditorKeys::midiPatch,
                     FilterEditorKeys::pluginGain, FilterEditorKeys::audioMute, FilterEditorKeys::midiMute, FilterEditorKeys::signalChainsCategory, FilterEditorKeys::chainSettings,
                     FilterEditorKeys::chainName, FilterEditorKeys::chainOrder, FilterEditorKeys::midiCategory, FilterEditorKeys::midiModifiers, FilterEditorKeys::midiKeyZone,
                     FilterEditorKeys::midiFilter, FilterEditorKeys::controllerMap, FilterEditorKeys::workspace, FilterEditorKeys::viewSet, FilterEditorKeys::tempoSync, FilterEditorKeys::pluginProgramChunk };
        }

        // The rig is declared first and the editor last, so the editor is destroyed while the
        // model and the snapshot it refers to still exist.
        velunor::test::GlobalSnapshotRig rig;
        GlobalSnapshot* snapshot = nullptr;
        std::unique_ptr<GlobalSnapshotFilterEditor> editor { std::make_unique<GlobalSnapshotFilterEditor> (juce::WeakReference<GlobalSnapshot>(), rig.model.get()) };
    };

    // The row colours carry the state: pink when everything is included, green when nothing is,
    // and orange for a category with only some of its functions set.
    const juce::Colour filterEditorPink (0xffff097a), filterEditorGreen (0xff99eb3f), filterEditorOrange (0xffffa500);
}

//==============================================================================
TEST (GuiGlobalSnapshotFilterEditor, AllAndNoneSetAndClearEveryFunctionAndEveryProcessor)
{
    FilterEditorFixture f;
    EXPECT_FALSE (f.editor->isEnabled()) << "bound to no snapshot";
    f.editor->setSnapshot (f.snapshot);
    EXPECT_TRUE (f.editor->isEnabled());

    // The buttons are found by component ID, so their captions can change without breaking the
    // test. The click is posted, which is why the messages are pumped before the colours are read.
    dynamic_cast<juce::Button*> (f.editor->findChildWithID ("allButton"))->triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    for (auto& id : f.functionIds())
        EXPECT_EQ (f.function (id).getItemColour(), filterEditorPink) << id.toString();
    for (auto& plugin : f.rig.plugins())
        EXPECT_TRUE (f.processorFlag (*plugin)) << plugin->getName();
    EXPECT_TRUE (f.processorFlag (*f.rig.drums));
    // chainEffectType is not among functionIds(), so the filter is asked directly whether All set
    // it too.
    EXPECT_TRUE (f.snapshot->getFilter().isPropertyIncluded (FilterEditorKeys::chainEffectType));

    // None runs right after All, so each flag checked above now has to go from set to clear.
    dynamic_cast<juce::Button*> (f.editor->findChildWithID ("noneButton"))->triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    for (auto& id : f.functionIds())
        EXPECT_EQ (f.function (id).getItemColour(), filterEditorGreen) << id.toString();
    for (auto& plugin : f.rig.plugins())
        EXPECT_FALSE (f.processorFlag (*plugin));
    EXPECT_FALSE (f.processorFlag (*f.rig.keys));
}

TEST (GuiGlobalSnapshotFilterEditor, FunctionClicksToggleAFlagAndCategoriesGoFromNoneToAllAndFromSomeToNone)
{
    FilterEditorFixture f;
    f.editor->setSnapshot (f.snapshot);
    auto& filter = f.snapshot->getFilter();

    // The same row is clicked twice and the flag read after each click, so both directions of the
    // toggle are covered.
    f.clickFunction (FilterEditorKeys::tempoSync);
    EXPECT_TRUE (filter.isPropertyIncluded (FilterEditorKeys::tempoSync));
    f.clickFunction (FilterEditorKeys::tempoSync);
    EXPECT_FALSE (filter.isPropertyIncluded (FilterEditorKeys::tempoSync));

    // Some set: orange, a click clears all; none set: a click sets all.
    f.clickFunction (FilterEditorKeys::chainName);
    // Only chainName is set of the category's three functions, which is the mixed state. The first
    // click on the category therefore clears all three, and the next one, starting from none, sets
    // them.
    EXPECT_EQ (f.function (FilterEditorKeys::signalChainsCategory).getItemColour(), filterEditorOrange);
    f.clickFunction (FilterEditorKeys::signalChainsCategory);
    for (auto& id : { FilterEditorKeys::chainSettings, FilterEditorKeys::chainName, FilterEditorKeys::chainOrder })
        EXPECT_FALSE (filter.isPropertyIncluded (id));
    f.clickFunction (FilterEditorKeys::signalChainsCategory);
    for (auto& id : { FilterEditorKeys::chainSettings, FilterEditorKeys::chainName, FilterEditorKeys::chainOrder })
        EXPECT_TRUE (filter.isPropertyIncluded (id));
    EXPECT_EQ (f.function (FilterEditorKeys::signalChainsCategory).getItemColour(), filterEditorPink);
    f.clickFunction (FilterEditorKeys::signalChainsCategory);
    EXPECT_EQ (f.function (FilterEditorKeys::signalChainsCategory).getItemColour(), filterEditorGreen);

    // Left of 20 pixels opens and closes; other buttons do nothing.
    auto& routing = f.function (FilterEditorKeys::routingCategory);
    EXPECT_FALSE (routing.isOpen());
    routing.itemClicked (filterEditorClick (f.editor->getFunctionsTree(), 10));
    EXPECT_TRUE (routing.isOpen());
    // A state of 0 means that nothing in the category is set, so the click at x = 10 opened the
    // row without touching a flag.
    EXPECT_EQ (filter.getCategoryState (FilterEditorKeys::routingCategory), 0);
    // The right button is used at x = 100, where a left click would toggle, so it is the button
    // and not the position that makes this click do nothing.
    f.function (FilterEditorKeys::workspace).itemClicked (filterEditorClick (f.editor->getFunctionsTree(), 100, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (filter.isPropertyIncluded (FilterEditorKeys::workspace));
}

TEST (GuiGlobalSnapshotFilterEditor, AChainRowGivesTheChainAndAllItsPluginsItsNewFlag)
{
    FilterEditorFixture f;
    f.editor->setSnapshot (f.snapshot);
    auto& filter = f.snapshot->getFilter();
    // One plug-in is set while its chain is not. The chain's own flag decides the new value, so
    // the first click turns all three on, and the plug-in that was already set is not flipped off.
    filter.setProcessorIncluded (f.rig.eqInDrums->getProcessorId(), true);   // mixed before

    auto& drumsRow = f.processorRow (*f.rig.drums);
    // The two sub-items are the gain and the EQ plug-ins, whose flags are checked below along with
    // the chain's own.
    EXPECT_EQ (drumsRow.getNumSubItems(), 2);
    drumsRow.itemClicked (filterEditorClick (f.editor->getProcessorsTree(), 100));
    EXPECT_TRUE (f.processorFlag (*f.rig.drums));
    EXPECT_TRUE (f.processorFlag (*f.rig.gainInDrums));
    EXPECT_TRUE (f.processorFlag (*f.rig.eqInDrums));
    EXPECT_FALSE (f.processorFlag (*f.rig.keys));
    EXPECT_FALSE (f.processorFlag (*f.rig.panInKeys));

    // All three flags now agree, so the second click takes the chain and its plug-ins back to off
    // together.
    drumsRow.itemClicked (filterEditorClick (f.editor->getProcessorsTree(), 100));
    EXPECT_FALSE (f.processorFlag (*f.rig.drums));
    EXPECT_FALSE (f.processorFlag (*f.rig.eqInDrums));

    // A plug-in row toggles only itself.
    f.processorRow (*f.rig.loose).itemClicked (filterEditorClick (f.editor->getProcessorsTree(), 100));
    EXPECT_TRUE (f.processorFlag (*f.rig.loose));
    EXPECT_FALSE (f.processorFlag (*f.rig.drums));
}

TEST (GuiGlobalSnapshotFilterEditor, APluginAddedAfterTheStoreHasNoDataInTheSnapshot)
{
    FilterEditorFixture f;
    // The fixture has already stored the snapshot, so this plug-in is in the chain but has no
    // saved state. It is added before the editor is bound, so its row is there when the tree is
    // read.
    auto later = f.rig.addToChain (f.rig.scan (velunor::test::TestPlugins::testGain()), *f.rig.keys);
    ASSERT_NE (later, nullptr);
    f.editor->setSnapshot (f.snapshot);

    EXPECT_FALSE (f.snapshot->hasStateForProcessor (later.get()));
    EXPECT_TRUE (f.snapshot->hasStateForProcessor (f.rig.panInKeys.get()));
    auto& row = f.processorRow (*later);
    EXPECT_EQ (row.getParentItem(), &f.processorRow (*f.rig.keys)) << "the new plug-in shows in its chain";

    // Painted differently from a row with data (italic name and the note), and nothing at all
    // without a snapshot.
    const auto paintRow = [] (GSFilterProcessorsTree::gsTreeItem& r)
    {
        // Paints one row into a blank 200 by 20 image and counts the dark pixels in the area x 130
        // to 194, y 2 to 17. Unpainted pixels are transparent black and would count as dark, so a
        // result of zero also shows that the row paints a lighter background there.
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        r.paintItem (g, 200, 20);
        int rightHalfInk = 0;
        for (int x = 130; x < 195; ++x)
            for (int y = 2; y < 18; ++y)
                rightHalfInk += image.getPixelAt (x, y).getBrightness() < 0.2f ? 1 : 0;
        return rightHalfInk;
    };
    // The limit of 20 is far below the 65 × 16 = 1040 pixels examined, so the check asks for some
    // dark text without depending on the exact font.
    EXPECT_GT (paintRow (row), 20) << "\"No Data In Snapshot\" on the right half";
    EXPECT_EQ (paintRow (f.processorRow (*f.rig.panInKeys)), 0);

    f.editor->setSize (450, 500);
    // The tree gets its size explicitly here, so the saved picture shows its rows.
    f.editor->getProcessorsTree().setSize (207, 437);
    const auto shot = velunor::test::VirtualDisplay::saveSnapshot (*f.editor, "GuiGlobalSnapshotFilterEditor-nodata");
    EXPECT_TRUE (shot.existsAsFile());
}

TEST (GuiGlobalSnapshotFilterEditor, ThePresetsMenuSavesLoadsDeletesAndSetsTheDefaultFirst)
{
    FilterEditorFixture f;
    f.editor->setSnapshot (f.snapshot);
    auto& prompts = ScriptedPrompts::current();
    auto& filter = f.snapshot->getFilter();
    const auto file = GlobalSnapshotFilterEditor::getPresetsFile();
    auto* presetsButton = dynamic_cast<juce::Button*> (f.editor->findChildWithID ("presetsButton"));
    ASSERT_NE (presetsButton, nullptr);

    // Scripts the menu choice first, then the reply to any prompt that the choice opens, and only
    // then clicks. Waiting until no reply is left makes sure the whole chain of menu and prompt
    // has run before the caller checks the result.
    const auto choose = [&] (int itemId, std::function<void()> thenExpect = {})
    {
        prompts.expectMenuItem (itemId);
        if (thenExpect)
            thenExpect();
        presetsButton->triggerClick();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
        EXPECT_TRUE (velunor::test::pumpPostedMessages());
    };

    // Save New Preset, cancelled: nothing kept, no file written.
    filter.setPropertyIncluded (FilterEditorKeys::tempoSync, true);
    filter.setProcessorIncluded (f.rig.loose->getProcessorId(), true);
    // Menu item 2 opens the name box, and a result of 0 cancels it. This runs before any preset is
    // saved, so the missing file shows that cancelling does not even write an empty one.
    choose (2, [&] { prompts.expect (ModalPrompts::Kind::nameBox, { 0, {}, {} }); });
    EXPECT_EQ (f.editor->getNumPresets(), 0);
    EXPECT_FALSE (file.existsAsFile());

    choose (2, [&] { prompts.expectName ("Keep Tempo"); });
    ASSERT_EQ (f.editor->getNumPresets(), 1);
    EXPECT_EQ (f.editor->getPreset (0)->getName(), "Keep Tempo");
    EXPECT_EQ (prompts.getRequests().back().title, "Filter Preset");
    EXPECT_EQ (prompts.getRequests().back().text, "Preset");
    ASSERT_TRUE (file.existsAsFile());

    // The menu lists it under Load and Delete.
    juce::StringArray listed;
    // The callback sees the menu each time it opens and collects every item as id and text. The
    // iterator is told to go into submenus, because the preset's entries sit under Load and
    // Delete.
    prompts.onMenu = [&] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            listed.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    };

    // Load: the snapshot takes the preset's flags, keeping its own name.
    filter.copyFrom (GlobalSnapshotFilter());
    choose (100);
    EXPECT_TRUE (filter.isPropertyIncluded (FilterEditorKeys::tempoSync));
    EXPECT_TRUE (filter.isProcessorIncluded (f.rig.loose->getProcessorId()));
    // The first preset carries id 100 for loading and 1000 for deleting, so the same name has to
    // appear twice in the menu.
    EXPECT_TRUE (listed.contains ("100:Keep Tempo"));
    EXPECT_TRUE (listed.contains ("1000:Keep Tempo"));
    // The callback holds a reference to the local list and the prompts object is shared, so it is
    // removed as soon as the menu has been checked.
    prompts.onMenu = nullptr;

    // Use as Default Filter: the list's default, written first in the file.
    filter.setPropertyIncluded (FilterEditorKeys::viewSet, true);
    choose (1);
    EXPECT_TRUE (f.rig.snapshots().getDefaultFilter().isPropertyIncluded (FilterEditorKeys::viewSet));
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The file now holds two entries, the default filter at index 0 and the saved preset at index
    // 1.
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("name"), "Keep Tempo");

    // Delete: gone from the editor and the file.
    choose (1000);
    EXPECT_EQ (f.editor->getNumPresets(), 0);
    xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Only the default is left, which shows that deleting a preset rewrites the file and keeps the
    // default in it.
    EXPECT_EQ (xml->getNumChildElements(), 1);

    // Without a snapshot the editor is disabled and saving does nothing.
    f.editor->setSnapshot ({});
    EXPECT_FALSE (presetsButton->isEnabled());
    // Called directly, since the disabled button can no longer open the menu. No reply is scripted
    // either, so the call has to return without a name.
    f.editor->saveNewPreset();
    EXPECT_EQ (f.editor->getNumPresets(), 0);
}

TEST (GuiGlobalSnapshotFilterEditor, ThePresetsFileIsValidXmlAndReadsBack)
{
    FilterEditorFixture f;
    f.editor->setSnapshot (f.snapshot);
    auto& filter = f.snapshot->getFilter();
    filter.setPropertyIncluded (FilterEditorKeys::midiFilter, true);
    filter.setProcessorIncluded (f.rig.eqInDrums->getProcessorId(), true);
    // Setting a flag to false still leaves an entry for the processor, and the file must keep it:
    // both the \"0\" and its return into the tree are checked below.
    filter.setProcessorIncluded (f.rig.loose->getProcessorId(), false);   // written as "0"
    ScriptedPrompts::current().expectName ("EQ Held");
    f.editor->saveNewPreset();

    const auto file = GlobalSnapshotFilterEditor::getPresetsFile();
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr) << file.loadFileAsString();
    EXPECT_EQ (xml->getTagName(), "GlobalSnapshotFilterPresets");
    // The preset is child 1 because the default filter is written before it. Inside it the flags
    // sit in PluginFilter, with one element for each processor.
    auto* plugins = xml->getChildElement (1)->getChildByName ("SnapshotFilter")->getChildByName ("PluginFilter");
    ASSERT_NE (plugins, nullptr);
    // The processor's id is an attribute value here, while the filter's own tree uses it as a
    // property name. XML names cannot start with a digit, so the file needs this other form and
    // reading has to turn it back.
    auto* entry = plugins->getChildByAttribute ("id", juce::String (f.rig.eqInDrums->getProcessorId()));
    ASSERT_NE (entry, nullptr) << plugins->toString();
    EXPECT_EQ (entry->getStringAttribute ("filtered"), "1");
    EXPECT_EQ (plugins->getChildByAttribute ("id", juce::String (f.rig.loose->getProcessorId()))->getStringAttribute ("filtered"), "0");

    // A second editor (as at the next start) reads it back, processor flags by id.
    GlobalSnapshotFilterEditor reader ({}, f.rig.model.get());
    // The presets are read while the editor is being built, so they are there without a snapshot
    // and without any further call.
    ASSERT_EQ (reader.getNumPresets(), 1);
    const auto& preset = *reader.getPreset (0);
    EXPECT_EQ (preset.getName(), "EQ Held");
    EXPECT_TRUE (preset.isPropertyIncluded (FilterEditorKeys::midiFilter));
    EXPECT_TRUE (preset.isProcessorIncluded (f.rig.eqInDrums->getProcessorId()));
    EXPECT_FALSE (preset.isProcessorIncluded (f.rig.loose->getProcessorId()));
    EXPECT_TRUE (preset.getFilterTree().getChildWithName ("PluginFilter").hasProperty (juce::String (f.rig.loose->getProcessorId())))
        << "the filter's own tree keeps its form";
}

TEST (GuiGlobalSnapshotFilterEditor, AFileWithOnlyTheDefaultSetsTheDefaultAndNoPresets)
{
    struct Case { const char* name; juce::String content; bool setsDefault; };
    // The second case shows that the name of the root element does not matter, only the filter
    // inside it. The last two offer no filter to read, so the default must stay as it was.
    const Case cases[] = {
        { "default only", "<GlobalSnapshotFilterPresets><GlobalSnapshotFilter name=\"Mine\"><SnapshotFilter>"
                          "<GlobalFilter viewSet=\"1\"/><PluginFilter><Processor id=\"77\" filtered=\"1\"/></PluginFilter>"
                          "</SnapshotFilter></GlobalSnapshotFilter></GlobalSnapshotFilterPresets>", true },
        { "any root type", "<Other><GlobalSnapshotFilter name=\"Mine\"><SnapshotFilter><GlobalFilter viewSet=\"1\"/>"
                           "<PluginFilter/></SnapshotFilter></GlobalSnapshotFilter></Other>", true },
        { "malformed", "<GlobalSnapshotFilterPresets><GlobalSnapshotFilter", false },
        { "empty root", "<GlobalSnapshotFilterPresets/>", false }
    };

    for (const auto& c : cases)
    {
        velunor::test::GlobalSnapshotRig rig;
        auto& defaults = rig.snapshots().getDefaultFilter();
        // Cleared before the editor exists, so a set flag afterwards can only come from the file.
        defaults.setPropertyIncluded (FilterEditorKeys::viewSet, false);
        // The file has to be in place before the next editor is built, because the constructor is
        // what reads it.
        ASSERT_TRUE (GlobalSnapshotFilterEditor::getPresetsFile().replaceWithText (c.content));

        GlobalSnapshotFilterEditor editor ({}, rig.model.get());
        EXPECT_EQ (editor.getNumPresets(), 0) << c.name;
        EXPECT_EQ (defaults.isPropertyIncluded (FilterEditorKeys::viewSet), c.setsDefault) << c.name;
        if (c.setsDefault)
        {
            EXPECT_EQ (defaults.getName(), "Mine") << c.name;
        }
        if (juce::String (c.name) == "default only")
        {
            EXPECT_TRUE (defaults.isProcessorIncluded (77));
        }
        // Removed after each case, so the presets file does not reach the next case or a later
        // test.
        GlobalSnapshotFilterEditor::getPresetsFile().deleteFile();
    }
}

TEST (GuiGlobalSnapshotFilterEditor, TheDialogSitsBesideTheTreeWithinTheScreen)
{
    // The dialog is 450 wide and goes left of the tree while its x stays at 10 or more: 460 - 450
    // = 10 fits, but 459 - 450 = 9 moves it to the tree's right edge, 459 + 300 = 759. Its y is
    // the tree's, raised if needed to end at the bottom: 800 - 500 = 300 instead of 400, and 400 -
    // 500 = -100 in the last row.
    struct Case { juce::Rectangle<int> tree; int userHeight; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { { 900, 100, 300, 400 }, 800, { 450, 100, 450, 500 } },   // left of the tree
        { { 459, 100, 300, 400 }, 800, { 759, 100, 450, 500 } },   // x 9 < 10: right of it
        { { 460, 100, 300, 400 }, 800, { 10, 100, 450, 500 } },    // x 10: still left
        { { 900, 400, 300, 400 }, 800, { 450, 300, 450, 500 } },   // raised to end at the bottom
        { { 0, 0, 300, 400 },     400, { 300, -100, 450, 500 } }
    };

    for (const auto& c : cases)
        EXPECT_EQ (GlobalSnapshotFilterDialog::placeBesideTree ({ 450, 500 }, c.tree, c.userHeight), c.expected) << c.tree.toString();
}

TEST (GuiGlobalSnapshotFilterEditor, ASnapshotDeletedWhileTheDialogShowsItLeavesTheEditorWithoutAFilter)
{
    FilterEditorFixture f;
    // The dialog has an editor of its own, which is the one tested here. The fixture supplies the
    // rig and the snapshot, and its own editor stays unbound.
    GlobalSnapshotFilterDialog dialog (f.rig.model.get());
    auto& editor = dialog.getEditor();
    EXPECT_EQ (editor.getWidth(), 450);
    EXPECT_EQ (editor.getHeight(), 500);
    editor.setSnapshot (f.snapshot);
    f.snapshot->getFilter().setPropertyIncluded (FilterEditorKeys::chainOrder, true);
    dialog.showWindow();
    velunor::test::pumpFor (200);
    velunor::test::VirtualDisplay::saveSnapshot (dialog, "GuiGlobalSnapshotFilterEditor-dialog");

    // After this call f.snapshot no longer points to a live object and must not be used. Both
    // trees are read without pumping, so they have to lose the snapshot within the call.
    f.rig.snapshots().deleteSnapshot (f.snapshot);
    EXPECT_EQ (editor.getFunctionsTree().getFilter(), nullptr);
    EXPECT_EQ (editor.getProcessorsTree().getSnapshot(), nullptr);

    // Every action does nothing; painting and clicking are safe.
    editor.getFunctionsTree().findItem (FilterEditorKeys::tempoSync)->itemClicked (filterEditorClick (editor.getFunctionsTree(), 100));
    editor.getFunctionsTree().findItem (FilterEditorKeys::midiCategory)->itemClicked (filterEditorClick (editor.getFunctionsTree(), 100));
    dynamic_cast<juce::Button*> (editor.findChildWithID ("allButton"))->triggerClick();
    editor.saveNewPreset();
    editor.useAsDefaultFilter();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (GlobalSnapshotFilterEditor::getPresetsFile().existsAsFile()) << "nothing saved, no default taken";
    EXPECT_TRUE (dialog.createComponentSnapshot (dialog.getLocalBounds()).isValid());

    // Escape and the close button hide it; it is not deleted.
    dialog.closeButtonPressed();
    EXPECT_FALSE (dialog.isVisible());
}
