// Dragging in the wire view with the real pointer on the test's display: the lasso, moving a
// selection with its wires, and wires made, moved and removed by dragging their ends (with the
// patch grid following), and pictures of a graph of real plug-ins, mid-drag and zoomed.
#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "rig/RealPointer.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/PatchGridXpointArea.h"
#include "ui/routing/WireViewRig.h"

#include <functional>

using namespace velunor::test;

namespace
{
    /** Presses the left button at one screen position, moves in steps to another, runs the check
        while the button is still down, and lets go; waits for each step to be seen. */
    bool wireDragHolding (juce::Point<int> from, juce::Point<int> to, const std::function<void()>& whileHeld, int steps = 8)
    {
        if (! movePointerTo (from))
            return false;

        auto mouse = PointerEventWatch::mouse();
        waitOutDoubleClick();
        const auto clicksBefore = PointerEventWatch::clicksSoFar();
        bool ok = runXdotool ({ "mousedown", "1" });
        realPointerLastPressMs() = juce::Time::getMillisecondCounter();
        ok = ok && pumpUntil ([&] { return PointerEventWatch::clicksSoFar() > clicksBefore && mouse.isDragging(); }, realPointerEventLimitMs);

        juce::Component::SafePointer<juce::Component> holder (mouse.getComponentUnderMouse());
        PointerEventWatch watch (holder.getComponent());
        const auto down = mouse.getLastMouseDownPosition().roundToInt();
        auto previous = from;

        for (int step = 1; step <= steps && ok; ++step)
        {
            const auto point = from + (to - from) * step / steps;
            ok = runXdotool ({ "mousemove", juce::String (point.x), juce::String (point.y) });

            if (ok && point != previous)
                ok = pumpUntil ([&] { return holder == nullptr || watch.hasSeenDragBy (point - down); }, realPointerEventLimitMs);

            previous = point;
        }

        if (ok && whileHeld)
            whileHeld();

        ok = runXdotool ({ "mouseup", "1" }) && ok;
        return pumpUntil ([&mouse] { return ! mouse.isDragging(); }, realPointerEventLimitMs) && ok;
    }

    /** A point of a wire's curve at t (0 the source end, 1 the destination end), in graph
        coordinates: the cubic the wire draws. */
    juce::Point<int> wirePointAt (const ConnectorComponent& wire, float t)
    {
        juce::Point<float> p1, p2;
        wire.getEndPoints (p1, p2);
        const juce::Point<float> c1 (p1.x, p1.y + 0.33f * (p2.y - p1.y)), c2 (p2.x, p1.y + 0.66f * (p2.y - p1.y));
        const auto u = 1.0f - t;
        return (p1 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p2 * (t * t * t)).roundToInt();
    }

    /** The centre of a pin in graph coordinates, as a snapped wire end lies. */
    juce::Point<float> wirePinCentre (GraphView& graph, int nodeId, int channel, bool isInput)
    {
        auto* node = graph.getNodeForId (nodeId);
        auto* pin = node->getPin (channel, isInput);
        return { (float) (node->getX() + pin->getX() + pin->getWidth() / 2), (float) (node->getY() + pin->getY() + pin->getHeight() / 2) };
    }

    /** Three test nodes in a shown wire view: A (two audio outputs and a MIDI output), B (two
        audio inputs and a MIDI input) and C and D (two of each). */
    struct WireDragRig : WireViewRig
    {
        WireDragRig()
        {
            addNode (a, "A", 0, 2, false, true);
            addNode (b, "B", 2, 0, true, false);
            addNode (c, "C", 2, 2);
            addNode (d, "D", 2, 2);
            graph().setNodePosition (a, { 250, 300 });
            graph().setNodePosition (b, { 560, 260 });
            graph().setNodePosition (c, { 560, 470 });
            graph().setNodePosition (d, { 850, 470 });
            graph().setNodePosition (LTCreader::processorId, { 960, 200 });   // out of B's way
            show();
        }

        ConnectorComponent* wireFor (int s, int sc, int dn, int dc) const   { return graph().getConnectorFor ({ s, sc, dn, dc }); }

        static constexpr int a = 300, b = 301, c = 302, d = 303;
    };
}

