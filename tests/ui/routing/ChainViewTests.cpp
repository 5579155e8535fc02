// The chain view on a real model: rows bound by chain order (and every chain a row when the
// stored orders are damaged), chain moves, the scroll that follows the selection, the plug-in
// rows with their add buttons and the plug-in chooser, the plug-in boxes and the head boxes.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "services/SettingsKeys.h"
#include "app/widgets/MarvessaLookAndFeel.h"
#include "model/PluginContainer.h"
#include "model/SnapshotListBase.h"
#include "project/ProjectManager.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/ChainViewRig.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridNode.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/ColourPalettePicker.h"

using namespace velunor::test;

namespace
{
    /** Counts the structure changes of one code that a processor reports. */
    struct ChainViewStructureCounter final : vnProcessorListener
    {
        // Registered for as long as the counter lives, so the processor has to outlive it.
        explicit ChainViewStructureCounter (VnProcessorBase& p) : processor (p)   { processor.addProcessorListener (this); }
        ~ChainViewStructureCounter() override                                    { processor.removeProcessorListener (this); }

        void processorChanged (VnProcessorBase*) override {}
        void processorStructureChanged (VnProcessorBase*, int code) override   { codes.add (code); }

        VnProcessorBase& processor;
        // Each code is kept in the order it came, repeats included, so comparing the whole list
        // also shows a change told twice.
        juce::Array<int> codes;
    };

    juce::StringArray chainViewRowNames (const ChainViewComp& view)
    {
        juce::StringArray names;

        // A row without a chain appears as "-", so a missing binding shows up in the comparison
        // instead of shortening the list.
        for (int i = 0; i < view.getNumRows(); ++i)
            names.add (view.getRowChain (i) != nullptr ? view.getRowChain (i)->getName() : "-");

        return names;
    }

