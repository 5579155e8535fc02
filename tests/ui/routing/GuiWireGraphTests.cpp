// The wire view's graph on a real model: where the fixed, processor and MIDI device nodes go,
// the two automatic layouts, zoom by wheel and by the zoom buttons' commands, stored positions
// read from a real project file, and "Add new plugin" on the background.
#include <gtest/gtest.h>

#include "app/CommandTable.h"
#include "app/UiComponent.h"
#include "app/widgets/IconButton.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/AudioCueEngine.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "project/ProjectManager.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "ui/routing/WireViewRig.h"

#include <cmath>

using namespace velunor::test;

namespace
{
    /** Every node's position as "id:x,y", in node order. */
    juce::StringArray wireGraphPositions (const GraphView& graph)
    {
        // The array is compared as a whole, so a node that is added, removed, reordered or moved
        // makes two results differ.
        juce::StringArray positions;

        for (int i = 0; i < graph.getNumNodes(); ++i)
        {
            auto* node = graph.getNode (i);
            positions.add (juce::String (node->getNodeId()) + ":" + node->getPosition().toString());
        }

        return positions;
    }
}

//==============================================================================
TEST (GuiWireGraph, FixedNodesStartInPlaceAndEveryNewNodeGoesBelowTheLastOrStartsAColumn)
{
    WireViewRig f;
    auto& graph = f.graph();
    // The loop below reads nodes 0 to 4 by index, so fewer nodes must end the test here.
    ASSERT_GE (graph.getNumNodes(), 5);

    // The left column is stacked by height with 5 pixels between nodes, so its expected y values
    // are built from the live heights of node 0 and node 3 instead of fixed numbers.
    const auto h1 = graph.getNode (0)->getHeight();
    const auto h159 = graph.getNode (3)->getHeight();

    struct Fixed { int id; const char* title; juce::Point<int> position; };
    // The entries stand in node order: entry i is compared with graph.getNode (i), so the order in
    // which the graph creates its fixed nodes is tested too.
    const Fixed fixed[] {
        { AudioEngine::Router::hardwareInputNodeId,  "Audio Hardware",      { 5, 5 } },
        { AudioEngine::Router::hardwareOutputNodeId, "Audio Hardware",      { 700, 5 } },
        { LTCreader::processorId,                    "LTC Timecode input",  { 700, 200 } },
        { AudioCueEngine::processorId,               "From Audio Cues",     { 5, 5 + h1 + 5 } },
        { ListenProcessor::processorId,              "From the Listen Bus", { 5, 5 + h1 + 5 + h159 + 5 } },
    };

    for (int i = 0; i < 5; ++i)
    {
        auto* node = graph.getNode (i);
        EXPECT_EQ (node->getNodeId(), fixed[i].id) << i;
        EXPECT_EQ (node->getTitle(), fixed[i].title) << i;
        EXPECT_EQ (node->getPosition(), fixed[i].position) << fixed[i].title;
    }

    // The output node starts at x 700 and is 180 wide, which gives 880; the graph keeps another
    // 100 pixels free beyond it.
    EXPECT_GE (graph.getWidth(), 980) << "the hardware output reaches x 880";

    // A new node goes 25 pixels below the last one; past y 900 it starts a column to its right.
    auto* last = graph.getNode (graph.getNumNodes() - 1);
    // The bounds are copied before the next node is added, because from then on the new node is
    // the last one.
    const auto lastBounds = last->getBounds();
    f.addNode (300, "Below", 2, 2);
    EXPECT_EQ (f.graph().getNodePosition (300), juce::Point<int> (lastBounds.getX(), lastBounds.getBottom() + 25));

    auto* below = graph.getNodeForId (300);
    // The node's bottom is put at exactly y 880. Another node 25 pixels below would start at 905,
    // past the limit of 900, so the next one has to open a new column.
    below->setTopLeftPosition (40, 880 - below->getHeight());
    f.addNode (301, "New column", 2, 2);
    // The column starts 35 pixels right of the last node, 40 + 180 + 35 = 255, and back at the top
    // margin of 5.
    EXPECT_EQ (graph.getNodePosition (301), juce::Point<int> (40 + 180 + 35, 5));
    // The lowest bottom edge is 880, and the same 100 pixels of room are added below it as on the
    // right.
    EXPECT_GE (graph.getHeight(), 980) << "the graph grows under its lowest node";

    // A chain has its node; a plug-in inside it has none.
    const auto gain = f.scan (TestPlugins::testGain());
    auto drums = makeStereoChain (*f.manager().getChainManager(), "Drums");
    // This plug-in is created for the chain and then inserted into it. It has a processor id like
    // any other, yet the graph must not show a node for that id.
    auto inside = f.manager().createPlugin (gain, 0, drums.get(), false);
    ASSERT_NE (inside, nullptr);
    drums->insertPlugin (inside, -1);
    auto alone = f.create (gain);
    ASSERT_NE (alone, nullptr);

    EXPECT_NE (f.processorView (drums->getProcessorId()), nullptr);
    EXPECT_NE (f.processorView (alone->getProcessorId()), nullptr);
    EXPECT_EQ (graph.getNodeForId (inside->getProcessorId()), nullptr);
    EXPECT_EQ (f.processorView (alone->getProcessorId())->getTitle(), alone->getInfoText());

    // A removed processor takes its node and its wires along.
    ASSERT_TRUE (f.router().addConnection (alone->getProcessorId(), drums->getProcessorId(), 0, 0, true));
    // The connector shows up only once messages have been handled, so the test pumps until it is
    // there; otherwise the check for zero connectors after the removal would prove nothing.
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNumConnectors() == 1; }));
    // The id is copied first, since the pointer is reset before the graph is asked about it.
    const auto aloneId = alone->getProcessorId();
    f.manager().removePlugin (alone);
    alone.reset();
    // Nothing is pumped between the removal and these two checks, so node and connector must
    // already be gone when the calls above have returned.
    EXPECT_EQ (graph.getNodeForId (aloneId), nullptr);
    EXPECT_EQ (graph.getNumConnectors(), 0);
}

