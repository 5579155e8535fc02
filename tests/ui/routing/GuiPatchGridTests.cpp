// The patch grid on the test's display with the real pointer: clicks and diagonal drags on the
// matrix change the router, the matrix and the label strips show what the router holds and
// where the pointer is, the show/hide switches work by click, and the three viewports scroll
// together. The model has no device: 8 virtual inputs and 8 virtual outputs are its hardware.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "app/widgets/IconButton.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "engine/RoutingTestHelpers.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/LinkedViewport.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/PatchGridXpointArea.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <tuple>

using namespace velunor::test;

namespace
{
    constexpr int patchGridTailSourceId = 400;        // two outputs, no inputs: the last rows
    constexpr int patchGridTailDestinationId = 401;   // two inputs, no outputs: the last columns

    /** A grid of 8 hardware inputs (rows 0 to 7) and 8 hardware outputs (columns 0 to 7), a
        stereo chain, and two test nodes at the end of the strips, shown on the display. */
    struct GuiPatchGridFixture
    {
        explicit GuiPatchGridFixture (juce::Point<int> size = { 900, 700 })
        {
            // Without a device the audio core lays the hardware nodes out to its virtual channels.
            auto& core = *model->getAudioCore();

            for (int i = 0; i < 8; ++i)
            {
                core.addVirtualInputChannel();
                core.addVirtualOutputChannel();
            }

            EXPECT_EQ (router().getNumHardwareInputChannels(), 8);
            EXPECT_EQ (router().getNumHardwareOutputChannels(), 8);
            drums = makeStereoChain (chains(), "Drums");
            grid.emplace (model.get());
            grid->setSize (size.x, size.y);
            shown.emplace (*grid, juce::Point<int> (10, 10), "Patch grid");
        }

        ~GuiPatchGridFixture()
        {
            shown.reset();
            grid.reset();
        }

        /** Adds the two tail nodes: they come after the fixed nodes and before the chains. */
        void addTailNodes()
        {
            tailSource = addProcessor (router(), patchGridTailSourceId, "Tail Out", 0, 2);
            tailDestination = addProcessor (router(), patchGridTailDestinationId, "Tail In", 2, 0);
            grid->getSourceStrip().addProcessorNode (tailSource.get());
            grid->getDestinationStrip().addProcessorNode (tailDestination.get());
        }

        ChainManager& chains() const            { return *model->getProcessorManager()->getChainManager(); }
        AudioEngine::Router& router() const     { return model->getAudioCore()->getRouter(); }
        PatchGridXpointArea& matrix() const     { return grid->getMatrix(); }

        /** The screen position of the centre of a matrix cell, plus an offset. */
        juce::Point<int> cellOnScreen (int column, int row, juce::Point<int> offset = {}) const
        {
            return matrix().localPointToGlobal (juce::Point<int> (column * 25 + 12, row * 25 + 12)) + offset;
        }

        /** The colour the matrix paints at the centre of a cell. */
        juce::Colour cellColour (int column, int row) const
        {
            return matrix().createComponentSnapshot (matrix().getLocalBounds(), true, 1.0f)
                .getPixelAt (column * 25 + 12, row * 25 + 12);
        }

        /** The router's audio connections as (source, channel, destination, channel) tuples. */
        std::set<std::tuple<int, int, int, int>> connections() const
        {
            std::set<std::tuple<int, int, int, int>> routes;

            for (const auto& c : router().getConnections())
                if (! c.isMidi)
                    routes.insert ({ c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId });

            return routes;
        }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        std::shared_ptr<ProcessorChain> drums;
        std::shared_ptr<RoutingTestProcessor> tailSource, tailDestination;
        std::optional<PatchGridView> grid;
        std::optional<ShownComponent> shown;
    };

    IconButton* patchGridButton (PatchGridView& grid, const juce::String& name)
    {
        for (auto* child : grid.getChildren())
            if (child->getName() == name)
                return dynamic_cast<IconButton*> (child);

        return nullptr;
    }
}

