/*
 * Keeps a canvas of draggable node boxes and wires in step with the router, the processor model
 * and the MIDI devices, and turns mouse gestures back into router connections. Change notices
 * arrive in changeListenerCallback, processorAdded and processorRemoved, which add or delete boxes
 * and then let updateConnectors compare the wires with the router's connections. A wire being
 * dragged is owned apart from the settled ones until dropConnector asks the router for the
 * connection. The selection holds raw node pointers, so nodes are deselected before they are
 * deleted. The first two nodes are the hardware input and output, and several methods rely on
 * those two indices.
 */
#include "ui/routing/GraphView.h"

#include "services/ModalPrompts.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/ChainManager.h"
#include "engine/ListenProcessor.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/HardwareNode.h"
#include "ui/routing/ProcessorView.h"

#include <cmath>
#include <limits>
#include <utility>

namespace GraphViewIds
{
    // These names are the stored format that saveNodePositions writes and restoreNodePositions
    // looks up; with a changed name, positions stored earlier would no longer be found.
    static const juce::Identifier nodes ("Nodes");
    static const juce::Identifier node ("WireViewNode");
    static const juce::Identifier nodeId ("NodeId");
    static const juce::Identifier xPos ("XPos");
    static const juce::Identifier yPos ("YPos");

    // Not 0, because JUCE reserves 0 for a menu closed without a choice.
    constexpr int addPluginItem = 100;
}

//==============================================================================
GraphView::GraphView (DataModule& root, PluginWindowManager& windows, juce::PropertiesFile& settingsStore)
    : dataModule (root),
      windowManager (windows),
      settings (settingsStore),
      router (root.getAudioCore()->getRouter()),
      audioCore (*root.getAudioCore()),
      midiHandler (root.getMidiHandler())
{
    setComponentID ("wire-graph");
    // An opaque component has to paint its whole area, which the fill in paint does.
    setOpaque (true);

    // ChangeListener is a private base, so the conversion has to happen here, inside the class;
    // std::optional::emplace could not make it.
    auto& listener = static_cast<juce::ChangeListener&> (*this);
    const auto addChange = &juce::ChangeBroadcaster::addChangeListener;
    const auto removeChange = &juce::ChangeBroadcaster::removeChangeListener;

    if (auto* processors = dataModule.getProcessorManager())
        processorEvents.emplace (*processors, static_cast<ProcessorAddRemoveListener&> (*this),
                                 &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);

    routerEvents.emplace (router, listener, addChange, removeChange);
    audioCoreEvents.emplace (audioCore, listener, addChange, removeChange);

    // Without a MIDI handler there is no MIDI registration, and the later MIDI steps check for
    // null as well.
    if (midiHandler != nullptr)
        midiEvents.emplace (*midiHandler, listener, addChange, removeChange);

    if (auto* processors = dataModule.getProcessorManager(); processors != nullptr && processors->getChainManager() != nullptr)
        chainEvents.emplace (*processors->getChainManager(), static_cast<ProcessorAddRemoveListener&> (*this),
                             &ChainManager::addListener, &ChainManager::removeListener);

    windowSelectionEvents.emplace (windowManager.getSelectionSet(), listener, addChange, removeChange);

    setSize (800, 600);
    // The fixed nodes come before any other, which gives the hardware input index 0 and the
    // hardware output index 1.
    createFixedNodes();

    addAndMakeVisible (lasso, -1);
    // Nodes and wires are added at the front later on, so the lasso needs this flag to stay above
    // them. It ignores clicks, so it never hides a pin or node from the mouse.
    lasso.setAlwaysOnTop (true);
    lasso.setInterceptsMouseClicks (false, false);
    ownSelectionEvents.emplace (selection, listener, addChange, removeChange);

    // A graph made on a model that holds processors, devices and connections already shows them.
    updateNodes();
    updateConnectors();
}