TEST (GuiWireGraph, AnEnabledMidiDeviceHasANodeBelowTheLastUntilItIsDisabled)
{
    WireViewRig f;
    auto& graph = f.graph();
    auto& midi = *f.model->getMidiHandler();
    // The bounds are taken before a device exists; they belong to the node that the first device's
    // box has to go below.
    const auto lastBounds = graph.getNode (graph.getNumNodes() - 1)->getBounds();

    auto device = midi.addNewInputDevice();
    ASSERT_NE (device, nullptr);
    const auto id = device->getDeviceId();
    // The box is created while messages are handled, not inside addNewInputDevice(), hence the
    // wait. The device id serves as the node's id in the graph and in the router.
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (id) != nullptr; }));
    EXPECT_EQ (graph.getNodeForId (id)->getTitle(), "MIDI Input");
    EXPECT_EQ (graph.getNodePosition (id), juce::Point<int> (lastBounds.getX(), lastBounds.getBottom() + 25));
    EXPECT_NE (graph.getNodeForId (id)->getPin (AudioEngine::Router::midiChannelIndex, false), nullptr) << "its MIDI output pin";

    auto output = midi.addNewOutputDevice();
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (output->getDeviceId()) != nullptr; }));
    EXPECT_EQ (graph.getNodeForId (output->getDeviceId())->getTitle(), "MIDI Output");

    // Disabled, the device keeps its router node but loses its box; enabled again, it is back.
    auto& inputs = midi.getInputDeviceList();
    // The list switches devices by index, so the index is looked up from the device at each call.
    inputs.toggleEnabled (inputs.indexOf (device));
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (id) == nullptr; }));
    // Only the box depends on the enabled state. The router node stays, and the other device's box
    // must not vanish with this one.
    EXPECT_TRUE (f.router().hasNode (id));
    EXPECT_NE (graph.getNodeForId (output->getDeviceId()), nullptr);

    inputs.toggleEnabled (inputs.indexOf (device));
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNodeForId (id) != nullptr; }));
    // Enabling builds a new box at the end of the node order, behind the output device's, so an
    // index noted before the device was disabled no longer leads to it.
    EXPECT_EQ (graph.getNode (graph.getNumNodes() - 1)->getNodeId(), id);
}