    juce::Colour chainViewPixel (juce::Component& c, int x, int y)
    {
        // The component is painted anew into an image for each call, so it need not be on screen.
        // At scale 1.0 the image's pixels are the component's own coordinates.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }
}

//==============================================================================
TEST (GuiChainView, RowsFollowTheChainsByOrderAndEveryChainGetsARow)
{
    ChainViewRig rig;
    auto& container = rig.view.getContainer();

    // An empty project: the add-chain button alone.
    EXPECT_EQ (container.getNumRows(), 0);
    // The container is one pitch of 119 higher than its rows need, for the add-chain button: 119
    // with no row, 4 * 119 = 476 with three. The button sits 40 below the top of that last strip.
    EXPECT_EQ (container.getHeight(), 119);
    EXPECT_EQ (container.getAddChainButton().getBounds(), juce::Rectangle<int> (36, 40, 34, 34));
    EXPECT_EQ (container.getAddChainButton().getComponentID(), "add-new-chain-button");

    auto drums = rig.addChain ("Drums");
    auto keys = rig.addChain ("Keys");
    auto vocals = rig.addChain ("Vocals");
    EXPECT_EQ (chainViewRowNames (rig.view), juce::StringArray ({ "Drums", "Keys", "Vocals" }));
    EXPECT_EQ (container.getHeight(), 4 * 119);
    // Row 2 starts at 2 * 119 = 238; its height of 115 leaves 4 pixels to the next pitch.
    EXPECT_EQ (rig.row (2).getBounds(), juce::Rectangle<int> (0, 238, container.getWidth(), 115));
    EXPECT_EQ (container.getAddChainButton().getPosition(), juce::Point<int> (36, 3 * 119 + 40));

    // A removal deletes the first row object; the others are bound again by chain order.
    auto* secondRow = &rig.row (1);
    rig.chains().removeChain (drums.get(), false);
    rig.chains().dispatchPendingMessages();
    EXPECT_EQ (&rig.row (0), secondRow);
    EXPECT_EQ (chainViewRowNames (rig.view), juce::StringArray ({ "Keys", "Vocals" }));

    // A move to the row's own index still writes every order and tells the chain's listeners.
    ChainViewStructureCounter keysChanges (*keys);
    // The order is spoilt on purpose: Keys is in row 0 already, so only an actual write can bring
    // the 7 back to 0.
    keys->setChainOrder (7);
    rig.view.moveChain (keys.get(), 0);
    EXPECT_EQ (keys->getChainOrder(), 0);
    EXPECT_EQ (vocals->getChainOrder(), 1);
    EXPECT_EQ (keysChanges.codes, juce::Array<int> (vnProcessorListener::chainRestoredOrMoved));

    // A chain without a row: nothing moves and nothing is told.
    auto stray = std::make_shared<ProcessorChain> (rig.model.get());
    // This chain is made directly and not by the chain manager, so no row is bound to it. Its
    // order of 5 would show an unwanted write.
    ChainViewStructureCounter strayChanges (*stray);
    stray->setChainOrder (5);
    rig.view.moveChain (stray.get(), 0);
    rig.view.moveChain (nullptr, 0);
    EXPECT_EQ (chainViewRowNames (rig.view), juce::StringArray ({ "Keys", "Vocals" }));
    EXPECT_EQ (stray->getChainOrder(), 5);
    EXPECT_TRUE (strayChanges.codes.isEmpty());

    // An index past the end is taken as the last row, so Keys goes from row 0 to row 1.
    rig.view.moveChain (keys.get(), 99);
    EXPECT_EQ (chainViewRowNames (rig.view), juce::StringArray ({ "Vocals", "Keys" }));
}

TEST (GuiChainView, DamagedStoredOrdersKeepTheirSequenceAreWrittenDenseAndTheViewsAreTold)
{
    // The orders are given to A, B and C in that order, and rows is what the view should show from
    // top to bottom. The last field tells whether the view has to write the orders anew.
    struct Case { const char* name; juce::Array<int> orders; juce::StringArray rows; bool rewritten; };
    // In the first case A has 2, B 0 and C 1, each row number once, so B, C, A stands as stored.
    // With -1, 3, 1 the sorted sequence is A, C, B, and they are written as 0, 1, 2. With 1, 0, 0
    // the chains B and C tie and stay in the order they were added, ahead of A.
    const Case cases[] = {
        { "dense orders bind the rows",         { 2, 0, 1 },    { "B", "C", "A" }, false },
        { "a repeat and a gap",                 { 0, 0, 5 },    { "A", "B", "C" }, true },
        { "negative and past the rows",         { -1, 3, 1 },   { "A", "C", "B" }, true },
        { "all past the rows",                  { 5, 2, 9 },    { "B", "A", "C" }, true },
        { "a repeat keeps the chains' order",   { 1, 0, 0 },    { "B", "C", "A" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChainViewRig rig;
        int told = 0;
        rig.view.getContainer().onChainOrdersWritten = [&told] { ++told; };
        juce::Array<std::shared_ptr<ProcessorChain>> made;

        for (auto* name : { "A", "B", "C" })
            made.add (rig.addChain (name));

        // Adding the chains may have written orders too; the count starts again so that it covers
        // the damaged orders alone.
        told = 0;

        for (int i = 0; i < made.size(); ++i)
            made[i]->setChainOrder (c.orders[i]);

        // The rows are bound again by the manager's change message. Sending one here lets the view
        // meet all three new orders together.
        rig.chains().sendChangeMessage();
        rig.chains().dispatchPendingMessages();

        EXPECT_EQ (chainViewRowNames (rig.view), c.rows);
        EXPECT_EQ (told, c.rewritten ? 1 : 0);

        // Whatever was stored, each chain's order ends up equal to its row number.
        for (int row = 0; row < rig.view.getNumRows(); ++row)
            EXPECT_EQ (rig.view.getRowChain (row)->getChainOrder(), row) << "row " << row;
    }
}

TEST (GuiChainView, ThePatchGridFollowsTheOrdersTheChainViewWritesAnew)
{
    ScopedCommandManager commands;
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    // The whole interface is built instead of the chain view rig, because this test needs the
    // patch grid and the chain view on one model.
    auto ui = std::make_unique<UiComponent> (model.get());
    auto& chains = *model->getProcessorManager()->getChainManager();
    auto& grid = *dynamic_cast<PatchGridView*> (ui->getView (3));
    auto& chainView = *dynamic_cast<ChainViewComp*> (ui->getView (1));

    juce::Array<std::shared_ptr<ProcessorChain>> made;

    for (auto* name : { "A", "B", "C" })
        made.add (makeStereoChain (chains, name));

    ASSERT_TRUE (pumpPostedMessages());

    // The chains' rows in the grid's source strip, top to bottom.
    const auto gridChains = [&grid]
    {
        juce::StringArray names;
        auto& strip = grid.getSourceStrip();

        // The strip can hold nodes of other processors as well; the cast keeps the chains and
        // passes over the rest.
        for (int i = 0; i < strip.getNumNodes(); ++i)
            if (auto* chain = dynamic_cast<ProcessorChain*> (strip.getNode (i)->getProcessor()))
                names.add (chain->getName());

        return names;
    };

    ASSERT_EQ (gridChains(), juce::StringArray ({ "A", "B", "C" }));

    // Orders as a damaged project leaves them, then the chain manager's change message (as a
    // load sends it): the chain view keeps their sequence, and the grid shows the same.
    const int damaged[] = { 5, 2, 9 };

    for (int i = 0; i < made.size(); ++i)
        made[i]->setChainOrder (damaged[i]);

    // A has 5, B 2 and C 9, so the sequence is B, A, C.
    chains.sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return chainViewRowNames (chainView) == juce::StringArray ({ "B", "A", "C" }); }))
        << chainViewRowNames (chainView).joinIntoString (",");
    // The grid is read without another wait: it has to have followed by the time the chain view
    // shows the new sequence.
    EXPECT_EQ (gridChains(), juce::StringArray ({ "B", "A", "C" }));