GraphView::~GraphView()
{
    // The registrations end before anything is torn down, so no notice reaches a half-destroyed
    // graph. The selection is emptied before the nodes it points to are deleted.
    ownSelectionEvents.reset();
    windowSelectionEvents.reset();
    chainEvents.reset();
    midiEvents.reset();
    audioCoreEvents.reset();
    routerEvents.reset();
    processorEvents.reset();
    selection.deselectAll();
    draggingWire.reset();
    wires.clear();
    nodes.clear();
}

// Each node first gets an automatic place from addNode and is then moved to its fixed one. The
// order of the calls matters: input first, output second.
void GraphView::createFixedNodes()
{
    const auto addFixed = [this] (int id, const juce::String& title) -> NodeBase&
    {
        auto* node = new HardwareNode (id, router, *this);
        node->setTitle (title);
        addNode (node);
        return *node;
    };

    auto& hardwareInput = addFixed (AudioEngine::Router::hardwareInputNodeId, "Audio Hardware");
    hardwareInput.setTopLeftPosition (5, 5);

    // Both right-hand nodes use the width from before the first of them widened the graph.
    const auto width = getWidth();
    addFixed (AudioEngine::Router::hardwareOutputNodeId, "Audio Hardware").setTopLeftPosition (width - 100, 5);
    addFixed (LTCreader::processorId, "LTC Timecode input").setTopLeftPosition (width - 100, 200);

    auto& cuePlayer = addFixed (AudioCueEngine::processorId, "From Audio Cues");
    // Stacked by real heights: the cue player starts 5 pixels below the hardware input, and the
    // listen bus node 5 pixels below the cue player.
    cuePlayer.setTopLeftPosition (5, hardwareInput.getBottom() + 5);
    addFixed (ListenProcessor::processorId, "From the Listen Bus").setTopLeftPosition (5, cuePlayer.getBottom() + 5);
}

//==============================================================================
NodeBase* GraphView::getNodeForId (int nodeId) const noexcept
{
    for (auto* node : nodes)
        if (node->getNodeId() == nodeId)
            return node;

    return nullptr;
}

juce::Point<int> GraphView::getNodePosition (int nodeId) const
{
    if (auto* node = getNodeForId (nodeId))
        return node->getPosition();

    return { -1, -1 };
}

void GraphView::setNodePosition (int nodeId, juce::Point<int> position)
{
    // An id without a node is ignored, so callers need not check for one first.
    if (auto* node = getNodeForId (nodeId))
        node->setTopLeftPosition (position);
}

void GraphView::addNode (NodeBase* node)
{
    if (node == nullptr)
        return;

    // The array takes ownership. The node has to be in it before findFreePosition runs, because
    // that method finds the previous node through this one's index.
    nodes.add (node);
    addAndMakeVisible (node, -1);
    node->setTopLeftPosition (findFreePosition (*node));
    updateSize();
}

juce::Point<int> GraphView::findFreePosition (NodeBase& node)
{
    auto& random = juce::Random::getSystemRandom();
    // Drawn in its own statement, so the order of the two random draws does not depend on the
    // order in which arguments are evaluated. Both coordinates fall in 0 to 499.
    const auto candidateY = random.nextInt (500);
    juce::Point<int> candidate (random.nextInt (500), candidateY);
    const auto index = nodes.indexOf (&node);

    if (index > 0)
    {
        const auto previous = nodes.getUnchecked (index - 1)->getBoundsInParent();
        const auto y = previous.getBottom() + 25;

        // With the previous bottom at 875 the new y is 900 and the node stays in the column; at
        // 880 it would be 905, so a new column starts 35 pixels right of the previous node, at y
        // 5.
        if (y > 900)
            return { previous.getRight() + 35, 5 };

        return { previous.getX(), y };
    }

    // The first node: down from a random point until nothing else is there (or the graph ends).
    for (auto* found = getComponentAt (candidate); found != nullptr && found != this && ! node.isParentOf (found) && found != &node; found = getComponentAt (candidate))
        candidate.y += 100;

    return candidate;
}