//==============================================================================
TEST (GuiWireGraph, ArrangeVerticalStacksTheSelectionAndLayoutOutputsPlacesWhatANodeFeeds)
{
    WireViewRig f;
    auto& graph = f.graph();

    // Arrange Vertical: heights 92, 92 and 311, the smallest top 40, the first selected's left.
    f.addNode (300, "A", 2, 2, true, true);
    f.addNode (301, "B", 2, 2, true, true);
    f.addNode (302, "C", 0, 16);
    // The nodes are selected in this order, which differs from both their ids and their heights on
    // screen: 301 comes first and sets x 400, while 300 lies highest and sets the top of 40.
    const std::pair<int, juce::Point<int>> start[] { { 301, { 400, 300 } }, { 300, { 620, 40 } }, { 302, { 840, 500 } } };

    for (auto& [id, position] : start)
    {
        graph.setNodePosition (id, position);
        graph.getSelection().addToSelection (graph.getNodeForId (id));
    }

    EXPECT_EQ (graph.getNodeForId (302)->getHeight(), 311);
    // The stack follows the selection order with 5 pixels between nodes: 301 at 40, 300 at 40 + 92
    // + 5 = 137, and 302 at 137 + 92 + 5 = 234. Had it followed the old y positions, 300 would be
    // on top.
    graph.arrangeVertical();
    EXPECT_EQ (graph.getNodePosition (301), juce::Point<int> (400, 40));
    EXPECT_EQ (graph.getNodePosition (300), juce::Point<int> (400, 137));
    EXPECT_EQ (graph.getNodePosition (302), juce::Point<int> (400, 234));

    // Layout outputs: hardware input 1 feeds a plug-in that feeds hardware output 1.
    for (int i = 0; i < 2; ++i)
    {
        // Two virtual channels each way give the hardware nodes the channels that the wires below
        // are attached to.
        f.model->getAudioCore()->addVirtualInputChannel();
        f.model->getAudioCore()->addVirtualOutputChannel();
    }

    // The three nodes are moved down to y 600, which leaves the row at y 5 free for the first
    // layout.
    graph.setNodePosition (300, { 600, 600 });
    graph.setNodePosition (301, { 800, 600 });
    graph.setNodePosition (302, { 40, 600 });
    ASSERT_TRUE (f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, 300, 0, 0, true));
    ASSERT_TRUE (f.router().addConnection (300, AudioEngine::Router::hardwareOutputNodeId, 0, 0, true));
    auto& input = *graph.getNode (0);
    graph.selectOnlyNode (input);
    // The layout starts from the selected node and follows the wires. Each step goes 50 pixels
    // right of the feeding node at the same y: 5 + 180 + 50 = 235 for the plug-in, then 235 + 180
    // + 50 = 465 for the hardware output.
    graph.layoutOutputs();
    EXPECT_EQ (graph.getNodePosition (300), juce::Point<int> (235, 5));
    EXPECT_EQ (graph.getNodePosition (AudioEngine::Router::hardwareOutputNodeId), juce::Point<int> (465, 5));

    // With a node in the way, the plug-in goes below the overlap and its output follows it.
    graph.setNodePosition (LTCreader::processorId, { 900, 700 });
    // The plug-in's regular place spans x 235 to 415 and starts at y 5. A node at (300, 60) cuts
    // into it, and the overlap's left edge is x 300.
    graph.setNodePosition (301, { 300, 60 });
    graph.layoutOutputs();
    const auto plugin = graph.getNodeForId (300)->getBounds();
    EXPECT_EQ (plugin.getX(), 300) << "moved to the overlap's left";
    EXPECT_FALSE (plugin.intersects (graph.getNodeForId (301)->getBounds()));
    EXPECT_EQ (graph.getNodePosition (AudioEngine::Router::hardwareOutputNodeId), juce::Point<int> (plugin.getRight() + 50, plugin.getY()));

    // Both moved nodes are checked against every node of the graph, each other included; only the
    // comparison of a node with itself is skipped.
    for (int i = 0; i < graph.getNumNodes(); ++i)
        for (auto* moved : { graph.getNodeForId (300), graph.getNodeForId (AudioEngine::Router::hardwareOutputNodeId) })
            if (graph.getNode (i) != moved)
            {
                EXPECT_FALSE (moved->getBounds().intersects (graph.getNode (i)->getBounds())) << moved->getNodeId() << " over " << graph.getNode (i)->getNodeId();
            }
}