    ui.reset();
}

// The model's meter clock is the one the views' meters tick with: the chain view's (a chain's
// head box, a plug-in's box) and a plug-in window's bar register with it and leave it as they go.
TEST (GuiChainView, TheMetersOfTheChainViewAndOfAPluginWindowTickWithTheModelsMeterClock)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // A window opened by the insertion would bring its own meters and upset the counts below.
    TestAppContext::settings().setValue (SettingsKeys::openPluginWindowWhenAdding, false);
    // The clock is not set active, as the test counts registrations and needs no ticks. Declared
    // before the model, it outlives the meters that leave it.
    MeterUpdater clock (12);
    auto context = TestAppContext::make();
    context.meterUpdater = &clock;
    DataModule::Ptr model (new DataModule (context));
    auto ui = std::make_unique<UiComponent> (model.get());
    auto& chains = *model->getProcessorManager()->getChainManager();

    auto chain = makeStereoChain (chains, "Metered");
    // The counts go up in twos: the chain's head box brings two meters, the plug-in's box makes it
    // four and the window's bar six.
    EXPECT_TRUE (pumpUntil ([&] { return clock.getNumMeters() == 2; })) << clock.getNumMeters() << " meters";

    juce::PluginDescription unknown;
    // No such file has to exist: the plug-in serves here as something to bind a box and a window
    // to.
    unknown.pluginFormatName = "VST3";
    unknown.name = unknown.descriptiveName = "Clocked";
    unknown.fileOrIdentifier = "/nowhere/Clocked.vst3";
    auto plugin = model->getProcessorManager()->createPlugin (unknown, 0, chain.get(), true);
    ASSERT_NE (plugin, nullptr);
    chain->insertPlugin (plugin, -1);
    EXPECT_TRUE (pumpUntil ([&] { return clock.getNumMeters() == 4; })) << clock.getNumMeters() << " meters";

    auto& windows = ui->getPluginWindowManager();
    windows.showWindow (plugin->getProcessorId(), false);
    ASSERT_NE (windows.getWindow (plugin->getProcessorId()), nullptr);
    // The window's meters are there as soon as it is shown, without a wait; after hiding it, their
    // leaving is waited for.
    EXPECT_EQ (clock.getNumMeters(), 6);

    windows.hideWindow (plugin->getProcessorId());
    EXPECT_TRUE (pumpUntil ([&] { return clock.getNumMeters() == 4; })) << clock.getNumMeters() << " meters";
    ui.reset();
    // With the views destroyed no meter may stay registered, or the clock would go on ticking a
    // deleted one.
    EXPECT_EQ (clock.getNumMeters(), 0);
}

TEST (GuiChainView, ASelectedChainIsScrolledIntoViewUnlessItsRowTopIsInView)
{
    ChainViewRig rig;
    rig.view.setSize (600, 300);
    juce::Array<std::shared_ptr<ProcessorChain>> made;

    // Six chains make the container 7 * 119 = 833 high. In a view of 300 it can scroll to at least
    // 533, enough to bring row 4 at 476 to the very top.
    for (int i = 0; i < 6; ++i)
        made.add (rig.addChain ("Chain " + juce::String (i)));

    const auto eq = rig.scan (TestPlugins::testGain());
    auto plugin = rig.addPlugin (*made[5], eq);
    rig.view.resized();
    auto& viewport = rig.view.getViewport();

    // The expected top is the viewport's scroll position after the step.
    struct Step { const char* name; unsigned int id; int expectedTop; };
    // Each step starts from the scroll position the one before left. Row 1 begins at 119, inside
    // the range named in its step while the view is at 0, so nothing moves. Row 4 at 476 is
    // outside and is brought to the top; from there row 0 lies above and brings the view back to
    // 0.
    const Step steps[] = {
        { "a plug-in never scrolls",                       (unsigned int) plugin->getProcessorId(),  0 },
        { "row top within the visible top and bottom - 120", (unsigned int) made[1]->getProcessorId(), 0 },
        { "a row below comes to the top",                  (unsigned int) made[4]->getProcessorId(), 4 * 119 },
        { "selected again: it is in view",                 (unsigned int) made[4]->getProcessorId(), 4 * 119 },
        { "a row above comes to the top",                  (unsigned int) made[0]->getProcessorId(), 0 },
    };

    for (const auto& step : steps)
    {
        rig.windows.getSelectionSet().selectOnly (step.id);
        // The selection's message is delivered here, so the scroll position can be read right
        // after it.
        rig.windows.getSelectionSet().dispatchPendingMessages();
        EXPECT_EQ (viewport.getViewPositionY(), step.expectedTop) << step.name;
    }
}

