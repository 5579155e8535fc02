/*
 * Stores the connections that leave one output pin of a stored patch and answers whether a given
 * route is among them.
 */
#include "engine/RoutingOutputPoint.h"

RoutingOutputPoint::RoutingOutputPoint (int node, int channel) noexcept
    : nodeId (node), channelId (channel)
{
}

RoutingOutputPoint::~RoutingOutputPoint() = default;

RoutingConnection* RoutingOutputPoint::addConnection (int outputNode, int outputChannel, int inputNode, int inputChannel, bool isMidi)
{
    return connections.add (new RoutingConnection (outputNode, outputChannel, inputNode, inputChannel, isMidi));
}

bool RoutingOutputPoint::contains (int outputNode, int outputChannel, int inputNode, int inputChannel, bool isMidi) const noexcept
{
    // The MIDI flag is part of the match; a point without connections answers false.
    for (auto* c : connections)
        if (c->hasSameRoute (outputNode, outputChannel, inputNode, inputChannel) && c->isMidi == isMidi)
            return true;

    return false;
}
