#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "engine/RoutingOutputPoint.h"

#include <functional>

/** A routing patch held apart from the live routing: output points (a source pin each) with the
    connections that leave them, in insertion order.

    The router fills one from its live connections and applies one back; routing cues, MIDI patch
    cues, global snapshots and the backup synchronisation keep one. Its tree form ("outputs"
    children holding "point" children) is stored in projects, cue lists, snapshots and sync
    messages.

    What it guarantees and what it does not:
    - a connection's own output fields normally equal those of its point; applying a patch takes
      the source from the point, while isConnected and findConnectionFromOutput read the
      connection's own fields;
    - two points may carry the same pin; every look-up by pin takes the first in array order;
    - a point may have no connections (a full capture keeps empty pins, so that applying the
      patch clears them).

    Message thread only. Operations with a broadcast flag send an asynchronous change message
    when the flag is set.
*/
class PatchContainer final : public juce::ChangeBroadcaster
{
public:
    /** The channel id of a node's MIDI pin, on either side. */
    static constexpr int midiChannelId = 4096;

    PatchContainer();
    ~PatchContainer() override;

    //==============================================================================
    int getNumOutputPoints() const noexcept   { return points.size(); }

    /** The point at that index, or null when out of range. */
    RoutingOutputPoint* getOutputPoint (int index) const noexcept   { return points[index]; }

    /** The first point with that pin, or null. */
    RoutingOutputPoint* findOutputPoint (int nodeId, int channelId) const noexcept;

    /** True when any connection of any point has exactly these four values (isMidi is not
        compared). */
    bool isConnected (int outputNode, int outputChannel, int inputNode, int inputChannel) const noexcept;

    /** The number of connections, over all points, that end at the input pin. */
    int getNumSources (int inputNode, int inputChannel) const noexcept;

    /** The connection count of the first point with that pin; 0 when there is none. */
    int getNumDestinations (int nodeId, int channelId) const noexcept;

    /** The first connection (points in order, then connections in order) ending at the pin. */
    RoutingConnection* findConnectionToInput (int inputNode, int inputChannel) const noexcept;

    /** The first connection whose own output fields equal the pin. */
    RoutingConnection* findConnectionFromOutput (int outputNode, int outputChannel) const noexcept;

    //==============================================================================
    /** Adds the connection unless isConnected already holds it, to the first point of the output
        pin (a new point at the end when there is none); isMidi is set for input channel 4096.
        Broadcasts when asked, added or not. */
    void addConnection (int outputNode, int outputChannel, int inputNode, int inputChannel, bool broadcast);

    /** With replace, first removes the first connection into the input pin; then adds. */
    void connectReplacingInput (int outputNode, int outputChannel, int inputNode, int inputChannel, bool replace, bool broadcast);

    /** With replace, first removes the first point of the output pin; then adds. */
    void connectReplacingOutput (int outputNode, int outputChannel, int inputNode, int inputChannel, bool replace, bool broadcast);

    /** MIDI pins: with replace, first removes the first connection into (inputNode, 4096); then
        adds (outputNode, 4096) -> (inputNode, 4096). */
    void connectMidiReplacingInput (int outputNode, int inputNode, bool replace, bool broadcast);

    /** MIDI pins: with replace, first removes the point (outputNode, 4096); then adds. */
    void connectMidiReplacingOutput (int outputNode, int inputNode, bool replace, bool broadcast);

    /** Deletes the first connection (points in order, then connections in order) that ends at the
        pin, only that one. Broadcasts when asked and one was deleted. */
    void removeInputConnection (int inputNode, int inputChannel, bool broadcast);

    /** Deletes the first point with that pin and its connections. Broadcasts when asked, found or
        not. */
    void removeOutputPoint (int nodeId, int channelId, bool broadcast);

    /** In the first point of the output pin, deletes the first connection into the input pin. A
        point left empty stays. Never broadcasts. */
    void removeConnection (int outputNode, int outputChannel, int inputNode, int inputChannel);

    /** Appends a new point for the pin, even when a point with the same pin exists (the router's
        captures keep one point per captured pin or connection). Never broadcasts. */
    RoutingOutputPoint* addOutputPoint (int nodeId, int channelId);

    /** Deletes every point. Never broadcasts. */
    void clear();

    /** Gives every point and connection the node ids that newIdOf returns for theirs (a load
        whose processors could not all keep their stored ids), keeping the order. Returns how
        many node ids changed. Never broadcasts. */
    int remapNodeIds (const std::function<int (int nodeId)>& newIdOf);

    //==============================================================================
    /** Appends one "outputs" child per point (with one "point" child per connection) to the tree
        the owner hands over. */
    void writeToValueTree (juce::ValueTree containerTree) const;

    /** Adds what the tree holds to what the container holds: children with the same pin merge
        into one point, connections equal in all five values are not repeated. Any child type is
        read, missing properties read as 0 or false. Nothing is broadcast. */
    void restoreFromValueTree (const juce::ValueTree& containerTree);

private:
    juce::OwnedArray<RoutingOutputPoint> points;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchContainer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchContainer)
};
