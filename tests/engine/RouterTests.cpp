// The router: its nodes, the legality of connections (loops, MIDI pins, channel ranges, the
// listen bus), the loop test against an exhaustive walk of every path, the connection operations
// and the notices they send: change messages for views and one coalesced graph notice per burst.
#include <gtest/gtest.h>

#include "engine/ListenProcessor.h"

#include "engine/RoutingTestHelpers.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"

#include <functional>

using AudioEngine::Router;
using velunor::test::addProcessor;
using velunor::test::ChangeCounter;
using velunor::test::connectAll;
using velunor::test::GraphNoticeCounter;
using velunor::test::midiChannel;
using velunor::test::PlainTestProcessor;
using velunor::test::Route;
using velunor::test::routesOf;
using velunor::test::runPendingMessages;
using velunor::test::sorted;

namespace
{
    /** Hardware with 4 inputs and 4 outputs; A (100), B (101), C (102): 2 in, 2 out, MIDI in and
        out; Mono (103): 1 in, 1 out, no MIDI; D (104) and E (105): MIDI only, in and out; the
        listen bus (158). Connected: A -> B -> C on channel 0, D -> E on the MIDI pins, and A's
        channel 1 to the listen bus. */
    struct LegalityRig
    {
        // The members are initialised before this body runs, so the listen bus already exists when
        // it is added. Hardware counts and nodes come before the connections, because a connection
        // is refused when its node or channel is missing.
        LegalityRig()
        {
            router.setHardwareChannelCounts (4, 4);
            a = addProcessor (router, 100, "A", 2, 2, true, true);
            addProcessor (router, 101, "B", 2, 2, true, true);
            addProcessor (router, 102, "C", 2, 2, true, true);
            addProcessor (router, 103, "Mono", 1, 1);
            addProcessor (router, 104, "D", 0, 0, true, true);
            addProcessor (router, 105, "E", 0, 0, true, true);
            router.addNode (listen, ListenProcessor::processorId);
            // A's channel 0 feeds B while its channel 1 feeds only the listen bus, so the legality
            // table can tell a loop through B and C from a loop through 158.
            connectAll (router, { { 100, 0, 101, 0 }, { 101, 0, 102, 0 }, { 104, midiChannel, 105, midiChannel }, { 100, 1, 158, 1 } });
        }

        // Declared first and so destroyed last: the shared pointers below give up their hold while
        // the router still has its own.
        Router router;
        std::shared_ptr<velunor::test::RoutingTestProcessor> a;
        std::shared_ptr<ListenProcessor> listen = std::make_shared<ListenProcessor> (nullptr);
    };

    /** The loop test as a walk of every path: the answer the node search must give. */
    bool reachesByEveryPath (const std::vector<Route>& routes, int possibleSource, int target, int depth)
    {
        // Depth counts connections, so a depth of 0 finds nothing, not even a direct one. With A
        // -> B -> C, asking for A from C fails within 1 (only B is seen) and succeeds within 2.
        if (depth == 0)
            return false;

        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        {
            const auto [s, sc, d, dc] = *it;

            // The walk goes backwards from the target: a route that ends there either starts at
            // the wanted source or hands its own source on as the next target with one connection
            // less to spend. Channels play no part, so audio and MIDI connections count alike.
            // Stopping at the first hit makes the list order irrelevant to the answer. The depth
            // limit also ends the recursion, whose cost grows with the number of paths, so it
            // suits only small graphs.
            if (d == target && (s == possibleSource || reachesByEveryPath (routes, possibleSource, s, depth - 1)))
                return true;
        }

        return false;
    }
}

//==============================================================================
TEST (Router, StartsWithTheHardwareNodesAndKeepsNodesUniqueByIdAndProcessor)
{
    Router router;

    ASSERT_EQ (router.getNumNodes(), 2);
    EXPECT_EQ (router.getNode (0)->nodeId, 1);
    EXPECT_EQ (router.getNode (1)->nodeId, 2);
    EXPECT_EQ (router.getProcessorForId (1), router.getHardwareInputProcessor().get());
    EXPECT_EQ (router.getProcessorForId (2), router.getHardwareOutputProcessor().get());
    EXPECT_EQ (router.getNumHardwareInputChannels(), 0);
    EXPECT_EQ (router.getNumHardwareOutputChannels(), 0);

    // The test keeps its own pointer to this processor so that the use count at the end shows
    // whether the router let go of it.
    auto p = std::make_shared<PlainTestProcessor> (2, 2);
    // This add succeeds and lands at index 2, behind the two hardware nodes. The four calls after
    // it must leave the list as it is: a processor may sit under one id only, an id may name one
    // node only, and neither id 0 nor a null processor makes a node.
    router.addNode (p, 100);
    router.addNode (p, 101);                                          // same processor
    router.addNode (std::make_shared<PlainTestProcessor> (1, 1), 100); // same id
    router.addNode (std::make_shared<PlainTestProcessor> (1, 1), 0);   // id 0
    router.addNode (nullptr, 102);

    EXPECT_EQ (router.getNumNodes(), 3);
    EXPECT_EQ (router.getNodeIndex (100), 2);
    EXPECT_EQ (router.getNodeIndex (101), -1);
    // Index 3 is one past the last of the three nodes; an index outside the list gives null on
    // either side.
    EXPECT_EQ (router.getNode (3), nullptr);
    EXPECT_EQ (router.getNode (-1), nullptr);
    EXPECT_EQ (router.getNodeForId (7), nullptr);
    EXPECT_EQ (router.getNumNodeInputChannels (100), 2);
    // An id without a node answers with zero channels, so callers may ask without looking the node
    // up first.
    EXPECT_EQ (router.getNumNodeOutputChannels (7), 0);

    // A node removed from the router leaves its processor to whoever else holds it.
    router.removeNode (100);
    EXPECT_FALSE (router.hasNode (100));
    // Only the test's pointer is left, which also shows that the refused add under id 101 kept no
    // share.
    EXPECT_EQ (p.use_count(), 1);
}

