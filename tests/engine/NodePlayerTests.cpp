#include <gtest/gtest.h>

#include "engine/NodePlayerTestNodes.h"
#include "engine/graph/PreparedGraph.h"
#include "engine/graph/SharingChoice.h"
#include "rig/StubProcessor.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <thread>

#if JUCE_LINUX
 #include <sched.h>
#endif

using namespace nodeplayer_test;
using graph::LatencyNode;
using graph::ThreadPool;

namespace
{
    /** The processors this thread may run on; a pool helps it with at most this many less one
        workers. */
    int allowedProcessors()
    {
       #if JUCE_LINUX
        cpu_set_t allowed;
        CPU_ZERO (&allowed);
        if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
            return CPU_COUNT (&allowed);
       #endif
        return (int) std::thread::hardware_concurrency();
    }

    std::unique_ptr<LockFreeMultiThreadedNodePlayer> makePlayer (int blockSize, int numWorkers = 0,
                                                                 ThreadPool::Strategy strategy = ThreadPool::Strategy::realtime)
    {
        auto player = std::make_unique<LockFreeMultiThreadedNodePlayer> (strategy);
        player->prepareToPlay (48000.0, blockSize);
        player->setNumThreads (numWorkers);
        return player;
    }

    /** A gain processor with a given bus layout that leaves MIDI as it is. */
    class HalfGainProcessor final : public velunor::test::StubProcessor<juce::AudioProcessor>
    {
    public:
        HalfGainProcessor (int ins, int outs)
            : velunor::test::StubProcessor<juce::AudioProcessor> (BusesProperties().withInput ("In", juce::AudioChannelSet::discreteChannels (ins))
                                                     .withOutput ("Out", juce::AudioChannelSet::discreteChannels (outs))) {}

        const juce::String getName() const override   { return "HalfGain"; }
        void prepareToPlay (double, int) override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            seenChannels = buffer.getNumChannels();
            buffer.applyGain (0.5f);
        }

        std::atomic<int> seenChannels { 0 };
    };

    /** A gain node that works a set time in every block. */
    class BusyGainNode final : public GainNode
    {
    public:
        explicit BusyGainNode (std::int64_t nanosToWork) : GainNode (1), nanos (nanosToWork) {}
        void process (ProcessContext& c) override
        {
            GainNode::process (c);
            const auto until = ThreadPool::nowNanos() + nanos;
            while (ThreadPool::nowNanos() < until)
                ThreadPool::pauseCpu();
            if (std::this_thread::get_id() != renderingThread)
                ranOnWorker.store (true);
        }
        const std::int64_t nanos;
        const std::thread::id renderingThread = std::this_thread::get_id();
        std::atomic<bool> ranOnWorker { false };
    };

    /** Sources (eight by default), each through a node that works 40 us a block, summed by the
        master; the busy nodes are added to the list. */
    std::unique_ptr<TestMaster> makeBusyFan (std::vector<std::shared_ptr<BusyGainNode>>& busy, int numSources = 8)
    {
        auto master = std::make_unique<TestMaster> (1);

        for (int i = 0; i < numSources; ++i)
        {
            auto source = std::make_shared<SignalSource> (1, 1);
            auto node = std::make_shared<BusyGainNode> (40000);
            node->addAudioConnection (source, { 0, 0 });
            master->addAudioConnection (node, { 0, 0 });
            busy.push_back (node);
        }

        return master;
    }
}

//==============================================================================
TEST (NodePlayer, SumsChannelPairsOfEverySourceIntoTheirDestinations)
{
    struct Pair { int source, sourceChannel, destChannel; };
    struct Case
    {
        const char* name;
        std::vector<Pair> pairs;
        std::vector<std::vector<std::pair<int, int>>> expected;   // per output channel: {source, channel} terms
    };

    // Sources: 0 has 2 channels, 1 has 2, 2 has 1. The destination has 2 channels.
    const std::vector<Case> cases {
        { "straight",                 { { 0, 0, 0 }, { 0, 1, 1 } },              { { { 0, 0 } }, { { 0, 1 } } } },
        { "crossed",                  { { 0, 0, 1 }, { 0, 1, 0 } },              { { { 0, 1 } }, { { 0, 0 } } } },
        { "fan-in of three sources",  { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }, { { { 0, 0 }, { 1, 0 }, { 2, 0 } }, {} } },
        { "one channel to both",      { { 1, 1, 0 }, { 1, 1, 1 } },              { { { 1, 1 } }, { { 1, 1 } } } },
        { "duplicate pair once",      { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } }, { { { 0, 0 }, { 1, 0 } }, {} } },
        { "negative channels",        { { 0, -1, 0 }, { 0, 0, -1 } },            { {}, {} } },
        { "source channel too high",  { { 2, 1, 0 }, { 0, 2, 1 } },              { {}, {} } },
        { "destination too high",     { { 0, 0, 2 }, { 1, 1, 1 } },              { {}, { { 1, 1 } } } },
        { "every pair there is",      { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 0, 1, 1 }, { 1, 0, 0 },
                                        { 1, 0, 1 }, { 1, 1, 0 }, { 1, 1, 1 }, { 2, 0, 0 }, { 2, 0, 1 } },
                                      { { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 } },
                                        { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::shared_ptr<SignalSource>> sources {
            std::make_shared<SignalSource> (1, 2), std::make_shared<SignalSource> (2, 2), std::make_shared<SignalSource> (3, 1) };

        auto dest = std::make_shared<GainNode> (2);
        for (auto& p : c.pairs)
            EXPECT_TRUE (dest->addAudioConnection (sources[(size_t) p.source], { p.sourceChannel, p.destChannel }));

        auto master = std::make_unique<TestMaster> (2);
        master->addAudioConnection (dest, { 0, 0 });
        master->addAudioConnection (dest, { 1, 1 });

        auto player = makePlayer (64);
        ASSERT_TRUE (player->setNode (std::move (master)));
        const auto out = renderBlocks (*player, 2, { 64, 64, 64 });

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int t = 0; t < 192; ++t)
            {
                float expected = 0.0f;
                for (auto [source, sourceChannel] : c.expected[(size_t) ch])
                    expected += sourceValue (sources[(size_t) source]->tag, sourceChannel, t);

                ASSERT_EQ (out.channels[(size_t) ch][(size_t) t], expected) << "channel " << ch << " sample " << t;
            }
        }
    }
}

