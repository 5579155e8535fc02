// The processing graph over the router: settings, the graph build (nodes, connections, nodes run
// without destinations), sample-exact renders through the hardware nodes, MIDI at sample 0,
// channel counts, no latency compensation, long blocks in slices, and the watchdog.
#include <gtest/gtest.h>

#include "engine/GraphTestProcessor.h"

#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/TestAppContext.h"

#include <thread>

using AudioEngine::ProcessingGraph;
using AudioEngine::Router;
using velunor::test::GraphTestProcessor;

namespace
{
    constexpr double graphSampleRate = 48000.0;
    // The default for both preparing and rendering, so a test that passes no length renders blocks
    // of exactly the prepared size.
    constexpr int graphBlockSize = 256;

    /** A router with hardware channels, the graph over it, and processors added by id. */
    struct Rig
    {
        // In the tests, node 1 supplies the hardware inputs and node 2 takes the hardware outputs.
        // Their channel counts are set here, before a test connects to them.
        explicit Rig (int numInputs = 2, int numOutputs = 2)
        {
            router.setHardwareChannelCounts (numInputs, numOutputs);
        }

        // The processor is shared between the router and the caller, so a test can read its
        // counters after a render. Where the result is dropped, the test holds no reference of its
        // own.
        std::shared_ptr<GraphTestProcessor> add (int id, int ins, int outs, float gain = 1.0f)
        {
            auto p = std::make_shared<GraphTestProcessor> (ins, outs, gain);
            router.addNode (p, id);
            return p;
        }

        // Takes node and channel in pairs, while the router wants both nodes first and then both
        // channels, so the arguments are reordered here. A failed ASSERT leaves just this helper:
        // the test is marked failed but runs on.
        void connect (int source, int sourceChannel, int destination, int destinationChannel)
        {
            ASSERT_TRUE (router.addConnection (source, destination, sourceChannel, destinationChannel, false))
                << source << ":" << sourceChannel << " -> " << destination << ":" << destinationChannel;
        }

        // Preparing alone does not give a graph to render, and the output stays silent until
        // rebuildGraph has run. Tests that need that state call the two steps themselves.
        void prepareAndBuild (int block = graphBlockSize)
        {
            graph.prepareToPlay (graphSampleRate, block);
            graph.rebuildGraph();
        }

        /** One device block as the device callback hands it over: the inputs in the first
            channels (input channel c holds (c + 1) * 0.01 + sample * 0.0001), as many channels as
            the larger of inputs and outputs. */
        juce::AudioBuffer<float> deviceBlock (int numChannels, int numSamples = graphBlockSize) const
        {
            // Every channel is filled, including those without a hardware input. An output the
            // graph fails to write or clear therefore shows up as a value that is not zero.
            juce::AudioBuffer<float> buffer (numChannels, numSamples);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (ch, i, input (ch, i));

            return buffer;
        }

        // Shared by the block filler and the expected values, so both go through the same float
        // arithmetic and can be compared exactly. Channel 1 at sample 17, for example, holds 0.02
        // + 0.0017 = 0.0217.
        static float input (int channel, int sample)   { return (float) (channel + 1) * 0.01f + (float) sample * 0.0001f; }

        void render (juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            // Created after the MIDI buffer, so the guard covers the processBlock call and not the
            // set-up before it.
            velunor::test::RealtimeGuard guard;
            graph.processBlock (buffer, midi);
        }

        // Must be declared before the graph, which is built on it. Members are destroyed in
        // reverse order, so the graph goes first and does not outlive its router.
        Router router;
        ProcessingGraph graph { router };
    };

    // Counts the lines and does not merely look for one, since the watchdog test has to prove that
    // a message was logged exactly once.
    int countLinesContaining (const juce::String& text)
    {
        int n = 0;

        for (auto& line : velunor::test::CapturingLogger::current().getLines())
            if (line.contains (text))
                ++n;

        return n;
    }
}