void GraphView::updateSize()
{
    // Starting from the minimum each time lets the graph shrink again once far-out nodes are gone
    // or moved back.
    int height = 600, width = 800;

    for (auto* node : nodes)
    {
        // The test is against the height with its margin. A bottom at 650 makes the height 750,
        // and a later node ending at 740 leaves it there, so the lowest node can have less than
        // 100 pixels below it.
        if (node->getBottom() > height)
            height = node->getBottom() + 100;

        if (node->getRight() > width)
            width = node->getRight() + 100;
    }

    if (width != getWidth() || height != getHeight())
        setSize (width, height);

    if (auto* parent = getParentComponent())
    {
        // The bounds in the parent include the zoom transform, so the container gets the size on
        // screen: an 800 x 600 graph at zoom 2 makes it 1600 x 1200.
        const auto scaled = getBoundsInParent();
        parent->setSize (scaled.getWidth(), scaled.getHeight());
    }
}

//==============================================================================
void GraphView::updateNodes()
{
    addMidiDeviceNodes();
    removeStaleNodes();

    // Processors of the model (plug-ins and chains; the fixed nodes have theirs already).
    for (const auto& routerNode : router.getNodes())
        if (auto* processor = dynamic_cast<VnProcessorBase*> (routerNode->getProcessor()))
            if (getNodeForId (routerNode->nodeId) == nullptr)
                addProcessorNode (*processor);
}

// A processor inside a chain gets no box of its own. The method does not look for an existing
// node; both callers check the id first.
void GraphView::addProcessorNode (VnProcessorBase& processor)
{
    if (processor.isPartOfChain())
        return;

    auto* node = new ProcessorView (windowManager, processor.getProcessorId(), router, *this);
    node->setTitle (processor.getInfoText());
    node->resized();
    addNode (node);
}

void GraphView::addMidiDeviceNodes()
{
    if (midiHandler == nullptr)
        return;

    for (auto* node : nodes)
        node->findProcessor();

    // Generic, so one body serves the input and the output list. The id check lets this run on
    // every MIDI notice without making a second node for a device.
    const auto addEnabled = [this] (const auto& list, const juce::String& title)
    {
        for (int i = 0; i < list.getNumDevices(); ++i)
        {
            auto device = list.getDevice (i);

            if (device != nullptr && device->isEnabled() && getNodeForId (device->getDeviceId()) == nullptr)
            {
                auto* node = new HardwareNode (device->getDeviceId(), router, *this);
                node->setTitle (title);
                addNode (node);
            }
        }
    };

    addEnabled (midiHandler->getInputDeviceList(), "MIDI Input");
    addEnabled (midiHandler->getOutputDeviceList(), "MIDI Output");
}

void GraphView::removeStaleNodes()
{
    // Done before any deletion, since the selection holds raw pointers. It happens even when no
    // node turns out to be stale, so a MIDI or audio device notice also clears the user's
    // selection.
    selection.deselectAll();

    // The hardware input and output stay at index 0 and 1 whatever happens.
    for (int i = 2; i < nodes.size();)
    {
        auto* node = nodes.getUnchecked (i);
        const auto id = node->getNodeId();
        auto keep = router.hasNode (id);

        // A MIDI device that the router still knows but that has been disabled loses its node too.
        // For other ids the lookup gives null and the router's answer stands.
        if (keep && midiHandler != nullptr)
            if (auto* device = midiHandler->getDeviceProcessorById (id))
                keep = device->isEnabled();

        if (keep)
        {
            node->findProcessor();
            ++i;
        }
        else
        {
            // The index is not advanced here, because removal moves the next node into this slot.
            deleteNode (i);
        }
    }
}

