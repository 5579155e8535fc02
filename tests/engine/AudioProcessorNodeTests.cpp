// A graph node hands a processor all the MIDI its node can carry (256 messages, 4096 bytes,
// SysEx included) without allocating, on the audio thread and on the graph's workers alike; a
// processor adds as much of its own without allocating, whether or not its MIDI is routed on.
#include <gtest/gtest.h>

#include "engine/AudioProcessorNode.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/AllocationHooks.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <atomic>
#include <vector>

namespace
{
    constexpr int denseBlockSize = 128;
    constexpr int denseSysExCount = 4;

    /** A block of MIDI that fills a node's array exactly: 252 note-ons and 4 SysEx messages,
        256 messages and 4096 bytes in all. */
    std::vector<std::vector<juce::uint8>> denseMidiBlock()
    {
        constexpr auto maxMessages = graph::MidiMessageArray::defaultMaxMessages;
        constexpr auto maxBytes = graph::MidiMessageArray::defaultMaxBytes;
        constexpr auto numNotes = maxMessages - denseSysExCount;
        constexpr auto sysExLength = (maxBytes - numNotes * 3) / denseSysExCount;
        static_assert (numNotes * 3 + denseSysExCount * sysExLength == maxBytes);

        std::vector<std::vector<juce::uint8>> messages;

        for (int i = 0; i < maxMessages; ++i)
        {
            if (i % (maxMessages / denseSysExCount) == 0)
            {
                std::vector<juce::uint8> sysEx ((size_t) sysExLength, (juce::uint8) (i & 0x7f));
                sysEx.front() = 0xf0;
                sysEx.back() = 0xf7;
                messages.push_back (std::move (sysEx));
            }
            else
            {
                messages.push_back ({ 0x90, (juce::uint8) (i & 0x7f), 100 });
            }
        }

        return messages;
    }

    /** Counts what reaches it between the thread's graph work: on whatever thread it runs, the
        real-time guard stays on from the end of one of these blocks to the start of the next, so
        the node's own MIDI copy before this processor is inside it. */
    class DenseMidiProcessor final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
    public:
        DenseMidiProcessor()
            : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                              .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

        const juce::String getName() const override   { return "Dense MIDI"; }
        void prepareToPlay (double, int) override      {}

        /** MIDI to emit in every block (a source). */
        std::vector<std::vector<juce::uint8>> toEmit;

        std::atomic<int> lastNumReceived { 0 }, lastBytesReceived { 0 }, blocks { 0 };
        std::atomic<size_t> allocationsBeforeBlocks { 0 }, allocationsWhileEmitting { 0 };

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
        {
            using namespace velunor::test::allocation_hooks;

            if (guardedHere)
            {
                setGuardActive (false);
                allocationsBeforeBlocks += violationsOnThisThread() - markOnThisThread;
                guardedHere = false;
            }

            int numReceived = 0, bytes = 0;

            for (const auto m : midi)
            {
                ++numReceived;
                bytes += m.numBytes;
            }

            lastNumReceived = numReceived;
            lastBytesReceived = bytes;

            const auto beforeEmitting = violationsOnThisThread();
            setGuardActive (true);

            for (auto& message : toEmit)
                midi.addEvent (message.data(), (int) message.size(), 0);

            setGuardActive (false);
            allocationsWhileEmitting += violationsOnThisThread() - beforeEmitting;

            ++blocks;
            markOnThisThread = violationsOnThisThread();
            guardedHere = true;
            setGuardActive (true);
        }

    private:
        static inline thread_local std::size_t markOnThisThread = 0;
        static inline thread_local bool guardedHere = false;
    };

    int totalBytes (const std::vector<std::vector<juce::uint8>>& messages)
    {
        int n = 0;
        for (auto& m : messages)
            n += (int) m.size();
        return n;
    }

    /** A source sends the dense block to four processors side by side (which the workers share)
        for 50 blocks; each of them gets all of it, and no thread of the graph allocates. Two
        more processors emit the dense block where nobody takes their MIDI (one feeds the
        output with audio, one has no connection): adding it does not allocate either. */
    void renderDenseMidiThroughTheGraph (int workers)
    {
        const auto dense = denseMidiBlock();

        AudioEngine::Router router;
        router.setHardwareChannelCounts (2, 2);
        AudioEngine::ProcessingGraph graph { router };
        graph.setNumberOfThreads (workers);

        auto source = std::make_shared<DenseMidiProcessor>();
        source->toEmit = dense;
        router.addNode (source, 10);

        std::vector<std::shared_ptr<DenseMidiProcessor>> sinks;

        for (int i = 0; i < 4; ++i)
        {
            sinks.push_back (std::make_shared<DenseMidiProcessor>());
            router.addNode (sinks.back(), 20 + i);
            ASSERT_TRUE (router.addConnection (10, 20 + i, 4096, 4096, false));
            ASSERT_TRUE (router.addConnection (20 + i, 2, 0, 0, false));
        }

        std::vector<std::shared_ptr<DenseMidiProcessor>> unroutedEmitters;

        for (int i = 0; i < 2; ++i)
        {
            unroutedEmitters.push_back (std::make_shared<DenseMidiProcessor>());
            unroutedEmitters.back()->toEmit = dense;
            router.addNode (unroutedEmitters.back(), 30 + i);
        }

        ASSERT_TRUE (router.addConnection (30, 2, 1, 1, false));

        graph.prepareToPlay (48000.0, denseBlockSize);
        graph.rebuildGraph();

        juce::AudioBuffer<float> buffer (2, denseBlockSize);
        juce::MidiBuffer deviceMidi;

        for (int block = 0; block < 50; ++block)
        {
            buffer.clear();
            velunor::test::RealtimeGuard guard;
            graph.processBlock (buffer, deviceMidi);
        }

        for (auto& sink : sinks)
        {
            EXPECT_EQ (sink->blocks.load(), 50);
            EXPECT_EQ (sink->lastNumReceived.load(), (int) dense.size());
            EXPECT_EQ (sink->lastBytesReceived.load(), totalBytes (dense));
            EXPECT_EQ (sink->allocationsBeforeBlocks.load(), 0u) << "a thread of the graph allocated while it carried the MIDI";
        }

        for (auto& emitter : { source, unroutedEmitters[0], unroutedEmitters[1] })
        {
            EXPECT_EQ (emitter->blocks.load(), 50);
            EXPECT_EQ (emitter->allocationsWhileEmitting.load(), 0u) << "adding a full block of MIDI made the processor's buffer grow";
        }
    }
}

//==============================================================================
TEST (AudioProcessorNode, AFullBlockOfMidiCrossesTheGraphWithoutAllocating)
{
    for (const int workers : { 0, 3 })
    {
        SCOPED_TRACE (juce::String (workers) + " workers");
        renderDenseMidiThroughTheGraph (workers);
    }
}
