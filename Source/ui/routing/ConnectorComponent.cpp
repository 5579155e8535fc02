/*
 * Draws one connection as a curve between two pins and turns a drag on it into a reconnection.
 * getEndPoints looks the ends up through the graph on each call and falls back to the positions
 * that resized stored last. When an end changes, resizeToFit fits the component around the wire,
 * and resized rebuilds the drawn path and the wider hit path in local coordinates. A drag takes
 * the connection out of the router and hands over to the graph, which then receives the further
 * drag and drop events.
 */
#include "ui/routing/ConnectorComponent.h"

#include "engine/Router.h"
#include "engine/RoutingConnection.h"
#include "ui/routing/GraphView.h"
#include "ui/routing/NodeBase.h"

#include <cmath>

ConnectorComponent::ConnectorComponent (AudioEngine::Router& routerToUse, GraphView& owner)
    : router (routerToUse), graph (owner)
{
    // Keeps the wire above ordinary siblings, which is why hitTest has to let presses near the
    // ends through.
    setAlwaysOnTop (true);
}

ConnectorComponent::~ConnectorComponent() = default;

bool ConnectorComponent::isMidi() const noexcept
{
    return sourceChannel == AudioEngine::Router::midiChannelIndex || destinationChannel == AudioEngine::Router::midiChannelIndex;
}

void ConnectorComponent::setSource (int nodeId, int channel)
{
    if (sourceNode != nodeId || sourceChannel != channel)
    {
        sourceNode = nodeId;
        sourceChannel = channel;
        updatePosition();
    }
}

void ConnectorComponent::setDestination (int nodeId, int channel)
{
    if (destinationNode != nodeId || destinationChannel != channel)
    {
        destinationNode = nodeId;
        destinationChannel = channel;
        updatePosition();
    }
}

void ConnectorComponent::setSource (const RoutingConnection& c)        { setSource (c.outputNodeId, c.outputChannelId); }
void ConnectorComponent::setDestination (const RoutingConnection& c)   { setDestination (c.inputNodeId, c.inputChannelId); }

void ConnectorComponent::dragSourceTo (int x, int y)
{
    // This point is only a fallback: a pin found through the source node replaces it in
    // getEndPoints.
    lastSource = { (float) x, (float) y };
    resizeToFit();
}

void ConnectorComponent::dragDestinationTo (int x, int y)
{
    lastDestination = { (float) x, (float) y };
    resizeToFit();
}

void ConnectorComponent::getEndPoints (juce::Point<float>& source, juce::Point<float>& destination) const
{
    source = lastSource;
    destination = lastDestination;

    if (auto* node = graph.getNodeForId (sourceNode))
        node->getPinPos (sourceChannel, false, source.x, source.y);

    if (auto* node = graph.getNodeForId (destinationNode))
        node->getPinPos (destinationChannel, true, destination.x, destination.y);
}

void ConnectorComponent::updatePosition()
{
    juce::Point<float> source, destination;
    getEndPoints (source, destination);

    // The last ends are those resized drew with, so a wire whose pins have not moved is not
    // rebuilt.
    if (source != lastSource || destination != lastDestination)
        resizeToFit();
}

void ConnectorComponent::resizeToFit()
{
    juce::Point<float> p1, p2;
    getEndPoints (p1, p2);

    const auto trunc = [] (float v) { return (int) v; };
    // The margin of 4 on each side holds half of the 8-pixel hit stroke: ends at (10, 20) and (50,
    // 100) give x 6, y 16, width 48 and height 88.
    const juce::Rectangle<int> area (trunc (juce::jmin (p1.x, p2.x)) - 4, trunc (juce::jmin (p1.y, p2.y)) - 4,
                                     trunc (std::abs (p1.x - p2.x)) + 8, trunc (std::abs (p1.y - p2.y)) + 8);

    // setBounds lays the wire out only when its size changes.
    const auto sizeChanges = area.getWidth() != getWidth() || area.getHeight() != getHeight();
    setBounds (area);

    // After a pure move, or when the ends swap sides within the same size, the curve and the
    // stored ends would otherwise stay the old ones.
    if (! sizeChanges)
        resized();

    repaint();
}