//==============================================================================
TEST (GuiWireDrag, TheLassoSelectsNodesFullyInsideAndDraggingOneSelectedNodeMovesAllWithTheirWires)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    WireDragRig f;
    auto& graph = f.graph();
    ASSERT_TRUE (f.router().addConnection (WireDragRig::a, WireDragRig::b, 0, 0, true));
    ASSERT_TRUE (f.router().addConnection (WireDragRig::a, WireDragRig::c, 1, 1, true));
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNumConnectors() == 2; }));

    // A band around A and B, and across half of C.
    const auto& nodeC = *graph.getNodeForId (WireDragRig::c);
    ASSERT_TRUE (dragPointer (f.graphOnScreen ({ 240, 230 }), f.graphOnScreen ({ 840, nodeC.getY() + nodeC.getHeight() / 2 })));
    const auto selected = graph.getSelection().getItemArray();
    EXPECT_EQ (selected.size(), 2);
    EXPECT_TRUE (selected.contains (graph.getNodeForId (WireDragRig::a)));
    EXPECT_TRUE (selected.contains (graph.getNodeForId (WireDragRig::b)));
    EXPECT_TRUE (pumpUntil ([&] { return graph.getNodeForId (WireDragRig::a)->isNodeSelected() && ! nodeC.isNodeSelected(); }));

    // With C too, a drag of A's title moves all three by the same amount; the wires follow.
    graph.getSelection().addToSelection (graph.getNodeForId (WireDragRig::c));
    juce::Array<juce::Point<int>> before;

    for (int id : { WireDragRig::a, WireDragRig::b, WireDragRig::c })
        before.add (graph.getNodePosition (id));

    auto& nodeA = *graph.getNodeForId (WireDragRig::a);
    const auto grab = nodeA.localPointToGlobal (juce::Point<int> (90, 8));
    ASSERT_TRUE (dragPointer (grab, grab + juce::Point<int> (40, 60)));
    const juce::Point<int> delta (40, 60);
    int i = 0;

    for (int id : { WireDragRig::a, WireDragRig::b, WireDragRig::c })
        EXPECT_EQ (graph.getNodePosition (id), before[i++] + delta) << id;

    EXPECT_EQ (graph.getSelection().getNumSelected(), 3);

    for (auto* wire : { f.wireFor (WireDragRig::a, 0, WireDragRig::b, 0), f.wireFor (WireDragRig::a, 1, WireDragRig::c, 1) })
    {
        ASSERT_NE (wire, nullptr);
        juce::Point<float> source, destination;
        wire->getEndPoints (source, destination);
        float x = 0, y = 0;
        graph.getNodeForId (wire->getSourceNode())->getPinPos (wire->getSourceChannel(), false, x, y);
        EXPECT_EQ (source, juce::Point<float> (x, y));
        EXPECT_TRUE (wire->getBounds().contains (source.roundToInt())) << "the wire was laid out again";
        EXPECT_TRUE (wire->getBounds().contains (destination.roundToInt()));
    }

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.view, "GuiWireDrag-moved-selection").existsAsFile());
}

