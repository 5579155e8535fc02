// The stored routing patch: look-ups by pin, editing with and without broadcasts, and the tree
// form ("outputs" / "point") with its value types, merging on reading and damaged trees.
#include <gtest/gtest.h>

#include "engine/PatchContainer.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"

#include "engine/RoutingTestHelpers.h"

#include <functional>
#include <limits>

using velunor::test::ChangeCounter;
using velunor::test::runPendingMessages;

namespace
{
    // Used as a channel number on both ends of a route. A connection added with it comes out with
    // isMidi true, although the caller passes no MIDI flag to addConnection.
    constexpr int midiId = PatchContainer::midiChannelId;

    /** Every connection of the patch as (point node, point channel, output node, output channel,
        input node, input channel, isMidi), in array order. */
    using Entry = std::tuple<int, int, int, int, int, int, bool>;

    // Flattens the patch in point order, then connection order within a point, so a comparison
    // checks the order as well as the content. The point's pin and the connection's own source are
    // both listed because they can differ. A point without connections adds no entry, which is why
    // several tests also check getNumOutputPoints.
    std::vector<Entry> entriesOf (const PatchContainer& patch)
    {
        std::vector<Entry> entries;

        for (int i = 0; i < patch.getNumOutputPoints(); ++i)
        {
            auto* p = patch.getOutputPoint (i);

            for (auto* c : p->connections)
                entries.emplace_back (p->nodeId, p->channelId, c->outputNodeId, c->outputChannelId,
                                      c->inputNodeId, c->inputChannelId, c->isMidi);
        }

        return entries;
    }
}

//==============================================================================
TEST (PatchContainer, AddingKeepsOneConnectionPerRouteAndBroadcastsWhenAsked)
{
    PatchContainer patch;
    ChangeCounter changes (patch);

    patch.addConnection (5, 0, 2, 1, true);
    // The same route again: it adds no second entry but still asks for a broadcast through the
    // last argument. The two adds after it pass false, so they add entries without adding to the
    // count.
    patch.addConnection (5, 0, 2, 1, true);
    patch.addConnection (5, 1, 2, 0, false);
    patch.addConnection (5, midiId, 7, midiId, false);

    EXPECT_EQ (entriesOf (patch), (std::vector<Entry> { { 5, 0, 5, 0, 2, 1, false },
                                                        { 5, 1, 5, 1, 2, 0, false },
                                                        { 5, midiId, 5, midiId, 7, midiId, true } }));

    // Broadcasts arrive when the message queue is run, so the count is read after this. Both
    // requests were pending together and arrive as one change.
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 1) << "the repeated add still broadcasts (coalesced with the first)";

    // A broadcast is sent for a repeated add on its own as well.
    patch.addConnection (5, 0, 2, 1, true);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 2);

    // Operations that never broadcast.
    patch.removeConnection (5, 1, 2, 0);
    // Neither call takes a broadcast flag. The count must therefore stay at the 2 reached above,
    // even though both calls change the patch.
    patch.clear();
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 2);
}

