#include "PreparedGraph.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <unordered_map>

namespace graph
{
    // Latency nodes are inserted in one pass; more passes are only for nodes of other kinds
    // whose transform changes the graph again.
    static constexpr int maxTransformPasses = 16;

    // Idle rounds (a CPU pause and a look at the queue each, some tens of microseconds in all)
    // before the audio thread, waiting for a worker's node, yields its processor.
    static constexpr juce::uint32 renderSpinRoundsBeforeYielding = 1024;

    std::unique_ptr<PreparedGraph> PreparedGraph::create (std::unique_ptr<Node> rootNode, double rate, int size)
    {
        if (rootNode == nullptr)
            return {};

        std::unique_ptr<PreparedGraph> prepared (new PreparedGraph());

        if (! prepared->build (std::move (rootNode), rate, size))
            return {};

        return prepared;
    }

    PreparedGraph::~PreparedGraph() = default;

    std::unique_ptr<Node> PreparedGraph::releaseRoot() noexcept
    {
        nodes.clear();
        return std::move (root);
    }

    bool PreparedGraph::collectNodes (Node& rootNode, std::vector<Node*>& result)
    {
        enum { onPath = 1, done = 2 };

        struct Frame
        {
            Node* node;
            std::vector<Node*> inputs;
            std::size_t next;
        };

        std::unordered_map<Node*, int> states;
        std::vector<Frame> path;

        result.clear();
        states[&rootNode] = onPath;
        path.push_back ({ &rootNode, rootNode.getDirectInputNodes(), 0 });

        while (! path.empty())
        {
            auto& frame = path.back();

            if (frame.next < frame.inputs.size())
            {
                auto* input = frame.inputs[frame.next++];

                if (input == nullptr)
                    continue;

                const auto found = states.find (input);

                if (found == states.end())
                {
                    states[input] = onPath;
                    auto inputsOfInput = input->getDirectInputNodes();
                    path.push_back ({ input, std::move (inputsOfInput), 0 });
                }
                else if (found->second == onPath)
                {
                    return false;
                }
            }
            else
            {
                states[frame.node] = done;
                result.push_back (frame.node);
                path.pop_back();
            }
        }

        return true;
    }