//==============================================================================
TEST (GuiChainPluginRow, BoxesAndAddButtonsFollowTheChainAndTheChooserInsertsAtTheButton)
{
    ChainViewRig rig;
    ScriptedPrompts prompts;
    const auto gain = rig.scan (TestPlugins::testGain());
    auto drums = rig.addChain ("Drums");
    auto& row = rig.row (0).getPluginRow();

    // An empty chain: one add button, and the row keeps the width it was made with.
    EXPECT_EQ (row.getNumAddButtons(), 1);
    EXPECT_EQ (row.getWidth(), 50);

    juce::Array<std::shared_ptr<PluginContainer>> plugins;

    for (int i = 0; i < 3; ++i)
    {
        plugins.add (rig.addPlugin (*drums, gain));
        plugins.getLast()->setName ("P" + juce::String (i), true);
    }

    EXPECT_EQ (row.getNumBoxes(), 3);
    EXPECT_EQ (row.getNumAddButtons(), 4);
    // Each plug-in takes 217 pixels, a box of 188 and a gap of 29, and one more gap stands before
    // the first box. Three plug-ins give 651 + 29 = 680.
    EXPECT_EQ (row.getWidth(), 3 * 217 + 29);
    EXPECT_EQ (row.getBox (1)->getBounds(), juce::Rectangle<int> (29 + 217, 0, 188, row.getHeight()));
    // An add button sits 2 pixels into its gap, so the one behind the third box is at 653.
    EXPECT_EQ (row.getAddButton (3)->getX(), 2 + 217 * 3);
    // The identifier holds the chain's name and the button's number counted from 1, and both have
    // to follow a rename.
    EXPECT_EQ (row.getAddButton (0)->getComponentID(), "add-plugin-button-Drums-1");

    drums->setName ("Bass", true);
    EXPECT_EQ (row.getAddButton (0)->getComponentID(), "add-plugin-button-Bass-1");
    EXPECT_EQ (row.getAddButton (3)->getComponentID(), "add-plugin-button-Bass-4");

    // The third add button inserts the chosen plug-in between the second and the third.
    prompts.expectPlugin (gain.createIdentifierString());
    // The answer is scripted before the click, as the chooser takes it when it opens. Button 2
    // inserts at index 2, which moves P2 from there to index 3.
    row.getAddButton (2)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return drums->getNumPlugins() == 4; }));
    EXPECT_EQ (drums->getPlugin (2)->getPluginDescription().name, gain.name);
    EXPECT_EQ (ChainViewRig::pluginNames (*drums)[3], "P2");

    // A dismissed chooser, and a pick that cannot be loaded, change nothing.
    const auto gone = copyToScratch (TestPlugins::dpfThreeBandEq());
    // The description is taken while the copy still exists, so the chooser can offer a plug-in
    // whose file is gone when it is picked.
    const auto missing = rig.scan (gone);
    ASSERT_TRUE (gone.deleteFile());
    const auto before = ChainViewRig::pluginNames (*drums);

    for (const bool picksTheMissingOne : { false, true })
    {
        if (picksTheMissingOne)
            prompts.expectPlugin (missing.createIdentifierString());
        else
            prompts.expectNoPlugin();

        row.getAddButton (0)->triggerClick();
        // An answered chooser is not the end of it: the insertion or the error comes after, so the
        // posted messages are let through before the names are compared.
        ASSERT_TRUE (pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
        ASSERT_TRUE (pumpPostedMessages());   // what the answer set off has had its turn
        EXPECT_EQ (ChainViewRig::pluginNames (*drums), before) << (picksTheMissingOne ? "the missing plug-in" : "dismissed");
    }

    bool errorShown = false;

    // The requests of the whole test are searched, as the choosers are recorded among them.
    for (const auto& request : prompts.getRequests())
        errorShown = errorShown || (request.kind == ModalPrompts::Kind::message && request.title == "Error loading plugin");

    EXPECT_TRUE (errorShown) << missing.name;

    // Removing the first plug-in deletes the first box object and binds the others again.
    auto* secondBox = row.getBox (1);
    // Four plug-ins become three. The pointer to the second box stays valid because the first box
    // object is the one deleted.
    drums->removePlugin (drums->getPlugin (0));
    EXPECT_EQ (row.getBox (0), secondBox);
    EXPECT_EQ (row.getNumBoxes(), 3);
    EXPECT_EQ (row.getBox (0)->getPlugin(), drums->getPlugin (0));

    drums->removePlugin (drums->getPlugin (0));
    // Two plug-ins are left: 2 * 217 + 29 = 463, with one add button more than there are boxes.
    EXPECT_EQ (row.getWidth(), 463);
    EXPECT_EQ (row.getNumAddButtons(), 3);
}