//==============================================================================
TEST (ProcessingGraph, ChoosesItsPoolFromTheStoredModeAndWritesHybridWhenThereIsNone)
{
    // A null stored value means that the key is absent. storedAfter is the text the settings file
    // must contain once the graph has been constructed.
    struct Case { const char* stored; graph::ThreadPool::Strategy expected; const char* storedAfter; };

    // The match is case sensitive: "Hybrid" is not "hybrid" and falls to the realtime pool like
    // the unknown "applesilicon". Such unknown values stay in the settings as they were.
    const Case cases[] = {
        { nullptr,        graph::ThreadPool::Strategy::hybrid,    "hybrid" },
        { "",             graph::ThreadPool::Strategy::hybrid,    "hybrid" },
        { "hybrid",       graph::ThreadPool::Strategy::hybrid,    "hybrid" },
        { "semaphore",    graph::ThreadPool::Strategy::semaphore, "semaphore" },
        { "realtime",     graph::ThreadPool::Strategy::realtime,  "realtime" },
        { "Hybrid",       graph::ThreadPool::Strategy::realtime,  "Hybrid" },
        { "applesilicon", graph::ThreadPool::Strategy::realtime,  "applesilicon" },
    };

    for (auto& c : cases)
    {
        // The settings are shared by all rows, so the value from the row before has to go first.
        // The row with a null value depends on this.
        velunor::test::TestAppContext::settings().removeValue ("GraphThreadMode");

        if (c.stored != nullptr)
            velunor::test::TestAppContext::settings().setValue ("GraphThreadMode", juce::String (c.stored));

        // Puts the row's starting state on disk before the graph exists, so that whatever differs
        // in the file later was saved by the graph.
        velunor::test::TestAppContext::settings().saveIfNeeded();

        Router router;
        ProcessingGraph graph (router, &velunor::test::TestAppContext::settings());
        EXPECT_EQ (graph.getPoolStrategy(), c.expected) << (c.stored ? c.stored : "(missing)");

        // A missing mode is written and saved at once.
        auto saved = juce::XmlDocument::parse (velunor::test::TestAppContext::settings().getFile());
        // The file is read and not the settings object, because the object would also show a value
        // that was set but not yet saved.
        ASSERT_NE (saved, nullptr);
        // The quotes are part of the search, so the stored value has to match as a whole and not
        // as a piece of a longer one.
        EXPECT_TRUE (saved->toString().contains ("\"" + juce::String (c.storedAfter) + "\"")) << (c.stored ? c.stored : "(missing)");
    }
}

TEST (ProcessingGraph, WorkerCountDefaultsToTheProcessorsLessTwoBetweenOneAndFive)
{
    struct Case { int processors, workers; };

    // With 4 processors 4 - 2 = 2 workers, with 8 the 6 is cut to 5, and with 1 the result of -1
    // is raised to 1.
    for (auto c : { Case { 1, 1 }, Case { 2, 1 }, Case { 3, 1 }, Case { 4, 2 }, Case { 6, 4 }, Case { 8, 5 }, Case { 64, 5 } })
        EXPECT_EQ (ProcessingGraph::getDefaultNumberOfThreads (c.processors), c.workers) << c.processors;

    {
        Router router;
        ProcessingGraph graph (router, &velunor::test::TestAppContext::settings());
        EXPECT_EQ (graph.getNumberOfThreads(), ProcessingGraph::getDefaultNumberOfThreads (juce::SystemStats::getNumCpus()));
        EXPECT_FALSE (velunor::test::TestAppContext::settings().containsKey ("NumberOfThreads")) << "the default is not written back";

        // The 3 is taken and stored in the settings. The -1 that follows is ignored and must
        // change neither the running count nor the stored one.
        graph.setNumberOfThreads (3);
        graph.setNumberOfThreads (-1);
        EXPECT_EQ (graph.getNumberOfThreads(), 3);
        EXPECT_EQ (velunor::test::TestAppContext::settings().getIntValue ("NumberOfThreads"), 3);
    }

    // A stored 0 is used as it is. The lower limit of one belongs to the computed default, not to
    // a chosen value. The explicit var matters: a bare 0 would select the setValue overload that
    // takes an XmlElement pointer.
    velunor::test::TestAppContext::settings().setValue ("NumberOfThreads", juce::var (0));
    Router router;
    ProcessingGraph graph (router, &velunor::test::TestAppContext::settings());
    EXPECT_EQ (graph.getNumberOfThreads(), 0) << "0 leaves the audio thread rendering alone";
}

