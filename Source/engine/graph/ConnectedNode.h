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
        it first. The sums are looked up once per preparation (prepareInputs) into one flat list
        of {source channel's samples, destination channel}, kept inside the node for up to
        inlineSums pairs: a block then reads only the node itself and the samples, however
        scattered the entries were allocated as the graph was built.

        Loops are refused as connections are added, without walking the whole graph each time:
        every node carries a rank, and the base keeps every source ranked below the nodes it
        feeds. A connection from a node ranked below this one cannot close a loop and costs
        nothing to check; from one ranked above, only the nodes ranked between the two are
        looked at, and those upstream of the source are moved below this node. Building a graph
        in the order signal flows (sources first) therefore checks each connection in constant
        time: the whole build is one pass. Inputs a subclass lists beyond its connections (a
        master's unconnected nodes) are walked but not ranked; a loop through them is refused
        by the player when the graph is handed over. When moves into the same gap have used up
        the room between two ranks, the source and everything upstream of it are ranked anew
        below, with room again (a walk of everything upstream, once in a while).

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

        /** The MIDI-connected sources, in entry order (none for a node of audio only). */
        std::vector<Node*> getMidiInputNodes() override;

        /** Puts a latency node in front of every source whose latency is below the latest
            source's, delaying it by the difference, so that all inputs meet aligned. (With the
            base's latency rule that latest latency is this node's own.) */
        bool transform() override;

        // audio thread: no locks, no allocation
        bool isReadyToProcess() noexcept override;

        // audio thread: no locks, no allocation
        void process (ProcessContext& context) override;

    protected:
        /** True when this node can be reached from the node by walking its inputs upstream.
            Looks only at nodes ranked between the two (see below); when the answer is false and
            the node is ranked above this one, the nodes found are given ranks below this one so
            that a connection from the node keeps every input ranked below its reader. */
        bool isUpstreamOf (Node& node);

    private:
        struct Entry
        {
            std::shared_ptr<Node> source;
            bool midi = false;
            std::vector<ChannelConnection> audio;
        };

        /** One channel pair as a block sums it: the source channel's samples, resolved when
            the graph is prepared, and the destination channel. */
        struct Sum
        {
            const float* source = nullptr;
            int destChannel = 0;
        };

        void prepareInputs() override;

        Entry* getOrCreateEntry (const std::shared_ptr<Node>& source);
        void rankBelowThis (std::vector<Node*>& nodesAbove, Node& source);

        /** When no room is left between two ranks: gives the source and every node upstream of
            it new, widely spaced ranks below all of theirs and this node's. */
        void renumberUpstreamOf (Node& source);

        std::vector<Entry> entries;
        const std::size_t nodeID;

        // The pairs of all entries in entry order (prepareInputs), inside the node up to
        // inlineSums, and the MIDI arrays of the MIDI-connected sources.
        static constexpr int inlineSums = 8;
        Sum inlineSumStore[inlineSums] {};
        std::vector<Sum> extraSums;
        const Sum* sums = inlineSumStore;
        int numSums = 0;
        std::vector<const MidiMessageArray*> midiSources;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedNode)
    };
}
