#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GraphView;
struct RoutingConnection;
namespace AudioEngine { class Router; }

/** One wire of the wire view: a router connection from an output pin to an input pin, drawn as
    an S-curve with an arrow in its middle, blue-green for audio and magenta for MIDI. It holds
    node ids and channels only and finds its end points on the graph's nodes each time; an end
    whose node or pin is missing stays where it was drawn last. Node id 0 marks the loose end of
    a wire being dragged.

    Grabbing a wire (farther than 7 pixels from either end, so that a press near a pin reaches
    the pin) and dragging it takes the connection out of the router and hands the wire to the
    graph as its dragging wire, with the end nearer the pointer loose.

    Message thread only.
*/
class ConnectorComponent final : public juce::Component
{
public:
    ConnectorComponent (AudioEngine::Router& router, GraphView& graph);
    ~ConnectorComponent() override;

    void setSource (int nodeId, int channel);
    void setDestination (int nodeId, int channel);
    void setSource (const RoutingConnection& connection);
    void setDestination (const RoutingConnection& connection);

    int getSourceNode() const noexcept           { return sourceNode; }
    int getSourceChannel() const noexcept        { return sourceChannel; }
    int getDestinationNode() const noexcept      { return destinationNode; }
    int getDestinationChannel() const noexcept   { return destinationChannel; }
    bool isMidi() const noexcept;

    /** Moves the loose end to a point of the graph. */
    void dragSourceTo (int x, int y);
    void dragDestinationTo (int x, int y);

    /** The end points in graph coordinates: the pins' centres, or where a loose or orphaned end
        was drawn last. */
    void getEndPoints (juce::Point<float>& source, juce::Point<float>& destination) const;

    /** Follows the pins when they moved. */
    void updatePosition();

    /** The distances of a local point from both ends. */
    void getDistancesFromEnds (int x, int y, double& fromSource, double& fromDestination) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** A press within this distance of an end goes to the pin below it. */
    static constexpr double endGrabDistance = 7.0;

private:
    void resizeToFit();

    int sourceNode = 0, destinationNode = 0;
    int sourceChannel = 0, destinationChannel = 0;
    AudioEngine::Router& router;
    juce::Point<float> lastSource, lastDestination;
    juce::Path linePath, hitPath;
    bool dragging = false;
    GraphView& graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectorComponent)
};