//==============================================================================
TEST (GuiChainPlugBox, InfoLinePlaceholderBusWarningSnapshotNamesAndListen)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ChainViewRig rig;
    ScriptedPrompts prompts;
    auto chain = rig.addChain ("Keys");

    // Makers up to 10 characters are shown whole, longer ones cut with a full stop.
    struct Maker { juce::File file; const char* shown; };
    // The first maker has seven letters and passes whole. The second keeps its first ten
    // characters, the space among them, and then gets the full stop.
    const Maker makers[] = {
        { TestPlugins::dpfThreeBandEq(), " by DISTRHO (VST) " },
        { TestPlugins::dragonflyRoom(),  " by Michael Wi. (VST) " },
    };

    for (const auto& maker : makers)
    {
        auto plugin = rig.addPlugin (*chain, rig.scan (maker.file));
        ASSERT_NE (plugin, nullptr);
        auto* box = rig.box (0, chain->getNumPlugins() - 1);
        EXPECT_TRUE (box->getTypeLabel().getText().contains (maker.shown)) << box->getTypeLabel().getText();
        EXPECT_EQ (box->getNameLabel().getText(), plugin->getName());
    }

    auto* box = rig.box (0, 0);
    auto plugin = box->getPlugin();
    // A fixed size keeps the pixel positions below on the same parts of the box.
    box->setSize (188, 111);
    const auto normal = juce::Colour (0xff363636);
    EXPECT_EQ (chainViewPixel (*box, 100, 27), normal);

    // The look of a placeholder, and of a selected one.
    plugin->setPlaceholder (1);
    box->repaint();
    EXPECT_EQ (chainViewPixel (*box, 100, 27), juce::Colour (0xffff097a).darker (0.4f));
    rig.windows.getSelectionSet().selectOnly ((unsigned int) plugin->getProcessorId());
    // The selection brightens the placeholder's colour instead of replacing it, so both states can
    // be told at once. The pixel at the left edge belongs to the selection's frame.
    EXPECT_EQ (chainViewPixel (*box, 100, 27), juce::Colour (0xffff097a).darker (0.4f).brighter (0.19f));
    EXPECT_EQ (chainViewPixel (*box, 0, 60), juce::Colour (0xff29aae1));
    // The normal look is restored, so the pictures below differ by the warning alone.
    plugin->setPlaceholder (0);

    // The bus warning in the top right corner.
    const auto withoutWarning = box->createComponentSnapshot (box->getLocalBounds());
    plugin->setBusLayoutUnsupported (true);
    const auto withWarning = box->createComponentSnapshot (box->getLocalBounds());
    plugin->setBusLayoutUnsupported (false);
    // The square from x 168 to 183 has to change clearly, while the area below and to the left of
    // it must stay the same to the pixel.
    EXPECT_GT (ScreenPixels::countDifferentPixels (withoutWarning.getClippedImage ({ 168, 2, 15, 15 }),
                                                   withWarning.getClippedImage ({ 168, 2, 15, 15 }), 8), 10);
    EXPECT_EQ (ScreenPixels::countDifferentPixels (withoutWarning.getClippedImage ({ 0, 30, 160, 80 }),
                                                   withWarning.getClippedImage ({ 0, 30, 160, 80 }), 0), 0);

    // "ShowSnapshotNamesInChain" swaps the picture for the active snapshot's name.
    auto& settings = *rig.model->getSettings();
    auto* snapshots = plugin->getSnapshotList();
    snapshots->addNewSnapshot ("Verse");
    snapshots->setActiveSnapshot (snapshots->getSnapshot (0));
    snapshots->dispatchPendingMessages();
    // The label takes the name of the active snapshot even while it is hidden; the setting decides
    // whether it is seen.
    EXPECT_EQ (box->getSnapshotLabel().getText(), "Verse");
    EXPECT_FALSE (box->getSnapshotLabel().isVisible());
    settings.setValue (SettingsKeys::showSnapshotNamesInChain.toString(), true);
    ASSERT_TRUE (pumpUntil ([&] { return box->getSnapshotLabel().isVisible(); }));
    EXPECT_FALSE (box->isShowingThumbnail());
    EXPECT_EQ (box->getSnapshotLabel().getX(), 25);
    settings.setValue (SettingsKeys::showSnapshotNamesInChain.toString(), false);
    ASSERT_TRUE (pumpUntil ([&] { return ! box->getSnapshotLabel().isVisible(); }));

    // Listen is ignored in solo-in-place mode.
    juce::Button* listen = nullptr;

    for (auto* child : box->getChildren())
        if (child->getName() == "listenButton")
            listen = dynamic_cast<juce::Button*> (child);

    ASSERT_NE (listen, nullptr);
    auto& sip = rig.model->getProjectManager()->getProject().getUseSIPmode();
    // The setter puts the project's mode back when the test ends, also when an assertion leaves it
    // early and after the direct change to false below.
    const juce::ScopedValueSetter<bool> solo (sip, true);
    // The handler is called directly, so both modes are tried on the same button without a
    // pointer.
    box->buttonClicked (listen);
    EXPECT_FALSE (plugin->isListenActive());
    sip = false;
    box->buttonClicked (listen);
    EXPECT_TRUE (plugin->isListenActive());
}