//==============================================================================
TEST (GuiPatchGrid, AClickConnectsAndDisconnectsAfterTheRoutersBroadcastAndARefusedCellStaysEmpty)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiPatchGridFixture f;
    f.grid->setShowAudioCueOutputs (false);   // its 16 rows would push the chain's off the screen
    auto& sources = f.grid->getSourceStrip();
    auto& destinations = f.grid->getDestinationStrip();
    const auto drumsId = f.drums->getProcessorId();
    const auto green = juce::Colour (0xff99eb3f);

    // Hardware input 3 into the drums' left input.
    const auto row = sources.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 2);
    const auto column = destinations.findIndexForChannel (drumsId, 0);
    ASSERT_EQ (row, 2);
    ASSERT_GE (column, 8);
    EXPECT_NE (f.cellColour (column, row), green);

    ASSERT_TRUE (clickPointerAt (f.cellOnScreen (column, row)));
    EXPECT_TRUE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 2, drumsId, 0));
    EXPECT_TRUE (pumpUntil ([&] { return f.matrix().getConnections().isConnected (AudioEngine::Router::hardwareInputNodeId, 2, drumsId, 0); }));
    EXPECT_EQ (f.cellColour (column, row), green);

    // What reached the screen: the cell, drawn over the hover bands.
    const auto onScreen = [&] { return ScreenPixels::grab ({ f.cellOnScreen (column, row), f.cellOnScreen (column, row) + juce::Point<int> (1, 1) }).getPixelAt (0, 0); };
    EXPECT_TRUE (pumpUntil ([&] { return onScreen().getARGB() == green.getARGB(); })) << onScreen().toDisplayString (true);

    ASSERT_TRUE (clickPointerAt (f.cellOnScreen (column, row)));
    EXPECT_FALSE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 2, drumsId, 0));
    EXPECT_TRUE (pumpUntil ([&] { return f.cellColour (column, row) != green; }));

    // The drums' output onto their own input: the router refuses, nothing changes anywhere.
    f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, AudioEngine::Router::hardwareOutputNodeId, 0, 0, true);
    const auto before = f.connections();
    const auto ownRow = sources.findIndexForChannel (drumsId, 0);
    ASSERT_GE (ownRow, 0);
    ASSERT_TRUE (f.grid->getGridViewport().getScreenBounds().contains (f.cellOnScreen (column, ownRow)));
    ASSERT_TRUE (clickPointerAt (f.cellOnScreen (column, ownRow)));
    EXPECT_EQ (f.connections(), before);
    pumpUntil ([&] { return f.matrix().getConnections().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, AudioEngine::Router::hardwareOutputNodeId, 0); });
    EXPECT_NE (f.cellColour (column, ownRow), green);
    EXPECT_EQ (f.cellColour (0, 0), green) << "the matrix shows the connection made outside it";

    // The pointer stands on (column, ownRow): both strips mark it.
    EXPECT_TRUE (pumpUntil ([&] { return f.matrix().getHoveredCell() == juce::Point<int> (column, ownRow); }));
    EXPECT_TRUE (pumpUntil ([&] { return sources.getNodeAtIndex (ownRow)->getHighlightOffset() == 0
                                      && destinations.getNodeAtIndex (column)->getHighlightOffset() == 0; }));
    EXPECT_EQ (sources.findNode (AudioEngine::Router::hardwareInputNodeId)->getHighlightOffset(), -1);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.grid, "GuiPatchGrid-hovered").existsAsFile());
}

