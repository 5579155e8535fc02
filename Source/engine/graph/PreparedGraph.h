#pragma once

#include "Node.h"
#include "ReadyQueue.h"
#include "SharingChoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace graph
{
    class ThreadPool;

    /** A graph flattened for rendering: its nodes in an order where every node comes after its
        inputs, for each node the count of its inputs and the list of nodes that read it, the
        nodes' outputs, and a ready queue with room for every node. Everything a block touches is
        allocated when it is made; afterwards only per-block counters change.

        One block: the audio thread pushes the nodes without inputs, all at once, and then it and
        the workers pop ready nodes and run them. A thread that finishes a node counts down each
        reader; a reader whose count reaches zero is ready: the thread keeps the first such reader
        to run next itself and pushes the others. The block is done when the root has run,
        because every node of the graph feeds the root. A node's count is set for the next block
        by the thread that runs it, as it begins (its inputs are done with it by then).

        Without workers, or when the graph is too narrow to share (see getNumUsefulWorkers), the
        audio thread runs the nodes in order in a plain loop: no queue, no atomics beyond a flag,
        and no worker is woken. The same happens while a block's work is too small to be worth
        handing out (see isRenderingAlone): the threads that run nodes add up the time they spend
        in them, and a graph whose blocks take less than lightWorkNanos of work is rendered by the
        audio thread alone until its work grows past heavyWorkNanos again. A new graph starts
        shared, so a heavy graph handed over never has a block rendered alone first. Whatever
        the pool, a graph is besides rendered alone whenever that has lately been faster than
        sharing it, whole block against whole block (see SharingChoice).

        Made and destroyed on the message thread; render on the audio thread, popReadyNode and
        runFrom on the workers.
    */
    class PreparedGraph final
    {
    public:
        /** Transforms the graph (until no node changes it), collects every node the root reads
            directly or indirectly, sorts them, allocates their outputs and prepares them. Null
            when the nodes' inputs form a loop (the graph is then destroyed). */
        static std::unique_ptr<PreparedGraph> create (std::unique_ptr<Node> root, double sampleRate, int blockSize);

        ~PreparedGraph();

        /** Hands the root (and with it the whole graph) back, e.g. to prepare it again. */
        std::unique_ptr<Node> releaseRoot() noexcept;

        Node& getRoot() const noexcept               { return *root; }
        int getNumNodes() const noexcept             { return (int) nodes.size(); }
        int getBlockSize() const noexcept            { return blockSize; }
        double getSampleRate() const noexcept        { return sampleRate; }

        /** The most nodes that could run at the same moment (the widest level of the graph). */
        int getMaxParallelism() const noexcept       { return maxParallelism; }

        /** How many worker threads besides the audio thread the graph can keep busy: none when
            it is too narrow to share (its longest path holds more than two thirds of its
            nodes, as a chain with a node or two beside it), else its nodes over its longest
            path, rounded up, less the audio thread, and never more than its width less one.
            Handing out nodes of a narrower graph costs more than it saves, so it is rendered
            by the audio thread alone and no worker is woken. */
        int getNumUsefulWorkers() const noexcept     { return numUsefulWorkers; }

        /** The nodes, every one after its inputs, the root last. */
        const std::vector<Node*>& getNodes() const noexcept   { return nodes; }

        //==============================================================================
        /** Renders one block of at most the prepared size; the result is the root's output. The
            pool's workers help when there are any and the graph has parallel branches. */
        // audio thread: no locks, no allocation
        void render (ThreadPool& pool, int numSamples, juce::Range<juce::int64> referenceSampleRange,
                     juce::MidiBuffer& threadMidiBuffer) noexcept;

        /** True while the blocks' work is too small to hand out: the audio thread renders alone
            although the graph's shape would let workers help. */
        bool isRenderingAlone() const noexcept   { return renderingAlone; }

        /** The work of one block, summed over the threads, below which a graph is rendered
            alone, and above which it is shared again. */
        static constexpr std::int64_t lightWorkNanos = 50000, heavyWorkNanos = 100000;

        /** Takes a ready node, if one is waiting. */
        // audio thread: no locks, no allocation
        bool popReadyNode (int& index) noexcept   { return queue.pop (index); }

        /** Runs the node, then counts down the nodes that read it: the first that becomes ready
            runs next on this thread, the others are pushed for whoever is free. The MIDI
            buffer is the calling thread's own (see ProcessContext). */
        // audio thread: no locks, no allocation
        void runFrom (int index, ThreadPool& pool, juce::MidiBuffer& threadMidiBuffer) noexcept;

        /** True when a ready node is waiting at the moment of the look. */
        // audio thread: no locks, no allocation
        bool hasReadyNodes() const noexcept   { return ! queue.isEmpty(); }

    private:
        PreparedGraph() = default;

        struct alignas (64) Counter
        {
            std::atomic<int> unfinishedInputs { 0 };
        };

        bool build (std::unique_ptr<Node> rootNode, double sampleRate, int blockSize);

        // audio thread: no locks, no allocation
        void renderInOrder (juce::MidiBuffer& threadMidiBuffer) noexcept;
        void noteBlockWork (std::int64_t nanos) noexcept;

        /** Every node the root reads, each after its inputs, the root last; false on a loop. */
        static bool collectNodes (Node& root, std::vector<Node*>& result);

        juce::HeapBlock<char> outputMemory;   // every node's audio output, in running order
        std::unique_ptr<Node> root;
        std::vector<Node*> nodes;
        std::vector<int> numInputs, firstReader, readers, startNodes;
        std::unique_ptr<Counter[]> counters;
        ReadyQueue queue;
        double sampleRate = 0.0;
        int blockSize = 0, maxParallelism = 1, numUsefulWorkers = 0;

        // The work of recent blocks (smoothed; audio thread) and the work of the block being
        // rendered, added to by every thread that runs its nodes.
        std::int64_t workEstimateNanos = 0;
        bool hasWorkEstimate = false, renderingAlone = false;

        // Alone or shared by how long blocks lately took each way.
        SharingChoice sharingChoice;
        alignas (64) std::atomic<std::int64_t> blockWork { 0 };

        // The block being rendered: written by the audio thread before the first node of the
        // block is published, read by the threads that run its nodes.
        int blockNumSamples = 0;
        juce::Range<juce::int64> blockRange;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreparedGraph)
    };
}
