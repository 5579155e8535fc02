// The chain view, the patch grid and the wire view against a real model: what the main content
// relies on (rows that follow the chains, label areas that follow the router, stored node
// positions, zoom).
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ChainViewComp.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/PatchGridXpointArea.h"
#include "ui/routing/WireView.h"
#include "rig/TestAppContext.h"

namespace
{
    // Members are built in the order they are declared and destroyed in reverse, so the model must
    // stay ahead of the window manager that uses it. A test creates its view after the fixture, so
    // the view goes first.
    struct RoutingViewsFixture
    {
        ChainManager& chains() const            { return *model->getProcessorManager()->getChainManager(); }
        AudioEngine::Router& router() const     { return model->getAudioCore()->getRouter(); }

        std::shared_ptr<ProcessorChain> addChain (const juce::String& name) const
        {
            return velunor::test::makeStereoChain (chains(), name);
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
        MeterUpdater meters { 12 };
    };

    // A row without a chain is listed as "-", so a stray row shows up in the comparison instead of
    // being skipped.
    juce::StringArray chainRowNames (const ChainViewComp& view)
    {
        juce::StringArray names;

        for (int i = 0; i < view.getNumRows(); ++i)
            names.add (view.getRowChain (i) != nullptr ? view.getRowChain (i)->getName() : "-");

        return names;
    }
}

//==============================================================================
TEST (ChainViewComp, RowsFollowTheChainsAndMoveToANewIndex)
{
    RoutingViewsFixture f;
    // This chain exists before the view does, so its row has to come from the view's construction
    // and needs no message.
    auto drums = f.addChain ("Drums");
    ChainViewComp view (*f.model, f.chains(), f.windows, f.commands, f.meters);
    view.setSize (800, 400);
    EXPECT_EQ (chainRowNames (view), juce::StringArray ("Drums"));

    auto keys = f.addChain ("Keys");
    auto vocals = f.addChain ("Vocals");
    // The view hears of new chains through messages from the chain manager, so they are delivered
    // here before the rows are read.
    f.chains().dispatchPendingMessages();
    EXPECT_EQ (chainRowNames (view), juce::StringArray ({ "Drums", "Keys", "Vocals" }));

    // The rows are read without a dispatch after a move, so moveChain() has to bring them up to
    // date itself.
    view.moveChain (vocals.get(), 0);
    EXPECT_EQ (chainRowNames (view), juce::StringArray ({ "Vocals", "Drums", "Keys" }));
    EXPECT_EQ (juce::Array<int> ({ vocals->getChainOrder(), drums->getChainOrder(), keys->getChainOrder() }), juce::Array<int> ({ 0, 1, 2 }))
        << "the chain order follows the rows";
    // Index 17 lies far past the three rows and is taken as the last place, so Vocals ends at
    // index 2.
    view.moveChain (vocals.get(), 17);
    EXPECT_EQ (chainRowNames (view), juce::StringArray ({ "Drums", "Keys", "Vocals" }));

    f.chains().removeChain (keys.get(), false);
    f.chains().dispatchPendingMessages();
    EXPECT_EQ (chainRowNames (view), juce::StringArray ({ "Drums", "Vocals" }));

    // A click on a row's head selects its chain.
    auto* found = view.getContainer().getRow (1);
    ASSERT_NE (found, nullptr);
    // A single click without a drag, at (10, 10) inside the row. The row is called directly, so
    // the view need not be on screen.
    found->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        found, found, juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (f.windows.getSelectedProcessorId(), (unsigned int) vocals->getProcessorId());
}

//==============================================================================
TEST (PatchGridView, LabelAreasFollowTheRouterAndACrosspointTogglesTheConnection)
{
    RoutingViewsFixture f;
    // Set before the grid is built, so both hardware nodes have channels from the start.
    f.router().setHardwareChannelCounts (2, 2);
    auto drums = f.addChain ("Drums");
    PatchGridView grid (f.model.get());
    grid.setSize (800, 800);
    auto& sources = grid.getSourceStrip();
    auto& destinations = grid.getDestinationStrip();

    EXPECT_NE (sources.findNode (AudioEngine::Router::hardwareInputNodeId), nullptr);
    EXPECT_NE (destinations.findNode (AudioEngine::Router::hardwareOutputNodeId), nullptr);
    // Finding channel 1 shows that the chain has at least two rows, as a missing channel would
    // give -1.
    EXPECT_GE (sources.findIndexForChannel (drums->getProcessorId(), 1), 0);
    EXPECT_EQ (sources.findNode (AudioEngine::Router::hardwareOutputNodeId), nullptr) << "an output has no sources";

    // A chain that joins the model gets its rows and columns at once.
    auto keys = f.addChain ("Keys");
    // No messages are dispatched after the chain is added, so the strips must already know it when
    // they are asked.
    EXPECT_GE (sources.findIndexForChannel (keys->getProcessorId(), 0), 0);
    EXPECT_GE (destinations.findIndexForChannel (keys->getProcessorId(), 1), 0);

    // Hardware input 1 to the first input of the drums, through the matrix cell.
    const auto row = sources.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 0);
    const auto column = destinations.findIndexForChannel (drums->getProcessorId(), 0);
    // An index of -1 would turn the toggles below into calls without effect, so the test stops
    // here instead.
    ASSERT_GE (row, 0);
    ASSERT_GE (column, 0);