TEST (PatchContainer, LookUpsByPinTakeTheFirstMatchingPoint)
{
    PatchContainer patch;

    // Two points for (7, 0), as the router's per-node captures make them.
    patch.addOutputPoint (7, 0)->addConnection (7, 0, 9, 0, true);
    // addOutputPoint makes a new point even when the pin already has one, unlike
    // PatchContainer::addConnection, which joins the existing point. The patch now holds (7, 0) at
    // index 0 and again at index 1.
    patch.addOutputPoint (7, 0)->addConnection (7, 0, 9, 1, true);
    // Reached by index, because a look-up by pin would return the point at index 0. The second (7,
    // 0) point ends with two connections and the first with one.
    patch.getOutputPoint (1)->addConnection (7, 0, 10, 0, true);
    patch.addOutputPoint (8, 0)->addConnection (8, 0, 9, 0, true);

    EXPECT_EQ (patch.findOutputPoint (7, 0), patch.getOutputPoint (0));
    EXPECT_EQ (patch.findOutputPoint (7, 1), nullptr);
    // Valid indices here are 0 to 2. An index outside the range, on either side, gives a null
    // pointer and not an error, so callers can test the result.
    EXPECT_EQ (patch.getOutputPoint (4), nullptr);
    EXPECT_EQ (patch.getOutputPoint (-1), nullptr);

    // Three connections leave (7, 0) in total, one in the first point and two in the second. The
    // count stops at the first matching point, so the answer is 1, not 3.
    EXPECT_EQ (patch.getNumDestinations (7, 0), 1) << "only the first point's connections count";
    EXPECT_EQ (patch.getNumDestinations (3, 0), 0);
    // Sources are counted across all points: (9, 0) is fed from (7, 0) and from (8, 0), which
    // makes 2. The source of (9, 1) sits in the second (7, 0) point and is still found.
    EXPECT_EQ (patch.getNumSources (9, 0), 2);
    EXPECT_EQ (patch.getNumSources (9, 1), 1);

    // This route is held by the second (7, 0) point, so isConnected must search past the first
    // point of the pin.
    EXPECT_TRUE (patch.isConnected (7, 0, 10, 0));
    EXPECT_FALSE (patch.isConnected (7, 0, 10, 1));

    // Asserted before the pointer is used below. Both (7, 0) and (8, 0) feed this pin, and the
    // first in array order is returned, hence node 7.
    ASSERT_NE (patch.findConnectionToInput (9, 0), nullptr);
    EXPECT_EQ (patch.findConnectionToInput (9, 0)->outputNodeId, 7);
    EXPECT_EQ (patch.findConnectionToInput (4, 0), nullptr);
    ASSERT_NE (patch.findConnectionFromOutput (8, 0), nullptr);
    EXPECT_EQ (patch.findConnectionFromOutput (8, 0)->inputNodeId, 9);
}

// A point has a pin of its own and each connection repeats its source, and nothing forces the two
// to agree. This fixes which look-ups go by which: a change that swaps them would go unnoticed
// while the two are equal.
TEST (PatchContainer, LookUpsFromTheOutputReadTheConnectionsOwnFields)
{
    PatchContainer patch;

    // A connection whose own source differs from its point's pin.
    patch.addOutputPoint (7, 0)->addConnection (6, 3, 9, 0, true);

    EXPECT_TRUE (patch.isConnected (6, 3, 9, 0));
    EXPECT_FALSE (patch.isConnected (7, 0, 9, 0));
    EXPECT_NE (patch.findConnectionFromOutput (6, 3), nullptr);
    EXPECT_EQ (patch.findConnectionFromOutput (7, 0), nullptr);
    // Counting destinations goes by the point's pin, so (7, 0) has one destination although
    // isConnected and findConnectionFromOutput deny any route from it.
    EXPECT_EQ (patch.getNumDestinations (7, 0), 1);
}