//==============================================================================
TEST (ProcessingGraph, IsSilentBeforeTheFirstGraphAndWhileSuspended)
{
    Rig rig;
    // Input 0 goes straight to output 0, so the silence checked below cannot be explained by a
    // missing route.
    rig.connect (1, 0, 2, 0);
    rig.graph.prepareToPlay (graphSampleRate, graphBlockSize);

    // The block holds input values that are not zero, so a magnitude of 0 proves that the graph
    // cleared it and did not just return early.
    auto block = rig.deviceBlock (2);
    rig.render (block);
    EXPECT_EQ (block.getMagnitude (0, graphBlockSize), 0.0f) << "no graph yet";

    rig.graph.rebuildGraph();
    rig.graph.suspendProcessing (true);
    block = rig.deviceBlock (2);
    rig.render (block);
    EXPECT_EQ (block.getMagnitude (0, graphBlockSize), 0.0f) << "suspended";

    // Resuming needs no new rebuild: the graph built above is still there and renders the next
    // block.
    rig.graph.suspendProcessing (false);
    block = rig.deviceBlock (2);
    rig.render (block);
    // Compared exactly, because a direct connection applies no gain and must hand the sample on
    // unchanged.
    EXPECT_EQ (block.getSample (0, 17), Rig::input (0, 17)) << "running";
}

TEST (ProcessingGraph, RendersTheInputsThroughProcessorsToTheOutputsSampleExact)
{
    // in 0 -> A (x2) ch 1 -> out 0;  in 1 -> B (x3) ch 0 -> out 0 and out 1;  in 1 -> out 1.
    Rig rig (2, 2);
    auto a = rig.add (10, 2, 2, 2.0f);
    auto b = rig.add (11, 1, 1, 3.0f);
    rig.connect (1, 0, 10, 1);
    rig.connect (10, 1, 2, 0);
    rig.connect (1, 1, 11, 0);
    rig.connect (11, 0, 2, 0);
    rig.connect (11, 0, 2, 1);
    rig.connect (1, 1, 2, 1);
    rig.prepareAndBuild();

    // The input is the same in each block, so the expected output is too. Sums left over in a
    // buffer from the block before would show from the second block on.
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = rig.deviceBlock (2);
        rig.render (buffer);

        for (int i = 0; i < graphBlockSize; ++i)
        {
            // At sample 100 the inputs are 0.02 and 0.03, so output 0 is 0.04 + 0.09 = 0.13 and
            // output 1 is 0.09 + 0.03 = 0.12. The comparison allows for float rounding in the
            // gains and sums.
            ASSERT_FLOAT_EQ (buffer.getSample (0, i), 2.0f * Rig::input (0, i) + 3.0f * Rig::input (1, i)) << i;
            ASSERT_FLOAT_EQ (buffer.getSample (1, i), 3.0f * Rig::input (1, i) + Rig::input (1, i)) << i;
        }
    }

    // One call per block, although B feeds two outputs: a processor's result is reused and not
    // rendered again for each destination.
    EXPECT_EQ (a->numBlocks.load(), 3);
    EXPECT_EQ (b->numBlocks.load(), 3);
}

TEST (ProcessingGraph, ClearsDeviceChannelsBeyondItsOutputs)
{
    // 4 inputs, 2 outputs: the device buffer has 4 channels, the graph writes 2 and clears the
    // rest, so an input never reaches an output the graph did not write.
    Rig rig (4, 2);
    // Uses the last input, whose samples lie in a buffer channel beyond the two outputs. It has to
    // be read before that channel is cleared.
    rig.connect (1, 3, 2, 0);
    rig.prepareAndBuild();

    auto buffer = rig.deviceBlock (4);
    rig.render (buffer);

    EXPECT_EQ (buffer.getSample (0, 100), Rig::input (3, 100));
    // Channel 1 is an output without a source. It held input 1 when the block came in and must be
    // silent now, just like the channels beyond the outputs.
    EXPECT_EQ (buffer.getMagnitude (1, 0, graphBlockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (2, 0, graphBlockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, graphBlockSize), 0.0f);
}

TEST (ProcessingGraph, RendersABlockLongerThanPreparedInSlices)
{
    Rig rig;
    rig.add (10, 2, 2, 0.5f);
    rig.connect (1, 0, 10, 0);
    rig.connect (10, 0, 2, 1);
    rig.prepareAndBuild (64);

    // Prepared for 64 samples, 200 needs at least four passes (3 * 64 + 8) and 1000 at least
    // sixteen (15 * 64 + 40), so a short last slice is covered too.
    for (auto length : { 64, 200, 1000 })
    {
        auto buffer = rig.deviceBlock (2, length);
        rig.render (buffer);

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << length << " @" << i;
            // The input ramp runs on over the whole block, so a slice read or written at the wrong
            // offset gives a wrong value here.
            ASSERT_FLOAT_EQ (buffer.getSample (1, i), 0.5f * Rig::input (0, i)) << length << " @" << i;
        }
    }
}