void GraphView::deleteNode (int index)
{
    // OwnedArray's operator[] gives null for an index out of range, so such a call does nothing.
    if (auto* node = nodes[index])
    {
        selection.deselect (node);
        removeChildComponent (node);
        // This also deletes the node, so it has to come after the deselect and the removal from
        // the parent.
        nodes.remove (index);
    }
}

//==============================================================================
void GraphView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (midiHandler != nullptr && source == midiHandler)
    {
        // An enabled device gains its node and a disabled one loses it, so both steps are needed
        // for one notice.
        addMidiDeviceNodes();
        removeStaleNodes();
    }
    else if (source == &router)
    {
        updateConnectors();
    }
    else if (source == &audioCore)
    {
        // Only the two hardware nodes have their pins rebuilt on an audio notice; the other nodes
        // are just checked for being stale.
        for (int i = 0; i < juce::jmin (2, nodes.size()); ++i)
            nodes.getUnchecked (i)->updatePins();

        removeStaleNodes();
    }
    else if (source == &selection)
    {
        // The selection set sends its changes asynchronously, so the nodes ask for the current
        // state here and do not rely on what changed.
        for (auto* node : nodes)
            node->setSelected (selection.isSelected (node));
    }
    else if (source == &windowManager.getSelectionSet())
    {
        for (auto* node : nodes)
            node->repaint();
    }
}

void GraphView::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    // updateNodes may have made the node before this notice arrives, for example from
    // restoreNodePositions; the id check prevents a second box.
    if (processor != nullptr && getNodeForId (processor->getProcessorId()) == nullptr)
        addProcessorNode (*processor);
}

void GraphView::processorRemoved (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    selection.deselectAll();
    const auto id = processor->getProcessorId();

    // Index 0 and 1 are spared, which keeps the hardware nodes in place whatever id is reported.
    if (auto* node = getNodeForId (id); node != nullptr && nodes.indexOf (node) > 1)
        deleteNode (nodes.indexOf (node));

    // The order matters. If the router still lists connections of this processor, updateConnectors
    // keeps or even creates wires for them, and removeConnectorsOf then takes those away.
    updateConnectors();
    removeConnectorsOf (id);
}

//==============================================================================
void GraphView::selectOnlyNode (NodeBase& node)
{
    selection.selectOnly (&node);
}

void GraphView::moveSelectedNodesBy (NodeBase& draggedNode, juce::Point<int> delta)
{
    // The dragged node is left out, so its own move remains with the caller and it is not shifted
    // twice.
    for (auto* node : selection)
        if (node != &draggedNode)
            node->setTopLeftPosition (node->getPosition() + delta);
}

void GraphView::arrangeVertical()
{
    // With nothing selected, the first item below would be null.
    if (selection.getNumSelected() == 0)
        return;

    // The column takes its x from the first selected node and its top from the highest one. Nodes
    // are stacked in selection order, not by their old height on the canvas: with the top at 100
    // and a first node 60 high, the second goes to y 165.
    const auto x = selection.getSelectedItem (0)->getX();
    auto y = std::numeric_limits<int>::max();

    for (auto* node : selection)
        y = juce::jmin (y, node->getY());

    for (auto* node : selection)
    {
        node->setTopLeftPosition (x, y);
        y += node->getHeight() + 5;
    }
}

void GraphView::layoutOutputs()
{
    // A copy: the selection does not change here, but the nodes move under it.
    const auto selected = selection.getItemArray();

    for (auto* node : selected)
    {
        layoutOutputsOf (node);
        // The wires are redrawn after each selected node, once its whole downstream layout is
        // finished.
        updateConnectorPositions();
    }
}