// Runs each edit on a freshly filled patch and compares the whole array. That way an edit that
// touches a neighbour, or leaves the entries in another order, fails as well.
TEST (PatchContainer, RemovalsTakeOnlyTheFirstMatch)
{
    struct Case
    {
        const char* name;
        std::function<void (PatchContainer&)> edit;
        std::vector<Entry> expected;
        // Checked apart from the entries because a point that lost its last connection still
        // counts here but is invisible in the entry list.
        int expectedPoints;
    };

    // Start: (5,0) -> (9,0), (5,0) -> (9,1), (6,0) -> (9,0), (6,midi) -> (9,midi)
    const auto fill = [] (PatchContainer& p)
    {
        // The first two routes share the point (5, 0), so the four connections make three points:
        // (5, 0), (6, 0) and (6, midi).
        p.addConnection (5, 0, 9, 0, false);
        p.addConnection (5, 0, 9, 1, false);
        p.addConnection (6, 0, 9, 0, false);
        p.addConnection (6, midiId, 9, midiId, false);
    };

    // The point counts show what was emptied and what was deleted. connectMidiReplacingInput (5,
    // 9) empties (6, midi) but leaves it, and adds (5, midi): 4 points, of which 3 have entries.
    // connectMidiReplacingOutput deletes the old (6, midi) point and adds a new one at the end: 3
    // points, 4 with the extra (5, midi), 3 after the removal, 4 again. In the last case (9, 2)
    // joins the existing (5, 0) point and so is listed before (6, 0).
    const Case cases[] {
        { "removeInputConnection takes the first source of a summed pin",
          [] (PatchContainer& p) { p.removeInputConnection (9, 0, false); },
          { { 5, 0, 5, 0, 9, 1, false }, { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true } }, 3 },
        { "removeOutputPoint takes the point and its connections",
          [] (PatchContainer& p) { p.removeOutputPoint (5, 0, false); },
          { { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true } }, 2 },
        { "removeConnection leaves an emptied point in place",
          [] (PatchContainer& p) { p.removeConnection (6, 0, 9, 0); },
          { { 5, 0, 5, 0, 9, 0, false }, { 5, 0, 5, 0, 9, 1, false }, { 6, midiId, 6, midiId, 9, midiId, true } }, 3 },
        { "removals that find nothing change nothing",
          [] (PatchContainer& p) { p.removeConnection (5, 0, 3, 0); p.removeInputConnection (3, 3, true); p.removeOutputPoint (4, 0, true); },
          { { 5, 0, 5, 0, 9, 0, false }, { 5, 0, 5, 0, 9, 1, false }, { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true } }, 3 },
        { "connectReplacingInput replaces the first source of the pin",
          [] (PatchContainer& p) { p.connectReplacingInput (7, 1, 9, 0, true, false); },
          { { 5, 0, 5, 0, 9, 1, false }, { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true }, { 7, 1, 7, 1, 9, 0, false } }, 4 },
        { "connectReplacingOutput replaces the whole source pin",
          [] (PatchContainer& p) { p.connectReplacingOutput (5, 0, 9, 2, true, false); },
          { { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true }, { 5, 0, 5, 0, 9, 2, false } }, 3 },
        { "connectMidiReplacingOutput moves the MIDI point to the end",
          [] (PatchContainer& p) { p.addConnection (5, midiId, 8, midiId, false); p.connectMidiReplacingOutput (6, 8, true, false); },
          { { 5, 0, 5, 0, 9, 0, false }, { 5, 0, 5, 0, 9, 1, false }, { 6, 0, 6, 0, 9, 0, false }, { 5, midiId, 5, midiId, 8, midiId, true }, { 6, midiId, 6, midiId, 8, midiId, true } }, 4 },
        { "connectMidiReplacingInput replaces the first MIDI source",
          [] (PatchContainer& p) { p.connectMidiReplacingInput (5, 9, true, false); },
          { { 5, 0, 5, 0, 9, 0, false }, { 5, 0, 5, 0, 9, 1, false }, { 6, 0, 6, 0, 9, 0, false }, { 5, midiId, 5, midiId, 9, midiId, true } }, 4 },
        { "without replace the connect operations only add",
          [] (PatchContainer& p) { p.connectMidiReplacingInput (5, 9, false, false); p.connectReplacingOutput (5, 0, 9, 2, false, false); },
          { { 5, 0, 5, 0, 9, 0, false }, { 5, 0, 5, 0, 9, 1, false }, { 5, 0, 5, 0, 9, 2, false }, { 6, 0, 6, 0, 9, 0, false }, { 6, midiId, 6, midiId, 9, midiId, true }, { 5, midiId, 5, midiId, 9, midiId, true } }, 4 },
    };

    for (auto& c : cases)
    {
        // A new patch for each row, so that no edit builds on the result of the row before.
        PatchContainer patch;
        fill (patch);
        c.edit (patch);

        EXPECT_EQ (entriesOf (patch), c.expected) << c.name;
        EXPECT_EQ (patch.getNumOutputPoints(), c.expectedPoints) << c.name;
    }
}

TEST (PatchContainer, RemoveInputConnectionBroadcastsOnlyWhenSomethingWent)
{
    PatchContainer patch;
    ChangeCounter changes (patch);

    // A broadcast is asked for, but the patch is empty and nothing can be removed, so no change
    // may be reported.
    patch.removeInputConnection (9, 0, true);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 0);

    // Added without a broadcast, so that the one change counted next can come from the removal
    // alone.
    patch.addConnection (5, 0, 9, 0, false);
    patch.removeInputConnection (9, 0, true);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 1);

    // No point has the pin (1, 1), yet the count rises. Unlike removeInputConnection, this call
    // does not make its broadcast depend on having found something.
    patch.removeOutputPoint (1, 1, true);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (changes.count, 2) << "removeOutputPoint broadcasts found or not";
}

