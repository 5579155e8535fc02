// Stored patches and the live routing: applyConnections with filters, isolation, keep-existing
// and the listen bus; the full and per-node captures and their round trips through the tree
// form; damaged patches, which must leave the routing as it was; and the snapshot filter's
// queries.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotFilter.h"
#include "engine/ListenProcessor.h"

#include "engine/RoutingTestHelpers.h"

#include <functional>
#include <limits>

using AudioEngine::Router;
using velunor::test::addProcessor;
using velunor::test::connectAll;
using velunor::test::midiChannel;
using velunor::test::Route;
using velunor::test::RoutingTestProcessor;
using velunor::test::routesOf;
using velunor::test::sorted;

namespace
{
    /** Hardware 4 in / 4 out; A (100), B (101), C (102): 2 in, 2 out, MIDI in and out; the listen
        bus (158). */
    struct PatchRig
    {
        // The tests' route tables rely on these ids and channel counts. Pin 100:2 or node 999 does
        // not exist here, which is what the cases about illegal connections build on.
        PatchRig()
        {
            // Sets up the two hardware nodes the routes use: node 1 sends hardware input into the
            // graph through 4 output pins, and node 2 takes the hardware output and has no output
            // pins of its own.
            router.setHardwareChannelCounts (4, 4);
            processors[100] = addProcessor (router, 100, "A", 2, 2, true, true);
            processors[101] = addProcessor (router, 101, "B", 2, 2, true, true);
            processors[102] = addProcessor (router, 102, "C", 2, 2, true, true);
            // The bus is registered under the processor's own constant, while the route tables and
            // withoutListenBus write 158. The two have to stay equal.
            router.addNode (listen, ListenProcessor::processorId);
        }

        Router router;
        // Kept beside the router so that a test can isolate a node by id. Looking up an id that
        // was not added would insert a null pointer, so only 100, 101 and 102 may be used unless a
        // test adds more.
        std::map<int, std::shared_ptr<RoutingTestProcessor>> processors;
        std::shared_ptr<ListenProcessor> listen = std::make_shared<ListenProcessor> (nullptr);
    };

    // Marks a processor as held back, under its id in decimal text, so 101 becomes the property
    // "101".
    void setIncluded (GlobalSnapshotFilter& filter, int processorId)
    {
        // The returned ValueTree is a handle to shared data, so writing through this temporary
        // changes the filter itself.
        filter.getFilterTree().getChildWithName ("PluginFilter").setProperty (juce::String (processorId), true, nullptr);
    }

    // Takes the routes by value, so the caller's list stays whole and can still be used as the
    // original.
    std::vector<Route> withoutListenBus (std::vector<Route> routes)
    {
        // Element 2 of a Route is the destination node: { 100, 0, 158, 0 } is dropped, { 101, 0,
        // 2, 0 } stays.
        routes.erase (std::remove_if (routes.begin(), routes.end(), [] (const Route& r) { return std::get<2> (r) == 158; }),
                      routes.end());
        return routes;
    }

    // Writes a tree in JUCE's binary form and reads it back, so a test works on an independent
    // copy holding what survives storage. An invalid tree comes back invalid.
    juce::ValueTree throughBinaryStream (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    }
}