void GraphView::layoutOutputsOf (NodeBase* node)
{
    if (node == nullptr)
        return;

    // A copy taken before anything moves, so all destinations are placed from the same origin.
    const auto bounds = node->getBounds();

    for (int channel = 0; channel < node->getNumOutputPins(); ++channel)
    {
        for (const auto& connection : router.getConnectionsFrom (node->getNodeId(), channel))
        {
            if (auto* destination = getNodeForId (connection.inputNodeId))
            {
                // Every destination starts at the same point, 50 pixels right of this node: a node
                // at x 100 and 120 wide gives x 270. The next call then pushes it down past what
                // is already there, and the recursion does the same for its own outputs.
                destination->setTopLeftPosition (bounds.getX() + bounds.getWidth() + 50, bounds.getY());
                moveClearOfOtherNodes (*destination);
                layoutOutputsOf (destination);
            }
        }
    }
}

// Moves the node until it overlaps no other and returns whether it moved. Each move increases its
// y, so the repeated scan comes to an end.
bool GraphView::moveClearOfOtherNodes (NodeBase& node)
{
    auto area = node.getBounds();
    bool movedAtAll = false;

    for (int i = 0; i < nodes.size(); ++i)
    {
        auto* other = nodes.getUnchecked (i);

        if (other == &node)
            continue;

        bool movedHere = false;

        // Rectangles that only touch give an overlap without width or height and count as clear.
        for (auto overlap = area.getIntersection (other->getBounds());
             overlap.getWidth() != 0 && overlap.getHeight() > 0;
             overlap = area.getIntersection (other->getBounds()))
        {
            // The step uses the overlap, not the whole other node, so it can take several rounds.
            // A 120 x 80 node at (270, 50) against a 100 x 60 one at (300, 100) goes to (300,
            // 140), still overlaps, then goes to (300, 170).
            node.setTopLeftPosition (overlap.getX(), overlap.getBottom() + 10);
            area = node.getBounds();
            movedHere = movedAtAll = true;
        }

        if (movedHere)
            i = -1;   // the scan starts again from the first node
    }

    return movedAtAll;
}

void GraphView::findLassoItemsInArea (juce::Array<NodeBase*>& results, const juce::Rectangle<int>& area)
{
    // A node has to lie wholly inside the lasso; one that is merely touched is not selected.
    for (auto* node : nodes)
        if (area.contains (node->getBounds()))
            results.add (node);
}

//==============================================================================
void GraphView::zoomIn()    { zoomBy (1.1f); }
// One step in and one step out give 1.1 * 0.9 = 0.99, so the zoom does not return exactly to where
// it was.
void GraphView::zoomOut()   { zoomBy (0.9f); }

void GraphView::zoomBy (float factor)
{
    // Trackpad gestures pass their factor straight in, so NaN, infinite, zero and negative values
    // are dropped here.
    if (! std::isfinite (factor) || factor <= 0.0f)
        return;

    // Bounded: far out the graph is a dot, far in its zoomed size overflows a component's
    // integer bounds (about 150 steps of the wheel).
    const auto zoom = juce::jlimit (minimumZoom, maximumZoom, getZoom() * factor);

    // At a limit the clamped zoom equals the current one and there is nothing to apply.
    if (zoom == getZoom())
        return;

    setTransform (juce::AffineTransform::scale (zoom));
    // The container follows the zoomed bounds, so it is resized after the transform is set.
    updateSize();
}

float GraphView::getZoom() const
{
    return getTransform().mat00;   // a scale about the origin: the same on both axes
}

void GraphView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isAltDown())
    {
        zoomBy (wheel.deltaY > 0 ? 1.1f : 0.9f);
        return;
    }

    // The event skips the direct parent, which is the container updateSize resizes, and goes to
    // the component around it with its position converted.
    if (auto* parent = getParentComponent())
        if (auto* outer = parent->getParentComponent())
            outer->mouseWheelMove (e.getEventRelativeTo (outer), wheel);
}

void GraphView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    zoomBy (scaleFactor);
}

//==============================================================================
void GraphView::mouseDown (const juce::MouseEvent& e)
{
    // A press on the background clears the selection before the lasso starts to collect nodes.
    selection.deselectAll();
    lasso.beginLasso (e, this);
}

