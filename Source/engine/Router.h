#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace AudioEngine
{
    /** The routing model of the audio engine: the nodes of the audio graph, each a processor
        under a node id, and the connections between their channels and MIDI pins.

        This is its first form: it keeps the nodes that its owners add and answers the questions
        the model root and the processors ask. Connections and the rebuild of the processing
        graph arrive with the routing work; until then no connection exists.

        Message thread only.
    */
    class Router final : public juce::ChangeBroadcaster
    {
    public:
        /** The channel id of a node's MIDI pin, on either side. */
        static constexpr int midiChannelIndex = 4096;

        Router();
        ~Router() override;

        //==============================================================================
        /** Adds a node. Ignored when the pointer is empty, the id is 0, or a node already has the
            same processor or the same id. */
        void addNode (std::shared_ptr<juce::AudioProcessor> processor, int nodeId);

        /** Removes the node with that id (searching from the last node) and sends a change
            message; nothing when there is none. */
        void removeNode (int nodeId);

        bool hasNode (int nodeId) const;
        int getNumNodes() const noexcept   { return (int) nodes.size(); }

        /** The node's processor, or null. */
        juce::AudioProcessor* getProcessorForId (int nodeId) const;

        //==============================================================================
        /** True when the source pin feeds the destination pin. */
        bool isConnected (int sourceId, int sourceChannel, int destinationId, int destinationChannel) const;

        /** Removes every connection into the hardware output node (2). */
        void disconnectHardwareOutputs();

        /** A processor changed its channel layout: connections that no longer fit go, and views
            are told with a change message. */
        void nodeChannelsChanged (int nodeId);

        //==============================================================================
        /** The channel counts of the hardware input node (1) and output node (2), as the audio
            core's channel model gives them. Negative counts are ignored. The hardware nodes take
            these counts with the routing work; until then they are only kept. */
        void setHardwareChannelCounts (int numInputs, int numOutputs);

        int getNumHardwareInputChannels() const noexcept    { return numHardwareInputs; }
        int getNumHardwareOutputChannels() const noexcept   { return numHardwareOutputs; }

    private:
        struct NodeEntry
        {
            int nodeId = 0;
            std::shared_ptr<juce::AudioProcessor> processor;
        };

        std::vector<NodeEntry> nodes;
        int numHardwareInputs = 0, numHardwareOutputs = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Router)
    };
}