TEST (NodePlayer, SumsEveryChannelOfTwelveChannelNodes)
{
    // Each of the relay's channels takes the source's channel in reverse order.
    constexpr int channels = 12;
    auto source = std::make_shared<SignalSource> (4, channels);
    auto relay = std::make_shared<GainNode> (channels);
    auto master = std::make_unique<TestMaster> (channels);

    for (int ch = 0; ch < channels; ++ch)
    {
        relay->addAudioConnection (source, { channels - 1 - ch, ch });
        master->addAudioConnection (relay, { ch, ch });
    }

    auto player = makePlayer (64);
    ASSERT_TRUE (player->setNode (std::move (master)));
    const auto out = renderBlocks (*player, channels, { 64, 64 });

    for (int ch = 0; ch < channels; ++ch)
        for (int t = 0; t < 128; ++t)
            ASSERT_EQ (out.channels[(size_t) ch][(size_t) t], sourceValue (4, channels - 1 - ch, t)) << "channel " << ch << " sample " << t;
}

TEST (NodePlayer, AppendsTheMidiOfMidiSourcesInConnectionOrderAtTheirPositions)
{
    // Prepared for 16 samples and asked for 32: the second slice's MIDI lands 16 samples on.
    struct Case { int preparedBlock; std::vector<std::pair<int, double>> expected; };
    const std::vector<Case> cases {
        { 32, { { 2, 0 }, { 2, 7 }, { 1, 3 }, { 1, 10 } } },
        { 16, { { 2, 0 }, { 2, 7 }, { 1, 3 }, { 1, 10 }, { 2, 16 }, { 2, 23 }, { 1, 19 }, { 1, 26 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preparedBlock);
        auto a = std::make_shared<SignalSource> (1, 1, std::vector<int> { 3, 10 });
        auto b = std::make_shared<SignalSource> (2, 1, std::vector<int> { 0, 7 });
        auto audioOnly = std::make_shared<SignalSource> (3, 1, std::vector<int> { 1 });

        // a's MIDI comes through a relay that takes it (and only audio from audioOnly): MIDI
        // crosses nodes that read it, and no further.
        auto relay = std::make_shared<GainNode> (1);
        EXPECT_TRUE (relay->addMidiConnection (a));
        EXPECT_TRUE (relay->addAudioConnection (audioOnly, { 0, 0 }));

        auto master = std::make_unique<TestMaster> (1);
        EXPECT_TRUE (master->addMidiConnection (b));
        EXPECT_TRUE (master->addMidiConnection (relay));
        EXPECT_TRUE (master->addMidiConnection (relay));   // already there: nothing doubles
        EXPECT_TRUE (master->addAudioConnection (audioOnly, { 0, 0 }));

        auto player = makePlayer (c.preparedBlock);
        ASSERT_TRUE (player->setNode (std::move (master)));
        const auto out = renderBlocks (*player, 1, { 32 });

        ASSERT_EQ (out.midi.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (out.midi[i].note, c.expected[i].first) << "message " << i;
            EXPECT_EQ (out.midi[i].position, c.expected[i].second) << "message " << i;
        }
    }
}

TEST (NodePlayer, RunsNodesWhoseOutputNobodyReadsEveryBlock)
{
    auto heard = std::make_shared<SignalSource> (1, 1);
    auto unheard = std::make_shared<SignalSource> (2, 1);
    auto feedsOnlyAnUnheardNode = std::make_shared<SignalSource> (3, 1);
    auto unheardChain = std::make_shared<GainNode> (1);
    unheardChain->addAudioConnection (feedsOnlyAnUnheardNode, { 0, 0 });

    auto master = std::make_unique<TestMaster> (1);
    master->addAudioConnection (heard, { 0, 0 });
    master->addUnconnectedNode (unheard);
    master->addUnconnectedNode (unheardChain);
    master->addUnconnectedNode (heard);   // listed both ways: still once per block

    auto player = makePlayer (32, 2);
    ASSERT_TRUE (player->setNode (std::move (master)));
    const auto out = renderBlocks (*player, 1, { 32, 32, 32, 32, 32 });

    EXPECT_EQ (heard->numBlocks.load(), 5);
    EXPECT_EQ (unheard->numBlocks.load(), 5);
    EXPECT_EQ (feedsOnlyAnUnheardNode->numBlocks.load(), 5);
    EXPECT_EQ (unheardChain->numBlocks.load(), 5);

    for (int t = 0; t < 160; ++t)
        ASSERT_EQ (out.channels[0][(size_t) t], sourceValue (1, 0, t)) << t;
}

TEST (NodePlayer, RefusesAConnectionThatWouldCloseALoop)
{
    struct Case { const char* name; int chainLength; bool midi; };
    const std::vector<Case> cases {
        { "node to itself", 1, false }, { "node to itself, MIDI", 1, true },
        { "two nodes", 2, false },      { "two nodes, MIDI", 2, true },
        { "four nodes", 4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = std::make_shared<SignalSource> (1, 1);
        std::vector<std::shared_ptr<GainNode>> chain;

        for (int i = 0; i < c.chainLength; ++i)
        {
            chain.push_back (std::make_shared<GainNode> (1));
            if (i > 0)
            {
                ASSERT_TRUE (chain[(size_t) i]->addAudioConnection (chain[(size_t) i - 1], { 0, 0 }));
            }
        }

        chain.front()->addAudioConnection (source, { 0, 0 });
        const auto inputsBefore = chain.front()->getDirectInputNodes();

        // Back from the end of the chain to its start closes the loop.
        const auto accepted = c.midi ? chain.front()->addMidiConnection (chain.back())
                                     : chain.front()->addAudioConnection (chain.back(), { 0, 0 });
        EXPECT_FALSE (accepted);
        EXPECT_EQ (chain.front()->getDirectInputNodes(), inputsBefore);

        // The graph still renders: the chain passes the source on once.
        auto master = std::make_unique<TestMaster> (1);
        master->addAudioConnection (chain.back(), { 0, 0 });
        auto player = makePlayer (16);
        ASSERT_TRUE (player->setNode (std::move (master)));
        const auto out = renderBlocks (*player, 1, { 16 });

        for (int t = 0; t < 16; ++t)
            ASSERT_EQ (out.channels[0][(size_t) t], sourceValue (1, 0, t));
    }
}

TEST (NodePlayer, DelaysEarlierPathsByExactlyTheLatencyOfTheLaterOne)
{
    struct Case { int latency, blockSize, numBlocks; };
    const std::vector<Case> cases { { 37, 16, 8 }, { 64, 64, 4 }, { 5, 128, 2 }, { 100, 32, 9 }, { 1, 7, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("latency " + std::to_string (c.latency) + ", block " + std::to_string (c.blockSize));
        auto source = std::make_shared<SignalSource> (4, 1, std::vector<int> { 2 });
        auto latent = std::make_shared<LatentNode> (1, c.latency);
        latent->addAudioConnection (source, { 0, 0 });

        // Root on the base's latency rule: the latent path arrives on channel 0, the direct
        // path (which gets the latency node) on channel 1, the source's MIDI through it too.
        auto root = std::make_unique<GainNode> (2);
        root->addAudioConnection (latent, { 0, 0 });
        root->addAudioConnection (source, { 0, 1 });
        root->addMidiConnection (source);
        auto* rootNode = root.get();

        auto player = makePlayer (c.blockSize);
        ASSERT_TRUE (player->setNode (std::move (root)));

        int numLatencyNodes = 0;
        for (auto* input : rootNode->getDirectInputNodes())
        {
            if (auto* l = dynamic_cast<LatencyNode*> (input))
            {
                ++numLatencyNodes;
                EXPECT_EQ (l->getDelay(), c.latency);
                EXPECT_EQ (&l->getInputNode(), source.get());
            }
        }
        EXPECT_EQ (numLatencyNodes, 1);

        const auto out = renderBlocks (*player, 2, std::vector<int> ((size_t) c.numBlocks, c.blockSize));
        const auto total = c.blockSize * c.numBlocks;

        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < total; ++t)
                ASSERT_EQ (out.channels[(size_t) ch][(size_t) t], t < c.latency ? 0.0f : sourceValue (4, 0, t - c.latency))
                    << "channel " << ch << " sample " << t;

        std::vector<double> expectedMidi;
        for (int block = 0; block < c.numBlocks; ++block)
            if (2 < c.blockSize && block * c.blockSize + 2 + c.latency < total)
                expectedMidi.push_back (block * c.blockSize + 2 + c.latency);

        ASSERT_EQ (out.midi.size(), expectedMidi.size());
        for (size_t i = 0; i < expectedMidi.size(); ++i)
            EXPECT_EQ (out.midi[i].position, expectedMidi[i]);
    }
}

TEST (NodePlayer, RendersBlocksLongerThanThePreparedSizeInSlices)
{
    struct Case { std::vector<int> blocks; };
    const std::vector<Case> cases { { { 64, 65, 200 } }, { { 1, 128, 63, 640 } }, { { 300 } } };

    for (const auto& c : cases)
    {
        auto source = std::make_shared<SignalSource> (5, 2);
        auto latent = std::make_shared<LatentNode> (1, 10);
        latent->addAudioConnection (source, { 1, 0 });
        auto master = std::make_unique<TestMaster> (3);
        master->addAudioConnection (source, { 0, 0 });
        master->addAudioConnection (latent, { 0, 1 });

        auto player = makePlayer (64, 2);
        ASSERT_TRUE (player->setNode (std::move (master)));
        const auto out = renderBlocks (*player, 4, c.blocks);

        // The direct path waits for the latent one (a latency node of 10), slice after slice.
        EXPECT_LE (source->largestBlock.load(), 64);
        for (size_t t = 0; t < out.channels[0].size(); ++t)
        {
            ASSERT_EQ (out.channels[0][t], t < 10 ? 0.0f : sourceValue (5, 0, (juce::int64) t - 10)) << t;
            ASSERT_EQ (out.channels[1][t], t < 10 ? 0.0f : sourceValue (5, 1, (juce::int64) t - 10)) << t;
            ASSERT_EQ (out.channels[2][t], 0.0f);
            ASSERT_EQ (out.channels[3][t], 0.0f);   // beyond the root's channels: cleared
        }
    }
}

TEST (NodePlayer, RunsProcessorNodesInPlaceOnTheirSummedInput)
{
    // 2 inputs, 6 outputs: a 6-channel node whose channels 2-5 start silent; MIDI passes through.
    auto processor = std::make_shared<HalfGainProcessor> (2, 6);
    auto source = std::make_shared<SignalSource> (6, 2, std::vector<int> { 5, 9 });
    auto node = std::make_shared<ProcessorNode> (processor);
    node->addAudioConnection (source, { 0, 0 });
    node->addAudioConnection (source, { 1, 1 });
    node->addMidiConnection (source);

    auto master = std::make_unique<TestMaster> (2);
    master->addAudioConnection (node, { 1, 0 });
    master->addAudioConnection (node, { 4, 1 });
    master->addMidiConnection (node);   // so the test can see the processor's MIDI

    auto player = makePlayer (32);
    ASSERT_TRUE (player->setNode (std::move (master)));
    const auto out = renderBlocks (*player, 2, { 32, 32 });

    EXPECT_EQ (processor->seenChannels.load(), 6);
    for (int t = 0; t < 64; ++t)
    {
        ASSERT_EQ (out.channels[0][(size_t) t], 0.5f * sourceValue (6, 1, t));
        ASSERT_EQ (out.channels[1][(size_t) t], 0.0f);
    }

    // All MIDI of a block reaches the processor at its first sample.
    ASSERT_EQ (out.midi.size(), 4u);
    EXPECT_EQ (out.midi[0].position, 0.0);
    EXPECT_EQ (out.midi[1].position, 0.0);
    EXPECT_EQ (out.midi[2].position, 32.0);
    EXPECT_EQ (out.midi[3].position, 32.0);
}

TEST (NodePlayer, RendersSilenceWithoutAGraphAndKeepsAGraphGivenBeforePreparation)
{
    LockFreeMultiThreadedNodePlayer player;
    auto out = renderBlocks (player, 1, { 16 });   // never prepared, no graph
    EXPECT_EQ (out.channels[0], std::vector<float> (16, 0.0f));

    auto source = std::make_shared<SignalSource> (7, 1);
    auto master = std::make_unique<TestMaster> (1);
    master->addAudioConnection (source, { 0, 0 });
    EXPECT_TRUE (player.setNode (std::move (master)));
    EXPECT_EQ (player.getNumNodes(), 0);   // kept until the player knows its block size

    out = renderBlocks (player, 1, { 16 });
    EXPECT_EQ (out.channels[0], std::vector<float> (16, 0.0f));

    player.prepareToPlay (0.0, 16);    // invalid: ignored
    player.prepareToPlay (48000.0, -1);
    EXPECT_EQ (player.getBlockSize(), 0);

    player.prepareToPlay (48000.0, 16);
    EXPECT_EQ (player.getNumNodes(), 2);
    out = renderBlocks (player, 1, { 16 });
    EXPECT_EQ (out.channels[0][3], sourceValue (7, 0, 3));

    // Prepared again for a smaller block with the graph in place: it keeps playing, in slices.
    player.prepareToPlay (44100.0, 8);
    EXPECT_EQ (player.getNumNodes(), 2);
    source->largestBlock = 0;
    out = renderBlocks (player, 1, { 16 });
    EXPECT_EQ (source->largestBlock.load(), 8);
    EXPECT_EQ (out.channels[0][12], sourceValue (7, 0, 12));

    player.clearNode();
    EXPECT_EQ (player.getNumNodes(), 0);
    out = renderBlocks (player, 1, { 16 });
    EXPECT_EQ (out.channels[0], std::vector<float> (16, 0.0f));

    player.setNumThreads (3);
    player.setNumThreads (-1);   // ignored
    EXPECT_EQ (player.getNumThreads(), 3);
    player.setNumThreads (0);
    EXPECT_EQ (player.getNumThreads(), 0);
}

TEST (NodePlayer, GivesEveryUnknownPoolModeNameTheRealtimePool)
{
    struct Case { const char* name; ThreadPool::Strategy expected; };
    const std::vector<Case> cases {
        { "hybrid", ThreadPool::Strategy::hybrid },
        { "semaphore", ThreadPool::Strategy::semaphore },
        { "realtime", ThreadPool::Strategy::realtime },
        { "Hybrid", ThreadPool::Strategy::realtime },
        { "SEMAPHORE", ThreadPool::Strategy::realtime },
        { "applesilicon", ThreadPool::Strategy::realtime },
        { "", ThreadPool::Strategy::realtime },
        { "lightweight", ThreadPool::Strategy::realtime },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ThreadPool::getStrategyForModeName (c.name), c.expected);

        // Every name gives a player that renders.
        LockFreeMultiThreadedNodePlayer player { juce::String (c.name) };
        EXPECT_EQ (player.getPoolStrategy(), c.expected);
        player.prepareToPlay (48000.0, 16);
        player.setNumThreads (1);
        auto master = std::make_unique<TestMaster> (1);
        master->addAudioConnection (std::make_shared<SignalSource> (8, 1), { 0, 0 });
        master->addAudioConnection (std::make_shared<SignalSource> (9, 1), { 0, 0 });
        ASSERT_TRUE (player.setNode (std::move (master)));
        const auto out = renderBlocks (player, 1, { 16 });
        EXPECT_EQ (out.channels[0][4], sourceValue (8, 0, 4) + sourceValue (9, 0, 4));
    }
}

TEST (NodePlayer, RefusesAGraphWhoseNodesReportALoop)
{
    // A node kind that lists its inputs itself can report a loop the connection checks never saw.
    struct ListedInputs final : public GainNode
    {
        ListedInputs() : GainNode (1) {}
        std::vector<Node*> getDirectInputNodes() override   { return { other }; }
        bool isReadyToProcess() noexcept override          { return true; }
        Node* other = nullptr;
    };

    auto a = std::make_shared<ListedInputs>();
    auto b = std::make_shared<ListedInputs>();
    a->other = b.get();
    b->other = a.get();

    auto player = makePlayer (16);
    auto good = std::make_unique<TestMaster> (1);
    good->addAudioConnection (std::make_shared<SignalSource> (10, 1), { 0, 0 });
    ASSERT_TRUE (player->setNode (std::move (good)));

    auto bad = std::make_unique<TestMaster> (1);
    bad->addUnconnectedNode (a);
    EXPECT_FALSE (player->setNode (std::move (bad)));

    // The previous graph keeps playing.
    const auto out = renderBlocks (*player, 1, { 16 });
    EXPECT_EQ (out.channels[0][1], sourceValue (10, 0, 1));
    a->other = nullptr;   // let the pair be freed
    b->other = nullptr;
}

TEST (NodePlayer, OrdersEveryNodeAfterItsInputsAndMeasuresTheGraphWidth)
{
    struct Case { int chains, length, expectedWidth; };
    const std::vector<Case> cases { { 1, 8, 1 }, { 4, 3, 4 }, { 16, 1, 16 } };

    for (const auto& c : cases)
    {
        auto master = std::make_unique<TestMaster> (1);

        for (int i = 0; i < c.chains; ++i)
        {
            std::shared_ptr<Node> last = std::make_shared<SignalSource> (i, 1);
            for (int j = 1; j < c.length; ++j)
            {
                auto g = std::make_shared<GainNode> (1);
                g->addAudioConnection (last, { 0, 0 });
                last = g;
            }
            master->addAudioConnection (last, { 0, 0 });
        }

        auto prepared = graph::PreparedGraph::create (std::move (master), 48000.0, 32);
        ASSERT_NE (prepared, nullptr);
        EXPECT_EQ (prepared->getNumNodes(), c.chains * c.length + 1);
        EXPECT_EQ (prepared->getMaxParallelism(), c.expectedWidth);

        std::map<Node*, size_t> position;
        const auto& nodes = prepared->getNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            position[nodes[i]] = i;

        EXPECT_EQ (nodes.back(), &prepared->getRoot());
        for (auto* n : nodes)
            for (auto* input : n->getDirectInputNodes())
                EXPECT_LT (position.at (input), position.at (n));
    }
}

TEST (NodePlayer, RefusesExactlyTheConnectionsThatCloseALoopWhateverOrderNodesAreMadeAndJoined)
{
    // Nodes made in a shuffled order and joined at random, against a plain search of the
    // connections accepted so far: every refusal closes a loop and every acceptance does not,
    // also after connections that run against the order the nodes were made in.
    constexpr int numNodes = 40;

    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        std::vector<std::shared_ptr<GainNode>> nodes ((size_t) numNodes);
        std::vector<int> makeOrder ((size_t) numNodes);
        std::iota (makeOrder.begin(), makeOrder.end(), 0);
        std::shuffle (makeOrder.begin(), makeOrder.end(), std::mt19937 ((unsigned) seed));

        for (auto i : makeOrder)
            nodes[(size_t) i] = std::make_shared<GainNode> (1);

        std::vector<std::vector<int>> inputsOf ((size_t) numNodes);

        auto reaches = [&] (int from, int to)   // is `to` upstream of `from`?
        {
            std::vector<bool> seen ((size_t) numNodes);
            std::vector<int> stack { from };

            while (! stack.empty())
            {
                const auto n = stack.back();
                stack.pop_back();

                if (n == to)
                    return true;

                if (! seen[(size_t) n])
                {
                    seen[(size_t) n] = true;
                    stack.insert (stack.end(), inputsOf[(size_t) n].begin(), inputsOf[(size_t) n].end());
                }
            }

            return false;
        };

        int refused = 0;

        for (int c = 0; c < 160; ++c)
        {
            const auto source = random.nextInt (numNodes), dest = random.nextInt (numNodes);
            const auto closesLoop = reaches (source, dest);
            const auto accepted = random.nextBool() ? nodes[(size_t) dest]->addAudioConnection (nodes[(size_t) source], { 0, 0 })
                                                    : nodes[(size_t) dest]->addMidiConnection (nodes[(size_t) source]);
            ASSERT_EQ (accepted, ! closesLoop) << source << " -> " << dest;

            if (accepted)
                inputsOf[(size_t) dest].push_back (source);
            else
                ++refused;
        }

        EXPECT_GT (refused, 0);
    }
}

TEST (NodePlayer, RendersAGraphTooNarrowToShareOnTheAudioThreadAlone)
{
    /** Remembers whether it ever ran off the rendering thread. */
    class ThreadWatch final : public GainNode
    {
    public:
        ThreadWatch() : GainNode (1) {}
        void process (ProcessContext& c) override
        {
            GainNode::process (c);
            if (std::this_thread::get_id() != renderingThread)
                ranOnWorker.store (true);
        }
        std::thread::id renderingThread = std::this_thread::get_id();
        std::atomic<bool> ranOnWorker { false };
    };

    // chains of `length` nodes side by side, plus `singles` branches of two nodes beside them
    struct Case { const char* name; int chains, length, singles, expectedWorkers; };
    const std::vector<Case> cases {
        { "one chain",                           1, 8, 0, 0 },
        { "one chain and one node beside it",    1, 8, 1, 0 },
        { "one chain and two short branches",    1, 8, 2, 0 },
        { "two chains",                          2, 8, 0, 1 },
        { "sixteen chains of eight",            16, 8, 0, 14 },
        { "eight short branches",                0, 1, 8, 5 },
    };

    auto build = [] (const Case& c, std::vector<std::shared_ptr<ThreadWatch>>& all)
    {
        auto master = std::make_unique<TestMaster> (1);

        auto add = [&] (int length)
        {
            std::shared_ptr<Node> last = std::make_shared<SignalSource> (1, 1);
            for (int i = 1; i < length; ++i)
            {
                auto node = std::make_shared<ThreadWatch>();
                node->addAudioConnection (last, { 0, 0 });
                all.push_back (node);
                last = node;
            }
            master->addAudioConnection (last, { 0, 0 });
        };

        for (int i = 0; i < c.chains; ++i)
            add (c.length);
        for (int i = 0; i < c.singles; ++i)
            add (2);

        return master;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::shared_ptr<ThreadWatch>> all;
        auto prepared = graph::PreparedGraph::create (build (c, all), 48000.0, 32);
        ASSERT_NE (prepared, nullptr);
        EXPECT_EQ (prepared->getNumUsefulWorkers(), c.expectedWorkers);

        if (c.expectedWorkers > 0)
            continue;

        // Four workers in every mode, and not one node leaves the rendering thread.
        for (auto strategy : { ThreadPool::Strategy::realtime, ThreadPool::Strategy::hybrid, ThreadPool::Strategy::semaphore })
        {
            auto player = makePlayer (32, 4, strategy);
            ASSERT_TRUE (player->setNode (build (c, all)));
            renderBlocks (*player, 1, std::vector<int> (50, 32));
        }

        for (auto& n : all)
            EXPECT_FALSE (n->ranOnWorker.load());
    }
}

TEST (NodePlayer, RendersAWideGraphWithLittleWorkAloneAndSharesItAgainWhenItsWorkGrows)
{
    if (allowedProcessors() < 2)
        GTEST_SKIP() << "one processor: the audio thread renders alone";

    /** Works for a set time per block, and remembers whether it ran off the rendering thread. */
    class BusyNode final : public GainNode
    {
    public:
        explicit BusyNode (std::atomic<int>& microsToWork) : GainNode (1), micros (microsToWork) {}
        void process (ProcessContext& c) override
        {
            GainNode::process (c);
            const auto until = ThreadPool::nowNanos() + 1000 * (std::int64_t) micros.load();
            while (ThreadPool::nowNanos() < until)
                ThreadPool::pauseCpu();
            if (std::this_thread::get_id() != renderingThread)
                ranOnWorker.store (true);
        }
        std::thread::id renderingThread = std::this_thread::get_id();
        std::atomic<bool> ranOnWorker { false };
        std::atomic<int>& micros;
    };

    std::atomic<int> micros { 0 };
    std::vector<std::shared_ptr<BusyNode>> busy;
    auto master = std::make_unique<TestMaster> (1);

    for (int i = 0; i < 8; ++i)
    {
        auto source = std::make_shared<SignalSource> (1, 1);
        auto node = std::make_shared<BusyNode> (micros);
        node->addAudioConnection (source, { 0, 0 });
        master->addAudioConnection (node, { 0, 0 });
        busy.push_back (node);
    }

    auto player = makePlayer (32, 4, ThreadPool::Strategy::hybrid);
    ASSERT_TRUE (player->setNode (std::move (master)));

    // Renders blocks until `wanted` says yes about one (or `limit` blocks went by).
    auto renderUntil = [&] (int limit, auto wanted)
    {
        for (int block = 0; block < limit; ++block)
        {
            for (auto& n : busy)
                n->ranOnWorker.store (false);

            renderBlocks (*player, 1, { 32 });

            bool anyOnWorker = false;
            for (auto& n : busy)
                anyOnWorker = anyOnWorker || n->ranOnWorker.load();

            if (wanted (anyOnWorker))
                return true;
        }
        return false;
    };

    // Nodes with next to no work: after a while twenty blocks in a row stay on the audio thread.
    int blocksAlone = 0;
    EXPECT_TRUE (renderUntil (3000, [&] (bool onWorker) { blocksAlone = onWorker ? 0 : blocksAlone + 1; return blocksAlone == 20; }));

    // 8 x 20 us of work per block: shared again, within a few blocks on a quiet machine (the
    // limit leaves a loaded one, whose worker may wait for a processor, its time).
    micros.store (20);
    EXPECT_TRUE (renderUntil (500, [] (bool onWorker) { return onWorker; }));
}

TEST (NodePlayer, KeepsHybridWorkersWakingOnTheirOwnWhileABlockIsLate)
{
    // A device that delivers one block late (an xrun, a busy system) has not stopped: hybrid
    // workers that find no block when it was due look again a period later. Asleep until woken,
    // they would miss every later block, because a worker is only woken when nobody else is
    // looking for work, and one that woke itself before the block nearly always is.
    std::vector<std::shared_ptr<BusyGainNode>> busy;
    auto master = makeBusyFan (busy);

    constexpr int numWorkers = 2;
    auto player = makePlayer (96, numWorkers, ThreadPool::Strategy::hybrid);
    ASSERT_TRUE (player->setNode (std::move (master)));

    // Workers beyond the processors this thread may run on, less its own, are not used and sleep
    // until woken; the ones that help must not.
    const auto unusedWorkers = juce::jmax (0, numWorkers - juce::jmax (0, allowedProcessors() - 1));

    using Clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds (2);
    int roundsChecked = 0;

    for (int round = 0; round < 10; ++round)
    {
        auto due = Clock::now();
        Clock::time_point lastBlock;

        for (int block = 0; block < 30; ++block)
        {
            // Whether the last block before the late one was shared: a graph rendered alone
            // has no helpers, and its workers rightly sleep until woken.
            if (block == 29)
                for (auto& n : busy)
                    n->ranOnWorker.store (false);

            std::this_thread::sleep_until (due);
            lastBlock = Clock::now();
            renderBlocks (*player, 1, { 96 });
            due += period;
        }

        // The next block is six periods late. Well inside the time a paced device may take,
        // no worker has given up waking on its own. (Where the machine leaves the workers no
        // time, the graph is rendered alone, faster, and its workers rightly sleep until woken.)
        std::this_thread::sleep_for (period * 6);
        const auto asleepUntilWoken = player->getNumWorkersSleepingUntilWoken();
        const auto shared = std::any_of (busy.begin(), busy.end(), [] (auto& n) { return n->ranOnWorker.load(); });

        if (shared && Clock::now() - lastBlock < std::chrono::milliseconds (40))   // a loaded machine may oversleep
        {
            ++roundsChecked;
            EXPECT_LE (asleepUntilWoken, unusedWorkers) << "round " << round;
        }
    }

    // On two busy processors the system may leave the one helping worker on the rendering
    // thread's processor, so that sharing is measured no faster and every round renders alone
    // (or every round oversleeps): then there is nothing this test can look at.
    if (roundsChecked == 0)
        GTEST_SKIP() << "no round was rendered shared and on time here";
}

TEST (NodePlayer, KeepsAHybridWorkerLookingBetweenBlocksWhileItSleepsThroughTheirStarts)
{
    // Blocks that come now half a period after the last, now three and a half: a hybrid worker
    // that sleeps until shortly before the next block is due keeps waking after the block began,
    // as on a machine that wakes sleeping threads late. Then one worker of the pool stays
    // looking between blocks; with that turned off, or on fewer than four processors, none
    // does. Once blocks stop it sleeps again.
    using Clock = std::chrono::steady_clock;
    constexpr int numWorkers = 2;

    for (const bool staysAwake : { false, true })
    {
        SCOPED_TRACE (staysAwake ? "stays awake" : "sleeps through misses");
        std::vector<std::shared_ptr<BusyGainNode>> busy;
        auto master = makeBusyFan (busy);

        auto player = makePlayer (96, numWorkers, ThreadPool::Strategy::hybrid);
        player->setStaysAwakeThroughMissedStarts (staysAwake);
        ASSERT_TRUE (player->setNode (std::move (master)));

        auto due = Clock::now();
        int mostAwake = 0, sharedBlocks = 0;

        for (int block = 0; block < 400; ++block)
        {
            for (auto& n : busy)
                n->ranOnWorker.store (false);

            std::this_thread::sleep_until (due);
            renderBlocks (*player, 1, { 96 });
            due += std::chrono::microseconds (block % 2 == 0 ? 500 : 3500);
            mostAwake = juce::jmax (mostAwake, player->getNumWorkersAwakeThroughMissedStarts());

            if (std::any_of (busy.begin(), busy.end(), [] (auto& n) { return n->ranOnWorker.load(); }))
                ++sharedBlocks;
        }

        // Shared for a while, a worker has slept between blocks often enough to have missed
        // four starts of sixteen sleeps.
        const auto shared = sharedBlocks >= 64;
        const auto mayStay = staysAwake && allowedProcessors() >= 4;
        EXPECT_LE (mostAwake, mayStay ? 1 : 0);

        if (shared)
        {
            EXPECT_EQ (mostAwake, mayStay ? 1 : 0) << sharedBlocks << " blocks shared";
        }

        const auto deadline = Clock::now() + std::chrono::seconds (5);

        while (player->getNumWorkersAwakeThroughMissedStarts() > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_EQ (player->getNumWorkersAwakeThroughMissedStarts(), 0);

        // A graph rendered alone (no processor to share it on) has no worker that sleeps
        // between blocks: nothing to look at.
        if (staysAwake && allowedProcessors() < 4)
            GTEST_SKIP() << "fewer than four processors here: no worker stays awake";

        if (staysAwake && ! shared)
            GTEST_SKIP() << "only " << sharedBlocks << " blocks were rendered shared here";
    }
}

TEST (NodePlayer, SharesAGraphOnlyWhileThatIsFasterThanTheAudioThreadAlone)
{
    using graph::SharingChoice;

    // Block times in microseconds: a shared block, its nodes in all, a block rendered alone.
    struct Times { std::int64_t shared, nodes, alone; };
    constexpr std::int64_t period = 1333;   // 64 samples at 48 kHz

    // Renders `blocks` blocks that take these times; returns how many were rendered alone.
    auto render = [] (SharingChoice& choice, int blocks, Times t, std::int64_t periodMicros)
    {
        int alone = 0;

        for (int block = 0; block < blocks; ++block)
        {
            if (choice.nextBlockAlone())
            {
                ++alone;
                choice.noteAloneBlock (1000 * t.alone, 1000 * periodMicros);
            }
            else
            {
                choice.noteSharedBlock (1000 * t.shared, 1000 * t.nodes, 1000 * periodMicros);
            }
        }

        return alone;
    };

    // Trials, each trialLength blocks: at 16 blocks, then after 64, 256 and 1024 (the tried way
    // slower by half) or 32, 64, ... (slower by less); of the audio thread alone only while it
    // might be faster.
    constexpr int blocks = 1024;
    constexpr int oneTrial = SharingChoice::trialLength, someTrials = 6 * SharingChoice::trialLength;

    struct Case { const char* what; Times times; std::int64_t period; bool alone; int leastAlone, mostAlone; };
    const Case cases[] {
        { "wake-ups cost more than the workers save", { 150, 100, 100 }, period, true, blocks - someTrials - 1, blocks },
        { "as slow either way", { 100, 100, 100 }, period, true, blocks - someTrials - 1, blocks },
        { "workers nearly halve the block: the audio thread alone is tried once", { 55, 100, 100 }, period, false, oneTrial, oneTrial },
        { "sharing a little faster: alone is tried now and then", { 95, 100, 100 }, period, false, 2 * oneTrial, someTrials },
        { "nodes slower on workers than alone, the block still faster shared", { 60, 110, 100 }, period, false, oneTrial, oneTrial },
        { "light nodes: their sum overstates the audio thread alone, which is faster", { 125, 200, 100 }, period, true, blocks - someTrials - 32, blocks },
        { "the same without a period: never tried alone", { 125, 200, 100 }, 0, false, 0, 0 },
        { "a graph that needs the pool to keep up is never tried alone", { 400, 1500, 1400 }, period, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SharingChoice choice;
        const auto alone = render (choice, blocks, c.times, c.period);
        EXPECT_EQ (choice.prefersAlone(), c.alone);
        EXPECT_GE (alone, c.leastAlone);
        EXPECT_LE (alone, c.mostAlone);
    }

    // A graph rendered alone because sharing did not pay follows its work as it changes.
    SharingChoice choice;
    render (choice, blocks, { 150, 100, 100 }, period);
    ASSERT_TRUE (choice.prefersAlone());

    render (choice, blocks, { 95, 100, 100 }, period);   // shared now a little faster: not enough to share again
    EXPECT_TRUE (choice.prefersAlone());

    // Its trials have grown rarer meanwhile (each found sharing slower): the next ones find it.
    EXPECT_GT (choice.getTrialInterval(), SharingChoice::firstTrialAfter);
    render (choice, 2 * SharingChoice::longestTrialInterval, { 50, 100, 100 }, period);
    EXPECT_FALSE (choice.prefersAlone());

    render (choice, 1, { 10000, 100, 100 }, period);   // one preempted block changes nothing
    EXPECT_FALSE (choice.prefersAlone());

    render (choice, 16, { 150, 100, 100 }, period);    // sharing costs more again: alone within a few blocks
    EXPECT_TRUE (choice.prefersAlone());

    // Shared where it pays; then its nodes run at less than half their speed handed between
    // threads (as on two processors of a virtual machine, for seconds at a time): the block
    // shared grows slower than the audio thread alone, which takes what it did, and alone is
    // kept within a few blocks.
    SharingChoice farApart;
    render (farApart, blocks, { 90, 170, 130 }, period);
    ASSERT_FALSE (farApart.prefersAlone());
    render (farApart, 64, { 235, 400, 130 }, period);
    EXPECT_TRUE (farApart.prefersAlone());

    // Trials that keep finding sharing slower (on a busy machine a trial block can take
    // milliseconds) come at most every longestTrialInterval blocks.
    SharingChoice rare;
    constexpr int many = 8 * SharingChoice::longestTrialInterval;
    const auto aloneOfMany = render (rare, many, { 150, 100, 100 }, period);
    EXPECT_EQ (rare.getTrialInterval(), SharingChoice::longestTrialInterval);
    EXPECT_GE (aloneOfMany, many - 14 * SharingChoice::trialLength - 1);
}

TEST (NodePlayer, TriesSharingAgainWithTheWorkersWokenAheadAndTheFirstBlockUncounted)
{
    using graph::SharingChoice;
    constexpr std::int64_t period = 1333000;

    SharingChoice choice;

    for (int block = 0; block < 64; ++block)   // wake-ups cost more than the workers save
    {
        if (choice.nextBlockAlone())
            choice.noteAloneBlock (100000, period);
        else
            choice.noteSharedBlock (150000, 100000, period);
    }

    ASSERT_TRUE (choice.prefersAlone());

    // Any trial under way runs its course.
    while (choice.willShareNextBlock())
    {
        ASSERT_FALSE (choice.nextBlockAlone());
        choice.noteSharedBlock (150000, 100000, period);
    }

    // The nodes work harder: the first block alone over half the period has sharing tried at
    // once, and the workers told a block ahead.
    ASSERT_TRUE (choice.nextBlockAlone());
    choice.noteAloneBlock (700000, period);
    EXPECT_TRUE (choice.willShareNextBlock());

    // Its first block waits for the workers to come, and is not counted; the others are faster
    // than the audio thread alone has lately been, by more than a tenth.
    const std::int64_t trial[] { 5000000, 80000, 80000, 80000 };

    for (auto nanos : trial)
    {
        ASSERT_FALSE (choice.nextBlockAlone());
        EXPECT_TRUE (choice.isTrialBlock());
        choice.noteSharedBlock (nanos, 140000, period);
    }

    EXPECT_FALSE (choice.prefersAlone());
    EXPECT_FALSE (choice.nextBlockAlone());
    EXPECT_FALSE (choice.isTrialBlock());
}

TEST (NodePlayer, KeepsCheckingLoopsByRankAfterTheRoomBetweenTwoRanksRunsOut)
{
    /** Counts how often a loop check asks it for its inputs. */
    class CountingNode final : public GainNode
    {
    public:
        CountingNode() : GainNode (1) {}
        std::vector<graph::Node*> getDirectInputNodes() override
        {
            ++asked;
            return GainNode::getDirectInputNodes();
        }
        int asked = 0;
    };

    // Every new node reads the one made before it and feeds `sink`, made before all of them:
    // each is moved below the sink and above the one it reads, halving the room left there,
    // until there is none.
    auto first = std::make_shared<CountingNode>();
    auto sink = std::make_shared<CountingNode>();
    std::vector<std::shared_ptr<CountingNode>> chain { first };

    for (int i = 0; i < 80; ++i)
    {
        auto next = std::make_shared<CountingNode>();
        ASSERT_TRUE (next->addAudioConnection (chain.back(), { 0, 0 }));
        ASSERT_TRUE (sink->addAudioConnection (next, { 0, 0 }));
        chain.push_back (next);
    }

    // Loops are still refused, everything else taken.
    EXPECT_FALSE (first->addAudioConnection (sink, { 0, 0 }));
    EXPECT_FALSE (chain[10]->addMidiConnection (chain[70]));
    EXPECT_TRUE (chain[70]->addMidiConnection (chain[10]));

    // And a connection along the order nodes were made in is taken without a look upstream,
    // here and in any graph made later: running out of room did not switch the checks to
    // walking the graph.
    auto earlier = std::make_shared<CountingNode>();
    auto later = std::make_shared<CountingNode>();
    auto input = std::make_shared<CountingNode>();
    ASSERT_TRUE (earlier->addAudioConnection (input, { 0, 0 }));

    for (auto* n : { earlier.get(), later.get(), input.get() })
        n->asked = 0;

    EXPECT_TRUE (later->addAudioConnection (earlier, { 0, 0 }));
    EXPECT_EQ (earlier->asked + later->asked + input->asked, 0);
}

TEST (NodePlayer, DoesNotCountAWorkerThatYieldsItsProcessorAsLookingForWork)
{
    if (allowedProcessors() < 2)
        GTEST_SKIP() << "one processor: the audio thread renders alone";

    // A worker that has spun a while without work yields its processor on every round, and a
    // busy machine then runs something else there for a whole time slice. Counted as looking
    // for work meanwhile, it kept the audio thread from waking a sleeping worker when a block
    // began: the pool went in and out of helping with the machine's load, and blocks rendered
    // without any node on a worker. One worker here, so any count while it yields is its own.
    // Each node works 40 us, so that every block is shared and wakes the worker: a graph of
    // less work would be rendered by the audio thread alone after its first block, and a worker
    // that missed its chance to yield then (a loaded machine) would never get another.
    static std::atomic<LockFreeMultiThreadedNodePlayer*> watched { nullptr };
    static std::atomic<int> yields { 0 }, countedWhileYielding { 0 };

    ThreadPool::setWorkerYieldHook ([]
    {
        if (auto* p = watched.load())
        {
            yields.fetch_add (1);

            if (p->getNumWorkersLookingForWork() > 0)
                countedWhileYielding.fetch_add (1);
        }
    });

    for (auto strategy : { ThreadPool::Strategy::realtime, ThreadPool::Strategy::hybrid })
    {
        SCOPED_TRACE (strategy == ThreadPool::Strategy::realtime ? "realtime" : "hybrid");
        std::vector<std::shared_ptr<BusyGainNode>> busy;
        auto master = makeBusyFan (busy, 4);

        auto player = makePlayer (32, 1, strategy);
        ASSERT_TRUE (player->setNode (std::move (master)));
        yields = 0;
        countedWhileYielding = 0;
        watched = player.get();

        // After a block the idle worker spins, then yields (until blocks have stopped for a
        // while and it sleeps): wait for a few of its yields, rendering again if it slept. The
        // next block waits long enough for a loaded machine to give the worker its processor
        // (a block restarts its spin, and with blocks 5 ms apart it yielded twice in 20 s).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (yields.load() < 3 && std::chrono::steady_clock::now() < giveUp)
        {
            renderBlocks (*player, 1, { 32 });
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds (100);

            while (yields.load() < 3 && std::chrono::steady_clock::now() < next)
                std::this_thread::yield();
        }

        player->setNumThreads (0);   // no more calls of the hook from its worker
        watched = nullptr;
        EXPECT_GE (yields.load(), 3);
        EXPECT_EQ (countedWhileYielding.load(), 0);
    }

    ThreadPool::setWorkerYieldHook (nullptr);
}