void GraphView::mouseDrag (const juce::MouseEvent& e)
{
    lasso.dragLasso (e);
}

void GraphView::mouseUp (const juce::MouseEvent& e)
{
    // The lasso ends before the menu opens, so it does not stay on screen while the menu waits for
    // a choice.
    lasso.endLasso();

    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (GraphViewIds::addPluginItem, "Add new plugin");

    if (ModalPrompts::showPopupMenu ({ this }, menu) == GraphViewIds::addPluginItem)
        showAddPluginMenu (e.getMouseDownPosition());
}

void GraphView::showAddPluginMenu (juce::Point<int> graphPosition)
{
    // The chooser's callback can run after the graph has been closed, so it holds a safe pointer.
    // The processor manager is captured separately, so it is reached without going through the
    // graph.
    juce::Component::SafePointer<GraphView> safeThis (this);
    auto* processors = dataModule.getProcessorManager();
    // The conversion to screen coordinates includes the zoom, while the captured point stays in
    // graph coordinates for placing the node.
    const auto screenArea = juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (graphPosition));

    PluginMenuComponent::getInstance (dataModule.getPluginTypeManager(), settings)
        .showMenu (screenArea, [safeThis, processors, graphPosition] (juce::PluginDescription chosen)
                   {
                       if (safeThis == nullptr || processors == nullptr)
                           return;

                       // The graph is checked again after the plug-in is added, since it may have
                       // been closed in the meantime.
                       if (auto plugin = processors->addPluginFromMenu (chosen))
                           if (safeThis != nullptr)
                               safeThis->setNodePosition (plugin->getProcessorId(), graphPosition);
                   });
}

//==============================================================================
// Wires

ConnectorComponent* GraphView::getConnectorFor (const RoutingConnection& connection) const
{
    for (int i = wires.size(); --i >= 0;)
    {
        auto* wire = wires.getUnchecked (i);

        // All four parts of the route have to match. The wire being dragged is not in this array
        // and is not found here.
        if (connection.hasSameRoute (wire->getSourceNode(), wire->getSourceChannel(), wire->getDestinationNode(), wire->getDestinationChannel()))
            return wire;
    }

    return nullptr;
}

// A node id of 0 marks the loose end that follows the mouse. A drag that began on a wire reuses
// that wire, and one that began on a pin gets a new one. This method does not take the connection
// out of the router itself.
void GraphView::startReconnect (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel, const juce::MouseEvent& e)
{
    auto* grabbed = dynamic_cast<ConnectorComponent*> (e.originalComponent);
    dragRemovedConnection = grabbed != nullptr;

    if (grabbed != nullptr && wires.contains (grabbed))
    {
        // Passing false hands the wire over without deleting it; it is the component whose mouse
        // drag is still in progress.
        wires.removeObject (grabbed, false);
        draggingWire.reset (grabbed);
    }
    else if (grabbed == nullptr || grabbed != draggingWire.get())
    {
        draggingWire = std::make_unique<ConnectorComponent> (router, *this);
    }

    draggingWire->setSource (sourceNode, sourceChannel);
    draggingWire->setDestination (destinationNode, destinationChannel);
    addAndMakeVisible (*draggingWire, -1);
    draggingWire->toFront (false);
    dragConnector (e);
}

IOpinComp* GraphView::findPinAt (int x, int y) const
{
    for (int i = nodes.size(); --i >= 0;)
    {
        auto* node = nodes.getUnchecked (i);

        // The point is made relative to the node: (205, 130) over a node at (200, 100) becomes (5,
        // 30). A hit on the node's body is not a pin, so the search goes on to earlier nodes.
        if (auto* pin = dynamic_cast<IOpinComp*> (node->getComponentAt (x - node->getX(), y - node->getY())))
            return pin;
    }

    return nullptr;
}