TEST (Router, HardwareChannelCountsLayOutTheHardwareNodes)
{
    Router router;
    // Attached before the counts change so that the layout message is seen.
    ChangeCounter inputNodeChanges (*router.getHardwareInputProcessor());

    router.setHardwareChannelCounts (6, 3);

    auto& in = *router.getHardwareInputProcessor();
    auto& out = *router.getHardwareOutputProcessor();
    // The directions are those of the graph, not of the device: hardware inputs deliver audio into
    // the routing and are therefore outputs of their node, and hardware outputs are inputs of
    // theirs.
    EXPECT_EQ (in.getTotalNumInputChannels(), 0);
    EXPECT_EQ (in.getTotalNumOutputChannels(), 6);
    EXPECT_EQ (out.getTotalNumInputChannels(), 3);
    EXPECT_EQ (out.getTotalNumOutputChannels(), 0);
    EXPECT_EQ (router.getNumHardwareInputChannels(), 6);
    EXPECT_EQ (router.getNumHardwareOutputChannels(), 3);

    // The call is dropped as a whole: the valid 5 is not taken over either, and the outputs stay
    // at 3.
    router.setHardwareChannelCounts (-1, 5);
    EXPECT_EQ (router.getNumHardwareOutputChannels(), 3) << "a negative count is ignored";

    // Change messages arrive through the message loop, so the count means nothing until the
    // pending ones have run.
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (inputNodeChanges.count, 1) << "the hardware node tells its views about the new pins";

    // A connection whose hardware channel goes is kept aside, and made again when it is back.
    auto a = addProcessor (router, 100, "A", 2, 2);
    // Channel 5 is the last of the six inputs. With two inputs only channels 0 and 1 remain, so
    // the connection moves to the kept list until the count is 6 again.
    connectAll (router, { { 1, 5, 100, 0 } });
    router.setHardwareChannelCounts (2, 3);
    EXPECT_FALSE (router.isConnected (1, 5, 100, 0));
    ASSERT_EQ (router.getKeptConnections().size(), 1u);
    router.setHardwareChannelCounts (6, 3);
    EXPECT_TRUE (router.isConnected (1, 5, 100, 0));
    EXPECT_TRUE (router.getKeptConnections().empty());
}