TEST (ProcessingGraph, RunsNodesWithoutDestinationsEveryBlock)
{
    Rig rig;
    auto alone = rig.add (10, 2, 2);          // no connections at all
    auto toListen = rig.add (11, 2, 2);       // feeds only the listen bus
    auto listen = rig.add (158, 2, 2);
    rig.connect (11, 0, 158, 0);
    rig.prepareAndBuild();

    for (int i = 0; i < 4; ++i)
    {
        auto buffer = rig.deviceBlock (2);
        rig.render (buffer);
    }

    // None of the three has a path to the hardware outputs. They must still run once per block, so
    // the build may not start from the outputs and drop what it cannot reach.
    EXPECT_EQ (alone->numBlocks.load(), 4);
    EXPECT_EQ (toListen->numBlocks.load(), 4);
    EXPECT_EQ (listen->numBlocks.load(), 4);
}

TEST (ProcessingGraph, HandsEachProcessorAsManyChannelsAsItHasInputsOrOutputs)
{
    Rig rig (2, 2);
    auto wide = rig.add (10, 2, 6);      // 2 in, 6 out
    auto narrow = rig.add (11, 8, 2);    // 8 in, 2 out
    rig.connect (1, 0, 10, 0);
    rig.connect (1, 1, 10, 1);
    // Feeds the last input of the narrow processor, so all eight of its channels matter even
    // though it has just two outputs.
    rig.connect (1, 0, 11, 7);
    rig.connect (10, 5, 2, 0);
    rig.connect (11, 1, 2, 1);
    rig.prepareAndBuild();

    auto buffer = rig.deviceBlock (2);
    rig.render (buffer);

    // The buffer is as wide as the larger count: 6 for 2 in and 6 out, and 8 for 8 in and 2 out.
    // Input and output share its channels.
    EXPECT_EQ (wide->lastNumChannels, 6);
    EXPECT_TRUE (wide->extraChannelsWereSilent) << "channels 2 to 5 start silent";
    EXPECT_EQ (narrow->lastNumChannels, 8);
    EXPECT_EQ (buffer.getMagnitude (0, 0, graphBlockSize), 0.0f) << "nothing came into channel 5 of the wide one";
    EXPECT_EQ (buffer.getMagnitude (1, 0, graphBlockSize), 0.0f) << "the narrow one's channel 1 got nothing";
}