    bool PreparedGraph::build (std::unique_ptr<Node> rootNode, double rate, int size)
    {
        root = std::move (rootNode);
        sampleRate = rate;
        blockSize = juce::jmax (1, size);

        std::vector<Node*> order;

        for (int pass = 0;; ++pass)
        {
            if (! collectNodes (*root, order))
            {
                for (auto* n : order)
                    n->endPreparation();

                return false;
            }

            for (auto* n : order)
                n->beginPreparation();

            if (pass == maxTransformPasses)
                break;

            bool changed = false;

            for (auto* n : order)
                changed = n->transform() || changed;

            if (! changed)
                break;
        }

        nodes = std::move (order);
        const auto numNodes = (int) nodes.size();

        std::unordered_map<Node*, int> indexOf;
        indexOf.reserve ((size_t) numNodes);

        for (int i = 0; i < numNodes; ++i)
            indexOf[nodes[(size_t) i]] = i;

        // Inputs per node (a node listed twice counts once), then the readers of every node.
        std::vector<std::vector<int>> inputsOf ((size_t) numNodes);
        numInputs.assign ((size_t) numNodes, 0);
        std::vector<int> numReaders ((size_t) numNodes, 0);

        for (int i = 0; i < numNodes; ++i)
        {
            auto& inputs = inputsOf[(size_t) i];

            for (auto* input : nodes[(size_t) i]->getDirectInputNodes())
                if (input != nullptr)
                    inputs.push_back (indexOf.at (input));

            std::sort (inputs.begin(), inputs.end());
            inputs.erase (std::unique (inputs.begin(), inputs.end()), inputs.end());
            numInputs[(size_t) i] = (int) inputs.size();

            for (auto input : inputs)
                ++numReaders[(size_t) input];
        }

        firstReader.assign ((size_t) numNodes + 1, 0);

        for (int i = 0; i < numNodes; ++i)
            firstReader[(size_t) i + 1] = firstReader[(size_t) i] + numReaders[(size_t) i];

        readers.assign ((size_t) firstReader.back(), 0);
        std::vector<int> filled (firstReader.begin(), firstReader.end() - 1);

        for (int i = 0; i < numNodes; ++i)
            for (auto input : inputsOf[(size_t) i])
                readers[(size_t) filled[(size_t) input]++] = i;

        // The outputs in one block of memory, in running order (a node's output sits next to
        // the one it most likely reads). Channels are 64-byte aligned and spaced a cache line
        // more than their length, so that an output and the input it is summed from do not fall
        // on the same offset within 4 KiB, which costs the processor a stall per access.
        const auto channelStride = (int) ((((size_t) blockSize + 15) & ~(size_t) 15) + 16);
        std::vector<int> channelCounts ((size_t) numNodes);
        size_t totalChannels = 0;

        for (int i = 0; i < numNodes; ++i)
        {
            channelCounts[(size_t) i] = juce::jmax (0, nodes[(size_t) i]->getCachedNodeProperties().numberOfChannels);
            totalChannels += (size_t) channelCounts[(size_t) i];
        }

        outputMemory.malloc (juce::jmax ((size_t) 1, totalChannels) * (size_t) channelStride * sizeof (float) + 64);
        auto* channelStorage = reinterpret_cast<float*> ((reinterpret_cast<std::uintptr_t> (outputMemory.get()) + 63) & ~(std::uintptr_t) 63);

        // MIDI room only where MIDI travels: the root, the nodes that read the MIDI of an input,
        // and those inputs. A graph of audio only takes no MIDI memory but the root's.
        std::vector<char> hasMidiRoom ((size_t) numNodes, 0);
        hasMidiRoom.back() = 1;

        for (int i = 0; i < numNodes; ++i)
        {
            for (auto* input : nodes[(size_t) i]->getMidiInputNodes())
            {
                const auto found = input != nullptr ? indexOf.find (input) : indexOf.end();

                if (found != indexOf.end())
                {
                    hasMidiRoom[(size_t) i] = 1;
                    hasMidiRoom[(size_t) found->second] = 1;
                }
            }
        }

        // The nodes' own preparation follows their outputs, inputs first.
        for (int i = 0; i < numNodes; ++i)
        {
            auto* n = nodes[(size_t) i];
            n->initialiseOutputs (channelCounts[(size_t) i], blockSize, channelStorage, channelStride, hasMidiRoom[(size_t) i] != 0);
            channelStorage += (size_t) channelCounts[(size_t) i] * (size_t) channelStride;
            n->prepareInputs();
            n->prepareToPlay (sampleRate, blockSize);
        }

        for (auto* n : nodes)
            n->endPreparation();

        // The widest level (longest path from a node without inputs) bounds the parallelism.
        std::vector<int> level ((size_t) numNodes, 0), nodesPerLevel;
        startNodes.clear();

        for (int i = 0; i < numNodes; ++i)
        {
            auto& l = level[(size_t) i];

            for (auto input : inputsOf[(size_t) i])
                l = std::max (l, level[(size_t) input] + 1);

            if (inputsOf[(size_t) i].empty())
                startNodes.push_back (i);

            if ((int) nodesPerLevel.size() <= l)
                nodesPerLevel.resize ((size_t) l + 1, 0);

            maxParallelism = std::max (maxParallelism, ++nodesPerLevel[(size_t) l]);
        }

        // The longest path from each node to the root, in nodes. A block ends with its longest
        // path, so of the nodes that become ready together the one with the longest path ahead
        // goes first: the thread that finished their input runs it itself, and the others are
        // pushed longest first (the queue hands them out in that order), as are the nodes
        // without inputs. Node counts stand in for costs, which the player does not know.
        std::vector<int> pathAhead ((size_t) numNodes, 1);

        for (int i = numNodes - 1; i >= 0; --i)
            for (auto r = firstReader[(size_t) i]; r < firstReader[(size_t) i + 1]; ++r)
                pathAhead[(size_t) i] = std::max (pathAhead[(size_t) i], pathAhead[(size_t) readers[(size_t) r]] + 1);

        const auto longestAheadFirst = [&pathAhead] (int a, int b) { return pathAhead[(size_t) a] > pathAhead[(size_t) b]; };

        for (int i = 0; i < numNodes; ++i)
            std::stable_sort (readers.begin() + firstReader[(size_t) i], readers.begin() + firstReader[(size_t) i + 1], longestAheadFirst);

        std::stable_sort (startNodes.begin(), startNodes.end(), longestAheadFirst);

        // Sharing pays when the nodes off the longest path are at least half as many as on it.
        const auto longestPath = juce::jmax (1, (int) nodesPerLevel.size());

        if (2 * numNodes >= 3 * longestPath)
            numUsefulWorkers = juce::jlimit (1, juce::jmax (1, maxParallelism - 1),
                                             (numNodes + longestPath - 1) / longestPath - 1);
        else
            numUsefulWorkers = 0;

        // Set for the first shared block; from then on each node's runner sets its own (runFrom).
        counters = std::make_unique<Counter[]> ((size_t) numNodes);

        for (int i = 0; i < numNodes; ++i)
            counters[(size_t) i].unfinishedInputs.store (numInputs[(size_t) i], std::memory_order_relaxed);

        queue.setCapacity (numNodes);
        return true;
    }