//==============================================================================
TEST (RouterPatch, ApplyConnections)
{
    // One row: the routing before, the patch applied to it, the nodes held back, and the routing
    // that must result.
    struct Case
    {
        const char* name;
        std::vector<Route> live;
        // Fills a container handed in by the loop, which lets a row build points that a plain list
        // of routes cannot express, such as a point without connections.
        std::function<void (PatchContainer&)> makePatch;
        // Two separate ways to hold a node back: filtered ids go into the snapshot filter,
        // isolated ids are set on the processors. ignoreIsolate lifts only the second.
        std::vector<int> filtered, isolated;
        bool ignoreIsolate, keepExisting;
        std::vector<Route> expected;
    };

    // Turns a list of routes into a makePatch function. Routes that share a source pin describe
    // one output point with several destinations.
    const auto connections = [] (std::vector<Route> routes)
    {
        // Captures the routes by copy, because the function is called from the loop long after
        // this parameter is gone.
        return [routes] (PatchContainer& patch)
        {
            // The last argument is the isMidi mark. It does not decide what is connected: the MIDI
            // row passes false and still gets MIDI routes, and another row passes true for an
            // audio channel. The channel number decides.
            for (auto& [s, sc, d, dc] : routes)
                patch.addConnection (s, sc, d, dc, false);
        };
    };

    // Clearing works per source pin, not per node. In the first row the patch names only 100:0, so
    // that pin moves from 101:0 to 102:0 while 100:1 keeps its route. In the row of illegal
    // connections, 101 already feeds 100, so 100 to 101 would close a loop; node 999 is absent,
    // channel 7 is beyond B's and C's two inputs, and an audio pin cannot feed a MIDI input. Only
    // 100:0 to 102:0 is made, and the four refusals do not stop it.
    const Case cases[] {
        { "the point's pin is cleared first",
          { { 100, 0, 101, 0 }, { 100, 1, 101, 1 } }, connections ({ { 100, 0, 102, 0 } }), {}, {}, false, false,
          { { 100, 0, 102, 0 }, { 100, 1, 101, 1 } } },
        { "keepExisting adds to what is there",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 } }), {}, {}, false, true,
          { { 100, 0, 101, 0 }, { 100, 0, 102, 0 } } },
        { "an empty point clears its pin",
          { { 100, 0, 101, 0 }, { 100, 1, 101, 1 } }, [] (PatchContainer& p) { p.addOutputPoint (100, 0); }, {}, {}, false, false,
          { { 100, 1, 101, 1 } } },
        { "the filter holds a source back",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 } }), { 100 }, {}, false, false,
          { { 100, 0, 101, 0 } } },
        { "the filter holds a destination back: its connections stay, it gets none",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 }, { 100, 0, 101, 1 } }), { 101 }, {}, false, false,
          { { 100, 0, 101, 0 }, { 100, 0, 102, 0 } } },
        { "an isolated destination is held back",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 }, { 100, 0, 101, 1 } }), {}, { 101 }, false, false,
          { { 100, 0, 101, 0 }, { 100, 0, 102, 0 } } },
        { "an isolated source is held back",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 } }), {}, { 100 }, false, false,
          { { 100, 0, 101, 0 } } },
        { "ignoreIsolate treats isolated nodes like any other",
          { { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 0 }, { 100, 0, 101, 1 } }), {}, { 100, 101 }, true, false,
          { { 100, 0, 101, 1 }, { 100, 0, 102, 0 } } },
        { "a recalled pin loses its listen-bus connection",
          { { 100, 0, 158, 0 }, { 100, 0, 101, 0 } }, connections ({ { 100, 0, 101, 0 } }), {}, {}, false, false,
          { { 100, 0, 101, 0 } } },
        { "keepExisting keeps the listen-bus connection",
          { { 100, 0, 158, 0 }, { 100, 0, 101, 0 } }, connections ({ { 100, 0, 101, 0 } }), {}, {}, false, true,
          { { 100, 0, 101, 0 }, { 100, 0, 158, 0 } } },
        { "a node the patch does not name keeps its connections",
          { { 102, 0, 2, 0 }, { 100, 0, 101, 0 } }, connections ({ { 100, 0, 102, 1 } }), {}, {}, false, false,
          { { 100, 0, 102, 1 }, { 102, 0, 2, 0 } } },
        { "connections that are illegal now are skipped",
          { { 101, 0, 100, 0 } },
          connections ({ { 100, 0, 101, 0 }, { 100, 0, 102, 0 }, { 100, 0, 999, 0 }, { 100, 0, 102, 7 }, { 100, 0, 102, midiChannel } }),
          {}, {}, false, false,
          { { 100, 0, 102, 0 }, { 101, 0, 100, 0 } } },
        { "the source comes from the point, the destination from the connection",
          {}, [] (PatchContainer& p) { p.addOutputPoint (100, 1)->addConnection (55, 9, 102, 0, true); }, {}, {}, false, false,
          { { 100, 1, 102, 0 } } },
        { "a point for a node that is not there changes nothing",
          { { 100, 0, 101, 0 } }, connections ({ { 999, 0, 101, 1 } }), {}, {}, false, false,
          { { 100, 0, 101, 0 } } },
        { "MIDI points",
          { { 100, midiChannel, 101, midiChannel }, { 102, midiChannel, 101, midiChannel } }, connections ({ { 100, midiChannel, 102, midiChannel } }), {}, {}, false, false,
          { { 100, midiChannel, 102, midiChannel }, { 102, midiChannel, 101, midiChannel } } },
        { "hardware pins",
          { { 1, 0, 100, 0 } }, connections ({ { 1, 0, 101, 0 }, { 1, 3, 101, 1 }, { 102, 1, 2, 3 } }), {}, {}, false, false,
          { { 1, 0, 101, 0 }, { 1, 3, 101, 1 }, { 102, 1, 2, 3 } } },
    };

    for (auto& c : cases)
    {
        // A new rig for each row, so that routes and isolation flags do not carry over into the
        // next.
        PatchRig rig;
        connectAll (rig.router, c.live);

        // Isolation is set before the patch is applied, since applyConnections has to see it then.
        for (auto id : c.isolated)
            rig.processors[id]->setIsolated (true, false);

        GlobalSnapshotFilter filter;

        for (auto id : c.filtered)
            setIncluded (filter, id);

        PatchContainer patch;
        c.makePatch (patch);

        // A row without filtered ids passes a null filter, so the table also covers recall with no
        // filter at all.
        rig.router.applyConnections (patch, c.filtered.empty() ? nullptr : &filter, true, c.ignoreIsolate, c.keepExisting);
        // The expected routes are sorted before comparing, so a row may list them in any order.
        // The row's name tells which one failed.
        EXPECT_EQ (routesOf (rig.router), sorted (c.expected)) << c.name;
    }
}

