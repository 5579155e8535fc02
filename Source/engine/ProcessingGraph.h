#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class AudioCore;

namespace AudioEngine
{
    class Router;

    /** The one processor that the device callback runs: it will render the router's nodes as a
        graph through the node player, with a pool of worker threads.

        This is its first form: it renders silence, keeps the worker-thread count and answers the
        watchdog question that the audio core asks before it touches the graph. The node player,
        the graph rebuild from the router, the hardware input hand-over and the watchdog that
        notices an audio thread stuck inside the graph come with the graph work.

        Message thread, except processBlock.
    */
    class ProcessingGraph final : public juce::AudioProcessor
    {
    public:
        ProcessingGraph (Router& router, AudioCore& audioCore);
        ~ProcessingGraph() override;

        //==============================================================================
        /** Drops the graph the player renders (audio stop). Skipped with a log line once the
            engine is stalled. */
        void clearNode();

        /** True once the audio thread has stayed inside the graph for longer than the limit; it
            then stays true for the life of the graph. */
        bool isStalled (double limitMs);

        /** Worker threads besides the audio thread ("NumberOfThreads"); negative counts are
            ignored. */
        void setNumberOfThreads (int count);
        int getNumberOfThreads() const noexcept   { return numberOfThreads; }

        /** The default worker count for a machine with that many logical processors: two left
            out, at least 1, at most 5. */
        static int getDefaultNumberOfThreads (int numLogicalProcessors) noexcept;

        //==============================================================================
        const juce::String getName() const override   { return "ProcessingGraph"; }

        /** Message thread, while the graph is suspended or the device stopped. */
        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        void releaseResources() override {}

        using juce::AudioProcessor::processBlock;
        // audio thread: no locks, no allocation
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

        double getTailLengthSeconds() const override   { return 0.0; }
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }
        juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
        bool hasEditor() const override                { return false; }
        int getNumPrograms() override                  { return 0; }
        int getCurrentProgram() override               { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override   { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        static constexpr double stallLimitMs = 2000.0;

        Router& router;
        AudioCore& audioCore;
        int numberOfThreads = 1;
        std::atomic<bool> stalled { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingGraph)
    };
}