TEST (ProcessingGraph, DeliversMidiAtSampleZeroInArrayOrderAndPassesItOn)
{
    Rig rig;
    auto source = rig.add (10, 0, 2);
    auto thru = rig.add (11, 2, 2);
    auto sink = rig.add (12, 2, 2);
    // The later event is queued first: note 61 at sample 100, then note 60 at sample 10. A
    // MidiBuffer keeps its events sorted by position, so 60 has to arrive before 61.
    source->emitEveryBlock (juce::MidiMessage::noteOn (1, 61, 0.5f), 100);
    source->emitEveryBlock (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    rig.router.connectMidi (10, 11, false, false);
    rig.router.connectMidi (11, 12, false, false);
    rig.prepareAndBuild();

    auto buffer = rig.deviceBlock (2);
    rig.render (buffer);

    // The same holds after one hop and after two. The positions are flattened to 0, and the order
    // is all that remains of the original timing.
    for (auto* p : { thru.get(), sink.get() })
    {
        ASSERT_EQ (p->receivedMidi.size(), 2u);
        EXPECT_EQ (p->receivedMidi[0].data1, 60);
        EXPECT_EQ (p->receivedMidi[1].data1, 61);
        EXPECT_EQ (p->receivedMidi[0].samplePosition, 0);
        EXPECT_EQ (p->receivedMidi[1].samplePosition, 0);
    }
}

TEST (ProcessingGraph, AddsNoDelayForAProcessorsLatency)
{
    Rig rig;
    auto late = rig.add (10, 1, 1);
    // The processor reports a latency of 64 samples but passes its input on without delay. A graph
    // that compensated would shift the parallel path through node 11 by 64 samples.
    late->setLatencySamples (64);
    rig.add (11, 1, 1);
    rig.connect (1, 0, 10, 0);
    rig.connect (1, 0, 11, 0);
    rig.connect (10, 0, 2, 0);
    rig.connect (11, 0, 2, 1);
    rig.prepareAndBuild();

    auto buffer = rig.deviceBlock (2);
    rig.render (buffer);

    for (int i = 0; i < graphBlockSize; ++i)
    {
        // Both outputs must equal the input at the same index, which proves that neither path was
        // delayed to line up with the other.
        ASSERT_EQ (buffer.getSample (0, i), Rig::input (0, i)) << i;
        ASSERT_EQ (buffer.getSample (1, i), Rig::input (0, i)) << i;
    }
}

TEST (ProcessingGraph, RendersTheSameWithAnyNumberOfWorkersFollowingRouterChanges)
{
    Rig rig;
    // From here on the router's changes lead to the rebuild, and the test does not call
    // rebuildGraph itself.
    rig.router.addGraphStructureListener (&rig.graph);
    rig.graph.prepareToPlay (graphSampleRate, graphBlockSize);

    for (int i = 0; i < 8; ++i)
    {
        // Gains run from 0.1 to 0.8. Even processors take input 0 and odd ones input 1, while
        // pairs alternate between the outputs, so each output sums four of them.
        rig.add (10 + i, 1, 1, 0.1f * (float) (i + 1));
        rig.connect (1, i % 2, 10 + i, 0);
        rig.connect (10 + i, 0, 2, (i / 2) % 2);
    }

    // The router's notice, after the changes, rebuilds the graph once.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.graph.isGraphReady(); }));
    // The two hardware nodes, input and output, count as graph nodes next to the eight processors.
    EXPECT_EQ (rig.graph.getNumGraphNodes(), 1 + 1 + 8);

    juce::AudioBuffer<float> reference;

    // The run with 0 workers has to come first: the audio thread renders alone, and its result is
    // the reference for the others. The later comparisons are exact, so the order of summing may
    // not depend on which worker finishes first.
    for (auto workers : { 0, 1, 5 })
    {
        rig.graph.setNumberOfThreads (workers);
        auto buffer = rig.deviceBlock (2);
        rig.render (buffer);

        if (workers == 0)
            reference.makeCopyOf (buffer);
        else
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < graphBlockSize; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), reference.getSample (ch, i)) << workers << " workers, " << ch << "@" << i;
    }

    // A processor removed from the router lives on until the graph that runs it is replaced.
    std::weak_ptr<juce::AudioProcessor> removed = rig.router.getNodeForId (10)->processor;
    // The weak pointer does not keep the processor alive, and the test kept no other reference.
    // After the removal just the graph in use can still hold it, and that graph is not replaced
    // until messages are run.
    rig.router.removeNode (10);
    EXPECT_FALSE (removed.expired());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.graph.getNumGraphNodes() == 1 + 1 + 7; }));
    EXPECT_TRUE (removed.expired());

    // Done before the rig is destroyed, because the graph goes before the router and would leave
    // it with a pointer to a listener that no longer exists.
    rig.router.removeGraphStructureListener (&rig.graph);
}