// The device's channels change under a routing: what names a channel that is gone is kept aside
// (not shown, no audio), written with the routing, applied from a stored patch the same way, and
// made again when the channels return; the user is told once. Removing a node or its pins, or a
// patch applied over a pin, forgets what was kept there.
TEST (Router, ConnectionsToHardwareChannelsThatAreGoneAreKeptAndComeBack)
{
    Router router;
    router.setHardwareChannelCounts (8, 8);
    auto chain = addProcessor (router, 100, "Band", 2, 2);
    // The first four routes need inputs 4 and 5 or outputs 6 and 7; the last needs only channel 0
    // on both sides and so survives on a two-channel device.
    const std::vector<std::tuple<int, int, int, int>> routes { { 1, 4, 100, 0 }, { 1, 5, 100, 1 }, { 100, 0, 2, 6 }, { 100, 1, 2, 7 }, { 1, 0, 2, 0 } };
    connectAll (router, routes);
    std::vector<RoutingConnection> routing;

    for (auto [a, b, c, d] : routes)
        routing.emplace_back (a, b, c, d);

    // Counts the connections the router would write. A patch groups them by output point, so the
    // sum runs over the points. Kept connections must be included, which is why the result stays 5
    // while some are not live.
    const auto stored = [&router]
    {
        PatchContainer patch;
        router.getAudioConnections (patch);
        int n = 0;

        for (int p = 0; p < patch.getNumOutputPoints(); ++p)
            n += patch.getOutputPoint (p)->connections.size();

        return n;
    };

    // Counts how many of the five routes are connected right now. A kept connection is not
    // reported as connected, so this falls while the stored count does not.
    const auto live = [&router, &routing]
    {
        int n = 0;

        for (auto& c : routing)
            n += router.isConnected (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId) ? 1 : 0;

        return n;
    };

    struct Case { const char* name; int inputs, outputs, live; };
    // The rows run in order on one router, each starting from what the row before left, so
    // connections go aside and return without being made anew. With 2 and 2 only 1:0 -> 2:0 fits.
    // With inputs only, the two routes from node 1 into the band are live; with outputs only, the
    // two from the band to node 2. The last row brings the full set back.
    const Case cases[] {
        { "fewer channels",  2, 2, 1 },
        { "inputs only",     8, 0, 2 },
        { "outputs only",    0, 8, 2 },
        { "no device",       0, 0, 0 },
        { "back again",      8, 8, 5 },
    };

    auto& prompts = velunor::test::ScriptedPrompts::current();
    // The scripted prompts are reached through a shared instance, so messages are counted relative
    // to what is already there.
    const auto messagesBefore = prompts.countOf (ModalPrompts::Kind::message);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        router.setHardwareChannelCounts (c.inputs, c.outputs);
        EXPECT_EQ (live(), c.live);
        // A route is either live or kept, never both and never neither, so the two counts add up
        // to 5 in each row.
        EXPECT_EQ ((int) router.getKeptConnections().size(), 5 - c.live);
        EXPECT_EQ (stored(), 5) << "nothing is lost from what is written";
    }

    // Told once while connections were aside (not when they were back within the moment).
    router.setHardwareChannelCounts (2, 2);
    // The message does not come from within the call that changes the channels, so the loop is
    // pumped until it shows up. The rows above ended with the channels back and must not have
    // added a message of their own.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return prompts.countOf (ModalPrompts::Kind::message) > messagesBefore; }, 10000));
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), messagesBefore + 1);
    // The text gives channel counts, not indices: the highest input used is index 5, hence 6, and
    // the highest output index 7, hence 8.
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("inputs up to 6 (it has 2) and outputs up to 8 (it has 2)"))
        << prompts.getRequests().back().message;

    // A stored patch that names the missing channels keeps them too (a project opened here).
    PatchContainer patch;
    // The patch is filled while the five routes are live. The two disconnects then remove them,
    // four at node 100 and the straight 1:0 -> 2:0, so whatever appears after the patch is applied
    // can only have come from the patch.
    router.setHardwareChannelCounts (8, 8);
    router.getAudioConnections (patch);
    router.disconnectNode (100, false);
    router.disconnectOutput (1, 0, false);
    // The channels must go before the patch is applied; otherwise the routes would simply connect
    // and nothing would have to be kept.
    router.setHardwareChannelCounts (2, 2);
    router.applyConnections (patch, nullptr, false, true, false);
    EXPECT_EQ (live(), 1);
    EXPECT_EQ (stored(), 5);
    router.setHardwareChannelCounts (8, 8);
    EXPECT_EQ (live(), 5);

    // A patch applied over a pin replaces what was kept there; a node removed takes its own.
    router.setHardwareChannelCounts (2, 2);
    PatchContainer other;
    // The pin meant here is the source 1:4. Its kept route led to 100:0 and the patch sends it to
    // 100:1 instead, so the older route must not come back with the channels.
    other.addConnection (1, 4, 100, 1, false);
    router.applyConnections (other, nullptr, false, true, false);
    EXPECT_FALSE (std::any_of (router.getKeptConnections().begin(), router.getKeptConnections().end(),
                               [] (auto& k) { return k.hasSameRoute (1, 4, 100, 0); }));
    // The routes kept at this point have node 100 at one end, so removing it empties the list. The
    // straight hardware route is live and not among them.
    router.removeNode (100);
    EXPECT_TRUE (router.getKeptConnections().empty());
}

//==============================================================================
TEST (Router, ConnectionLegality)
{
    struct Case
    {
        const char* name;
        // Source node, source channel, destination node, destination channel.
        Route route;
        // Legality does not ask whether the connection already stands; an existing one is legal
        // but cannot be connected again.
        bool legal;
        bool canConnect;   // legal and not connected yet
    };

    // Loops are judged between nodes, whatever the pins: the audio path A -> B -> C also forbids
    // MIDI from C to A, and channel 1 back to A although only channel 0 leads forward. A's channel
    // 1 feeds 158, so 158 -> A closes a loop, while 158 -> Mono does not. Channel limits are
    // exclusive: A has outputs 0 and 1, so source channel 2 is refused, and Mono's only input is
    // 0. Hardware has four channels each way, so 3 is the last that fits.
    const Case cases[] {
        { "a further channel between connected nodes",  { 100, 1, 101, 1 }, true, true },
        { "a forward skip past a node",                 { 100, 0, 102, 1 }, true, true },
        { "an existing connection",                     { 100, 0, 101, 0 }, true, false },
        { "an existing MIDI connection",                { 104, midiChannel, 105, midiChannel }, true, false },
        { "direct loop",                                { 101, 1, 100, 1 }, false, false },
        { "loop through another node",                  { 102, 0, 100, 0 }, false, false },
        { "loop on other channels",                     { 102, 1, 100, 1 }, false, false },
        { "a MIDI path blocks audio back",              { 105, midiChannel, 104, midiChannel }, false, false },
        { "a MIDI path blocks an audio loop",           { 102, midiChannel, 100, midiChannel }, false, false },
        { "a node to itself",                           { 100, 0, 100, 1 }, false, false },
        { "MIDI pin to audio channel",                  { 100, midiChannel, 101, 0 }, false, false },
        { "audio channel to MIDI pin",                  { 100, 0, 101, midiChannel }, false, false },
        { "MIDI from a node without MIDI output",       { 103, midiChannel, 100, midiChannel }, false, false },
        { "MIDI into a node without MIDI input",        { 100, midiChannel, 103, midiChannel }, false, false },
        { "MIDI between MIDI pins",                     { 100, midiChannel, 102, midiChannel }, true, true },
        { "source channel at the output count",         { 100, 2, 103, 0 }, false, false },
        { "destination channel at the input count",     { 100, 0, 103, 1 }, false, false },
        { "last channels on both sides",                { 100, 1, 103, 0 }, true, true },
        { "negative source channel",                    { 100, -1, 101, 1 }, false, false },
        { "negative destination channel",               { 100, 1, 101, -1 }, false, false },
        { "channel past the MIDI pin",                  { 100, 4097, 101, 4097 }, false, false },
        { "missing source node",                        { 999, 0, 100, 0 }, false, false },
        { "missing destination node",                   { 100, 0, 999, 0 }, false, false },
        { "hardware input, last channel",               { 1, 3, 100, 0 }, true, true },
        { "hardware input, past the last channel",      { 1, 4, 100, 0 }, false, false },
        { "hardware output, last channel",              { 100, 1, 2, 3 }, true, true },
        { "hardware output, past the last channel",     { 100, 1, 2, 4 }, false, false },
        { "hardware input has no MIDI pin",             { 1, midiChannel, 100, midiChannel }, false, false },
        { "hardware output has no MIDI pin",            { 100, midiChannel, 2, midiChannel }, false, false },
        { "hardware input straight to output",          { 1, 0, 2, 0 }, true, true },
        { "into the listen bus",                        { 101, 1, 158, 0 }, true, true },
        { "out of the listen bus",                      { 158, 0, 103, 0 }, true, true },
        { "the listen bus back into its source",        { 158, 0, 100, 0 }, false, false },
    };

    for (auto& c : cases)
    {
        // A fresh rig for each row, because a connection made by one row would alter which loops
        // and duplicates the next one meets.
        LegalityRig rig;
        auto& router = rig.router;
        const auto [s, sc, d, dc] = c.route;
        const auto before = routesOf (router);

        EXPECT_EQ (router.isConnectionLegal (RoutingConnection (s, sc, d, dc)), c.legal) << c.name;
        // The form that takes nodes must agree with the form that takes ids. For the rows with id
        // 999 the lookup gives null, so it also has to answer false for a null node.
        EXPECT_EQ (router.isConnectionLegal (router.getNodeForId (s), sc, router.getNodeForId (d), dc), c.legal) << c.name;
        EXPECT_EQ (router.canConnect (router.getNodeForId (s), sc, router.getNodeForId (d), dc), c.canConnect) << c.name;

        // The argument order differs from that of a route: both node ids come first, then both
        // channels.
        EXPECT_EQ (router.addConnection (s, d, sc, dc, true), c.canConnect) << c.name;

        auto expected = before;

        if (c.canConnect)
            expected.push_back (c.route);

        // A refused connection must leave the list as it was, which also catches a second copy of
        // one that already stands. Both sides are compared in sorted order, so the position of the
        // new connection does not matter.
        EXPECT_EQ (routesOf (router), sorted (expected)) << c.name;
    }
}