TEST (GuiWireDrag, WireEndsSnapOnlyToPinsThatConnectAndDroppingThemMakesMovesOrRemovesConnections)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    WireDragRig f;
    auto& graph = f.graph();
    PatchGridView grid (f.model.get());
    const auto patchGridShows = [&grid] (int s, int sc, int dn, int dc) { return grid.getMatrix().getConnections().isConnected (s, sc, dn, dc); };
    constexpr int a = WireDragRig::a, b = WireDragRig::b, c = WireDragRig::c, d = WireDragRig::d, midi = AudioEngine::Router::midiChannelIndex;
    ASSERT_TRUE (f.router().addConnection (c, d, 0, 0, true));
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNumConnectors() == 1; }));

    // From a pin to a pin, as a table: where the loose end shows while held, what the router has after.
    struct NewWire { const char* what; int fromNode, fromChannel; bool fromInput; int toNode, toChannel; bool toInput; bool snaps; std::vector<Route> added; };
    const NewWire newWires[] {
        { "output 0 of A onto input 1 of B",  a, 0,    false, b, 1,    true,  true,  { { a, 0, b, 1 } } },
        { "an output onto an output",         a, 1,    false, c, 0,    false, false, {} },
        { "audio onto a MIDI pin",            a, 1,    false, b, midi, true,  false, {} },
        { "MIDI onto MIDI",                   a, midi, false, b, midi, true,  true,  { { a, midi, b, midi } } },
        { "a loop the router refuses",        d, 0,    false, c, 1,    true,  false, {} },
        { "from an input back to an output",  c, 0,    true,  a, 1,    false, true,  { { a, 1, c, 0 } } },
    };

    for (const auto& w : newWires)
    {
        const auto before = f.routes();
        const auto target = f.pinOnScreen (w.toNode, w.toChannel, w.toInput);
        bool held = false;

        ASSERT_TRUE (wireDragHolding (f.pinOnScreen (w.fromNode, w.fromChannel, w.fromInput), target + juce::Point<int> (3, 2), [&]
        {
            auto* dragging = graph.getDraggingConnector();
            ASSERT_NE (dragging, nullptr) << w.what;
            held = true;
            juce::Point<float> source, destination;
            dragging->getEndPoints (source, destination);
            const auto looseEnd = w.fromInput ? source : destination;
            const auto centre = wirePinCentre (graph, w.toNode, w.toChannel, w.toInput);
            EXPECT_EQ (looseEnd == centre, w.snaps) << w.what << ": " << looseEnd.toString() << " / " << centre.toString();
        })) << w.what;

        EXPECT_TRUE (held) << w.what;
        EXPECT_EQ (graph.getDraggingConnector(), nullptr) << w.what;
        auto expected = before;
        expected.insert (expected.end(), w.added.begin(), w.added.end());
        EXPECT_EQ (f.routes(), sorted (expected)) << w.what;
        EXPECT_TRUE (pumpUntil ([&] { return f.wireRoutes() == f.routes(); })) << w.what;
    }

    // The MIDI wire is magenta, an audio wire blue-green (at the arrow in the middle).
    const auto colourAtMiddle = [] (ConnectorComponent& wire)
    {
        juce::Point<float> source, destination;
        wire.getEndPoints (source, destination);
        const auto middle = ((source + destination) * 0.5f).roundToInt() - wire.getPosition();
        return wire.createComponentSnapshot (wire.getLocalBounds(), true, 1.0f).getPixelAt (middle.x, middle.y);
    };
    ASSERT_NE (f.wireFor (a, midi, b, midi), nullptr);
    EXPECT_EQ (colourAtMiddle (*f.wireFor (a, midi, b, midi)).getARGB(), 0xfff53fd6u);
    EXPECT_EQ (colourAtMiddle (*f.wireFor (a, 0, b, 1)).getARGB(), 0xff65d7e7u);

    // Within 7 pixels of its ends a wire lets the pointer through to the pin below.
    auto* toB = f.wireFor (a, 0, b, 1);
    ASSERT_NE (toB, nullptr);
    const auto end = wirePinCentre (graph, b, 1, true).roundToInt();
    juce::Point<int> nearEnd;

    for (float t = 1.0f; t > 0.5f && nearEnd.isOrigin(); t -= 0.002f)
        if (const auto p = wirePointAt (*toB, t); p.getDistanceFrom (end) >= 5)
            nearEnd = p;

    auto& desktop = juce::Desktop::getInstance();
    EXPECT_NE (dynamic_cast<IOpinComp*> (desktop.findComponentAt (f.graphOnScreen (nearEnd))), nullptr) << nearEnd.toString();
    EXPECT_EQ (desktop.findComponentAt (f.graphOnScreen (wirePointAt (*toB, 0.5f))), toB);

    // A press on a wire's end goes to the pin below: a new wire, dropped on nothing; the old stays.
    const auto routes = f.routes();
    ASSERT_TRUE (dragPointer (f.pinOnScreen (b, 1, true), f.graphOnScreen ({ 500, 80 })));
    EXPECT_EQ (f.routes(), routes);
    EXPECT_NE (f.wireFor (a, 0, b, 1), nullptr);

    // Grabbed nearer its destination: dropped on a third node's input the connection moves there,
    // dropped on empty space it goes, and the patch grid follows both.
    ASSERT_TRUE (pumpUntil ([&] { return patchGridShows (a, 0, b, 1); }));
    auto* wire = f.wireFor (a, 0, b, 1);
    ASSERT_TRUE (dragPointer (f.graphOnScreen (wirePointAt (*wire, 0.7f)), f.pinOnScreen (d, 1, true)));
    EXPECT_FALSE (f.router().isConnected (a, 0, b, 1));
    EXPECT_TRUE (f.router().isConnected (a, 0, d, 1));
    EXPECT_TRUE (pumpUntil ([&] { return f.wireRoutes() == f.routes() && patchGridShows (a, 0, d, 1) && ! patchGridShows (a, 0, b, 1); }));

    wire = f.wireFor (a, 0, d, 1);
    ASSERT_NE (wire, nullptr);
    ASSERT_TRUE (wireDragHolding (f.graphOnScreen (wirePointAt (*wire, 0.7f)), f.graphOnScreen ({ 520, 700 }), [&]
    {
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.view, "GuiWireDrag-wire-end-held").existsAsFile());
        EXPECT_FALSE (f.router().isConnected (a, 0, d, 1)) << "out of the router while held";
    }));
    EXPECT_FALSE (f.router().isConnected (a, 0, d, 1));
    EXPECT_TRUE (pumpUntil ([&] { return f.wireRoutes() == f.routes() && ! patchGridShows (a, 0, d, 1); })) << "the router's change message went out";

    // Grabbed nearer its source, the source end comes loose: onto another output it moves there.
    wire = f.wireFor (a, 1, c, 0);
    ASSERT_NE (wire, nullptr);
    ASSERT_TRUE (dragPointer (f.graphOnScreen (wirePointAt (*wire, 0.3f)), f.pinOnScreen (a, 0, false)));
    EXPECT_TRUE (f.router().isConnected (a, 0, c, 0));
    EXPECT_FALSE (f.router().isConnected (a, 1, c, 0));
    EXPECT_TRUE (pumpUntil ([&] { return f.wireRoutes() == f.routes(); }));

    // A connection into the listen bus, made elsewhere, has no wire.
    ASSERT_TRUE (f.router().addConnection (a, AudioEngine::Router::listenBusNodeId, 0, 0, true));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (graph.getConnectorFor ({ a, 0, AudioEngine::Router::listenBusNodeId, 0 }), nullptr);
    EXPECT_TRUE (f.router().isConnected (a, 0, AudioEngine::Router::listenBusNodeId, 0));
}