//==============================================================================
TEST (PatchContainer, WritesOutputsAndPointChildrenWithTheirValueTypes)
{
    PatchContainer patch;
    // The edits below leave four points in this order: (123456, 1), (123456, midi), (-2, 0)
    // without connections and (7, 0) emptied again. The child indices used further down follow
    // that order.
    patch.addConnection (123456, 1, 2, 3, false);
    patch.addConnection (123456, midiId, 200000, midiId, false);
    patch.addOutputPoint (-2, 0);   // an id past 2^31 taken as a signed number
    patch.addConnection (7, 0, 9, 0, false);
    patch.removeConnection (7, 0, 9, 0);   // an emptied point stays

    juce::ValueTree tree ("audioPatch");
    // Stands for data the caller already has in the tree. It must still be there after the patch
    // has added its children.
    tree.setProperty ("keep", 1, nullptr);
    patch.writeToValueTree (tree);

    ASSERT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ (tree["keep"], juce::var (1)) << "the owner's tree is only appended to";

    const auto first = tree.getChild (0);
    EXPECT_EQ (first.getType().toString(), "outputs");
    ASSERT_EQ (first.getNumProperties(), 2);
    EXPECT_EQ (first.getPropertyName (0).toString(), "nodeId");
    EXPECT_EQ (first.getPropertyName (1).toString(), "channelId");
    // The types are checked apart from the values, because a juce::var holding an int compares
    // equal to one holding the same int64. Node ids are stored as 64-bit and channels as 32-bit
    // integers.
    EXPECT_TRUE (first["nodeId"].isInt64());
    EXPECT_TRUE (first["channelId"].isInt());
    EXPECT_EQ ((juce::int64) first["nodeId"], 123456);

    ASSERT_EQ (first.getNumChildren(), 1);
    const auto entry = first.getChild (0);
    EXPECT_EQ (entry.getType().toString(), "point");
    // The order in which the properties are stored is checked too, by index, so reordering the
    // writes fails here although a look-up by name would still work.
    const char* names[] { "outputNodeId", "outputChannelId", "inputNodeId", "inputChannelId", "isMidi" };
    ASSERT_EQ (entry.getNumProperties(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (entry.getPropertyName (i).toString(), names[i]);

    EXPECT_TRUE (entry["outputNodeId"].isInt64());
    EXPECT_TRUE (entry["outputChannelId"].isInt());
    EXPECT_TRUE (entry["inputNodeId"].isInt64());
    EXPECT_TRUE (entry["inputChannelId"].isInt());
    EXPECT_TRUE (entry["isMidi"].isBool());
    EXPECT_FALSE ((bool) entry["isMidi"]);
    EXPECT_TRUE ((bool) tree.getChild (1).getChild (0)["isMidi"]);

    // The id -2 is written as 4294967294, its 32-bit pattern read as unsigned. That does not fit a
    // signed 32-bit integer, which is why node ids need the 64-bit type.
    EXPECT_EQ ((juce::int64) tree.getChild (2)["nodeId"], (juce::int64) 0xfffffffe) << "node ids are written unsigned";
    // An emptied point is written as an outputs child without points, so it is not lost on saving.
    EXPECT_EQ (tree.getChild (3).getNumChildren(), 0);
}

TEST (PatchContainer, TreeRoundTripsThroughTheBinaryStream)
{
    PatchContainer patch;
    patch.addConnection (123456, 1, 2, 3, false);
    patch.addConnection (123456, 1, 2, 4, false);
    patch.addConnection (1, 0, 123456, 0, false);
    patch.addConnection (300000, midiId, 123456, midiId, false);
    // A point without connections does not show in entriesOf. The point count and findOutputPoint
    // below are what prove that it came back.
    patch.addOutputPoint (5, 7);
    // Negative ids must survive both directions: -2 is written as 4294967294, and keeping the low
    // 32 bits on reading gives -2 again.
    patch.addOutputPoint (-2, 0)->addConnection (-2, 0, -3, 1, true);

    juce::ValueTree tree ("AudioPatch");
    patch.writeToValueTree (tree);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // Goes through bytes and not straight from tree to patch, so the value types also have to
    // survive the stream.
    const auto reread = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    PatchContainer copy;
    copy.restoreFromValueTree (reread);

    EXPECT_EQ (entriesOf (copy), entriesOf (patch));
    EXPECT_EQ (copy.getNumOutputPoints(), patch.getNumOutputPoints());
    EXPECT_NE (copy.findOutputPoint (5, 7), nullptr);
    EXPECT_NE (copy.findOutputPoint (-2, 0), nullptr);
    // Checks the stream step by itself, so a failure can be told apart from one in
    // writeToValueTree or restoreFromValueTree.
    EXPECT_TRUE (reread.isEquivalentTo (tree));
}

TEST (PatchContainer, ReadingMergesPointsOfOnePinAndAddsToWhatIsThere)
{
    juce::ValueTree tree ("MidiPatch");

    // Builds a child by hand, since the patch's own writer would not repeat an entry within a
    // route. The type name is a parameter because the reader accepts a child under another name as
    // well.
    const auto outputs = [&tree] (juce::var node, juce::var channel, std::vector<std::tuple<int, int, int, int, bool>> entries,
                                  const char* type = "outputs")
    {
        juce::ValueTree o (type);
        o.setProperty ("nodeId", node, nullptr);
        o.setProperty ("channelId", channel, nullptr);

        for (auto& [on, oc, in, ic, m] : entries)
        {
            juce::ValueTree p ("point");
            p.setProperty ("outputNodeId", (juce::int64) on, nullptr);
            p.setProperty ("outputChannelId", oc, nullptr);
            p.setProperty ("inputNodeId", (juce::int64) in, nullptr);
            p.setProperty ("inputChannelId", ic, nullptr);
            p.setProperty ("isMidi", m, nullptr);
            o.appendChild (p, nullptr);
        }

        tree.appendChild (o, nullptr);
    };

    outputs ((juce::int64) 7, 0, { { 7, 0, 9, 0, false }, { 7, 0, 9, 1, false } });
    // Against the child before it, (9, 1, false) is a repeat and is dropped, (9, 1, true) differs
    // in isMidi and is kept, and (9, 2, false) is new.
    outputs ((juce::int64) 7, 0, { { 7, 0, 9, 1, false }, { 7, 0, 9, 1, true }, { 7, 0, 9, 2, false } }, "anything");
    outputs (8, 0, { { 8, 0, 9, 0, false } });   // a 32-bit node id reads as well

    PatchContainer patch;
    // Restoring adds to the patch without clearing it first, so this connection stays and keeps
    // its place at the front.
    patch.addConnection (3, 0, 4, 0, false);
    patch.addConnection (7, 0, 9, 0, false);   // already there: not repeated
    patch.restoreFromValueTree (tree);

    EXPECT_EQ (entriesOf (patch), (std::vector<Entry> { { 3, 0, 3, 0, 4, 0, false },
                                                        { 7, 0, 7, 0, 9, 0, false },
                                                        { 7, 0, 7, 0, 9, 1, false },
                                                        { 7, 0, 7, 0, 9, 1, true },
                                                        { 7, 0, 7, 0, 9, 2, false },
                                                        { 8, 0, 8, 0, 9, 0, false } }))
        << "the two (7, 0) children merge; an entry differing only in isMidi is kept apart";
    // The three points are (3, 0), (7, 0) and (8, 0). The pin (7, 0) came from the patch itself
    // and from two children, and all of them ended in one point.
    EXPECT_EQ (patch.getNumOutputPoints(), 3);
}

TEST (PatchContainer, DamagedTreesReadWithoutFailing)
{
    struct Case
    {
        const char* name;
        std::function<juce::ValueTree()> make;
        std::vector<Entry> expected;
    };

    // Turns a function that fills the outputs child into one that builds the whole tree. The
    // returned lambda copies fillOutputs, because the parameter is gone by the time a case calls
    // it.
    const auto withOutputs = [] (std::function<void (juce::ValueTree&)> fillOutputs)
    {
        return [fillOutputs]
        {
            juce::ValueTree tree ("audioPatch");
            juce::ValueTree o ("outputs");
            fillOutputs (o);
            tree.appendChild (o, nullptr);
            return tree;
        };
    };

    // Each row gives a tree and the exact entries it must read as. A missing property counts as 0
    // or false, so a bare point still gives one entry of zeros, while an invalid tree has no
    // children and gives none.
    const Case cases[] {
        { "an invalid tree", [] { return juce::ValueTree(); }, {} },
        { "an outputs child without properties and an empty point reads as zeros",
          withOutputs ([] (juce::ValueTree& o) { o.appendChild (juce::ValueTree ("point"), nullptr); }),
          { { 0, 0, 0, 0, 0, 0, false } } },
        { "text, arrays, NaN and infinity read as 0",
          withOutputs ([] (juce::ValueTree& o)
          {
              o.setProperty ("nodeId", "eleven", nullptr);
              o.setProperty ("channelId", juce::Array<juce::var> { 1, 2 }, nullptr);
              juce::ValueTree p ("point");
              p.setProperty ("outputNodeId", std::numeric_limits<double>::quiet_NaN(), nullptr);
              p.setProperty ("outputChannelId", std::numeric_limits<double>::infinity(), nullptr);
              // A finite number, but far outside the range of an integer. It must read as 0 in the
              // same way as NaN and infinity.
              p.setProperty ("inputNodeId", 1.0e300, nullptr);
              // The var takes a counted reference to the new object, so the object is freed
              // together with the tree.
              p.setProperty ("inputChannelId", juce::var (new juce::DynamicObject()), nullptr);
              p.setProperty ("isMidi", "no", nullptr);
              o.appendChild (p, nullptr);
          }),
          { { 0, 0, 0, 0, 0, 0, false } } },
        { "ids past 32 bits keep their low 32 bits",
          withOutputs ([] (juce::ValueTree& o)
          {
              // The low 32 bits of 0x1000000005 are 5, and those of 0xffffffff are all ones, which
              // is -1 as a signed number. The point is therefore expected at (5, -1).
              o.setProperty ("nodeId", (juce::int64) 0x1000000005LL, nullptr);
              o.setProperty ("channelId", (juce::int64) 0xffffffffLL, nullptr);
              juce::ValueTree p ("point");
              p.setProperty ("outputNodeId", (juce::int64) 0xffffffffLL, nullptr);
              // A fraction is cut off, not rounded, so 12.7 gives node 12, and the text "3" gives
              // channel 3. The output channel and isMidi are left out and read as 0 and false.
              p.setProperty ("inputNodeId", 12.7, nullptr);
              p.setProperty ("inputChannelId", "3", nullptr);
              o.appendChild (p, nullptr);
          }),
          { { 5, -1, -1, 0, 12, 3, false } } },
    };

    for (auto& c : cases)
    {
        PatchContainer patch;
        patch.restoreFromValueTree (c.make());
        EXPECT_EQ (entriesOf (patch), c.expected) << c.name;
    }

    // A stream cut short anywhere reads as whatever part of the tree survived.
    PatchContainer full;
    full.addConnection (123456, 1, 2, 3, false);
    full.addConnection (1, 0, 123456, 0, false);
    juce::ValueTree tree ("AudioPatch");
    full.writeToValueTree (tree);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    // Tries each length from 0 up to one byte short of the whole stream, so the cut falls inside
    // names, counts and values alike.
    for (size_t length = 0; length < out.getDataSize(); ++length)
    {
        PatchContainer patch;
        patch.restoreFromValueTree (juce::ValueTree::readFromData (out.getData(), length));
        // How much survives depends on where the cut falls, so just the upper bound is checked:
        // the full patch has two points, and a damaged stream must not produce more.
        EXPECT_LE (patch.getNumOutputPoints(), 2) << length;
    }
}