TEST (GuiChainPlugBox, MeterWidthsFollowTheChannelCountsAndTheNameLabelRenames)
{
    // A sampler with direct outputs: more than four outputs get a 48-pixel meter.
    ChainViewRig rig;
    // The sampler belongs to no chain; a box can be bound to a plug-in on its own.
    auto sampler = rig.create (rig.scan (juce::File ("/usr/lib/vst/lsp-plugins/multisampler-x12-do.so")));
    ASSERT_NE (sampler, nullptr);
    // These two set up the case: more than four outputs ask for the 48-pixel meter, up to four
    // inputs for the 24-pixel one.
    ASSERT_GT (sampler->getTotalNumOutputChannels(), 4);
    ASSERT_LT (sampler->getTotalNumInputChannels(), 5);

    ChainPlugBox box (rig.windows, rig.meters);
    box.setSize (188, 111);
    box.setPlugin (sampler);
    // The meters start at y 54 and end 2 pixels above the bottom: 111 - 54 - 2 = 55 high.
    EXPECT_EQ (box.getInputMeter().getBounds(), juce::Rectangle<int> (2, 54, 24, 111 - 54 - 2));
    EXPECT_EQ (box.getOutputMeter().getBounds(), juce::Rectangle<int> (188 - 48 - 2, 54, 48, 111 - 54 - 2));
    // The label is 188 - 48 - 24 - 3 = 113 wide, so from x 25 it ends at 138, where the output
    // meter begins.
    EXPECT_EQ (box.getSnapshotLabel().getBounds(), juce::Rectangle<int> (25, 54, 188 - 48 - 24 - 3, 111 - 54 - 2));

    // Eight inputs and two outputs (a placeholder takes any layout): the wide meter on the left,
    // the snapshot label beside it from x 49.
    juce::PluginDescription gone;
    gone.name = gone.descriptiveName = "Gone";
    gone.pluginFormatName = "VST3";
    gone.fileOrIdentifier = "/nonexistent/Gone.vst3";
    auto wideInput = rig.manager().createPlugin (gone, 0, nullptr, true);
    ASSERT_NE (wideInput, nullptr);
    ASSERT_TRUE (wideInput->isPlaceholder());
    // Eight channels on input bus 0, then two on output bus 0, the mirror image of the sampler's
    // case.
    wideInput->setBusChannelCountByIndex (8, 0, true);
    wideInput->setBusChannelCountByIndex (2, 0, false);
    ASSERT_EQ (wideInput->getTotalNumInputChannels(), 8);
    ASSERT_EQ (wideInput->getTotalNumOutputChannels(), 2);

    ChainPlugBox wideBox (rig.windows, rig.meters);
    wideBox.setSize (188, 111);
    wideBox.setPlugin (wideInput);
    EXPECT_EQ (wideBox.getInputMeter().getBounds(), juce::Rectangle<int> (2, 54, 48, 111 - 54 - 2));
    EXPECT_EQ (wideBox.getOutputMeter().getBounds(), juce::Rectangle<int> (188 - 24 - 2, 54, 24, 111 - 54 - 2));
    // The two meters have changed sides, so the width is 113 again; from x 49 the label ends at
    // 162, where the narrow output meter begins.
    EXPECT_EQ (wideBox.getSnapshotLabel().getBounds(), juce::Rectangle<int> (49, 54, 188 - 24 - 48 - 3, 111 - 54 - 2));
    wideBox.setPlugin (nullptr);

    // The synchronous notification runs the label's listener inside this call, as an edit by the
    // user would, so the new name can be checked right away.
    box.getNameLabel().setText ("Drum Kit", juce::sendNotificationSync);
    EXPECT_EQ (sampler->getName(), "Drum Kit");

    auto chain = rig.addChain ("Wide");
    rig.row (0).getHeadBox().getNameLabel().setText ("Surround", juce::sendNotificationSync);
    EXPECT_EQ (chain->getName(), "Surround");
    // The rename made in the head box reaches the add buttons of the same row.
    EXPECT_EQ (rig.row (0).getPluginRow().getAddButton (0)->getComponentID(), "add-plugin-button-Surround-1");
    box.setPlugin (nullptr);
}