TEST (Router, SourceZeroClearsTheDestinationPin)
{
    LegalityRig rig;
    auto& router = rig.router;
    // Together with the rig's own A -> B this puts three sources on pin 101:0 and one on 101:1.
    connectAll (router, { { 1, 0, 101, 0 }, { 1, 1, 101, 0 }, { 1, 2, 101, 1 } });
    ChangeCounter changes (router);

    // Source id 0 means no source: the call removes what feeds 101:0 and adds nothing. The source
    // channel, 5 here, is not looked at, and the result is true although no connection was made.
    EXPECT_TRUE (router.addConnection (0, 101, 5, 0, true));

    EXPECT_EQ (router.getNumSources (101, 0), 0);
    EXPECT_EQ (router.getNumSources (101, 1), 1) << "other pins keep their sources";
    ASSERT_TRUE (runPendingMessages());
    // Three connections went, yet the listener hears of it once.
    EXPECT_EQ (changes.count, 1);

    EXPECT_TRUE (router.addConnection (0, 999, 0, 0, false)) << "also for a pin of a missing node";
}

//==============================================================================
TEST (Router, LoopTestGivesTheAnswersOfAWalkOverEveryPath)
{
    // A fixed seed, so that a failing round builds the same graphs on the next run.
    juce::Random random (4242);

    for (int round = 0; round < 40; ++round)
    {
        Router router;
        constexpr int numNodes = 9;

        for (int i = 0; i < numNodes; ++i)
            addProcessor (router, 100 + i, "N" + juce::String (i), 2, 2, true, true);

        // Random connections; the router refuses those that would close a loop.
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            // Source and destination may come out equal, and a pair may repeat. The router refuses
            // both, so the result of the add is left unchecked here.
            const auto s = 100 + random.nextInt (numNodes);
            const auto d = 100 + random.nextInt (numNodes);
            // Values 0 and 1 are the audio channels and 2 is turned into the MIDI pin, used on
            // both sides, so the graphs mix both kinds of connection.
            const auto channel = random.nextInt (3);
            const auto pin = channel == 2 ? midiChannel : channel;
            router.addConnection (s, d, pin, pin, false);
        }

        // The model is read back from the router rather than collected from the attempts, so
        // refused connections do not enter it.
        std::vector<Route> routes;

        for (auto& c : router.getConnections())
            routes.emplace_back (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId);

        // Take one node out now and then: the node search must follow the positions that move.
        if (round % 4 == 3)
        {
            // Every fourth round, ten of the forty. The routes were copied before the removal and
            // are filtered here by hand, so the router's own clean-up is checked against an
            // independent list.
            const auto gone = 100 + random.nextInt (numNodes);
            router.removeNode (gone);
            routes.erase (std::remove_if (routes.begin(), routes.end(),
                                          [gone] (const Route& r) { return std::get<0> (r) == gone || std::get<2> (r) == gone; }),
                          routes.end());
        }

        // Id 99 belongs to no node and must be answered with false. A path without loops through
        // nine nodes has at most eight connections, so depths 0 to 9 cover the cut-off at each
        // length and one step beyond. In rounds with a removal the missing id is asked for as
        // well, as source and as target.
        for (int source = 99; source < 100 + numNodes; ++source)
            for (int target = 100; target < 100 + numNodes; ++target)
                for (int depth = 0; depth <= numNodes; ++depth)
                    ASSERT_EQ (router.isAnInputTo (source, target, depth), reachesByEveryPath (routes, source, target, depth))
                        << "round " << round << ": " << source << " -> " << target << " within " << depth;
    }
}

