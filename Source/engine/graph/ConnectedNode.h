#pragma once

#include "Node.h"

#include <memory>
#include <vector>

namespace graph
{
    /** A node that sums connections from other nodes: per source one entry with a shared pointer
        to the source, a MIDI flag and a list of audio channel pairs {source channel, destination
        channel}, in the order the sources were first connected.

        process adds each paired source channel into the destination channel of the node's output
        and appends the MIDI of every MIDI-connected source, source by source in entry order, with
        the time stamps the source gave. Subclasses that do more (run a processor on the sum) call
        it first.

        Connections are added on the message thread while the graph is built, before the player
        owns it; process runs on the audio thread or a player worker.
    */
    class ConnectedNode : public Node
    {
    public:
        struct ChannelConnection
        {
            int sourceChannel = 0;
            int destChannel = 0;

            bool operator== (const ChannelConnection& other) const noexcept
            {
                return sourceChannel == other.sourceChannel && destChannel == other.destChannel;
            }
        };

        explicit ConnectedNode (std::size_t nodeID = 0);
        ~ConnectedNode() override;

        /** Adds a channel pair from the source. Refused (false) for no source or when this node
            is already upstream of the source, which would close a loop (the source itself
            included). A pair that is already there is left as it is (true). */
        bool addAudioConnection (std::shared_ptr<Node> source, ChannelConnection channels);

        /** Takes the source's MIDI; refused like addAudioConnection, true when already there. */
        bool addMidiConnection (std::shared_ptr<Node> source);

        //==============================================================================
        /** Audio when any pair comes in, MIDI when any source is MIDI-connected, channels up to
            the highest destination channel, latency the highest of the sources' (0 without
            sources), the node id given at construction. */
        NodeProperties getNodeProperties() override;

        /** The sources, one per entry, in entry order. */
        std::vector<Node*> getDirectInputNodes() override;

        /** Puts a latency node in front of every source whose latency is below the latest
            source's, delaying it by the difference, so that all inputs meet aligned. (With the
            base's latency rule that latest latency is this node's own.) */
        bool transform() override;

        // audio thread: no locks, no allocation
        bool isReadyToProcess() noexcept override;

        // audio thread: no locks, no allocation
        void process (ProcessContext& context) override;

    protected:
        /** True when this node can be reached from the node by walking its inputs upstream. */
        bool isUpstreamOf (Node& node);

    private:
        struct Entry
        {
            std::shared_ptr<Node> source;
            bool midi = false;
            std::vector<ChannelConnection> audio;
        };

        Entry* getOrCreateEntry (const std::shared_ptr<Node>& source);

        std::vector<Entry> entries;
        const std::size_t nodeID;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedNode)
    };
}