TEST (GuiChainPlugBox, ABoxWhosePluginWasDeletedIsEmptyAndInert)
{
    ChainViewRig rig;
    auto plugin = rig.create (rig.scan (TestPlugins::testGain()));
    ChainPlugBox box (rig.windows, rig.meters);
    box.setPlugin (plugin);
    ASSERT_EQ (box.getPlugin(), plugin);
    EXPECT_EQ (box.getInputMeter().getSource(), static_cast<MeterSource*> (plugin.get()));

    rig.manager().removePlugin (plugin);
    // With the manager's plug-in removed, this lets go of the test's own reference. The box then
    // gives null, so it does not keep the plug-in alive itself.
    plugin.reset();
    EXPECT_EQ (box.getPlugin(), nullptr);

    // Each button, a right press and a selection change are sent to the empty box; they have to
    // pass without a plug-in behind them.
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            box.buttonClicked (button);

    box.mouseDown (ChainViewRig::pressOn (box, { 90.0f, 80.0f }, juce::ModifierKeys::rightButtonModifier));
    box.changeListenerCallback (&rig.windows.getSelectionSet());
    // The id 0 means that nothing is selected, so the press selected nothing.
    EXPECT_EQ (rig.windows.getSelectedProcessorId(), 0u);
    EXPECT_EQ (chainViewPixel (box, 100, 80), juce::Colour (0xff363636));
}

//==============================================================================
TEST (GuiChainHeadBox, FormatDelayTextGroupBadgeAndSoloColours)
{
    ChainViewRig rig;
    // The rig's view outlives this object, so it is taken off the view again at the end.
    MarvessaLookAndFeel marvessa;
    rig.view.setLookAndFeel (&marvessa);
    auto chain = rig.addChain ("Keys");
    auto other = rig.addChain ("Bass");
    auto& head = rig.row (0).getHeadBox();
    EXPECT_EQ (head.getBounds(), juce::Rectangle<int> (2, 2, 132, 111));

    struct Format { const char* name; juce::Array<juce::AudioChannelSet> inputs; const char* shown; };
    // One and two input channels have short names, other counts are shown as a number; 5.1 has six
    // channels.
    const Format formats[] = {
        { "mono",       { juce::AudioChannelSet::mono() },              "M" },
        { "stereo",     { juce::AudioChannelSet::stereo() },            "St" },
        { "six",        { juce::AudioChannelSet::create5point1() },     "6" },
        { "no input",   {},                                             "0" },
    };

    for (const auto& format : formats)
    {
        // The settings are read afresh for each format and only the input buses are replaced, so
        // the outputs stay as they are.
        ProcessorChain::ChainSettings settings;
        chain->getSettings (settings);
        settings.busesLayout.inputBuses = format.inputs;
        chain->applySettings (settings, true, false);
        EXPECT_EQ (head.getFormatText(), juce::String (format.shown)) << format.name;
    }

    // The total delay, to a tenth of a millisecond.
    ChainInputBox unbound (rig.chains(), rig.windows, rig.meters);
    // A box without a chain still shows its initial text, which differs from the "0.0ms" of a
    // chain with no delay.
    EXPECT_EQ (unbound.getDelayLabel().getText(), "00 ms");
    EXPECT_EQ (head.getDelayLabel().getText(), "0.0ms");
    chain->setManualDelayMs (12.5f);
    chain->setDelayMode (ProcessorChain::manualDelay);
    // The value and the mode are both set before the chain tells its listeners, so the label is
    // written from the finished state.
    chain->notifyProcessorChanged();
    EXPECT_EQ (head.getDelayLabel().getText(), "12.5ms");

    // A time-align group shows its number on the group's palette colour.
    chain->setDelayMode (ProcessorChain::timeAlignGroup);
    chain->setAdcGroup (3);
    // The pixel lies on the badge. The picture is painted anew, so the group's colour shows
    // without a notification.
    EXPECT_EQ (chainViewPixel (head, 90, 85), marvessa.getPaletteColour (3));
    chain->setDelayMode (ProcessorChain::noDelay);
    EXPECT_NE (chainViewPixel (head, 90, 85), marvessa.getPaletteColour (3));

    // Solo colours: the soloed chain's listen button turns green when on, a chain muted by
    // the solo shows its listen button in the mute colour.
    auto& otherHead = rig.row (1).getHeadBox();
    juce::Component* listen = nullptr;
    juce::Component* otherListen = nullptr;

    // The name has a capital L here, unlike "listenButton" in a plug-in's box, and the comparison
    // tells the two apart.
    for (auto* child : head.getChildren())
        if (child->getName() == "ListenButton")
            listen = child;

    for (auto* child : otherHead.getChildren())
        if (child->getName() == "ListenButton")
            otherListen = child;

    ASSERT_TRUE (listen != nullptr && otherListen != nullptr);
    chain->setSoloed (true);
    chain->notifyStateChanged();
    // The test sets the muted state itself instead of relying on the solo of the first chain, so
    // each colour is checked against a known state.
    other->setMutedBySolo (true);
    other->notifyStateChanged();
    EXPECT_EQ (listen->findColour (IconButton::backgroundOnColourId), juce::Colour (0xff99eb3f));
    EXPECT_EQ (otherListen->findColour (IconButton::backgroundColourId), juce::Colour (0xffff097a));
    other->setMutedBySolo (false);
    other->notifyStateChanged();
    // The button has to drop the mute colour again once the state is cleared and told.
    EXPECT_NE (otherListen->findColour (IconButton::backgroundColourId), juce::Colour (0xffff097a));

    rig.view.setLookAndFeel (nullptr);
}

