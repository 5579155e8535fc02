#pragma once

#include "Node.h"
#include "ProcessContext.h"
#include "ThreadPool.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace graph
{
    class PreparedGraph;

    /** Renders a graph of nodes once per audio block, on the audio thread and a pool of worker
        threads.

        setNode takes the root of a new graph, prepares it on the calling thread (transform,
        sort, allocate every output, prepare the nodes) and publishes it with one atomic
        store; the audio thread picks it up at the start of its next block. The audio thread
        never waits for the message thread and never frees: it announces the graph it renders in
        a hazard slot, workers do the same in theirs, and the message thread frees a replaced
        graph only when no slot holds it. setNode and clearNode wait for that (at most the rest
        of the block in flight, bounded), so a replaced graph and the processors it shares go
        at once; one that an overlong block still holds is freed by the next call.

        A block longer than the prepared block size is rendered in slices of the prepared size.
        Without a graph, process renders silence.

        Message thread: everything but process. Audio thread: process, one thread at a time.
    */
    class LockFreeMultiThreadedNodePlayer final
    {
    public:
        explicit LockFreeMultiThreadedNodePlayer (ThreadPool::Strategy = ThreadPool::Strategy::realtime);

        /** The pool by its settings name (see ThreadPool::getStrategyForModeName): every
            unknown name gives the realtime pool. */
        explicit LockFreeMultiThreadedNodePlayer (const juce::String& poolModeName);

        /** Stops the workers and frees every graph; the audio thread must have left process. */
        ~LockFreeMultiThreadedNodePlayer();

        //==============================================================================
        /** Worker threads besides the audio thread; 0 lets the audio thread render alone.
            Negative counts are ignored. */
        void setNumThreads (int numWorkers);
        int getNumThreads() const noexcept                    { return pool.getNumThreads(); }
        ThreadPool::Strategy getPoolStrategy() const noexcept  { return pool.getStrategy(); }
        int getNumWorkersSleepingUntilWoken() const noexcept  { return pool.getNumWorkersSleepingUntilWoken(); }

        /** Awake workers counted as looking for work (see ThreadPool). Any thread; a snapshot. */
        int getNumWorkersLookingForWork() const noexcept      { return pool.getNumWorkersLookingForWork(); }

        /** When hybrid workers move off a processor they share (see ThreadPool); by default
            only while another player of the process renders too. Any thread. */
        void setProcessorMoves (ThreadPool::ProcessorMoves m) noexcept   { pool.setProcessorMoves (m); }

        /** Whether a hybrid worker that keeps sleeping through block starts stays looking for a
            while (see ThreadPool; the default). Any thread. */
        void setStaysAwakeThroughMissedStarts (bool shouldStay) noexcept   { pool.setStaysAwakeThroughMissedStarts (shouldStay); }

        /** Hybrid workers looking between blocks after sleeping through block starts (see
            ThreadPool). Any thread; a snapshot. */
        int getNumWorkersAwakeThroughMissedStarts() const noexcept   { return pool.getNumWorkersAwakeThroughMissedStarts(); }

        /** How often the pool's workers moved to or left a processor (see ThreadPool). */
        juce::int64 getNumProcessorMoves() const noexcept     { return pool.getNumProcessorMoves(); }

        /** The sample rate and largest block to prepare graphs for; values not above zero are
            ignored. A graph already playing is taken out (blocks render silence meanwhile),
            prepared again once the audio thread has left it, and put back. Should the audio
            thread not leave it within 2 s (a stuck plug-in), the graph is dropped instead of
            waiting on: the player then has none. */
        void prepareToPlay (double sampleRate, int blockSize);
        double getSampleRate() const noexcept   { return sampleRate; }
        int getBlockSize() const noexcept       { return blockSize; }

        /** Takes ownership of the root, prepares the graph and makes the audio thread switch to
            it at its next block. Before the first prepareToPlay the graph is kept and prepared
            then. A null root is clearNode. False when the graph was refused because its nodes
            form a loop: it is dropped and the previous graph keeps playing. */
        bool setNode (std::unique_ptr<Node> newRoot);

        /** Leaves the player with no graph: later blocks render silence. */
        void clearNode();

        /** Number of nodes of the graph that was last handed over (0 without one). */
        int getNumNodes() const noexcept;

        //==============================================================================
        /** Renders the graph's root into the context: its audio replaces the context's channels
            (channels beyond the root's are cleared), its MIDI replaces the context's array, time
            stamps relative to the start of the context's block. */
        // audio thread: no locks, no allocation
        void process (const ProcessContext& context) noexcept;

    private:
        void publish (std::unique_ptr<PreparedGraph> newGraph);
        void freeReplacedGraphs (double maxWaitMs);
        bool isInUse (const PreparedGraph* graph) const noexcept;
        bool waitUntilUnused (const PreparedGraph* graph, double maxWaitMs) const noexcept;
        double getReplacedGraphWaitMs() const noexcept;

        ThreadPool pool;
        std::atomic<PreparedGraph*> currentGraph { nullptr };
        std::atomic<PreparedGraph*> audioThreadGraph { nullptr };

        // Message side only: the audio thread and the workers never take this lock.
        mutable std::mutex messageSideLock;
        std::unique_ptr<PreparedGraph> ownedCurrent;
        std::vector<std::unique_ptr<PreparedGraph>> replaced;
        std::unique_ptr<Node> unpreparedRoot;

        // The rendering thread's own MIDI buffer (see ProcessContext); process only.
        juce::MidiBuffer renderingThreadMidi;

        double sampleRate = 0.0;
        int blockSize = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockFreeMultiThreadedNodePlayer)
    };
}
