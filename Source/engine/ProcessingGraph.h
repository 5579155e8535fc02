#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/GraphStructureListener.h"
#include "engine/graph/LockFreeMultiThreadedNodePlayer.h"
#include "model/PlainProcessor.h"

#include <atomic>
#include <memory>

namespace AudioEngine
{
    class AudioHardwareProcessor;
    class Router;

    /** The one processor that the device callback runs: it renders the router's nodes as a
        graph through the node player, with a pool of worker threads.

        Each router change of nodes or connections rebuilds the whole graph on the message thread
        (one AudioProcessorNode per router node but the hardware output, and a MasterNode that
        stands for the hardware output) and hands it to the player, which switches the audio
        thread over without a lock. Each block the graph hands the device buffer to the hardware
        input node, renders the player into its own output buffer and copies that back into the
        device buffer.

        A watchdog, asked by the callers that are about to touch the graph, notices an audio
        thread that has been inside the graph for longer than the limit (a plug-in that hangs):
        from then on the engine counts as stalled for as long as the program runs, and rebuilds,
        clears and re-preparations are skipped with a log line instead of waiting on it.

        The pool mode ("GraphThreadMode": "hybrid", "semaphore", anything else real-time) is read
        once at construction; the worker count ("NumberOfThreads") can change at any time.

        Message thread, except processBlock (audio thread) and isStalled (any thread).
    */
    class ProcessingGraph final : public PlainProcessor<juce::AudioProcessor>,
                                  public GraphStructureListener
    {
    public:
        /** settings is the settings store the pool mode and worker count are read from and
            written to; null: the defaults, nothing stored. */
        explicit ProcessingGraph (Router& router, juce::PropertiesFile* settings = nullptr);
        ~ProcessingGraph() override;

        //==============================================================================
        /** Rebuilds the graph from the router (skipped once the engine is stalled). */
        void graphStructureChanged() override   { rebuildGraph(); }
        void rebuildGraph();

        /** Drops the graph the player renders (audio stop). Skipped with a log line once the
            engine is stalled. */
        void clearNode();

        /** The watchdog: true once the audio thread has been inside the graph for longer than
            the limit; it then stays true for the life of the graph. Any thread. */
        bool isStalled (double limitMs);

        /** Worker threads besides the audio thread (0: the audio thread renders alone); stored
            in "NumberOfThreads" and in effect at once. Negative counts are ignored. */
        void setNumberOfThreads (int count);
        int getNumberOfThreads() const noexcept   { return numberOfThreads; }

        /** The default worker count for a machine with that many logical processors: two left
            out, at least 1, at most 5. */
        static int getDefaultNumberOfThreads (int numLogicalProcessors) noexcept;

        /** The player's pool, as chosen by "GraphThreadMode" at construction. */
        graph::ThreadPool::Strategy getPoolStrategy() const noexcept   { return nodePlayer->getPoolStrategy(); }

        /** True once a graph has been handed to the player. */
        bool isGraphReady() const noexcept   { return graphReady.load(); }

        /** Nodes of the graph last handed to the player, the master included. */
        int getNumGraphNodes() const noexcept   { return nodePlayer->getNumNodes(); }

        //==============================================================================
        const juce::String getName() const override   { return "ProcessingGraph"; }

        /** Sizes the output, prepares the player and every router node's processor. Called
            while the graph is suspended or the device is stopped; skipped once stalled. */
        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

        /** True when the last prepareToPlay was for this rate and block size and the hardware
            outputs of the router as they are now. */
        bool isPreparedFor (double sampleRate, int maximumBlockSize) const;

        /** Renders the current graph into the device buffer; silence before the first graph and
            while suspended. A block longer than the prepared size is rendered in slices of that
            size. Device channels beyond the graph's outputs are cleared. The MIDI buffer is
            neither read nor written. */
        using juce::AudioProcessor::processBlock;
        // audio thread: no locks, no allocation
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    private:
        static constexpr double stallLimitMs = 2000.0;

        int getNumHardwareOutputs() const;

        // audio thread: no locks, no allocation
        void renderSlice (juce::AudioBuffer<float>& deviceBuffer, int startSample, int numSamples) noexcept;

        Router& router;
        std::atomic<bool> graphReady { false };
        std::shared_ptr<AudioHardwareProcessor> hardwareInput;
        juce::AudioBuffer<float> outputBuffer;
        graph::MidiMessageArray midiOutput;
        std::unique_ptr<graph::LockFreeMultiThreadedNodePlayer> nodePlayer;
        int numberOfThreads = 1;
        juce::PropertiesFile* settings = nullptr;
        std::atomic<bool> insideGraph { false };
        std::atomic<double> graphEntryTime { 0.0 };
        std::atomic<bool> stalled { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingGraph)
    };
}