TEST (GuiPatchGrid, ADragTogglesTheRunAlongTheDiagonalFromThePressedCell)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiPatchGridFixture f;
    f.grid->setShowAudioCueOutputs (false);
    f.addTailNodes();
    auto& sources = f.grid->getSourceStrip();
    auto& destinations = f.grid->getDestinationStrip();
    const auto lastRow = sources.findIndexForChannel (patchGridTailSourceId, 1);
    const auto lastColumn = destinations.findIndexForChannel (patchGridTailDestinationId, 1);
    ASSERT_GE (lastRow, 8);
    ASSERT_GE (lastColumn, 8);

    // Chains come after the tail nodes: hide them, so that the tails end both strips.
    f.grid->setShowChainOutputs (false);
    f.grid->setShowChainInputs (false);
    ASSERT_EQ (f.matrix().getHeight(), (sources.findIndexForChannel (patchGridTailSourceId, 1) + 1) * 25);
    const auto tailRow = sources.findIndexForChannel (patchGridTailSourceId, 0);
    const auto tailColumn = destinations.findIndexForChannel (patchGridTailDestinationId, 0);
    ASSERT_EQ (f.matrix().getWidth(), (tailColumn + 2) * 25);

    using Route = std::tuple<int, int, int, int>;
    const auto hw = [] (int column, int row) { return Route { AudioEngine::Router::hardwareInputNodeId, row, AudioEngine::Router::hardwareOutputNodeId, column }; };

    struct Case { const char* name; juce::Point<int> pressed, offset; std::set<Route> toggled; };
    const Case cases[] = {
        { "80 px right",     { 2, 3 }, { 80, 0 },  { hw (2, 3), hw (3, 4), hw (4, 5) } },
        { "60 px upward",    { 2, 3 }, { 0, -60 }, { hw (2, 3), hw (3, 4) } },
        { "under 25 px",     { 2, 3 }, { 20, 10 }, { hw (2, 3) } },
        { "past the last row and column", { tailColumn, tailRow }, { 80, 0 },
          { Route { patchGridTailSourceId, 0, patchGridTailDestinationId, 0 }, Route { patchGridTailSourceId, 1, patchGridTailDestinationId, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Connected cells along the run are toggled as well: one of them is set before the drag.
        const auto preset = *c.toggled.begin();
        f.router().addConnection (std::get<0> (preset), std::get<2> (preset), std::get<1> (preset), std::get<3> (preset), true);
        const auto before = f.connections();
        ASSERT_TRUE (dragPointer (f.cellOnScreen (c.pressed.x, c.pressed.y), f.cellOnScreen (c.pressed.x, c.pressed.y, c.offset), 4));

        std::set<Route> changed;
        const auto after = f.connections();
        std::set_symmetric_difference (before.begin(), before.end(), after.begin(), after.end(), std::inserter (changed, changed.end()));
        EXPECT_EQ (changed, c.toggled);
        EXPECT_EQ (after.count (preset), 0u) << "the connected cell of the run went";
        EXPECT_FALSE (f.matrix().isDragging());
        EXPECT_EQ (f.matrix().getDragEnd().x, -1);

        for (const auto& route : after)
            f.router().removeConnection (std::get<0> (route), std::get<1> (route), std::get<2> (route), std::get<3> (route), true);
    }

    // While a drag of 80 px runs, its three cells are drawn light green and the hover bands sit
    // one cell further on.
    ASSERT_TRUE (movePointerTo (f.cellOnScreen (2, 3)));
    waitOutDoubleClick();
    ASSERT_TRUE (runXdotool ({ "mousedown", "1" }));
    realPointerLastPressMs() = juce::Time::getMillisecondCounter();

    for (int step = 1; step <= 4; ++step)
    {
        const auto point = f.cellOnScreen (2, 3, { 20 * step, 0 });
        ASSERT_TRUE (runXdotool ({ "mousemove", juce::String (point.x), juce::String (point.y) }));
    }

    EXPECT_TRUE (pumpUntil ([&] { return f.matrix().isDragging() && f.matrix().getDragEnd() == juce::Point<int> (5, 6); }));
    EXPECT_EQ (f.matrix().getHoveredCell(), juce::Point<int> (5, 6));
    EXPECT_TRUE (pumpUntil ([&] { return sources.getNodeAtIndex (6)->getHighlightOffset() == 6 * 25
                                      && destinations.getNodeAtIndex (5)->getHighlightOffset() == 5 * 25; }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (f.cellColour (2 + i, 3 + i).getARGB(), 0xffccf59fu) << "cell " << i;

    EXPECT_NE (f.cellColour (5, 6).getARGB(), 0xffccf59fu);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.grid, "GuiPatchGrid-dragging").existsAsFile());

    ASSERT_TRUE (runXdotool ({ "mouseup", "1" }));
    EXPECT_TRUE (pumpUntil ([&] { return ! f.matrix().isDragging(); }));
    EXPECT_EQ (f.connections(), (std::set<Route> { hw (2, 3), hw (3, 4), hw (4, 5) }));
}

TEST (GuiPatchGrid, ASwitchStoredFalseStartsHiddenAndAClickShowsTheGroupAndStoresTrue)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    auto& settings = TestAppContext::settings();
    settings.setValue (SettingsKeys::patchGridShowChainOut.toString(), false);
    settings.setValue (SettingsKeys::patchGridShowHWO.toString(), false);
    GuiPatchGridFixture f;
    auto& sources = f.grid->getSourceStrip();
    const auto drumsId = f.drums->getProcessorId();

    struct Case { const char* button; const juce::Identifier& key; bool hiddenAtStart; std::function<bool()> groupShown; };
    const Case cases[] = {
        { "showChainOutputsButton",    SettingsKeys::patchGridShowChainOut, true,
          [&] { return sources.findIndexForChannel (drumsId, 0) >= 0; } },
        { "showHwOutputsButton",       SettingsKeys::patchGridShowHWO,      true,
          [&] { return f.grid->getDestinationStrip().findIndexForChannel (AudioEngine::Router::hardwareOutputNodeId, 0) >= 0; } },
        { "showHwInputsButton",        SettingsKeys::patchGridShowHWI,      false,
          [&] { return sources.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 0) >= 0; } },
        { "showChainInputsButton",     SettingsKeys::patchGridShowChainIn,  false,
          [&] { return f.grid->getDestinationStrip().findIndexForChannel (drumsId, 0) >= 0; } },
        { "showAudiocueOutputsButton", SettingsKeys::patchGridShowAudioCue, false,
          [&] { auto* node = sources.findNode (159); return node != nullptr && node->isVisible(); } },
    };

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.grid, "GuiPatchGrid-groups-hidden").existsAsFile());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        auto* button = patchGridButton (*f.grid, c.button);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getToggleState(), c.hiddenAtStart) << "a switch is on while its group is hidden";
        EXPECT_EQ (c.groupShown(), ! c.hiddenAtStart);
        EXPECT_NE (button->getShownImage(), nullptr);

        ASSERT_TRUE (clickPointerAt (button->getScreenBounds().getCentre()));
        EXPECT_EQ (c.groupShown(), c.hiddenAtStart);
        EXPECT_EQ (button->getToggleState(), ! c.hiddenAtStart);
        EXPECT_EQ (settings.getBoolValue (c.key, ! c.hiddenAtStart), c.hiddenAtStart);
    }

    // Rows hidden and shown again keep their cells in order.
    EXPECT_EQ (sources.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 0), -1);
    EXPECT_EQ (sources.findIndexForChannel (drumsId, 1), sources.findIndexForChannel (drumsId, 0) + 1);
}