    // The column comes first, then the row. The first toggle makes the connection and the same
    // call again removes it.
    grid.getMatrix().toggleCell (column, row);
    EXPECT_TRUE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, drums->getProcessorId(), 0));
    grid.getMatrix().toggleCell (column, row);
    EXPECT_FALSE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, drums->getProcessorId(), 0));

    const auto before = f.router().getConnections().size();
    // One call leaves the strip past its end and the other before its start, each with a valid
    // index on the other axis, so either bound alone has to stop the toggle.
    grid.getMatrix().toggleCell (9999, row);
    grid.getMatrix().toggleCell (column, -1);
    EXPECT_EQ (f.router().getConnections().size(), before) << "a cell outside the strips is no connection";
}

TEST (PatchGridView, UpdateChannelNamesReadsTheNewChannelCounts)
{
    RoutingViewsFixture f;
    f.router().setHardwareChannelCounts (2, 2);
    PatchGridView grid (f.model.get());
    // The same pointer is read after the update, so the node must be resized in place and not
    // replaced by a new one.
    auto* hardware = grid.getSourceStrip().findNode (AudioEngine::Router::hardwareInputNodeId);
    ASSERT_NE (hardware, nullptr);

    EXPECT_EQ (hardware->getHeight(), 2 * PatchGridNode::cellSize);
    // Going from two to four inputs should double the node's height once updateChannelNames() has
    // read the new count.
    f.router().setHardwareChannelCounts (4, 2);
    grid.updateChannelNames();
    EXPECT_EQ (hardware->getHeight(), 4 * PatchGridNode::cellSize);
    // The node's stored layout has to follow too, not just its height.
    EXPECT_EQ (hardware->getLayoutCopy().getMainOutputChannels(), 4);
}