TEST (Router, LoopTestOnALongSerialMultiChannelRouting)
{
    // 200 nodes of 8 channels, each channel to the same channel of the next node: 8^199 paths
    // lead from the last node back to the first, so a walk over paths would never finish.
    Router router;
    constexpr int numNodes = 200, numChannels = 8;

    for (int i = 0; i < numNodes; ++i)
        addProcessor (router, 1000 + i, "S", numChannels, numChannels);

    // The connections are made one by one through the router, which has to rule out a loop for
    // each, so the build itself would already stall if the search followed paths instead of nodes.
    for (int i = 0; i + 1 < numNodes; ++i)
        for (int c = 0; c < numChannels; ++c)
            ASSERT_TRUE (router.addConnection (1000 + i, 1001 + i, c, c, false));

    const auto first = 1000, last = 1000 + numNodes - 1;
    // The node count includes the two hardware nodes, 202 in all, and so is more than the 199
    // connections the longest path needs.
    EXPECT_TRUE (router.isAnInputTo (first, last, router.getNumNodes()));
    EXPECT_FALSE (router.isAnInputTo (last, first, router.getNumNodes()));
    // 198 is one connection too few to get from the first node to the last; 199, asked for next,
    // is exactly enough.
    EXPECT_FALSE (router.isAnInputTo (first, last, numNodes - 2)) << "the path has 199 connections";
    EXPECT_TRUE (router.isAnInputTo (first, last, numNodes - 1));

    // The way back closes a loop and is refused. The shortcut in the forward direction is legal,
    // even though the last node's channel 0 already has a source.
    EXPECT_FALSE (router.addConnection (last, first, 0, 0, false));
    EXPECT_TRUE (router.addConnection (first, last, 0, 0, false));
}

TEST (Router, RemovingANodeKeepsTheLoopTestInStepWithTheList)
{
    Router router;

    for (int id : { 100, 101, 102, 103, 104 })
        addProcessor (router, id, "N", 2, 2);

    // Two chains meet in 102: 100 -> 101 -> 102 and 103 -> 104 -> 102. Node 101 lies in the middle
    // of the list, so removing it moves 102, 103 and 104 up by one position.
    connectAll (router, { { 100, 0, 101, 0 }, { 101, 0, 102, 0 }, { 103, 0, 104, 0 }, { 104, 1, 102, 1 } });
    ChangeCounter changes (router);

    router.removeNode (101);

    EXPECT_EQ (routesOf (router), (std::vector<Route> { { 103, 0, 104, 0 }, { 104, 1, 102, 1 } }));
    // 100 reached 102 only through 101, so the way back is open now. The connection made here is
    // needed by the last check below.
    EXPECT_TRUE (router.addConnection (102, 100, 0, 0, false)) << "the loop through 101 is gone";
    // 103 still reaches 102 through 104, so this would close a loop. Were the sources of the moved
    // nodes still looked up at their former positions, it could slip through.
    EXPECT_FALSE (router.addConnection (102, 103, 0, 1, false)) << "nodes after the removed one still know their sources";
    EXPECT_TRUE (router.isAnInputTo (103, 102, router.getNumNodes()));
    // Follows 104 -> 102 -> 100, whose second half was added above after the removal.
    EXPECT_TRUE (router.isAnInputTo (104, 100, router.getNumNodes()));

    ASSERT_TRUE (runPendingMessages());
    // The one message belongs to the removal; the connections tried since then asked for none.
    EXPECT_EQ (changes.count, 1);

    router.removeNode (555);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 1) << "no change message for a node that is not there";
}

TEST (Router, ChannelChangesDropOnlyTheConnectionsThatNoLongerFit)
{
    Router router;
    router.setHardwareChannelCounts (4, 4);
    auto a = addProcessor (router, 100, "A", 4, 4, true, true);
    auto b = addProcessor (router, 101, "B", 4, 4, true, true);
    connectAll (router, { { 100, 0, 101, 0 }, { 100, 1, 2, 1 }, { 100, 2, 101, 2 }, { 100, 3, 2, 3 },
                          { 1, 3, 100, 3 }, { 100, midiChannel, 101, midiChannel } });

    // The layout has to change before the router is told, since the router measures the
    // connections against the channel counts it finds then. With outputs cut from 4 to 2, the
    // routes from channels 2 and 3 go; input 3 still exists and keeps its source, and MIDI does
    // not depend on the audio counts.
    a->setLayout (4, 2);
    router.nodeChannelsChanged (100);

    EXPECT_EQ (routesOf (router), sorted ({ { 100, 0, 101, 0 }, { 100, 1, 2, 1 }, { 1, 3, 100, 3 }, { 100, midiChannel, 101, midiChannel } }));

    // The loop test is still in step: B's sources are what is left.
    EXPECT_TRUE (router.isAnInputTo (100, 101, router.getNumNodes()));
    connectAll (router, { { 101, 0, 2, 0 } });
    // Takes away the last connections from A to B. If the search still held one of them, the
    // connection from B to A that follows would be refused as a loop.
    router.disconnectNode (100, false);
    EXPECT_TRUE (router.addConnection (101, 100, 0, 0, false));
}