TEST (GuiPatchGrid, TheRowLabelsFollowTheGridAndTheColumnLabelsMoveIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiPatchGridFixture f ({ 420, 400 });
    for (auto name : { "Keys", "Bass", "Vocals", "Choir", "Brass", "Strings" })
        makeStereoChain (f.chains(), name);

    auto& gridPort = f.grid->getGridViewport();
    auto& rowPort = f.grid->getSourceViewport();
    auto& columnPort = f.grid->getDestinationViewport();
    ASSERT_GT (f.matrix().getHeight(), gridPort.getHeight());
    ASSERT_GT (f.matrix().getWidth(), gridPort.getWidth());

    gridPort.setViewPosition (0, 100);
    EXPECT_TRUE (pumpUntil ([&] { return rowPort.getViewPositionY() == 100; }));
    EXPECT_EQ (columnPort.getViewPositionX(), 0);

    // The wheel over the column labels scrolls them sideways, and the grid with them.
    ASSERT_TRUE (movePointerTo (columnPort.getScreenBounds().getCentre()));
    ASSERT_TRUE (runXdotool ({ "click", "--repeat", "3", "--delay", "50", "5" }));
    EXPECT_TRUE (pumpUntil ([&] { return columnPort.getViewPositionX() > 0 && gridPort.getViewPositionX() == columnPort.getViewPositionX(); }))
        << columnPort.getViewPositionX() << " " << gridPort.getViewPositionX();
    EXPECT_EQ (rowPort.getViewPositionY(), 100);
    EXPECT_EQ (gridPort.getViewPositionY(), 100);
}