    //==============================================================================
    void PreparedGraph::render (ThreadPool& pool, int numSamples, juce::Range<juce::int64> range,
                                juce::MidiBuffer& threadMidiBuffer) noexcept
    {
        jassert (numSamples <= blockSize);
        blockNumSamples = numSamples;
        blockRange = range;

        // Workers help only where a processor is free for them: with one allowed processor the
        // audio thread renders alone, as without workers.
        const auto helpers = juce::jmin (numUsefulWorkers, pool.getMaxHelpingWorkers());

        if (pool.getNumThreads() == 0 || helpers == 0)
        {
            pool.setNumUsefulWorkers (0);
            renderInOrder (threadMidiBuffer);
            return;
        }

        // Sharing costs hand-overs, and wake-ups where workers sleep: whether it pays is measured
        // whole block against whole block.
        const auto start = ThreadPool::nowNanos();

        if (renderingAlone)
        {
            pool.setNumUsefulWorkers (0);
            renderInOrder (threadMidiBuffer);
            noteBlockWork (ThreadPool::nowNanos() - start);
            return;
        }

        if (sharingChoice.nextBlockAlone())
        {
            // A trial of a shared graph leaves the workers as they are, ready for the next block.
            const auto kept = ! sharingChoice.isTrialBlock();

            if (kept)
                pool.setNumUsefulWorkers (0);

            renderInOrder (threadMidiBuffer);
            const auto elapsed = ThreadPool::nowNanos() - start;
            sharingChoice.noteAloneBlock (elapsed, pool.getBlockPeriodNanos());
            noteBlockWork (elapsed);

            // Sharing comes next: the workers are woken now, so that they are awake for it as
            // they are between shared blocks, and the block does not wait for their wake-ups.
            if (kept && sharingChoice.willShareNextBlock())
            {
                pool.setNumUsefulWorkers (helpers);
                pool.wakeUsefulWorkers();
            }

            return;
        }

        blockWork.store (0, std::memory_order_relaxed);

        const auto numNodes = nodes.size();

        // The counts of unfinished inputs are set again by each node's runner (see runFrom).
        for (std::size_t i = 0; i < numNodes; ++i)
            nodes[i]->resetForBlock();

        pool.setNumUsefulWorkers (helpers);
        pool.setActiveGraph (this);

        // All in one go: the workers looking at the queue see them at once, and the audio
        // thread does not wait on one exchange per node.
        if (startNodes.size() > 1)
        {
            [[maybe_unused]] const auto pushed = queue.pushAll (startNodes.data() + 1, (int) startNodes.size() - 1);
            jassert (pushed);
        }

        // One call for the lot: a worker that takes one and sees more wakes the next.
        if (startNodes.size() > 1)
            pool.notifyWorkAdded();

        runFrom (startNodes.front(), pool, threadMidiBuffer);

        // Every node feeds the root: once it has run, the whole block has. Waiting for a node
        // a worker holds, the audio thread spins a while, then yields its processor on every
        // round: that worker may have been put on this processor, and behind a real-time audio
        // thread (a worker of the same priority, a first-in-first-out class) it would never run
        // there while this thread spins, and the block would never end.
        const auto& rootNode = *nodes.back();
        juce::uint32 idleRounds = 0;

        while (! rootNode.hasProcessed())
        {
            int index = 0;

            if (queue.pop (index))
            {
                runFrom (index, pool, threadMidiBuffer);
                idleRounds = 0;
            }
            else if (++idleRounds < renderSpinRoundsBeforeYielding)
            {
                ThreadPool::pauseCpu();
            }
            else
            {
                std::this_thread::yield();
            }
        }

        pool.setActiveGraph (nullptr);

        // Every thread added its time before it counted down the root's inputs (or ran it).
        const auto work = blockWork.load (std::memory_order_relaxed);

        sharingChoice.noteSharedBlock (ThreadPool::nowNanos() - start, work, pool.getBlockPeriodNanos());
        noteBlockWork (work);
    }

