#pragma once

#include "AudioView.h"
#include "MidiMessageArray.h"
#include "NodeProperties.h"
#include "ProcessContext.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace graph
{
    class PreparedGraph;

    /** A unit of work in a processing graph: it produces one block of audio and MIDI from the
        outputs of its direct inputs.

        The player owns every node's output: audio channels of the prepared block size (in one
        block of memory for the whole graph, in the order the nodes run) and a MIDI array, both
        allocated when the graph is prepared and cleared before the node runs in each block. A node reads its inputs through their
        getProcessedAudio / getProcessedMidi, which stay valid until the end of the block.
        The MIDI array has room (MidiMessageArray's default) only where MIDI travels: for the
        root, for a node that reads the MIDI of an input (getMidiInputNodes), and for a node whose
        MIDI another node reads. Any other node's array has no room: MIDI it makes is dropped
        (nobody would read it), and it costs no memory.

        A node belongs to one graph at a time: the player hands each graph its own node objects.

        Building, properties, transform and prepareToPlay: message thread, before the player
        renders the graph. process, isReadyToProcess and the processed outputs: the audio thread
        or a player worker, once per node and block, after all the node's inputs have run.
    */
    class Node
    {
    public:
        Node();
        virtual ~Node();

        //==============================================================================
        /** The node's channel count, latency and so on; asked while the graph is prepared. */
        virtual NodeProperties getNodeProperties() = 0;

        /** The nodes whose output this node reads in the same block. None by default. */
        virtual std::vector<Node*> getDirectInputNodes();

        /** The inputs whose MIDI this node reads in the same block: some or all of
            getDirectInputNodes. All of them by default; the player gives MIDI room to these and
            to the nodes that read any. */
        virtual std::vector<Node*> getMidiInputNodes();

        /** Lets the node rewrite its part of the graph before it is prepared (the connected-node
            base puts latency nodes in front of sources that are earlier than the others).
            Returns true when the graph changed; the player then collects the nodes again and
            asks once more. */
        virtual bool transform();

        /** Called once per preparation, after the node's output exists. */
        virtual void prepareToPlay (double sampleRate, int blockSize);

        //==============================================================================
        /** True when every input of the node has run in the current block. The player schedules
            by counting finished inputs; this is the node's own account of the same fact. */
        // audio thread: no locks, no allocation
        virtual bool isReadyToProcess() noexcept;

        /** Renders one block into the context's audio and MIDI (the node's own output, already
            cleared). */
        // audio thread: no locks, no allocation
        virtual void process (ProcessContext& context) = 0;

        //==============================================================================
        /** True once the node has run in the current block. */
        // audio thread: no locks, no allocation
        bool hasProcessed() const noexcept   { return processed.load (std::memory_order_acquire); }

        /** The audio the node produced in the current block (read only for everybody but the
            node). */
        // audio thread: no locks, no allocation
        AudioView getProcessedAudio() const noexcept;

        /** The MIDI the node produced in the current block. */
        // audio thread: no locks, no allocation
        const MidiMessageArray& getProcessedMidi() const noexcept   { return midiOutput; }

        /** While a graph is being prepared: the node's properties asked once and remembered, so
            that nodes asking their sources do not ask the same node again and again. At other
            times the same as getNodeProperties. Message thread. */
        NodeProperties getCachedNodeProperties();

    private:
        friend class PreparedGraph;
        friend class ConnectedNode;

        void beginPreparation() noexcept;
        void endPreparation() noexcept;
        void initialiseOutputs (int numChannels, int blockSize, float* storage, int channelStride, bool hasMidiRoom);

        /** Called once per preparation after the outputs of the node and of all its inputs
            exist, before prepareToPlay: a node that reads its inputs in every block looks up
            here where their outputs are (see ConnectedNode). Nothing by default. */
        virtual void prepareInputs();

        // audio thread: no locks, no allocation
        void resetForBlock() noexcept   { processed.store (false, std::memory_order_relaxed); }

        // audio thread: no locks, no allocation
        void processBlock (int numSamples, juce::Range<juce::int64> referenceSampleRange, juce::MidiBuffer& threadMidiBuffer);

        // The output's channel pointers, inside the node for up to inlineChannels channels, so
        // that a block reads no memory of the node's but the node itself (a graph is built where
        // the heap has room, and memory spread over many pages costs every block); beyond that
        // on the heap.
        static constexpr int inlineChannels = 8;
        float* inlineOutputChannels[inlineChannels] {};
        juce::HeapBlock<float*> extraOutputChannels;
        float** outputChannels = inlineOutputChannels;
        int numOutputChannels = 0;
        int numOutputSamples = 0;
        MidiMessageArray midiOutput;
        std::atomic<bool> processed { false };

        bool preparing = false, propertiesCached = false;
        NodeProperties cachedProperties;

        // Message thread, while graphs are built: a rank above the ranks of the node's inputs
        // (kept so by the connected-node base as connections are added), so that refusing a loop
        // looks only at the nodes ranked between the two ends of a new connection; and a mark
        // for the nodes one such look has already visited.
        std::int64_t loopCheckRank;
        juce::uint32 loopCheckMark = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Node)
    };
}
