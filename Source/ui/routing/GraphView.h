#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"

#include <optional>

class DataModule;
namespace AudioEngine { class Router; }

/** The node graph of the wire view: one box per router node, draggable, with a wire drawn for
    every connection between two nodes. New nodes are placed in a grid; a node keeps its place
    while it stays in the router.

    Node positions are stored in a tree's child "Nodes" as one "WireViewNode" per node
    ("NodeId", "XPos", "YPos").

    Message thread only.
*/
class GraphView final : public juce::Component,
                        private juce::ChangeListener
{
public:
    explicit GraphView (DataModule* dataModule);
    ~GraphView() override;

    /** Adds boxes for new router nodes and removes those of nodes that are gone. */
    void updateNodes();

    /** Appends a child "Nodes" with one "WireViewNode" per node. */
    void saveNodePositions (juce::ValueTree& tree) const;

    /** Brings the boxes up to the router's nodes, then moves each node named in the tree's
        "Nodes" child to its stored position; nodes without an entry stay where they are. An invalid tree changes nothing. While a project loads, an
        entry of a processor whose stored id was taken places it under its new id. */
    void restoreNodePositions (const juce::ValueTree& tree);

    int getNumNodes() const noexcept   { return nodes.size(); }

    /** The top-left of the node's box; (-1, -1) for a node without a box. */
    juce::Point<int> getNodePosition (int nodeId) const;
    void setNodePosition (int nodeId, juce::Point<int> position);

    static constexpr int nodeWidth = 150;
    static constexpr int nodeHeight = 50;

    void paint (juce::Graphics&) override;

private:
    class NodeComponent;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    AudioEngine::Router* getRouter() const;
    NodeComponent* findNode (int nodeId) const;
    juce::Point<int> getNextFreePosition() const;

    DataModule* dataModule = nullptr;
    juce::OwnedArray<NodeComponent> nodes;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> routerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphView)
};