// Each damaged tree is restored and applied to a live routing that it could harm: a bad id or
// channel must neither clear a pin nor add a route.
TEST (RouterPatch, DamagedPatchesLeaveTheRoutingAsItWas)
{
    struct Case
    {
        const char* name;
        // Called once per pass, so each pass starts from a newly built tree.
        std::function<juce::ValueTree()> make;
    };

    // Wraps one "outputs" child, filled by the row, in an "AudioPatch" tree. The rows then differ
    // only in the damaged part.
    const auto outputsChild = [] (std::function<void (juce::ValueTree&)> fill)
    {
        // Holds fill by copy, as the returned function outlives this call.
        return [fill]
        {
            juce::ValueTree tree ("AudioPatch");
            juce::ValueTree outputs ("outputs");
            fill (outputs);
            tree.appendChild (outputs, nullptr);
            return tree;
        };
    };

    // Adds one connection to an output point. The properties named input... describe the
    // destination, that is, the input pin being fed. The node is a var so that a row can give it
    // any type.
    const auto pointTo = [] (juce::ValueTree& outputs, juce::var node, juce::var channel)
    {
        juce::ValueTree point ("point");
        point.setProperty ("inputNodeId", node, nullptr);
        point.setProperty ("inputChannelId", channel, nullptr);
        outputs.appendChild (point, nullptr);
    };

    // The rows mostly pair the damage with pins that exist, so an id wrongly resolved to a real
    // node would show up as a changed route. The id past the 32-bit range is 4294967295, which
    // would turn into -1 if it were cut down to a signed 32-bit value. The rows capture pointTo by
    // reference, so it has to live as long as the table.
    const Case cases[] {
        { "an invalid tree", [] { return juce::ValueTree(); } },
        { "an outputs child without a node id, naming live pins",
          outputsChild ([&] (juce::ValueTree& o) { pointTo (o, (juce::int64) 101, 0); pointTo (o, (juce::int64) 102, 1); pointTo (o, (juce::int64) 2, 0); }) },
        { "a node id given as text",
          outputsChild ([&] (juce::ValueTree& o) { o.setProperty ("nodeId", "A", nullptr); pointTo (o, (juce::int64) 101, 0); }) },
        { "a node id that is not a number",
          outputsChild ([&] (juce::ValueTree& o) { o.setProperty ("nodeId", std::numeric_limits<double>::quiet_NaN(), nullptr); pointTo (o, (juce::int64) 102, 1); }) },
        { "a node id past the 32-bit range of ids",
          outputsChild ([&] (juce::ValueTree& o) { o.setProperty ("nodeId", (juce::int64) 0xffffffffLL, nullptr); pointTo (o, (juce::int64) 101, 0); }) },
        { "a live pin whose connections lost their destination",
          outputsChild ([&] (juce::ValueTree& o)
          {
              // The source 100:0 is valid and live, but its one connection names no destination.
              // This must not be taken for a point without connections, which would clear the pin.
              o.setProperty ("nodeId", (juce::int64) 100, nullptr);
              o.setProperty ("channelId", 0, nullptr);
              o.appendChild (juce::ValueTree ("point"), nullptr);
          }) },
        { "a live pin with a negative destination channel",
          outputsChild ([&] (juce::ValueTree& o)
          {
              // Here the source is hardware pin 1:0, which feeds 100:0 in the live routing.
              // Dropping the bad connection to channel -4 must not leave a point that clears it.
              o.setProperty ("nodeId", (juce::int64) 1, nullptr);
              o.setProperty ("channelId", 0, nullptr);
              pointTo (o, (juce::int64) 100, -4);
          }) },
        { "a negative source channel",
          outputsChild ([&] (juce::ValueTree& o)
          {
              // The node is real and the destination is valid, so only the source channel can make
              // this point unusable.
              o.setProperty ("nodeId", (juce::int64) 100, nullptr);
              o.setProperty ("channelId", -1, nullptr);
              pointTo (o, (juce::int64) 102, 1);
          }) },
        { "junk children of every kind",
          []
          {
              juce::ValueTree tree ("AudioPatch");
              juce::ValueTree junk ("whatever");
              // An array where a number is expected, in a child whose type is unknown as well.
              junk.setProperty ("nodeId", juce::Array<juce::var> { 100 }, nullptr);
              juce::ValueTree deep ("deeper");
              deep.appendChild (juce::ValueTree ("deepest"), nullptr);
              junk.appendChild (deep, nullptr);
              tree.appendChild (junk, nullptr);
              tree.appendChild (juce::ValueTree ("outputs"), nullptr);
              return tree;
          } },
    };

    // Covers hardware in and out, audio between nodes and MIDI, so harm to any of these kinds
    // shows in the comparison.
    const std::vector<Route> live { { 1, 0, 100, 0 }, { 100, 0, 101, 0 }, { 100, 1, 102, 1 }, { 102, 0, 2, 0 }, { 100, midiChannel, 101, midiChannel } };

    for (auto& c : cases)
    {
        // Without keepExisting a wrongly accepted point could clear a live pin; with it, the same
        // point could still add a route. Both have to leave the list unchanged.
        for (auto keepExisting : { false, true })
        {
            PatchRig rig;
            connectAll (rig.router, live);
            GlobalSnapshotFilter filter;

            PatchContainer patch;
            // Restoring from the streamed copy gives the container the property types a stored
            // patch would have.
            patch.restoreFromValueTree (throughBinaryStream (c.make()));
            // Applied twice in a row, first with an empty filter and isolation respected, then
            // with no filter and isolation ignored. The second call works on the result of the
            // first, so one comparison afterwards catches harm from either.
            rig.router.applyConnections (patch, &filter, false, false, keepExisting);
            rig.router.applyConnections (patch, nullptr, true, true, keepExisting);

            EXPECT_EQ (routesOf (rig.router), sorted (live)) << c.name << (keepExisting ? ", keeping existing" : "");
        }
    }

    // The good points of a partly damaged patch still apply.
    PatchRig rig;
    connectAll (rig.router, live);
    PatchContainer patch;
    // The rig has no node 0. This bad point comes first, so giving up at the first failure would
    // also lose the good point after it.
    patch.addOutputPoint (0, 0)->addConnection (0, 0, 101, 0, false);
    // Moves 100:1 from 102:1 to 101:1, the one difference between the live list and the expected
    // one.
    patch.addConnection (100, 1, 101, 1, false);
    rig.router.applyConnections (patch, nullptr, false, false, false);

    EXPECT_EQ (routesOf (rig.router), sorted ({ { 1, 0, 100, 0 }, { 100, 0, 101, 0 }, { 100, 1, 101, 1 }, { 102, 0, 2, 0 }, { 100, midiChannel, 101, midiChannel } }));
}