TEST (GuiPatchGrid, TheLastRowComesFullyIntoViewAboveTheMatrixsScrollBar)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    GuiPatchGridFixture f ({ 900, 400 });
    auto& gridPort = f.grid->getGridViewport();
    auto& rowPort = f.grid->getSourceViewport();

    // Both areas as high as what they show: the row labels scroll as far as the matrix.
    const auto sameHeight = [&] { return rowPort.getViewHeight() == gridPort.getViewHeight(); };
    ASSERT_LT (f.matrix().getWidth(), gridPort.getWidth());
    EXPECT_FALSE (gridPort.getHorizontalScrollBar().isVisible());
    EXPECT_TRUE (sameHeight());

    // Chains enough to make the matrix wider than its area: its scroll bar appears, and the
    // row labels' area gives up the same height.
    for (int i = 0; i < 30; ++i)
        makeStereoChain (f.chains(), "Chain " + juce::String (i + 1));

    ASSERT_TRUE (pumpUntil ([&] { return gridPort.getHorizontalScrollBar().isVisible(); }));
    ASSERT_GT (f.matrix().getHeight(), gridPort.getViewHeight());
    EXPECT_TRUE (pumpUntil (sameHeight)) << rowPort.getViewHeight() << " " << gridPort.getViewHeight();

    // The row labels wheeled to their end with the real pointer: the matrix follows, and its
    // last row shows whole above the scroll bar, beside its label.
    ASSERT_TRUE (movePointerTo (rowPort.getScreenBounds().getCentre()));
    const auto rowEnd = f.grid->getSourceStrip().getHeight() - rowPort.getViewHeight();
    ASSERT_TRUE (runXdotool ({ "click", "--repeat", "60", "--delay", "10", "5" }));
    EXPECT_TRUE (pumpUntil ([&] { return rowPort.getViewPositionY() == rowEnd && gridPort.getViewPositionY() == rowEnd; }))
        << rowPort.getViewPositionY() << " " << gridPort.getViewPositionY() << " of " << rowEnd;
    EXPECT_GE (gridPort.getViewPositionY() + gridPort.getViewHeight(), f.matrix().getHeight());

    // The matrix scrolled to its end: the labels come along to the same place.
    gridPort.setViewPosition (0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return rowPort.getViewPositionY() == 0; }));
    gridPort.setViewPosition (0, 100000);
    EXPECT_TRUE (pumpUntil ([&] { return gridPort.getViewPositionY() > 0 && rowPort.getViewPositionY() == gridPort.getViewPositionY(); }))
        << rowPort.getViewPositionY() << " " << gridPort.getViewPositionY();
    EXPECT_GE (gridPort.getViewPositionY() + gridPort.getViewHeight(), f.matrix().getHeight());

    ASSERT_TRUE (pumpPostedMessages());
    VirtualDisplay::saveSnapshot (*f.grid, "patch-grid-scrolled-to-the-last-row");
}