TEST (GuiChainHeadBox, RealClicksMidiMuteWithCtrlOptionsMenuAndTheColourStrip)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ChainViewRig rig;
    ScriptedPrompts prompts;
    auto keys = rig.addChain ("Keys");
    auto bass = rig.addChain ("Bass");
    rig.view.setSize (700, 300);
    ShownComponent shown (rig.view, { 40, 40 }, "Head box");
    auto& head = rig.row (0).getHeadBox();

    // The child is looked up at each click and its centre given in screen coordinates, as the real
    // pointer needs. An unknown name is recorded as a failure and gives the origin.
    const auto centreOf = [&head] (const juce::String& name)
    {
        for (auto* child : head.getChildren())
            if (child->getName() == name)
                return child->getScreenBounds().getCentre();

        ADD_FAILURE() << name;
        return juce::Point<int>();
    };

    // A plain click changes this chain only; with Ctrl the other chains get the opposite.
    bass->setMidiMute (true, false, false);
    // Bass starts muted, so it shows both behaviours: the plain clicks mute and unmute Keys and
    // leave it muted, while the Ctrl click mutes Keys and unmutes it.
    ASSERT_TRUE (clickPointerAt (centreOf ("midiMuteButton")));
    EXPECT_TRUE (keys->isMidiMuted());
    EXPECT_TRUE (bass->isMidiMuted());
    ASSERT_TRUE (clickPointerAt (centreOf ("midiMuteButton")));
    EXPECT_FALSE (keys->isMidiMuted());
    ASSERT_TRUE (clickPointerAt (centreOf ("midiMuteButton"), { 1, 1, "ctrl" }));
    EXPECT_TRUE (keys->isMidiMuted());
    EXPECT_FALSE (bass->isMidiMuted());

    // The options menu is the chain menu without its add-plug-in entry.
    juce::StringArray items;
    // The entries are copied while the menu is being answered, and the scripted 0 then closes it
    // without a choice.
    prompts.onMenu = [&items] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);
    };
    prompts.expectMenuItem (0);
    ASSERT_TRUE (clickPointerAt (centreOf ("optionsButton")));
    ASSERT_TRUE (pumpUntil ([&] { return ! items.isEmpty(); }));
    EXPECT_TRUE (items.contains ("Settings")) << items.joinIntoString (", ");
    EXPECT_FALSE (items.contains ("Add new plugin to chain"));

    // Only a right click on the colour strip opens the palette; a left click there selects.
    const auto strip = head.localPointToGlobal (head.getColourStrip().getCentre().toInt());
    // Right clicks on the name label and the bypass button come first, so the check for open
    // call-outs below covers them together with the left click on the strip.
    ASSERT_TRUE (clickPointerAt (centreOf ("chainNameLabel"), { 3, 1, {} }));
    ASSERT_TRUE (clickPointerAt (centreOf ("bypassButton"), { 3, 1, {} }));
    ASSERT_TRUE (clickPointerAt (strip));
    // Keys gets selected by the left click, which proves that the pointer did reach the strip.
    EXPECT_TRUE (pumpUntil ([&] { return rig.windows.getSelectedProcessorId() == (unsigned int) keys->getProcessorId(); }));
    ASSERT_TRUE (pumpPostedMessages());   // a palette would be launched by now
    EXPECT_TRUE (ShownComponent::openCallOuts().isEmpty());

    ASSERT_TRUE (clickPointerAt (strip, { 3, 1, {} }));
    ASSERT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().size() == 1; }));
    auto* picker = dynamic_cast<ColourPalettePicker*> (ShownComponent::openCallOuts()[0]->getChildComponent (0));
    ASSERT_NE (picker, nullptr);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*ShownComponent::openCallOuts()[0], "GuiChainHeadBox-palette").existsAsFile());
    // The colour is the chain's as soon as the click is through; the call-out then closes by
    // itself, which takes further messages.
    ASSERT_TRUE (clickPointerAt (picker->getButton (2)->getScreenBounds().getCentre()));
    EXPECT_EQ (keys->getColour(), juce::Colour (0xfff3ff33));
    EXPECT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().isEmpty(); }));
}