//==============================================================================
TEST (GuiWireDrag, PicturesOfAGraphOfRealPluginsAChainAndMidiDevicesMidDragAndZoomed)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    WireViewRig f;
    auto& graph = f.graph();

    for (int i = 0; i < 2; ++i)
    {
        f.model->getAudioCore()->addVirtualInputChannel();
        f.model->getAudioCore()->addVirtualOutputChannel();
    }

    const auto gainType = f.scan (TestPlugins::testGain());
    const auto eqType = f.scan (TestPlugins::dpfThreeBandEq());
    const auto lspType = f.scan (TestPlugins::lspLibrary().getSiblingFile ("compressor-stereo.so"));
    ASSERT_TRUE (lspType.name.isNotEmpty());
    auto gain = f.create (gainType);
    auto eq = f.create (eqType);
    auto lsp = f.create (lspType);
    auto drums = makeStereoChain (*f.manager().getChainManager(), "Drums");
    auto input = f.model->getMidiHandler()->addNewInputDevice();
    auto output = f.model->getMidiHandler()->addNewOutputDevice();
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (input->getDeviceId()) != nullptr && graph.getNodeForId (output->getDeviceId()) != nullptr; }));

    const std::pair<int, juce::Point<int>> places[] {
        { gain->getProcessorId(), { 250, 20 } }, { eq->getProcessorId(), { 470, 20 } }, { drums->getProcessorId(), { 250, 330 } },
        { lsp->getProcessorId(), { 470, 330 } }, { input->getDeviceId(), { 250, 560 } },
        { output->getDeviceId(), { 700, 560 } },
    };

    for (auto& [id, place] : places)
        graph.setNodePosition (id, place);

    auto& router = f.router();
    constexpr int hwIn = AudioEngine::Router::hardwareInputNodeId, hwOut = AudioEngine::Router::hardwareOutputNodeId;
    // For the picture only: what a plug-in's channels do not allow is simply not drawn.
    const auto connect = [&router] (int s, int sc, int dn, int dc) { router.addConnection (s, dn, sc, dc, true); };
    connect (hwIn, 0, gain->getProcessorId(), 0);
    connect (hwIn, 1, gain->getProcessorId(), 1);
    connect (gain->getProcessorId(), 0, eq->getProcessorId(), 0);
    connect (gain->getProcessorId(), 1, eq->getProcessorId(), 1);
    connect (eq->getProcessorId(), 0, hwOut, 0);
    connect (eq->getProcessorId(), 1, hwOut, 1);
    connect (hwIn, 0, drums->getProcessorId(), 0);
    connect (drums->getProcessorId(), 0, lsp->getProcessorId(), 0);
    connect (drums->getProcessorId(), 1, lsp->getProcessorId(), 1);
    connect (input->getDeviceId(), AudioEngine::Router::midiChannelIndex, gain->getProcessorId(), AudioEngine::Router::midiChannelIndex);
    connect (input->getDeviceId(), AudioEngine::Router::midiChannelIndex, output->getDeviceId(), AudioEngine::Router::midiChannelIndex);
    ASSERT_TRUE (pumpUntil ([&] { return f.wireRoutes() == f.routes(); }));

    f.show();
    graph.selectOnlyNode (*graph.getNodeForId (eq->getProcessorId()));
    f.windows.selectProcessor ((unsigned int) eq->getProcessorId());
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (eq->getProcessorId())->isNodeSelected(); }));
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.view, "GuiWireDrag-graph").existsAsFile());

    ASSERT_TRUE (wireDragHolding (f.pinOnScreen (lsp->getProcessorId(), 0, false), f.graphOnScreen ({ 760, 150 }), [&]
    {
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.view, "GuiWireDrag-graph-mid-drag").existsAsFile());
    }));

    f.view->zoomOut();
    f.view->zoomOut();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*f.view, "GuiWireDrag-graph-zoomed-out").existsAsFile());
}
