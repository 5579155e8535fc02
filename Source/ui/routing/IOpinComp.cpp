/*
 * Draws a pin and turns mouse gestures on it into calls on the graph: a press starts a wire with
 * startReconnect, dragging moves it and release drops it. The pin keeps no wire state of its own.
 */
#include "ui/routing/IOpinComp.h"

#include "engine/Router.h"
#include "ui/routing/GraphView.h"

IOpinComp::IOpinComp (GraphView& owner, int node, int channelId, bool isInputPin)
    : graph (owner), nodeId (node), channel (channelId), input (isInputPin)
{
    setComponentID ((input ? "wire-pin-in-" : "wire-pin-out-") + juce::String (nodeId) + "-" + juce::String (channel));
}

void IOpinComp::paint (juce::Graphics& g)
{
    // The circle fills the middle half of the bounds: in a 26 x 26 pin it is 13 x 13 and starts at
    // (6.5, 6.5), while the whole square takes the mouse.
    const juce::Rectangle<float> circle (getWidth() * 0.25f, getHeight() * 0.25f, getWidth() * 0.5f, getHeight() * 0.5f);
    const auto colour = channel == AudioEngine::Router::midiChannelIndex ? juce::Colour (0xfff53fd6)
                      : input                                            ? juce::Colour (0xff25a7fc)
                                                                         : juce::Colour (0xfffca525);
    g.setColour (colour);
    g.fillEllipse (circle);
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (circle, 1.0f);
}

void IOpinComp::mouseDown (const juce::MouseEvent& e)
{
    // The pin's own end is fixed; the other end comes loose and follows the pointer.
    if (input)
        graph.startReconnect (0, channel, nodeId, channel, e);
    else
        graph.startReconnect (nodeId, channel, 0, channel, e);
}

void IOpinComp::mouseDrag (const juce::MouseEvent& e)
{
    graph.dragConnector (e);
}

void IOpinComp::mouseUp (const juce::MouseEvent& e)
{
    graph.dropConnector (e);
}
