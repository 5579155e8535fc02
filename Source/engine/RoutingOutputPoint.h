#pragma once

#include "engine/RoutingConnection.h"

/** An output pin of a stored patch (a source node and one of its channels, 4096 for the MIDI
    pin) with the connections that leave it, in insertion order. The point owns its
    connections. Message thread only.
*/
class RoutingOutputPoint final
{
public:
    RoutingOutputPoint (int nodeId, int channelId) noexcept;
    ~RoutingOutputPoint();

    /** Appends a connection with these five values; no duplicate test. Returns the new entry. */
    RoutingConnection* addConnection (int outputNode, int outputChannel, int inputNode, int inputChannel, bool isMidi);

    /** True when one of the point's connections equals all five values. */
    bool contains (int outputNode, int outputChannel, int inputNode, int inputChannel, bool isMidi) const noexcept;

    int getNumConnections() const noexcept                   { return connections.size(); }

    const int nodeId;
    const int channelId;
    juce::OwnedArray<RoutingConnection> connections;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingOutputPoint)
};