void GraphView::dragConnector (const juce::MouseEvent& e)
{
    if (draggingWire == nullptr)
        return;

    // The event belongs to the pin or wire where the drag began, so its position is converted to
    // the graph's coordinates.
    auto position = e.getEventRelativeTo (this).getPosition();

    if (auto* pin = findPinAt (position.x, position.y))
    {
        // Copies, because hovering only tries out a connection; the wire's own loose end stays
        // open until the drop.
        auto sourceNode = draggingWire->getSourceNode(), sourceChannel = draggingWire->getSourceChannel();
        auto destinationNode = draggingWire->getDestinationNode(), destinationChannel = draggingWire->getDestinationChannel();

        if (sourceNode == 0 && ! pin->isInput())
        {
            sourceNode = pin->getNodeId();
            sourceChannel = pin->getChannel();
        }
        else if (destinationNode == 0 && pin->isInput())
        {
            destinationNode = pin->getNodeId();
            destinationChannel = pin->getChannel();
        }

        // The end snaps to the pin's centre only when the router would accept the connection,
        // which shows the user a valid target.
        if (router.canConnect (router.getNodeForId (sourceNode), sourceChannel, router.getNodeForId (destinationNode), destinationChannel))
        {
            auto* node = pin->getParentComponent();
            // A pin's position is relative to its node, so both are added: a 16 x 16 pin at (0,
            // 20) in a node at (200, 100) gives (208, 128).
            position = { node->getX() + pin->getX() + pin->getWidth() / 2,
                         node->getY() + pin->getY() + pin->getHeight() / 2 };
        }
    }

    if (draggingWire->getSourceNode() != 0)
        draggingWire->dragDestinationTo (position.x, position.y);
    else
        draggingWire->dragSourceTo (position.x, position.y);
}

void GraphView::dropConnector (const juce::MouseEvent& e)
{
    if (draggingWire == nullptr)
        return;

    // Everything needed from the event and the wire is read before removeTempConnector deletes the
    // wire.
    const auto position = e.getEventRelativeTo (this).getPosition();
    auto sourceNode = draggingWire->getSourceNode(), sourceChannel = draggingWire->getSourceChannel();
    auto destinationNode = draggingWire->getDestinationNode(), destinationChannel = draggingWire->getDestinationChannel();
    // Reads the flag and clears it in one step, so it cannot carry over to the next drag.
    const auto removedConnection = std::exchange (dragRemovedConnection, false);

    // When the drag began on a wire, that wire is deleted here, inside its own mouse-up.
    removeTempConnector();

    // Gives false for a drop on no pin, on a pin of the wrong direction, or when the router
    // refuses; these cases are treated alike below.
    const auto connected = [&]
    {
        auto* pin = findPinAt (position.x, position.y);

        if (pin == nullptr)
            return false;

        if (sourceNode != 0)
        {
            if (! pin->isInput())
                return false;

            destinationNode = pin->getNodeId();
            destinationChannel = pin->getChannel();
        }
        else
        {
            if (pin->isInput())
                return false;

            sourceNode = pin->getNodeId();
            sourceChannel = pin->getChannel();
        }

        // Both node ids come first here and then both channels, unlike canConnect, which takes
        // each node with its channel.
        return router.addConnection (sourceNode, destinationNode, sourceChannel, destinationChannel, true);
    }();

    // A wire end dropped where it makes no connection has removed one: the other views follow.
    if (! connected && removedConnection)
        router.sendChangeMessage();
}

void GraphView::removeTempConnector()
{
    if (draggingWire == nullptr)
        return;

    // Does nothing when the wire is not in the array; passing false ensures that only the
    // unique_ptr deletes it.
    wires.removeObject (draggingWire.get(), false);
    removeChildComponent (draggingWire.get());
    draggingWire.reset();
}

