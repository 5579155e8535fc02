#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ProcessingGraph.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <atomic>
#include <cmath>

namespace velunor::test
{
    /** Runs the processing graph for the device callback and times every block; with
        guardAllocations, under a real-time guard that counts what the audio thread allocates or
        frees while the graph renders (workers included in the graph's own tests). The longest
        block tells whether an xrun was the program's own doing. */
    class GuardedGraph final : public StubProcessor<juce::AudioProcessor>
    {
    public:
        explicit GuardedGraph (AudioEngine::ProcessingGraph& g, bool guardAllocations = true)
            : graph (g), guarding (guardAllocations) {}

        std::atomic<size_t> violations { 0 };
        std::atomic<int> blocks { 0 };
        std::atomic<double> longestBlockMs { 0.0 };

        const juce::String getName() const override   { return "Guarded"; }
        void prepareToPlay (double rate, int block) override
        {
            graph.setRateAndBufferSizeDetails (rate, block);
            graph.prepareToPlay (rate, block);
        }
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override   // audio thread
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();

            if (guarding)
            {
                RealtimeGuard guard (RealtimeGuard::OnViolation::countOnly);
                graph.processBlock (buffer, midi);
                violations += guard.getViolationCount();
            }
            else
            {
                graph.processBlock (buffer, midi);
            }

            ++blocks;
            longestBlockMs.store (juce::jmax (longestBlockMs.load(), juce::Time::getMillisecondCounterHiRes() - start));
        }
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }

    private:
        AudioEngine::ProcessingGraph& graph;
        const bool guarding;
    };

    /** The delay, in samples, at which 512 recorded samples from `from` on are the tone times
        the gain (within the tolerance); -1 when there is none up to maxDelay. */
    inline int findDelay (const JackToneClient& tone, int port, int from, float gain, int maxDelay,
                          float tolerance = 1.0e-6f)
    {
        const auto& played = tone.getPlayed();
        const auto& recorded = tone.getRecorded (port);

        if (from < maxDelay || tone.getNumRecorded() < from + 512)
            return -1;

        for (int d = 0; d <= maxDelay; ++d)
        {
            bool matches = true;

            for (int i = from; i < from + 512 && matches; ++i)
                matches = std::abs (recorded[(size_t) i] - gain * played[(size_t) (i - d)]) < tolerance;

            if (matches)
                return d;
        }

        return -1;
    }

    /** Samples in [from, to) where the recording is not the tone times the gain at that delay
        (within the tolerance). */
    inline int countMismatches (const JackToneClient& tone, int port, int from, int to, float gain, int delay,
                                float tolerance = 1.0e-6f)
    {
        int mismatches = 0;

        for (int i = from; i < to; ++i)
            if (std::abs (tone.getRecorded (port)[(size_t) i] - gain * tone.getPlayed()[(size_t) (i - delay)]) > tolerance)
                ++mismatches;

        return mismatches;
    }
}
