#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/AudioHardwareProcessor.h"
#include "engine/GraphStructureListener.h"
#include "engine/RouterNode.h"
#include "engine/RoutingConnection.h"

#include <memory>
#include <vector>

class AudioCore;
class GlobalSnapshotFilter;
class PatchContainer;
class RoutingOutputPoint;

namespace AudioEngine
{
    /** The routing model of the audio engine: the nodes (each a processor under a node id) and
        the connections between their channels and MIDI pins. It is the one place where routing
        changes; it renders nothing itself.

        Node ids: 1 hardware input, 2 hardware output (both created here), MIDI devices by device
        id (from 10), 158 listen bus, 159 audio-cue engine, 160 timecode reader, plug-ins and
        chains by processor id. Channel 4096 is a node's MIDI pin on either side; every other
        channel id is a zero-based audio channel.

        The connection list never holds two equal connections, a connection from a node to
        itself, a loop, a channel out of range for its processor at the time it was made, or a
        MIDI pin joined to an audio channel.

        Every change schedules one asynchronous notice to the GraphStructureListeners (several
        changes in a row give one), from which the processing graph rebuilds itself. Views follow
        the change messages of the juce::ChangeBroadcaster, which the operations send when their
        notify flag asks for it.

        The menus and one-line pin summaries of the routing panels and cue editors are built by
        RoutingMenus over a router.

        Message thread only; no lock is held. The audio thread never reads the router: the graph
        copies nodes and connections during its rebuild.
    */
    class Router final : public juce::ChangeBroadcaster,
                         public juce::AsyncUpdater
    {
    public:
        /** The channel id of a node's MIDI pin, on either side. */
        static constexpr int midiChannelIndex = 4096;

        static constexpr int hardwareInputNodeId = 1;
        static constexpr int hardwareOutputNodeId = 2;
        static constexpr int listenBusNodeId = 158;

        /** Creates the hardware nodes 1 and 2. The audio core gives them their channel labels; it
            may be null for a router on its own. */
        explicit Router (AudioCore* audioCore = nullptr);
        ~Router() override;

        /** Empties the connection list, deletes every node (the hardware nodes too) and schedules
            a rebuild. For the audio core's teardown, after removeAllGraphStructureListeners. */
        void clear();

        //==============================================================================
        /** Appends a node and schedules a rebuild. Ignored when the pointer is empty, the id is 0,
            or a node already has the same processor or the same id. No change message. */
        void addNode (std::shared_ptr<juce::AudioProcessor> processor, int nodeId);

        /** Removes the node (searching from the last), its connections, sends a change message and
            schedules a rebuild; without such a node it only schedules a rebuild. */
        void removeNode (int nodeId);

        const std::vector<RouterNode::Ptr>& getNodes() const noexcept   { return nodes; }
        int getNumNodes() const noexcept                          { return (int) nodes.size(); }

        /** The node at that index of the list, or null. */
        RouterNode* getNode (int index) const noexcept;
        RouterNode* getNodeForId (int nodeId) const noexcept;

        /** The node's position in the list, or -1. */
        int getNodeIndex (int nodeId) const noexcept;
        bool hasNode (int nodeId) const noexcept   { return getNodeIndex (nodeId) >= 0; }

        /** The node's processor, or null. */
        juce::AudioProcessor* getProcessorForId (int nodeId) const noexcept;

        /** The total input / output channel count of the node's processor; 0 without the node. */
        int getNumNodeInputChannels (int nodeId) const;
        int getNumNodeOutputChannels (int nodeId) const;

        /** The audio core that gives the hardware nodes their labels; null for a router on its own. */
        AudioCore* getAudioCore() const noexcept   { return audioCore; }

        std::shared_ptr<AudioHardwareProcessor> getHardwareInputProcessor() const    { return hardwareInput; }
        std::shared_ptr<AudioHardwareProcessor> getHardwareOutputProcessor() const   { return hardwareOutput; }

        /** The labels of the device's input and output channels, as the hardware nodes give them. */
        juce::String getHardwareInputLabel (int channel) const;
        juce::String getHardwareOutputLabel (int channel) const;

        /** Lays out the hardware nodes: node 1 gets no inputs and one output bus of numInputs
            discrete channels, node 2 one input bus of numOutputs discrete channels and no
            outputs. Negative counts are ignored. A connection to a hardware channel that is gone
            is kept aside (see getKeptConnections), and one kept aside whose channel is back is
            made again. Called by the audio core whenever its channels change. */
        void setHardwareChannelCounts (int numInputs, int numOutputs);

        /** Connections to hardware channels that the device does not have now (fewer channels,
            inputs or outputs only, no device): kept aside, as a JACK host keeps port connections
            by name, written with the routing (getAudioConnections, getConnectionsOfNode) and made
            again when the channels return. They are not shown and carry no audio. A stored
            patch applied now keeps its connections to such channels the same way. The first time
            connections go aside (again), the user is told once, a moment later unless they have
            come back by then; the log says so too. */
        const std::vector<RoutingConnection>& getKeptConnections() const noexcept   { return kept; }

        /** The highest hardware channel number a kept connection may name. */
        static constexpr int maxKeptHardwareChannel = 1023;

        /** Node 1's output and node 2's input channel counts. */
        int getNumHardwareInputChannels() const;
        int getNumHardwareOutputChannels() const;

        /** A processor changed its bus layout: every connection whose pins are no longer legal
            goes; schedules a rebuild and sends a change message. */
        void nodeChannelsChanged (int nodeId);

        //==============================================================================
        /** Connects a source pin to a destination pin (both node ids first). A source id of 0
            means "disconnect": the destination pin loses all its sources, a change message is sent
            when notify is set, and the result is true. Otherwise false, with nothing changed, when
            canConnect refuses; else the connection is appended, a change message sent when notify
            is set, and a rebuild scheduled. */
        bool addConnection (int sourceId, int destinationId, int sourceChannel, int destinationChannel, bool notify);

        /** isConnectionLegal, and not connected yet. */
        bool canConnect (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const;

        /** Legal when both nodes exist and differ, the destination does not already feed the
            source, both channels are 0 or more, both or neither are the MIDI pin, the source
            processor produces MIDI or has the output channel, and the destination accepts MIDI or
            has the input channel. */
        bool isConnectionLegal (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const;

        /** The same for a connection value, its node ids looked up first. */
        bool isConnectionLegal (const RoutingConnection& connection) const;

        /** True when a path of at most depth connections leads from the possible source to the
            target (audio and MIDI connections alike). A search over nodes: each node is looked at
            once, so the cost grows with nodes plus connections, whatever the number of paths. */
        bool isAnInputTo (int possibleSourceId, int targetId, int depth) const;

        bool isConnected (int sourceId, int sourceChannel, int destinationId, int destinationChannel) const noexcept;

        /** True when the connection was there and went. Schedules a rebuild in any case; sends a
            change message when notify is set and one was removed. */
        bool removeConnection (int sourceId, int sourceChannel, int destinationId, int destinationChannel, bool notify);

        /** Removes every connection from or to the node; schedules a rebuild; a change message
            when notify is set and something went. */
        void disconnectNode (int nodeId, bool notify);

        /** Removes every connection into the pin; schedules a rebuild; a change message when notify
            is set, whether or not anything went. */
        void disconnectInput (int nodeId, int channel, bool notify);

        /** Removes every connection out of the pin, listen-bus connections included; a change
            message when notify is set. */
        void disconnectOutput (int nodeId, int channel, bool notify);

        /** Asks a processor node to release its held notes first, then disconnects its MIDI input. */
        void disconnectMidiInput (int nodeId, bool notify);
        void disconnectMidiOutput (int nodeId, bool notify);

        /** Joins the source's MIDI output to the destination's MIDI input; replace first clears the
            destination's MIDI input. With notify one more change message follows. */
        void connectMidi (int sourceId, int destinationId, bool replace, bool notify);

        /** The same, but replace first clears the source's MIDI output. */
        void connectMidiReplacingOutput (int sourceId, int destinationId, bool replace, bool notify);

        /** Removes (b, MIDI) -> (a, MIDI). */
        void disconnectMidiFrom (int a, int b, bool notify);

        /** Removes (a, MIDI) -> (b, MIDI). */
        void disconnectMidiTo (int a, int b, bool notify);

        /** Removes every connection into node 2, without a change message (a project is cleared). */
        void disconnectHardwareOutputs();

        //==============================================================================
        // Queries; results in connection-list order.
        const std::vector<RoutingConnection>& getConnections() const noexcept   { return connections; }

        std::vector<RoutingConnection> getConnectionsInto (int nodeId) const;
        std::vector<RoutingConnection> getConnectionsOutOf (int nodeId) const;
        std::vector<RoutingConnection> getConnectionsTo (int nodeId, int channel) const;
        std::vector<RoutingConnection> getConnectionsFrom (int nodeId, int channel) const;

        /** The first connection into / out of the pin, or a connection of four zeros. */
        RoutingConnection getFirstConnectionIntoPin (int nodeId, int channel) const;
        RoutingConnection getFirstConnectionFromPin (int nodeId, int channel) const;

        int getNumSources (int nodeId, int channel) const noexcept;

        /** Connections out of the pin, not counting those into the listen bus (158). */
        int getNumDestinations (int nodeId, int channel) const noexcept;

        /** Connections out of the node on any channel, not counting those into the listen bus. */
        int getNumNodeDestinations (int nodeId) const noexcept;

        //==============================================================================
        /** Applies a stored patch, point by point in order. A node is held back when the filter
            includes it, or when it is isolated and ignoreIsolate is false. A point is skipped when
            its node is held back, and also when it is damaged: a node id of 0 or less, or a
            negative channel, on the point or on one of its destinations (a corrupt patch must not
            clear the routing; no node has such an id). Unless keepExisting, the point's source
            pin first loses its connections into nodes that are not held back; then each of the
            point's connections whose destination is not held back is added from the point's pin
            (connections that are illegal now are skipped). A change message at the end when notify
            is set. */
        void applyConnections (const PatchContainer& patch, const GlobalSnapshotFilter* filter,
                               bool notify, bool ignoreIsolate, bool keepExisting);

        /** Routing cue: disconnectNode, then applyConnections (no filter, notify, isolate
            respected, keep existing). */
        void replaceConnections (int nodeId, const PatchContainer& patch);

        /** MIDI patch cue: the node's MIDI input and output cleared, then the same apply. */
        void replaceMidiConnections (int nodeId, const PatchContainer& patch);

        /** Clears the patch; then a point for every output channel of every node (empty ones too)
            with its connections, except those into the listen bus. */
        void getAudioConnections (PatchContainer& patch) const;

        /** Clears the patch; then a MIDI point for every node (also without MIDI) with its
            connections. */
        void getMidiConnections (PatchContainer& patch) const;

        /** Adds (without clearing) a point per output channel of the node with its connections,
            then a point per connection into one of its input channels. */
        void getConnectionsOfNode (int nodeId, PatchContainer& patch) const;

        /** Adds (without clearing) the node's MIDI point with its connections, then a point per
            connection into its MIDI pin. */
        void getMidiConnectionsOfNode (int nodeId, PatchContainer& patch) const;

        //==============================================================================
        /** Null and listeners already in the list are ignored. */
        void addGraphStructureListener (GraphStructureListener* listener);
        void removeGraphStructureListener (GraphStructureListener* listener);
        void removeAllGraphStructureListeners();

        //==============================================================================
        /** Tells every graph listener, the last registered first. */
        void handleAsyncUpdate() override;

    private:
        /** The node-level graph kept beside the connection list: for each node (same index as
            nodes) the nodes that feed it, with the number of connections from each. It lets the
            loop test walk nodes instead of paths. */
        struct SourceLink
        {
            int sourceIndex;
            int numConnections;
        };

        struct NodeLinks
        {
            std::vector<SourceLink> sources;
        };

        void scheduleRebuild();
        void appendConnection (const RoutingConnection& connection);
        void linkConnection (const RoutingConnection& connection);
        void unlinkConnection (const RoutingConnection& connection);

        template <typename Predicate>
        int removeConnectionsWhere (Predicate&& shouldRemove);

        bool arePinsLegal (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const;

        /** The connection names a hardware channel beyond the hardware node's channels now. */
        bool isBeyondHardware (const RoutingConnection& c) const;

        /** Legal but for a hardware channel the device does not have now. */
        bool isKeepable (const RoutingConnection& c) const;

        /** Puts connections aside (once each) and tells the user once. */
        void keepAside (const std::vector<RoutingConnection>& toKeep);

        template <typename Predicate>
        int forgetKeptWhere (Predicate&& shouldForget);

        void tellAboutKeptConnections (int episode);
        bool isNodeIsolated (int nodeId) const;
        static bool isDamagedPoint (const RoutingOutputPoint& point);
        bool isHeldBack (int nodeId, const GlobalSnapshotFilter* filter, bool ignoreIsolate) const;

        std::shared_ptr<AudioHardwareProcessor> hardwareInput;
        std::shared_ptr<AudioHardwareProcessor> hardwareOutput;
        AudioCore* audioCore = nullptr;
        std::vector<RoutingConnection> connections;
        std::vector<RoutingConnection> kept;
        bool keptConnectionsTold = false;
        int keptEpisode = 0;   // counts the times connections went aside from none
        std::vector<RouterNode::Ptr> nodes;
        juce::ListenerList<GraphStructureListener> graphListeners;

        std::vector<NodeLinks> nodeLinks;
        mutable std::vector<juce::uint32> visitMarks;
        mutable juce::uint32 currentVisitMark = 0;
        mutable std::vector<int> searchFrontier, nextSearchFrontier;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Router)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Router)
    };
}