//==============================================================================
TEST (GuiWireGraph, AltWheelAndTheZoomButtonsScaleTheGraphAndItsContainerButNeverTheStoredPositions)
{
    // Locals are destroyed in reverse order, so the command manager outlives the view and the
    // buttons that are tied to it.
    ScopedCommandManager commands;

    // The program's two zoom commands, answered as the main content does.
    struct ZoomTarget final : juce::ApplicationCommandTarget
    {
        // The chain of targets ends here, so a command that is not listed below finds no one to
        // perform it.
        juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ CommandIDs::zoomInWireView, CommandIDs::zoomOutWireView }); }
        // The flags are 0, so neither command is marked as disabled; a button tied to one can
        // therefore become enabled.
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override   { info.setInfo (juce::String::toHexString (id), {}, "View", 0); }

        bool perform (const InvocationInfo& info) override
        {
            // The ids are kept in the order they arrive, which lets the test check what each
            // button sent. Returning true tells the manager that the command was handled.
            performed.add (info.commandID);
            return true;
        }

        juce::Array<juce::CommandID> performed;
    } target;

    commands.commands.registerAllCommandsForTarget (&target);
    commands.commands.setFirstCommandTarget (&target);

    WireViewRig f;
    auto& graph = f.graph();
    // The node positions and the graph's size are recorded at zoom 1, as the reference for
    // everything after the zoom.
    juce::ValueTree before ("WireView");
    graph.saveNodePositions (before);
    const auto size = graph.getBounds();

    const juce::MouseWheelDetails up { 0.0f, 0.5f, false, false, false };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    // Each of these wheel events multiplies the zoom by 1.1, so three give 1.1 * 1.1 * 1.1 =
    // 1.331.
    for (int i = 0; i < 3; ++i)
        graph.mouseWheelMove (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, alt), up);

    EXPECT_NEAR (f.view->getZoom(), 1.331f, 1.0e-5f);
    EXPECT_EQ (graph.getBounds(), size) << "the graph keeps its unscaled size";
    // The container carries the zoomed size in whole pixels, so 2 pixels are allowed for rounding.
    EXPECT_NEAR (f.view->getContainer().getWidth(), size.getWidth() * 1.331, 2.0);
    EXPECT_NEAR (f.view->getContainer().getHeight(), size.getHeight() * 1.331, 2.0);

    juce::ValueTree after ("WireView");
    graph.saveNodePositions (after);
    // If the scale leaked into the saved coordinates, a project saved while zoomed would open with
    // its nodes elsewhere.
    EXPECT_TRUE (after.isEquivalentTo (before));

    // Without Alt the wheel scrolls; the zoom stays.
    graph.mouseWheelMove (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, {}), up);
    EXPECT_NEAR (f.view->getZoom(), 1.331f, 1.0e-5f);

    // The zoom stops at 10 and at 0.1, however far the wheel or a gesture goes; the container
    // stays the zoomed size.
    const juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false };
    struct Bound { const char* what; std::function<void()> zoom; float expected; };
    // The entries build on each other, each starting from the zoom the last one left. From 1.331
    // the limit of 10 is reached after 22 steps up. One step down multiplies by 0.9 and gives 9,
    // which also shows that the limit itself was stored and not the overshoot. From 9, 43 steps
    // reach 0.1, and one zoom-in gives 0.1 * 1.1 = 0.11.
    const Bound bounds[] = {
        { "200 steps up",         [&] { for (int i = 0; i < 200; ++i) graph.mouseWheelMove (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, alt), up); },   10.0f },
        { "a huge gesture",       [&] { graph.mouseMagnify (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, {}), 1.0e6f); },                              10.0f },
        { "one step down",        [&] { graph.mouseWheelMove (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, alt), down); },                             9.0f },
        { "400 steps down",       [&] { for (int i = 0; i < 400; ++i) graph.mouseWheelMove (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, alt), down); }, 0.1f },
        { "a tiny gesture",       [&] { graph.mouseMagnify (WireViewRig::pressOn (graph, { 100.0f, 100.0f }, {}), 1.0e-6f); },                             0.1f },
        { "the zoom-in command",  [&] { f.view->zoomIn(); },                                                                                                0.11f },
    };

    for (const auto& b : bounds)
    {
        // The trace adds the entry's name to a failure of any of the three checks.
        SCOPED_TRACE (b.what);
        b.zoom();
        EXPECT_NEAR (f.view->getZoom(), b.expected, 1.0e-5f);
        EXPECT_NEAR (f.view->getContainer().getWidth(), size.getWidth() * b.expected, 2.0);
        EXPECT_NEAR (f.view->getContainer().getHeight(), size.getHeight() * b.expected, 2.0);
    }

    // zoomBy() multiplies the current zoom, so its reciprocal brings the view back to 1.
    graph.zoomBy (1.0f / f.view->getZoom());
    EXPECT_NEAR (f.view->getZoom(), 1.0f, 1.0e-5f);

    // The buttons run the commands.
    auto& zoomIn = f.view->getZoomInButton();
    auto& zoomOut = f.view->getZoomOutButton();
    EXPECT_EQ (zoomIn.getCommandID(), CommandIDs::zoomInWireView);
    EXPECT_EQ (zoomOut.getCommandID(), CommandIDs::zoomOutWireView);
    // The buttons take their enabled state from the command manager, which announces changes
    // through the message loop. A disabled button ignores triggerClick(), so both must be enabled
    // before they are clicked.
    commands.commands.commandStatusChanged();
    ASSERT_TRUE (pumpUntil ([&] { return zoomIn.isEnabled() && zoomOut.isEnabled(); })) << zoomIn.isEnabled() << zoomOut.isEnabled();
    zoomIn.triggerClick();
    zoomOut.triggerClick();
    // triggerClick() only posts a message, so the commands arrive while the loop is pumped.
    ASSERT_TRUE (pumpUntil ([&] { return target.performed.size() == 2; }));
    EXPECT_EQ (target.performed, juce::Array<juce::CommandID> ({ CommandIDs::zoomInWireView, CommandIDs::zoomOutWireView }));
}