//==============================================================================
TEST (RouterPatch, FullCapturesListEveryPinAndLeaveOutTheListenBus)
{
    PatchRig rig;
    auto& router = rig.router;
    // Pin 100:0 feeds both B and the listen bus, which lets the counts below show that only the
    // bus is left out of the capture.
    connectAll (router, { { 1, 0, 100, 0 }, { 1, 0, 101, 0 }, { 100, 0, 101, 1 }, { 100, 0, 158, 0 }, { 100, 1, 2, 3 },
                          { 100, midiChannel, 101, midiChannel }, { 100, midiChannel, 102, midiChannel } });

    PatchContainer audio;
    audio.addConnection (5, 5, 6, 6, false);   // cleared by the capture
    router.getAudioConnections (audio);

    // Node 1: 4 output pins; node 2: none; A, B, C and the listen bus: 2 each.
    ASSERT_EQ (audio.getNumOutputPoints(), 4 + 0 + 2 + 2 + 2 + 2);
    // Points follow the nodes in ascending id, then channel. Node 1 fills indexes 0 to 3 and node
    // 2 adds none, so index 4 is 100:0.
    EXPECT_EQ (audio.getOutputPoint (0)->nodeId, 1);
    EXPECT_EQ (audio.getOutputPoint (3)->channelId, 3);
    EXPECT_EQ (audio.getOutputPoint (4)->nodeId, 100);
    EXPECT_EQ (audio.getNumDestinations (1, 0), 2);
    // An unconnected pin still gets its own empty point. Recall depends on this, because an empty
    // point is what clears routes made after the capture.
    EXPECT_EQ (audio.getNumDestinations (1, 1), 0);
    EXPECT_EQ (audio.getNumDestinations (100, 0), 1) << "the listen bus is left out";
    EXPECT_FALSE (audio.isConnected (100, 0, 158, 0));
    EXPECT_EQ (audio.getNumDestinations (101, 0), 0);
    EXPECT_TRUE (audio.getOutputPoint (4)->contains (100, 0, 101, 1, true)) << "captures mark every connection isMidi";
    // A lookup for a pin outside the capture gives null, so callers have to check before using the
    // result.
    EXPECT_EQ (audio.findOutputPoint (0, 0), nullptr);

    PatchContainer midiPatch;
    router.getMidiConnections (midiPatch);
    ASSERT_EQ (midiPatch.getNumOutputPoints(), router.getNumNodes()) << "one MIDI point per node, also without MIDI";
    EXPECT_EQ (midiPatch.getOutputPoint (0)->channelId, midiChannel);
    EXPECT_EQ (midiPatch.getNumDestinations (100, midiChannel), 2);
    EXPECT_EQ (midiPatch.getNumDestinations (1, midiChannel), 0);
}