void ConnectorComponent::resized()
{
    juce::Point<float> p1, p2;
    getEndPoints (p1, p2);
    // Stored before the origin is subtracted, because the fallback ends are kept in graph
    // coordinates.
    lastSource = p1;
    lastDestination = p2;

    const auto origin = getPosition().toFloat();
    p1 -= origin;
    p2 -= origin;

    juce::Path curve;
    curve.startNewSubPath (p1);
    // Each control point shares its x with one end, so the wire leaves and arrives vertically; for
    // y from 0 to 100 they lie at 33 and 66.
    curve.cubicTo (p1.x, p1.y + 0.33f * (p2.y - p1.y),
                   p2.x, p1.y + 0.66f * (p2.y - p1.y),
                   p2.x, p2.y);

    hitPath.clear();
    juce::PathStrokeType (8.0f).createStrokedPath (hitPath, curve);

    linePath.clear();
    juce::PathStrokeType (2.5f).createStrokedPath (linePath, curve);

    juce::Path arrow;
    arrow.addTriangle (-4.0f, 5.0f, -4.0f, -5.0f, 4.0f, 0.0f);
    // The triangle points along positive x, so this is the wire's angle from that axis: straight
    // down, atan2 gives 0 and the arrow turns by a quarter circle to point down.
    const auto angle = juce::MathConstants<float>::halfPi - std::atan2 (p2.x - p1.x, p2.y - p1.y);
    arrow.applyTransform (juce::AffineTransform::rotation (angle).translated ((p1 + p2) * 0.5f));
    linePath.addPath (arrow);
    // With even-odd filling, the overlap of arrow and line would be left as a hole.
    linePath.setUsingNonZeroWinding (true);
}

void ConnectorComponent::getDistancesFromEnds (int x, int y, double& fromSource, double& fromDestination) const
{
    juce::Point<float> p1, p2;
    getEndPoints (p1, p2);
    const auto origin = getPosition().toFloat();
    const juce::Point<float> point ((float) x, (float) y);
    fromSource = (double) point.getDistanceFrom (p1 - origin);
    fromDestination = (double) point.getDistanceFrom (p2 - origin);
}

//==============================================================================
void ConnectorComponent::paint (juce::Graphics& g)
{
    g.setColour (isMidi() ? juce::Colour (0xfff53fd6) : juce::Colour (0xff65d7e7));
    g.fillPath (linePath);
}

bool ConnectorComponent::hitTest (int x, int y)
{
    if (! hitPath.contains ((float) x, (float) y))
        return false;

    double fromSource = 0, fromDestination = 0;
    getDistancesFromEnds (x, y, fromSource, fromDestination);
    return fromSource > endGrabDistance && fromDestination > endGrabDistance;
}

void ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        graph.dragConnector (e);
        return;
    }

    // A click that hardly moves is not a drag yet, so it leaves the connection in the router.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    dragging = true;
    // Both ends are needed to name the connection here; in the calls below, 0 replaces the loose
    // one.
    router.removeConnection (sourceNode, sourceChannel, destinationNode, destinationChannel, false);

    // At 80 pixels from the source and 20 from the destination, the source stays attached and the
    // destination comes loose.
    double fromSource = 0, fromDestination = 0;
    getDistancesFromEnds (e.x, e.y, fromSource, fromDestination);

    // The end nearer the pointer comes loose; this wire becomes the graph's dragging wire.
    if (fromDestination > fromSource)
        graph.startReconnect (0, sourceChannel, destinationNode, destinationChannel, e);
    else
        graph.startReconnect (sourceNode, sourceChannel, 0, destinationChannel, e);
}

void ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    // The drop deletes this wire: nothing of it is touched afterwards.
    if (dragging)
        graph.dropConnector (e);
}
