#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ProcessingGraph.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MachineStallMonitor.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace velunor::test
{
    /** Runs the processing graph for the device callback and times every block; with
        guardAllocations, under a real-time guard that counts what the audio thread allocates or
        frees while the graph renders (workers included in the graph's own tests). Blocks that
        take more than half the period are noted, to be held against the machine's stalls. */
    class GuardedGraph final : public StubProcessor<juce::AudioProcessor>
    {
    public:
        explicit GuardedGraph (AudioEngine::ProcessingGraph& g, bool guardAllocations = true)
            : graph (g), guarding (guardAllocations) {}

        std::atomic<size_t> violations { 0 };
        std::atomic<int> blocks { 0 };
        std::atomic<double> longestBlockMs { 0.0 };

        /** [start, end] of each block that took more than half the period (the first 256). */
        std::vector<std::pair<double, double>> getLongBlocks() const
        {
            const auto count = juce::jmin (numLongBlocks.load(), (int) longBlocks.size());
            return { longBlocks.begin(), longBlocks.begin() + count };
        }

        const juce::String getName() const override   { return "Guarded"; }
        void prepareToPlay (double rate, int block) override
        {
            graph.setRateAndBufferSizeDetails (rate, block);
            graph.prepareToPlay (rate, block);
            halfPeriodMs = 500.0 * block / rate;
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
            const auto end = juce::Time::getMillisecondCounterHiRes();
            longestBlockMs.store (juce::jmax (longestBlockMs.load(), end - start));

            if (end - start > halfPeriodMs)
            {
                const auto index = numLongBlocks.load();

                if (index < (int) longBlocks.size())
                    longBlocks[(size_t) index] = { start, end };

                numLongBlocks.store (index + 1);
            }
        }
        bool acceptsMidi() const override              { return false; }
        bool producesMidi() const override             { return false; }

    private:
        AudioEngine::ProcessingGraph& graph;
        const bool guarding;
        double halfPeriodMs = 1.0e9;
        std::array<std::pair<double, double>, 256> longBlocks {};
        std::atomic<int> numLongBlocks { 0 };
    };

    /** What went wrong in an end-to-end run that the machine does not explain. An xrun counts
        against the program unless a processor of the machine stood still for half a period or
        more in the quarter second before JACK reported it (the report comes late, from JACK's
        notification thread) and no block the program overran ended in that quarter second; a
        block that took more than half the period counts unless one processor stood still for
        all of it but half a period. glitches are the recorded ranges
        around the excused xruns, where the recording may miss a period. */
    struct RunVerdict
    {
        int unexplainedXruns = 0;
        int unexplainedLongBlocks = 0;
        std::vector<std::pair<int, int>> glitches;
        juce::String report;
    };

    /** Watches for machine stalls of a quarter of the period or more: a stall that hits a block
        while its processor's watcher is half way through its 1 ms sleep shows up to 1 ms short,
        so the watch is finer than the half period a block is held to. */
    inline std::unique_ptr<MachineStallMonitor> watchTheMachine()
    {
        return std::make_unique<MachineStallMonitor> (250.0 * JackServer::getBlockSize() / JackServer::sampleRate);
    }

    inline RunVerdict judgeRun (const JackToneClient& tone, int xrunsBeforeRecording, const GuardedGraph& graph,
                                const MachineStallMonitor& machine)
    {
        RunVerdict verdict;
        const auto period = JackServer::getBlockSize();
        const auto halfPeriodMs = 500.0 * period / JackServer::sampleRate;
        const auto xruns = tone.getXRuns();

        std::vector<std::pair<double, double>> programOverruns;

        for (const auto& block : graph.getLongBlocks())
            if (machine.stalledTimeWithin (block.first, block.second) < block.second - block.first - halfPeriodMs)
                programOverruns.push_back (block);

        verdict.unexplainedLongBlocks = (int) programOverruns.size();

        const auto followsAProgramOverrun = [&] (double timeMs)
        {
            return std::any_of (programOverruns.begin(), programOverruns.end(),
                                [&] (const auto& block) { return block.second >= timeMs - 250.0 && block.first <= timeMs; });
        };

        for (size_t i = (size_t) juce::jmax (0, xrunsBeforeRecording); i < xruns.size(); ++i)
        {
            if (! followsAProgramOverrun (xruns[i].timeMs)
                 && machine.longestStallWithin (xruns[i].timeMs - 250.0, xruns[i].timeMs) >= halfPeriodMs)
                verdict.glitches.push_back ({ xruns[i].position - 8 * period, xruns[i].position + 2 * period });
            else
                ++verdict.unexplainedXruns;
        }

        verdict.report = juce::String (tone.getXRunCount() - xrunsBeforeRecording) + " xruns, "
                       + juce::String ((int) graph.getLongBlocks().size()) + " blocks over half the period, the longest "
                       + juce::String (graph.longestBlockMs.load(), 2) + " ms of a "
                       + juce::String (1000.0 * period / JackServer::sampleRate, 2) + " ms period; "
                       + machine.describe();
        return verdict;
    }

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
        (within the tolerance), leaving out the excluded ranges. */
    inline int countMismatches (const JackToneClient& tone, int port, int from, int to, float gain, int delay,
                                float tolerance = 1.0e-6f, const std::vector<std::pair<int, int>>& excluded = {})
    {
        int mismatches = 0;

        for (int i = from; i < to; ++i)
        {
            bool skip = false;

            for (const auto& range : excluded)
                skip = skip || (i >= range.first && i < range.second);

            if (skip)
                continue;

            if (std::abs (tone.getRecorded (port)[(size_t) i] - gain * tone.getPlayed()[(size_t) (i - delay)]) > tolerance)
                ++mismatches;
        }

        return mismatches;
    }
}