// Follows a snapshot through capture, tree, binary data and recall, with the routing changed in
// between.
TEST (RouterPatch, SnapshotRoundTripThroughTheTreeFormRestoresTheRouting)
{
    PatchRig rig;
    auto& router = rig.router;
    // Includes one listen-bus route, the only one that is not expected to come back.
    const std::vector<Route> original { { 1, 0, 100, 0 }, { 1, 1, 100, 1 }, { 100, 0, 101, 0 }, { 100, 1, 101, 1 },
                                        { 100, 0, 158, 0 }, { 101, 0, 102, 0 }, { 101, 0, 2, 0 }, { 102, 1, 2, 1 },
                                        { 100, midiChannel, 101, midiChannel }, { 101, midiChannel, 102, midiChannel } };
    connectAll (router, original);

    // Captured as a global snapshot does, stored as trees.
    PatchContainer audio, midiPatch;
    router.getAudioConnections (audio);
    router.getMidiConnections (midiPatch);

    juce::ValueTree snapshot ("GlobalSnapshot");
    juce::ValueTree audioTree ("AudioPatch"), midiTree ("MidiPatch");
    // The caller creates the typed tree and writeToValueTree fills it. The two type names are what
    // the recall later looks the patches up by.
    audio.writeToValueTree (audioTree);
    midiPatch.writeToValueTree (midiTree);
    snapshot.appendChild (audioTree, nullptr);
    snapshot.appendChild (midiTree, nullptr);

    const auto stored = throughBinaryStream (snapshot);
    // Compares contents, not identity, as the copy read back is a different tree. A loss in
    // storage is caught here before it can look like a recall error.
    ASSERT_TRUE (stored.isEquivalentTo (snapshot));

    // The routing changes after the capture.
    router.disconnectNode (101, false);
    // Adds routes on pins that were empty or routed elsewhere at capture. For example 1:2 had no
    // destination, so its empty point must remove the new route to 101:0.
    connectAll (router, { { 1, 2, 101, 0 }, { 102, 0, 2, 2 }, { 100, midiChannel, 102, midiChannel } });

    PatchContainer audioBack, midiBack;
    audioBack.restoreFromValueTree (stored.getChildWithName ("AudioPatch"));
    midiBack.restoreFromValueTree (stored.getChildWithName ("MidiPatch"));

    GlobalSnapshotFilter filter;
    // Audio and MIDI need a call each, since each capture lists only its own kind of pin.
    router.applyConnections (audioBack, &filter, false, false, false);
    router.applyConnections (midiBack, &filter, false, false, false);

    EXPECT_EQ (routesOf (router), sorted (withoutListenBus (original)))
        << "recalled pins are as captured; the listen-bus connection of a recalled pin goes";
}