//==============================================================================
TEST (Router, ConnectionOperations)
{
    struct Case
    {
        const char* name;
        std::function<void (Router&)> operation;
        std::vector<Route> expected;
    };

    // Start: 1:0 -> A:0, 1:1 -> A:0, A:0 -> B:0, A:0 -> 158:0, A:1 -> 2:1, A midi -> B midi,
    // C midi -> B midi, B midi -> C2 midi.
    const std::vector<Route> start {
        { 1, 0, 100, 0 }, { 1, 1, 100, 0 }, { 100, 0, 101, 0 }, { 100, 0, 158, 0 }, { 100, 1, 2, 1 },
        { 100, midiChannel, 101, midiChannel }, { 102, midiChannel, 101, midiChannel }, { 101, midiChannel, 103, midiChannel } };

    // The start list less the named routes: what must be left after an operation that only
    // removes.
    const auto without = [&start] (std::vector<Route> gone)
    {
        std::vector<Route> left;

        for (auto& r : start)
            if (std::find (gone.begin(), gone.end(), r) == gone.end())
                left.push_back (r);

        return left;
    };

    // The start list less the routes in gone, followed by the added ones. The order is free,
    // because the comparison sorts.
    const auto with = [&start] (std::vector<Route> added, std::vector<Route> gone = {})
    {
        std::vector<Route> result;

        for (auto& r : start)
            if (std::find (gone.begin(), gone.end(), r) == gone.end())
                result.push_back (r);

        result.insert (result.end(), added.begin(), added.end());
        return result;
    };

    // Some rows show what an operation must leave alone. Removing the audio of one pin keeps the
    // MIDI between the same nodes. The second disconnectMidiTo names the reverse direction and
    // finds nothing. connectMidi with replace clears only the destination's MIDI sources, so 100
    // -> 102, made just before, stays; connectMidiReplacingOutput clears only the source's MIDI
    // destinations, so 101 -> 103 stays.
    const Case cases[] {
        { "removeConnection", [] (Router& r) { EXPECT_TRUE (r.removeConnection (100, 0, 101, 0, true)); EXPECT_FALSE (r.removeConnection (100, 0, 101, 0, true)); },
          without ({ { 100, 0, 101, 0 } }) },
        { "disconnectNode", [] (Router& r) { r.disconnectNode (100, true); },
          without ({ { 1, 0, 100, 0 }, { 1, 1, 100, 0 }, { 100, 0, 101, 0 }, { 100, 0, 158, 0 }, { 100, 1, 2, 1 }, { 100, midiChannel, 101, midiChannel } }) },
        { "disconnectInput", [] (Router& r) { r.disconnectInput (100, 0, true); },
          without ({ { 1, 0, 100, 0 }, { 1, 1, 100, 0 } }) },
        { "disconnectOutput takes the listen bus too", [] (Router& r) { r.disconnectOutput (100, 0, true); },
          without ({ { 100, 0, 101, 0 }, { 100, 0, 158, 0 } }) },
        { "disconnectMidiInput", [] (Router& r) { r.disconnectMidiInput (101, true); },
          without ({ { 100, midiChannel, 101, midiChannel }, { 102, midiChannel, 101, midiChannel } }) },
        { "disconnectMidiOutput", [] (Router& r) { r.disconnectMidiOutput (101, true); },
          without ({ { 101, midiChannel, 103, midiChannel } }) },
        { "disconnectMidiFrom (a, b) removes b -> a", [] (Router& r) { r.disconnectMidiFrom (101, 102, true); },
          without ({ { 102, midiChannel, 101, midiChannel } }) },
        { "disconnectMidiTo (a, b) removes a -> b", [] (Router& r) { r.disconnectMidiTo (101, 103, true); r.disconnectMidiTo (103, 101, true); },
          without ({ { 101, midiChannel, 103, midiChannel } }) },
        { "disconnectHardwareOutputs", [] (Router& r) { r.disconnectHardwareOutputs(); },
          without ({ { 100, 1, 2, 1 } }) },
        { "connectMidi with replace clears the destination's MIDI input", [] (Router& r) { r.connectMidi (100, 102, false, true); r.connectMidi (100, 101, true, true); },
          with ({ { 100, midiChannel, 102, midiChannel } }, { { 102, midiChannel, 101, midiChannel } }) },
        { "connectMidiReplacingOutput clears the source's MIDI output", [] (Router& r) { r.connectMidiReplacingOutput (100, 103, true, true); },
          with ({ { 100, midiChannel, 103, midiChannel } }, { { 100, midiChannel, 101, midiChannel } }) },
        { "connectMidi without replace adds", [] (Router& r) { r.connectMidi (100, 103, false, false); },
          with ({ { 100, midiChannel, 103, midiChannel } }) },
    };

    for (auto& c : cases)
    {
        // A new router for each row, so the expected lists can be written against the same start.
        Router router;
        router.setHardwareChannelCounts (2, 2);

        for (int id : { 100, 101, 102, 103 })
            addProcessor (router, id, "N", 2, 2, true, true);

        auto listen = std::make_shared<ListenProcessor> (nullptr);
        router.addNode (listen, 158);
        // The start list uses hardware channels 0 and 1 and the listen bus, so the counts and
        // nodes above have to be in place by now.
        connectAll (router, start);

        c.operation (router);
        EXPECT_EQ (routesOf (router), sorted (c.expected)) << c.name;
    }
}