//==============================================================================
TEST (ProcessingGraphWatchdog, AHangingPluginStallsTheEngineForGood)
{
    Rig rig;
    auto hanging = rig.add (10, 2, 2);
    rig.connect (1, 0, 10, 0);
    rig.connect (10, 0, 2, 0);
    rig.prepareAndBuild();

    juce::WaitableEvent release;
    // Makes the processor wait inside its block until the event is signalled, which keeps the
    // audio thread inside the graph.
    hanging->waitInBlock = &release;

    // Before the block starts: the graph's own entry time lies after this.
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();

    // Calls processBlock directly and not through render, so no RealtimeGuard is in force during
    // the wait. The lambda refers to locals of this test, so the thread has to be joined before
    // they go.
    std::thread audioThread ([&] {
        auto buffer = rig.deviceBlock (2);
        juce::MidiBuffer midi;
        rig.graph.processBlock (buffer, midi);
    });

    // Nothing is measured until the processor is known to be inside its block. Before that, the
    // graph may not have been entered at all.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return hanging->insideBlock.load(); }));

    // Early in the block a rebuild proceeds (the player keeps the old graph until it is free).
    EXPECT_FALSE (rig.graph.isStalled (2000.0));
    rig.graph.rebuildGraph();
    EXPECT_EQ (countLinesContaining ("skipping"), 0);

    // Not before the limit, then for good.
    while (! rig.graph.isStalled (2000.0))
    {
        // Ends the test after ten seconds if the stall is not detected, since the loop would
        // otherwise run for ever.
        ASSERT_LT (juce::Time::getMillisecondCounterHiRes() - startedAt, 10000.0);
        juce::Thread::sleep (20);
    }

    // Counted from before the audio thread was started, so it is at least as long as the time
    // inside the graph and can serve as an upper limit for the logged value.
    const auto stalledAfterMs = juce::Time::getMillisecondCounterHiRes() - startedAt;

    // The line names the time inside the graph in seconds with one decimal place (2.0 unless
    // this thread was held up past the limit).
    const juce::String prefix ("ProcessingGraph: audio thread has been inside the graph for ");
    const juce::String suffix (" s, treating the engine as stalled");
    ASSERT_EQ (countLinesContaining (prefix), 1);

    for (auto& line : velunor::test::CapturingLogger::current().getLines())
    {
        if (! line.contains (prefix))
            continue;

        // Cuts out the number between the two fixed parts of the line, for example "2.0".
        const auto seconds = line.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (suffix, false, false);
        EXPECT_TRUE (line.endsWith (suffix)) << line;
        EXPECT_TRUE (seconds.containsOnly ("0123456789.") && seconds.fromFirstOccurrenceOf (".", false, false).length() == 1) << line;
        EXPECT_GE (seconds.getDoubleValue(), 2.0) << line;
        // Rounding to one decimal place can raise the value by up to 0.05, so that much is allowed
        // above the measured time.
        EXPECT_LE (seconds.getDoubleValue(), stalledAfterMs / 1000.0 + 0.05) << line;
    }

    // Each of the three calls must return without touching the graph and log its own line, since
    // the audio thread is still inside.
    rig.graph.rebuildGraph();
    rig.graph.clearNode();
    rig.graph.prepareToPlay (graphSampleRate, graphBlockSize);

    using velunor::test::CapturingLogger;
    EXPECT_TRUE (CapturingLogger::current().contains ("ProcessingGraph: audio engine stalled, skipping graph rebuild"));
    EXPECT_TRUE (CapturingLogger::current().contains ("ProcessingGraph: audio engine stalled, skipping clearNode"));
    EXPECT_TRUE (CapturingLogger::current().contains ("ProcessingGraph: audio engine stalled, skipping prepareToPlay"));
    // The guarded calls have met the stall again since it was first logged, but the line that
    // reports it must not be repeated.
    EXPECT_EQ (countLinesContaining ("inside the graph"), 1) << "the stall is reported once";

    // The plug-in comes back: the engine stays stalled, and later blocks render again.
    hanging->waitInBlock = nullptr;
    // The pointer was cleared first, so the next block does not wait again. The signal frees the
    // block that is already waiting.
    release.signal();
    // The test renders on its own thread below, and two threads must not be in processBlock
    // together.
    audioThread.join();
    // The audio thread has left the graph, so this can no longer follow from the elapsed time: the
    // stalled state is remembered.
    EXPECT_TRUE (rig.graph.isStalled (2000.0));

    auto buffer = rig.deviceBlock (2);
    rig.render (buffer);
    // The block that hung and the one rendered just now. Its output shows that the old graph and
    // its connections still work.
    EXPECT_EQ (hanging->numBlocks.load(), 2);
    EXPECT_EQ (buffer.getSample (0, 5), Rig::input (0, 5));
}

TEST (ProcessingGraphWatchdog, IsQuietWhileTheAudioThreadIsOutsideTheGraph)
{
    Rig rig;
    rig.prepareAndBuild();
    auto buffer = rig.deviceBlock (2);
    rig.render (buffer);

    // However old the last entry is, outside the graph there is no stall.
    EXPECT_FALSE (rig.graph.isStalled (0.0));
    EXPECT_FALSE (rig.graph.isStalled (-1.0));
}