// Holds back a node that is both a source and a destination in the captured routing, so both
// effects of the filter show in one recall.
TEST (RouterPatch, SnapshotRecallLeavesAFilteredSourceAlone)
{
    PatchRig rig;
    auto& router = rig.router;
    connectAll (router, { { 100, 0, 101, 0 }, { 101, 0, 102, 0 }, { 102, 0, 2, 0 } });

    PatchContainer audio;
    router.getAudioConnections (audio);

    // Pins 100:0 and 101:0 are both moved to 102:1, away from their captured destinations, so a
    // recalled pin and an untouched one end up different. Pin 102:0 stays as captured.
    router.disconnectOutput (100, 0, false);
    router.disconnectOutput (101, 0, false);
    connectAll (router, { { 100, 0, 102, 1 }, { 101, 0, 102, 1 } });

    GlobalSnapshotFilter filter;
    setIncluded (filter, 101);
    // Pin 100:0 is cleared although its only captured destination is refused, so it ends with no
    // route at all.
    router.applyConnections (audio, &filter, false, false, false);

    // A's pin is recalled except for its connection into the held-back B; B's own pin stays as it is.
    EXPECT_EQ (routesOf (router), sorted ({ { 101, 0, 102, 1 }, { 102, 0, 2, 0 } }));
}

// Captures one node's routes in both directions and uses them in two ways: put back after the
// processor was swapped, and as a replacement for whatever the node has now.
TEST (RouterPatch, NodeCapturesServeThePlugInReplacementAndTheCues)
{
    PatchRig rig;
    auto& router = rig.router;
    // Every route starts or ends at 101, so the two captures of that node are enough to rebuild
    // the whole list.
    const std::vector<Route> original { { 1, 0, 101, 0 }, { 100, 1, 101, 1 }, { 101, 0, 102, 0 }, { 101, 0, 158, 0 }, { 101, 1, 2, 1 },
                                        { 100, midiChannel, 101, midiChannel }, { 101, midiChannel, 102, midiChannel } };
    connectAll (router, original);

    PatchContainer node, nodeMidi;
    router.getConnectionsOfNode (101, node);
    router.getMidiConnectionsOfNode (101, nodeMidi);

    // Two output points of B, then one point per incoming connection.
    ASSERT_EQ (node.getNumOutputPoints(), 4);
    EXPECT_EQ (node.getNumDestinations (101, 0), 2) << "the listen bus is kept here";
    EXPECT_NE (node.findOutputPoint (1, 0), nullptr);
    ASSERT_EQ (nodeMidi.getNumOutputPoints(), 2);
    EXPECT_EQ (nodeMidi.getOutputPoint (0)->nodeId, 101);
    EXPECT_TRUE (nodeMidi.isConnected (100, midiChannel, 101, midiChannel));

    // An unknown id must give no points, not even empty ones that would clear pins when applied.
    PatchContainer notThere;
    router.getConnectionsOfNode (999, notThere);
    router.getMidiConnectionsOfNode (999, notThere);
    EXPECT_EQ (notThere.getNumOutputPoints(), 0);

    // Replacing the plug-in: same id, new processor, the captured routing applied again.
    router.removeNode (101);
    // The id must be the same as before, because the captured points refer to nodes by id.
    rig.processors[101] = addProcessor (router, 101, "B2", 2, 2, true, true);
    // Isolating the new processor proves that the calls below get past isolation through
    // ignoreIsolate.
    rig.processors[101]->setIsolated (true, false);
    // keepExisting matters for the incoming points: they list only the connection into 101, so
    // clearing such a pin first would also drop what it feeds elsewhere.
    router.applyConnections (node, nullptr, true, true, true);
    router.applyConnections (nodeMidi, nullptr, true, true, true);
    EXPECT_EQ (routesOf (router), sorted (original));

    // Routing cue: the node's connections replaced by the stored ones (isolation respected).
    rig.processors[101]->setIsolated (false, false);
    router.disconnectNode (101, false);
    // The first two routes touch 101, one as destination and one as source, and must go. The third
    // does not touch it and must stay.
    connectAll (router, { { 1, 3, 101, 0 }, { 101, 0, 2, 0 }, { 102, 1, 2, 2 } });
    router.replaceConnections (101, node);
    EXPECT_EQ (routesOf (router), sorted ({ { 1, 0, 101, 0 }, { 100, 1, 101, 1 }, { 101, 0, 102, 0 }, { 101, 0, 158, 0 }, { 101, 1, 2, 1 },
                                            { 102, 1, 2, 2 } }));

    // MIDI patch cue.
    addProcessor (router, 103, "D", 0, 0, false, true);
    connectAll (router, { { 103, midiChannel, 101, midiChannel } });
    // The route from 103 is not in the capture and is removed; the two captured routes, absent
    // after the previous step, are made again.
    router.replaceMidiConnections (101, nodeMidi);
    EXPECT_FALSE (router.isConnected (103, midiChannel, 101, midiChannel));
    EXPECT_TRUE (router.isConnected (101, midiChannel, 102, midiChannel));
    EXPECT_TRUE (router.isConnected (100, midiChannel, 101, midiChannel));
}