TEST (Router, QueriesFollowTheConnectionList)
{
    LegalityRig rig;
    auto& router = rig.router;
    // Node 100 now has four connections out: 0 -> 101:0, 0 -> 102:1, 0 -> 158:0 and, from the rig,
    // 1 -> 158:1.
    connectAll (router, { { 1, 0, 101, 1 }, { 100, 0, 102, 1 }, { 100, 0, 158, 0 } });

    EXPECT_EQ (router.getNumSources (101, 1), 1);
    // The counting queries skip the listen bus and the list queries do not: pin 100:0 has two
    // destinations here, but getConnectionsFrom returns three connections.
    EXPECT_EQ (router.getNumDestinations (100, 0), 2) << "the listen bus is not counted";
    EXPECT_EQ (router.getNumDestinations (100, 1), 0) << "A:1 only feeds the listen bus";
    EXPECT_EQ (router.getNumNodeDestinations (100), 2);
    EXPECT_EQ (router.getConnectionsOutOf (100).size(), 4u);
    EXPECT_EQ (router.getConnectionsInto (158).size(), 2u);
    EXPECT_EQ (router.getConnectionsFrom (100, 0).size(), 3u);
    EXPECT_EQ (router.getConnectionsTo (102, 1).size(), 1u);

    const auto first = router.getFirstConnectionFromPin (100, 0);
    EXPECT_TRUE (first.hasSameRoute (100, 0, 101, 0)) << "the first in list order";
    // A pin without a source gives a connection of four zeros. Node id 0 is never given out, so
    // callers can tell it from a real one.
    EXPECT_TRUE (router.getFirstConnectionIntoPin (103, 0).hasSameRoute (0, 0, 0, 0));
}

//==============================================================================
TEST (Router, EveryChangeSchedulesOneGraphNoticeAndNotifyAsksForAChangeMessage)
{
    struct Case
    {
        const char* name;
        std::function<void (Router&)> operation;
        // Expected calls after the message loop has run, not the number of changes made.
        int graphNotices, changeMessages;
    };

    // The two kinds of notice are independent. Removing a missing node or a missing connection
    // still schedules a graph notice but sends no change message, whereas disconnectOutput on an
    // empty pin sends the message without a graph notice. Without notify there is no change
    // message. Several changes in a row end in one of each.
    const Case cases[] {
        { "addNode",                              [] (Router& r) { addProcessor (r, 300, "N", 2, 2); },                 1, 0 },
        { "addNode of a taken id",                [] (Router& r) { addProcessor (r, 100, "N", 2, 2); },                 0, 0 },
        { "removeNode",                           [] (Router& r) { r.removeNode (101); },                               1, 1 },
        { "removeNode of a missing node",         [] (Router& r) { r.removeNode (999); },                               1, 0 },
        { "addConnection with notify",            [] (Router& r) { r.addConnection (100, 102, 1, 1, true); },           1, 1 },
        { "addConnection without notify",         [] (Router& r) { r.addConnection (100, 102, 1, 1, false); },          1, 0 },
        { "refused addConnection",                [] (Router& r) { r.addConnection (101, 100, 1, 1, true); },           0, 0 },
        { "addConnection from source 0",          [] (Router& r) { r.addConnection (0, 101, 0, 0, true); },             1, 1 },
        { "removeConnection",                     [] (Router& r) { r.removeConnection (100, 0, 101, 0, true); },        1, 1 },
        { "removeConnection of nothing",          [] (Router& r) { r.removeConnection (100, 1, 101, 1, true); },        1, 0 },
        { "disconnectNode",                       [] (Router& r) { r.disconnectNode (101, true); },                     1, 1 },
        { "disconnectNode without connections",   [] (Router& r) { r.disconnectNode (102, true); },                     1, 0 },
        { "disconnectInput of an empty pin",      [] (Router& r) { r.disconnectInput (102, 0, true); },                 1, 1 },
        { "disconnectOutput",                     [] (Router& r) { r.disconnectOutput (100, 0, true); },                1, 1 },
        { "disconnectOutput of an empty pin",     [] (Router& r) { r.disconnectOutput (102, 1, true); },                0, 1 },
        { "disconnectOutput without notify",      [] (Router& r) { r.disconnectOutput (102, 1, false); },               0, 0 },
        { "nodeChannelsChanged",                  [] (Router& r) { r.nodeChannelsChanged (100); },                      1, 1 },
        { "several changes in a row",             [] (Router& r) { r.addConnection (100, 102, 1, 1, true); r.removeConnection (100, 0, 101, 0, true);
                                                                  r.disconnectNode (101, true); addProcessor (r, 300, "N", 2, 2); },    1, 1 },
        { "applyConnections of a changing patch", [] (Router& r)
          {
              PatchContainer patch;
              patch.addConnection (100, 0, 102, 0, false);
              patch.addConnection (100, 1, 102, 1, false);
              r.applyConnections (patch, nullptr, true, false, false);
          }, 1, 1 },
        { "applyConnections that changes nothing", [] (Router& r)
          {
              // Names just the connection that already stands, so applying it must be silent on
              // both channels.
              PatchContainer patch;
              patch.addConnection (100, 0, 101, 0, false);
              r.applyConnections (patch, nullptr, false, false, true);
          }, 0, 0 },
    };

    for (auto& c : cases)
    {
        Router router;

        for (int id : { 100, 101, 102 })
            addProcessor (router, id, "N", 2, 2);

        connectAll (router, { { 100, 0, 101, 0 } });

        GraphNoticeCounter notices;
        router.addGraphStructureListener (&notices);
        // Building the router schedules notices too. They are run off and the count reset before
        // the operation, and the change counter is attached only afterwards, so that what is
        // counted belongs to the operation alone.
        ASSERT_TRUE (runPendingMessages());
        notices.count = 0;
        ChangeCounter changes (router);

        c.operation (router);

        // Checked before the loop runs again: a listener called from inside the operation would
        // show here.
        EXPECT_EQ (notices.count, 0) << c.name << ": the notice comes later, on the message loop";
        ASSERT_TRUE (runPendingMessages());
        EXPECT_EQ (notices.count, c.graphNotices) << c.name;
        EXPECT_EQ (changes.count, c.changeMessages) << c.name;

        // The listener is a local that is destroyed before the router, so it has to be taken off
        // the router first.
        router.removeAllGraphStructureListeners();
    }
}

