#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"
#include "ui/routing/ConnectorComponent.h"
#include "ui/routing/NodeBase.h"

#include <memory>
#include <optional>

class AudioCore;
class ChainManager;
class DataModule;
class MidiHandler;
class PluginWindowManager;
class ProcessorManager;
struct RoutingConnection;
namespace AudioEngine { class Router; }

/** The node graph of the wire view: a box (node) for each fixed engine node, each enabled MIDI
    device and each plug-in or chain that is not inside a chain, and a wire for each router
    connection (except those into the listen bus). Nodes are selected by click or lasso and
    moved alone or together; "Arrange Vertical" stacks the selected nodes and "Layout outputs"
    places what each selected node feeds to its right. Dragging from a pin makes a connection;
    dragging a wire's end moves it to another pin or, dropped where it makes no connection,
    removes it. The graph is zoomed by its transform (node positions stay unscaled); the
    background's menu adds a plug-in at the clicked point.

    Index 0 and 1 of the nodes are the hardware input and output for the whole life of the
    graph. Nodes keep their place until moved; a new node goes below the previous one, in a new
    column past y 900.

    Node positions are stored in a tree's child "Nodes" as one "WireViewNode" per node
    ("NodeId", "XPos", "YPos"). Stored positions come from files and peers: they are read
    within +-32768, and an absent coordinate keeps the node where it is.

    Message thread only.
*/
class GraphView final : public juce::Component,
                        private juce::ChangeListener,
                        private ProcessorAddRemoveListener,
                        public juce::LassoSource<NodeBase*>
{
public:
    /** The add-plug-in chooser keeps its view and sort in the settings store. */
    GraphView (DataModule& dataModule, PluginWindowManager& windowManager, juce::PropertiesFile& settings);
    ~GraphView() override;

    /** The largest distance from the origin a stored position is read as. */
    static constexpr int maxStoredPosition = 32768;

    //==============================================================================
    int getNumNodes() const noexcept                    { return nodes.size(); }
    NodeBase* getNode (int index) const noexcept        { return nodes[index]; }
    NodeBase* getNodeForId (int nodeId) const noexcept;

    /** The top-left of the node's box; (-1, -1) for a node without a box. */
    juce::Point<int> getNodePosition (int nodeId) const;
    void setNodePosition (int nodeId, juce::Point<int> position);

    /** Appends the node (null is ignored), places it below the previous one and grows the graph. */
    void addNode (NodeBase* node);

    /** Brings the nodes up to the model: MIDI device nodes, processors outside chains without
        a node, and nodes whose router node has gone (a view made on a loaded model, a load). */
    void updateNodes();

    /** Where a new node goes: below the previous node, or the top of a new column. */
    juce::Point<int> findFreePosition (NodeBase& node);

    /** Grows the graph (and its container) to hold every node, at least 800 x 600. */
    void updateSize();

    //==============================================================================
    // Selection and moving
    juce::SelectedItemSet<NodeBase*>& getSelection() noexcept   { return selection; }
    bool isNodeSelected (NodeBase& node) const                   { return selection.isSelected (&node); }
    void selectOnlyNode (NodeBase& node);
    void moveSelectedNodesBy (NodeBase& draggedNode, juce::Point<int> delta);
    void arrangeVertical();
    void layoutOutputs();
    void layoutOutputsOf (NodeBase* node);
    bool moveClearOfOtherNodes (NodeBase& node);

    void findLassoItemsInArea (juce::Array<NodeBase*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<NodeBase*>& getLassoSelection() override   { return selection; }

    //==============================================================================
    // Zoom: the graph's transform; positions stay in unscaled graph coordinates. The zoom
    // stays between minimumZoom and maximumZoom.
    static constexpr float minimumZoom = 0.1f;
    static constexpr float maximumZoom = 10.0f;

    void zoomIn();
    void zoomOut();
    void zoomBy (float factor);
    float getZoom() const;

    //==============================================================================
    // Wires
    int getNumConnectors() const noexcept                          { return wires.size(); }
    ConnectorComponent* getConnector (int index) const noexcept    { return wires[index]; }
    ConnectorComponent* getConnectorFor (const RoutingConnection& connection) const;
    ConnectorComponent* getDraggingConnector() const noexcept      { return draggingWire.get(); }

    void startReconnect (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel, const juce::MouseEvent& e);
    void dragConnector (const juce::MouseEvent& e);
    void dropConnector (const juce::MouseEvent& e);
    void removeTempConnector();
    IOpinComp* findPinAt (int x, int y) const;
    void updateConnectors();
    void updateConnectorPositions();
    void removeConnectorsOf (int nodeId);

    //==============================================================================
    /** Appends a child "Nodes" with one "WireViewNode" per node. */
    void saveNodePositions (juce::ValueTree& tree) const;

    /** Moves each node named in the tree's "Nodes" child to its stored position. An invalid tree
        changes nothing; entries of ids without a node are skipped. While a project loads, an
        entry of a processor whose stored id was taken places it under its new id. */
    void restoreNodePositions (const juce::ValueTree& tree);

    /** "Add new plugin" at a point of the graph: the chooser's pick becomes a stand-alone plug-in
        whose node's top left is at the point. A pick that cannot be loaded is reported. */
    void showAddPluginMenu (juce::Point<int> graphPosition);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorAdded (std::shared_ptr<VnProcessorBase>) override;
    void processorRemoved (VnProcessorBase*) override;

    void createFixedNodes();
    void addProcessorNode (VnProcessorBase& processor);
    void addMidiDeviceNodes();
    void removeStaleNodes();
    void deleteNode (int index);

    DataModule& dataModule;
    PluginWindowManager& windowManager;
    juce::PropertiesFile& settings;
    AudioEngine::Router& router;
    AudioCore& audioCore;
    MidiHandler* const midiHandler;

    juce::OwnedArray<NodeBase> nodes;
    juce::OwnedArray<ConnectorComponent> wires;
    std::unique_ptr<ConnectorComponent> draggingWire;

    /** Set while the dragging wire's connection was taken out of the router at the drag's start. */
    bool dragRemovedConnection = false;

    juce::LassoComponent<NodeBase*> lasso;
    juce::SelectedItemSet<NodeBase*> selection;

    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener>> processorEvents;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> routerEvents, audioCoreEvents, midiEvents;
    std::optional<ScopedListener<ChainManager, ProcessorAddRemoveListener>> chainEvents;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> windowSelectionEvents, ownSelectionEvents;   // last: go first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphView)
};