//==============================================================================
TEST (GlobalSnapshotFilter, ANewFilterHoldsNothingBack)
{
    // Recall code can pass a new filter and get the same result as with a null one, because an
    // absent property counts as not included.
    GlobalSnapshotFilter filter;
    const auto tree = filter.getFilterTree();

    EXPECT_EQ (tree.getType().toString(), "SnapshotFilter");
    // Exactly two children, in this order, since the checks below reach them by index.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "GlobalFilter");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "PluginFilter");
    EXPECT_EQ (tree.getChild (0).getNumProperties() + tree.getChild (1).getNumProperties(), 0);

    EXPECT_FALSE (filter.isPropertyIncluded ("audioPatch"));
    EXPECT_FALSE (filter.isProcessorIncluded (123456));
}

// An entry holds something back only if it is present and true. False and absent give the same
// answer.
TEST (GlobalSnapshotFilter, IncludedMeansHeldBack)
{
    GlobalSnapshotFilter filter;
    // Shares its data with the filter, so the edits below, including the removal of children, take
    // effect in the queries at once.
    auto tree = filter.getFilterTree();
    tree.getChildWithName ("GlobalFilter").setProperty ("midiPatch", true, nullptr);
    tree.getChildWithName ("GlobalFilter").setProperty ("audioPatch", false, nullptr);
    tree.getChildWithName ("PluginFilter").setProperty ("123456", true, nullptr);
    tree.getChildWithName ("PluginFilter").setProperty ("7", false, nullptr);

    EXPECT_TRUE (filter.isPropertyIncluded ("midiPatch"));
    EXPECT_FALSE (filter.isPropertyIncluded ("audioPatch"));
    EXPECT_FALSE (filter.isPropertyIncluded ("chainOrder"));
    EXPECT_TRUE (filter.isProcessorIncluded (123456));
    EXPECT_FALSE (filter.isProcessorIncluded (7));
    // The sign is part of the property name, so -123456 does not match the entry "123456".
    EXPECT_FALSE (filter.isProcessorIncluded (-123456));

    // Both entries just answered true, so a false afterwards can only come from the removed
    // children.
    tree.removeChild (tree.getChildWithName ("GlobalFilter"), nullptr);
    tree.removeChild (tree.getChildWithName ("PluginFilter"), nullptr);
    EXPECT_FALSE (filter.isPropertyIncluded ("midiPatch")) << "a missing child holds nothing back";
    EXPECT_FALSE (filter.isProcessorIncluded (123456));
}