//==============================================================================
TEST (GuiWireGraph, StoredPositionsFromAProjectFileAreReadWithinBoundsAndNothingElseIsLost)
{
    ScopedCommandManager commands;
    ScriptedPrompts prompts;
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto ui = std::make_unique<UiComponent> (model.get());
    auto& projects = *model->getProjectManager();
    // The wire view is view 4 of the main component. The cast result is used without a check, so a
    // change in the order of views has to be followed here.
    auto& graph = dynamic_cast<WireView*> (ui->getView (4))->getGraphView();

    // Real plug-ins: a placeholder would open the missing-plug-ins view on loading.
    const auto gain = scanPluginType (*model->getPluginTypeManager(), TestPlugins::testGain());
    // Each plug-in is created under a fixed id, by which its entry is found in the file and its
    // node in the graph after loading.
    const auto addPlugin = [&] (int id) { return model->getProcessorManager()->createPlugin (gain, (unsigned int) id, nullptr, false); };

    for (int id = 301; id <= 304; ++id)
        ASSERT_NE (addPlugin (id), nullptr);

    // This ordinary position is the counterpart to the bad ones: it has to come back unchanged
    // from the same file.
    graph.setNodePosition (AudioEngine::Router::hardwareInputNodeId, { 321, 123 });
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Stored positions.rack2");
    ASSERT_TRUE (projects.saveProjectToFile (file, false, false, true));

    juce::String error;
    auto root = StoredFileReader::readTree (file, error);
    ASSERT_TRUE (root.isValid()) << error;
    // A ValueTree is a handle to shared data, so edits made through this one appear in root, which
    // is what gets written back.
    auto stored = root.getChildWithName ("WireView").getChildWithName ("Nodes");
    // With one entry for each node, the loop below is sure to have entries to edit; otherwise it
    // could match nothing without a word.
    ASSERT_EQ (stored.getNumChildren(), graph.getNumNodes());

    struct Case { int id; juce::var x, y; juce::Point<int> expected; const char* what; };
    // Each coordinate is read on its own. Numbers outside -32768 to 32768 are brought to the
    // nearer limit, and a word or a NaN becomes 0, while the good value beside it (40, 77 or 250)
    // is kept.
    const Case cases[] {
        { 301, (juce::int64) 5000000000LL, 40,                                      { 32768, 40 },    "a huge int64" },
        { 302, -1.0e300,                   -70000,                                  { -32768, -32768 }, "huge negatives" },
        { 303, "left",                     77,                                      { 0, 77 },        "a word" },
        { 304, 250,                        std::numeric_limits<double>::quiet_NaN(), { 250, 0 },       "not a number" },
    };

    for (auto entry : stored)
        for (const auto& c : cases)
            if ((int) entry["NodeId"] == c.id)
            {
                entry.setProperty ("XPos", c.x, nullptr);
                entry.setProperty ("YPos", c.y, nullptr);
            }

    juce::ValueTree stray ("WireViewNode");
    // This id is far beyond the range of an int and the entry has no "YPos" either. It belongs to
    // no node and must not disturb the entries before it.
    stray.setProperty ("NodeId", 1.0e20, nullptr);
    stray.setProperty ("XPos", 10, nullptr);
    stored.appendChild (stray, nullptr);
    ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());

    // The project is closed first, so that the positions checked below come from the edited file
    // and not from the nodes still in memory.
    ASSERT_TRUE (projects.closeProject (false));
    ASSERT_TRUE (projects.openProjectFile (file, false));

    for (const auto& c : cases)
    {
        // A bad position must not cost the plug-in itself, so the processor is looked up as well
        // as its node.
        EXPECT_NE (model->getProcessorManager()->getProcessorById (c.id), nullptr) << c.what;
        EXPECT_EQ (graph.getNodePosition (c.id), c.expected) << c.what;
    }

    EXPECT_EQ (graph.getNodePosition (AudioEngine::Router::hardwareInputNodeId), juce::Point<int> (321, 123));
    // Node 301 sits at the upper limit, so the graph may be as wide as that limit plus one node
    // (180) and the free margin (100).
    EXPECT_LE (graph.getWidth(), 32768 + 180 + 100);

    // An entry without "YPos" keeps its node's y.
    juce::ValueTree onlyX ("WireView"), list ("Nodes"), node ("WireViewNode");
    node.setProperty ("NodeId", 301, nullptr);
    node.setProperty ("XPos", 12, nullptr);
    list.appendChild (node, nullptr);
    onlyX.appendChild (list, nullptr);
    graph.restoreNodePositions (onlyX);
    // Node 301 had y 40 from the file, and only its x is replaced.
    EXPECT_EQ (graph.getNodePosition (301), juce::Point<int> (12, 40));

    // The component was given a raw pointer to the model, so it has to be destroyed before the
    // model is released.
    ui.reset();
    model = nullptr;
}