//==============================================================================
TEST (WireView, NodePositionsAreStoredAndRestoredByNodeId)
{
    RoutingViewsFixture f;
    auto drums = f.addChain ("Drums");
    WireView wires (*f.model, f.windows, f.commands, velunor::test::TestAppContext::settings());
    auto& graph = wires.getGraphView();
    const auto drumsId = drums->getProcessorId();

    graph.setNodePosition (drumsId, { 410, 220 });
    graph.setNodePosition (AudioEngine::Router::hardwareInputNodeId, { 5, 6 });

    juce::ValueTree stored ("WireView");
    // Adds a child "Nodes" to the given tree, with one "WireViewNode" for each node of the graph.
    graph.saveNodePositions (stored);
    const auto nodes = stored.getChildWithName ("Nodes");
    ASSERT_EQ (nodes.getNumChildren(), graph.getNumNodes());
    EXPECT_TRUE (nodes.getChild (0).hasType ("WireViewNode"));
    // The id is stored as a 64-bit value; a plain int property would fail this check.
    EXPECT_TRUE (nodes.getChild (0)["NodeId"].isInt64());

    // Moves both nodes away first, so that the positions checked below can only come from the
    // restore.
    graph.setNodePosition (drumsId, { 0, 0 });
    graph.setNodePosition (AudioEngine::Router::hardwareInputNodeId, { 1, 1 });
    graph.restoreNodePositions (stored);
    EXPECT_EQ (graph.getNodePosition (drumsId), juce::Point<int> (410, 220));
    EXPECT_EQ (graph.getNodePosition (AudioEngine::Router::hardwareInputNodeId), juce::Point<int> (5, 6));

    struct Case { const char* name; juce::ValueTree tree; juce::Point<int> expected; };
    // Builds a stored tree with an entry for the hardware input alone, using the same type and
    // property names as a saved one.
    const auto onlyHardwareInput = [] (int x, int y)
    {
        juce::ValueTree tree ("WireView"), list ("Nodes"), node ("WireViewNode");
        node.setProperty ("NodeId", (juce::int64) AudioEngine::Router::hardwareInputNodeId, nullptr);
        node.setProperty ("XPos", x, nullptr);
        node.setProperty ("YPos", y, nullptr);
        list.appendChild (node, nullptr);
        tree.appendChild (list, nullptr);
        return tree;
    };

    // The cases run in order on one graph, and Drums has to keep (410, 220) through both. A
    // default ValueTree is an invalid one.
    const Case cases[] = {
        { "an invalid tree changes nothing", {},                       { 410, 220 } },
        { "a node without an entry stays",   onlyHardwareInput (7, 8), { 410, 220 } },
    };

    for (const auto& c : cases)
    {
        graph.restoreNodePositions (c.tree);
        EXPECT_EQ (graph.getNodePosition (drumsId), c.expected) << c.name;
    }

    // Shows that the second case was really applied: its only entry moved the hardware input from
    // (5, 6) to (7, 8) while Drums stayed.
    EXPECT_EQ (graph.getNodePosition (AudioEngine::Router::hardwareInputNodeId), juce::Point<int> (7, 8));
}

TEST (WireView, ZoomScalesTheGraphByATenthEachStep)
{
    RoutingViewsFixture f;
    WireView wires (*f.model, f.windows, f.commands, velunor::test::TestAppContext::settings());

    wires.zoomIn();
    EXPECT_FLOAT_EQ (wires.getZoom(), 1.1f);
    // Each step multiplies the current zoom, so a step in and a step out do not cancel: 1.0 * 1.1
    // = 1.1, then 1.1 * 0.9 = 0.99.
    wires.zoomOut();
    EXPECT_FLOAT_EQ (wires.getZoom(), 0.99f);
    // mat00 is the horizontal scale of the transform, so the zoom must reach the graph component
    // and not just the stored number.
    EXPECT_FLOAT_EQ (wires.getGraphView().getTransform().mat00, 0.99f);
}

TEST (WireView, TheGraphFollowsNodesJoiningAndLeavingTheRouter)
{
    RoutingViewsFixture f;
    WireView wires (*f.model, f.windows, f.commands, velunor::test::TestAppContext::settings());
    auto& graph = wires.getGraphView();
    // The graph may hold nodes before any chain is added, so the later counts are taken relative
    // to this one.
    const auto before = graph.getNumNodes();

    auto drums = f.addChain ("Drums");
    f.router().dispatchPendingMessages();
    // Brings the graph in line with the router's current nodes; the counts are read after this
    // call both times.
    graph.updateNodes();
    EXPECT_EQ (graph.getNumNodes(), before + 1);
    const auto placed = graph.getNodePosition (drums->getProcessorId());
    // A node the graph does not know reports (-1, -1), so an x of 0 or more means that the new
    // node was given a place.
    EXPECT_GE (placed.x, 0);

    f.chains().removeChain (drums.get(), false);
    graph.updateNodes();
    EXPECT_EQ (graph.getNumNodes(), before);
    // The chain object is still alive through the local pointer, but the graph has dropped its
    // node and no longer has a position for the id.
    EXPECT_EQ (graph.getNodePosition (drums->getProcessorId()), juce::Point<int> (-1, -1));
}