TEST (Router, GraphListenersAreToldLastFirstAndMayLeaveDuringTheCall)
{
    Router router;
    ASSERT_TRUE (runPendingMessages());

    // Writes its name into a shared list when called, then runs an optional action, which lets a
    // listener change the registrations in the middle of a round of calls.
    struct Recorder final : public AudioEngine::GraphStructureListener
    {
        Recorder (juce::StringArray& o, const char* n) : order (o), name (n) {}
        void graphStructureChanged() override
        {
            order.add (name);

            if (onCall)
                onCall();
        }

        juce::StringArray& order;
        const char* name;
        std::function<void()> onCall;
    };

    juce::StringArray order;
    Recorder first (order, "first"), second (order, "second"), third (order, "third");
    router.addGraphStructureListener (&first);
    router.addGraphStructureListener (&second);
    router.addGraphStructureListener (&third);
    router.addGraphStructureListener (&second);   // already there
    router.addGraphStructureListener (nullptr);

    // The third removes itself and the second while it is told.
    third.onCall = [&] { router.removeGraphStructureListener (&third); router.removeGraphStructureListener (&second); };

    addProcessor (router, 100, "N", 1, 1);
    // Waits for two names and then pumps once more, so that a surplus call, to the second listener
    // or to one added twice, would still land in the list.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return order.size() >= 2; }));
    ASSERT_TRUE (runPendingMessages());
    // The calls go from the last added to the first. The third takes the second off before its
    // turn, so the second is skipped, and the first is still reached although the list has shrunk.
    EXPECT_EQ (order, juce::StringArray ("third", "first"));

    order.clear();
    router.removeAllGraphStructureListeners();
    addProcessor (router, 101, "N", 1, 1);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_TRUE (order.isEmpty());
}

TEST (Router, ClearDeletesEveryNodeAndConnection)
{
    Router router;
    auto a = addProcessor (router, 100, "A", 2, 2);
    router.setHardwareChannelCounts (2, 2);
    connectAll (router, { { 1, 0, 100, 0 }, { 100, 0, 2, 0 } });

    GraphNoticeCounter notices;
    router.addGraphStructureListener (&notices);
    // Unlike a new router, a cleared one has no hardware nodes either, so the node count is 0 and
    // not 2.
    router.clear();

    EXPECT_EQ (router.getNumNodes(), 0);
    EXPECT_TRUE (router.getConnections().empty());
    EXPECT_EQ (a.use_count(), 1);
    // 1 -> 100 was a direct connection, so a true here would mean the loop test still works from
    // the sources it knew before.
    EXPECT_FALSE (router.isAnInputTo (1, 100, 5));
    ASSERT_TRUE (runPendingMessages());
    // No messages were run since the setup, so its notice was still pending; it and the one for
    // clearing arrive as a single call.
    EXPECT_EQ (notices.count, 1);
    router.removeAllGraphStructureListeners();
}

TEST (Router, DisconnectingTheMidiInputOfAProcessorAsksItToReleaseItsNotes)
{
    Router router;
    auto a = addProcessor (router, 100, "A", 0, 0, true, true);
    auto b = addProcessor (router, 101, "B", 0, 0, true, true);
    connectAll (router, { { 100, midiChannel, 101, midiChannel } });

    // No request may be pending beforehand, or the check after the disconnect would prove nothing.
    EXPECT_FALSE (b->getMidiProperties().consumeNoteReleaseRequest());

    router.disconnectMidiInput (101, false);
    EXPECT_FALSE (router.isConnected (100, midiChannel, 101, midiChannel));
    EXPECT_TRUE (b->getMidiProperties().consumeNoteReleaseRequest());
    // Only the processor that loses its MIDI input can be left with held notes, so the source is
    // not asked.
    EXPECT_FALSE (a->getMidiProperties().consumeNoteReleaseRequest());

    // Plain processors (no plug-in node) are disconnected all the same.
    router.addNode (std::make_shared<PlainTestProcessor> (0, 0), 102);
    connectAll (router, { { 100, midiChannel, 102, midiChannel } });
    router.disconnectMidiInput (102, false);
    EXPECT_FALSE (router.isConnected (100, midiChannel, 102, midiChannel));
}