//==============================================================================
TEST (GuiWireGraph, AddNewPluginOnTheBackgroundPutsTheNewNodeAtTheClickedPoint)
{
    WireViewRig f;
    ScriptedPrompts prompts;
    auto& graph = f.graph();
    const auto gain = f.scan (TestPlugins::testGain());
    // The plug-in is copied so that the test can delete the file. Scanned while it still exists,
    // it yields a full description whose plug-in can no longer be loaded.
    const auto gone = copyToScratch (TestPlugins::dpfThreeBandEq());
    const auto missing = f.scan (gone);
    ASSERT_TRUE (gone.deleteFile());

    const auto rightClickAt = [&] (juce::Point<float> at)
    {
        // The same event serves for press and release, so the pointer does not move in between and
        // this counts as a click, not a drag.
        const auto e = WireViewRig::pressOn (graph, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        graph.mouseDown (e);
        graph.mouseUp (e);
    };

    const auto nodesBefore = graph.getNumNodes();
    // The answers are queued before the click, because the menu asks for one as soon as it opens.
    prompts.expectMenuItem (100);
    prompts.expectPlugin (gain.createIdentifierString());
    rightClickAt ({ 333.0f, 444.0f });
    ASSERT_TRUE (pumpUntil ([&] { return graph.getNumNodes() == nodesBefore + 1; }));

    // New nodes are appended, so the old count is the index of the new one.
    auto* added = graph.getNode (nodesBefore);
    ASSERT_NE (f.processorView (added->getNodeId()), nullptr);
    EXPECT_EQ (added->getPosition(), juce::Point<int> (333, 444));
    auto* plugin = dynamic_cast<PluginContainer*> (f.manager().getProcessorById (added->getNodeId()).get());
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getPluginDescription().name, gain.name);

    // A dismissed menu, and a pick that cannot be loaded, change nothing but say why.
    const auto positions = wireGraphPositions (graph);
    // 0 is what a JUCE menu returns when it is dismissed. No plug-in answer is queued with it, as
    // the chooser must not open.
    prompts.expectMenuItem (0);
    rightClickAt ({ 50.0f, 700.0f });
    prompts.expectMenuItem (100);
    prompts.expectPlugin (missing.createIdentifierString());
    rightClickAt ({ 50.0f, 700.0f });
    // Both answers have to be used up before the positions are compared; a click that did nothing
    // at all would otherwise pass as well.
    ASSERT_TRUE (pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
    // An unchanged graph cannot be waited for, so whatever is still posted is handled first and
    // only then compared.
    pumpPostedMessages();
    EXPECT_EQ (wireGraphPositions (graph), positions);

    bool errorShown = false;

    for (const auto& request : prompts.getRequests())
        errorShown = errorShown || (request.kind == ModalPrompts::Kind::message && request.title == "Error loading plugin");

    EXPECT_TRUE (errorShown);
}