// First drops wires whose connection is gone, then adds the missing ones, so surviving wires keep
// their component. Running backwards keeps the remaining indices valid while wires are removed.
void GraphView::updateConnectors()
{
    for (int i = wires.size(); --i >= 0;)
    {
        auto* wire = wires.getUnchecked (i);

        if (router.isConnected (wire->getSourceNode(), wire->getSourceChannel(), wire->getDestinationNode(), wire->getDestinationChannel()))
        {
            wire->updatePosition();
        }
        else
        {
            removeChildComponent (wire);
            wires.remove (i);
        }
    }

    for (const auto& connection : router.getConnections())
    {
        if (connection.inputNodeId == AudioEngine::Router::listenBusNodeId || getConnectorFor (connection) != nullptr)
            continue;

        auto* wire = wires.add (new ConnectorComponent (router, *this));
        addAndMakeVisible (wire, -1);
        wire->setSource (connection);
        wire->setDestination (connection);
    }
}

void GraphView::updateConnectorPositions()
{
    for (auto* wire : wires)
        wire->updatePosition();
}

void GraphView::removeConnectorsOf (int nodeId)
{
    for (int i = wires.size(); --i >= 0;)
    {
        auto* wire = wires.getUnchecked (i);

        if (wire->getSourceNode() == nodeId || wire->getDestinationNode() == nodeId)
        {
            removeChildComponent (wire);
            wires.remove (i);
        }
    }
}

//==============================================================================
void GraphView::saveNodePositions (juce::ValueTree& tree) const
{
    // Positions are the unscaled ones, so the zoom at the time of saving has no effect on them.
    juce::ValueTree stored (GraphViewIds::nodes);

    for (auto* node : nodes)
    {
        juce::ValueTree entry (GraphViewIds::node);
        entry.setProperty (GraphViewIds::nodeId, (juce::int64) node->getNodeId(), nullptr);
        entry.setProperty (GraphViewIds::xPos, node->getX(), nullptr);
        entry.setProperty (GraphViewIds::yPos, node->getY(), nullptr);
        stored.appendChild (entry, nullptr);
    }

    tree.appendChild (stored, nullptr);
}

namespace
{
    /** A stored number as an int: non-numeric values read as 0, the rest within the limit. */
    int readStoredGraphNumber (const juce::var& value, int limit)
    {
        // Values read back from text arrive as strings and are parsed as numbers: "12.6" ends up
        // as 13 and "abc" as 0.
        const auto number = value.isInt() || value.isInt64() ? (double) (juce::int64) value : (double) value;

        if (std::isnan (number))
            return 0;

        // Limited before the cast, because converting a double outside int's range is undefined:
        // 1e9 with a limit of 32768 gives 32768.
        return (int) std::round (juce::jlimit ((double) -limit, (double) limit, number));
    }
}

void GraphView::restoreNodePositions (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // The nodes of what a load just made, whatever notice of it is still on its way.
    updateNodes();

    auto* processors = dataModule.getProcessorManager();

    for (const auto& entry : tree.getChildWithName (GraphViewIds::nodes))
    {
        // Entries of another type or without an id are skipped, so one odd entry does not stop the
        // rest from being restored.
        if (! entry.hasType (GraphViewIds::node) || ! entry.hasProperty (GraphViewIds::nodeId))
            continue;

        const auto storedId = readStoredGraphNumber (entry[GraphViewIds::nodeId], std::numeric_limits<int>::max());

        // While a project loads, a processor whose stored id was taken is found under its new id.
        if (auto* node = getNodeForId (processors != nullptr ? processors->findRestoredProcessorId (storedId) : storedId))
        {
            // The current coordinate is the fallback for x and y separately, so an entry with only
            // one of them moves the node along that axis alone.
            const auto read = [&entry] (const juce::Identifier& key, int current)
            {
                return entry.hasProperty (key) ? readStoredGraphNumber (entry[key], maxStoredPosition) : current;
            };

            node->setTopLeftPosition (read (GraphViewIds::xPos, node->getX()), read (GraphViewIds::yPos, node->getY()));
        }
    }
}

//==============================================================================
void GraphView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}