    void PreparedGraph::renderInOrder (juce::MidiBuffer& threadMidiBuffer) noexcept
    {
        for (auto* n : nodes)
            n->resetForBlock();

        for (auto* n : nodes)
        {
            jassert (n->isReadyToProcess());
            n->processBlock (blockNumSamples, blockRange, threadMidiBuffer);
        }
    }

    void PreparedGraph::noteBlockWork (std::int64_t nanos) noexcept
    {
        // The first block sets the estimate; a block far above the limit raises it at once, so
        // a graph whose plug-ins suddenly work hard is shared from the next block on.
        if (! hasWorkEstimate || nanos > 4 * heavyWorkNanos)
            workEstimateNanos = nanos;
        else
            workEstimateNanos += (nanos - workEstimateNanos) / 8;

        hasWorkEstimate = true;

        if (renderingAlone ? workEstimateNanos > heavyWorkNanos : workEstimateNanos < lightWorkNanos)
            renderingAlone = ! renderingAlone;
    }

    void PreparedGraph::runFrom (int index, ThreadPool& pool, juce::MidiBuffer& threadMidiBuffer) noexcept
    {
        auto start = ThreadPool::nowNanos();
        const auto rootIndex = (int) nodes.size() - 1;

        while (index >= 0)
        {
            // The block is over once the root has run, and the audio thread reads the sum at
            // once: the thread that runs the root adds its time first, or it would be lost (a
            // whole path of nodes, often).
            if (index == rootIndex)
            {
                const auto now = ThreadPool::nowNanos();
                blockWork.fetch_add (now - start, std::memory_order_relaxed);
                start = now;
            }

            // Every input has counted this node down, and nobody touches its count again before
            // the next shared block, which begins only after this one has ended: it is set for
            // that block here, by the thread that holds the node, so that the audio thread does
            // not write every node's count as a block begins.
            counters[(std::size_t) index].unfinishedInputs.store (numInputs[(std::size_t) index], std::memory_order_relaxed);

            auto* n = nodes[(std::size_t) index];
            jassert (n->isReadyToProcess());
            n->processBlock (blockNumSamples, blockRange, threadMidiBuffer);

            // The readers come longest path ahead first: the first that became ready runs next
            // on this thread; the others are published for whoever is free, in that order.
            int next = -1;
            bool pushedAny = false;

            for (auto r = firstReader[(std::size_t) index]; r < firstReader[(std::size_t) index + 1]; ++r)
            {
                const auto reader = readers[(std::size_t) r];

                if (counters[(std::size_t) reader].unfinishedInputs.fetch_sub (1, std::memory_order_acq_rel) == 1)
                {
                    if (next < 0)
                    {
                        next = reader;
                    }
                    else
                    {
                        [[maybe_unused]] const auto pushed = queue.push (reader);
                        jassert (pushed);
                        pushedAny = true;
                    }
                }
            }

            if (pushedAny)
                pool.notifyWorkAdded();

            index = next;
        }

        // Relaxed: the sum is an estimate, and a thread whose chain ended at the root's input
        // may add its time just after the audio thread has read it (it then counts in the next
        // block), as may the root's own summing.
        blockWork.fetch_add (ThreadPool::nowNanos() - start, std::memory_order_relaxed);
    }
}
