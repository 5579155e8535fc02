// A choice in the menu of a processor's MIDI input or output: a plain choice replaces, Shift or
// Ctrl held or two or more connections make it toggle; the same on the live routing (which tells
// its listeners) and on a stored patch (which does not), on both sides of the pin.
#include <gtest/gtest.h>

#include "engine/MidiPatchChoice.h"
#include "engine/PatchContainer.h"
#include "engine/Router.h"

#include "engine/RoutingTestHelpers.h"
#include "rig/ChangeCounter.h"

#include <set>

using AudioEngine::MidiPatchChoice;
using AudioEngine::Router;
using velunor::test::addProcessor;
using velunor::test::ChangeCounter;
using velunor::test::midiChannel;

namespace
{
    /** The MIDI sources (destinations) of node 300, on the live routing or in a patch. */
    std::set<int> midiPeersOf (const Router& router, bool sources)
    {
        std::set<int> peers;

        // Only the input channel is compared with midiChannel. With sources true, node 300 has to
        // be the input end and the peer is the output end; otherwise the two swap. Going into a
        // set, a peer connected twice would still show up once.
        for (const auto& c : router.getConnections())
            if (c.inputChannelId == midiChannel && (sources ? c.inputNodeId == 300 : c.outputNodeId == 300))
                peers.insert (sources ? c.outputNodeId : c.inputNodeId);

        return peers;
    }

    // Gives the same kind of set as the overload for the live routing, so one expected value
    // serves both. The patch is read through its output points, each of which holds pointers to
    // its connections, and both directions are found that way.
    std::set<int> midiPeersOf (const PatchContainer& patch, bool sources)
    {
        std::set<int> peers;

        for (int p = 0; p < patch.getNumOutputPoints(); ++p)
        {
            const auto& point = *patch.getOutputPoint (p);

            for (const auto* c : point.connections)
                if (c->inputChannelId == midiChannel && (sources ? c->inputNodeId == 300 : c->outputNodeId == 300))
                    peers.insert (sources ? c->outputNodeId : c->inputNodeId);
        }

        return peers;
    }
}

//==============================================================================
TEST (MidiPatchChoice, APlainChoiceReplacesAndShiftCtrlOrSeveralConnectionsToggle)
{
    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case
    {
        const char* name;
        // Peers of node 300 before the choice, wired on whichever side of the pin is under test.
        std::set<int> connected;
        int chosen;
        juce::ModifierKeys modifiers;
        MidiPatchChoice::Effect effect;
        std::set<int> expected;
    };

    using Effect = MidiPatchChoice::Effect;

    // With { 301 } connected, a plain choice of 301 replaces it with itself and leaves { 301 }.
    // With { 301, 302 } connected, the same choice toggles because there are two connections, and
    // as 301 is one of them it goes, leaving { 302 }.
    const Case cases[] {
        { "a plain choice connects an empty pin",           {},              301, none,  Effect::replace, { 301 } },
        { "a plain choice replaces the one connection",     { 301 },         302, none,  Effect::replace, { 302 } },
        { "choosing the one connection again keeps it",     { 301 },         301, none,  Effect::replace, { 301 } },
        { "Alt is a plain choice",                          { 301 },         302, alt,   Effect::replace, { 302 } },
        { "Shift adds",                                     { 301 },         302, shift, Effect::add,     { 301, 302 } },
        { "Ctrl adds",                                      {},              302, ctrl,  Effect::add,     { 302 } },
        { "Shift takes the one connection out",             { 301 },         301, shift, Effect::remove,  {} },
        { "two connected: a plain choice takes one out",    { 301, 302 },    301, none,  Effect::remove,  { 302 } },
        { "two connected: a plain choice adds",             { 301, 302 },    303, none,  Effect::add,     { 301, 302, 303 } },
        { "three connected: Ctrl takes one out",            { 301, 302, 303 }, 302, ctrl, Effect::remove, { 301, 303 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The effect follows from the modifiers, the number of connections and whether the chosen
        // one is among them, so it is checked once a case, before any routing exists.
        EXPECT_EQ (MidiPatchChoice::effectOf (c.modifiers, (int) c.connected.size(), c.connected.count (c.chosen) > 0), c.effect);

        for (bool sources : { true, false })
        {
            SCOPED_TRACE (sources ? "sources" : "destinations");

            // A new router and patch for each side, so that connections made for the sources can't
            // show up among the destinations.
            Router router;

            // Node 303 is added in every case, because a choice may name a processor that has no
            // connection yet.
            for (int id : { 300, 301, 302, 303 })
                addProcessor (router, id, "P" + juce::String (id), 0, 0, true, true);

            PatchContainer patch;

            for (int other : c.connected)
            {
                // With 301 connected, the sources side gets 301 to 300 and the destinations side
                // 300 to 301.
                const auto from = sources ? other : 300;
                const auto to = sources ? 300 : other;
                ASSERT_TRUE (router.addConnection (from, to, midiChannel, midiChannel, false));
                patch.addConnection (from, midiChannel, to, midiChannel, false);
            }

            // The counters attach once the starting connections are in place, ahead of the choice
            // whose messages are checked.
            ChangeCounter routerChanges (router), patchChanges (patch);

            if (sources)
            {
                MidiPatchChoice::chooseSource (router, 300, c.chosen, c.modifiers);
                MidiPatchChoice::chooseSource (patch, 300, c.chosen, c.modifiers);
            }
            else
            {
                MidiPatchChoice::chooseDestination (router, 300, c.chosen, c.modifiers);
                MidiPatchChoice::chooseDestination (patch, 300, c.chosen, c.modifiers);
            }

            EXPECT_EQ (midiPeersOf (router, sources), c.expected) << "live";
            EXPECT_EQ (midiPeersOf (patch, sources), c.expected) << "stored";
            // This holds for every row, also where 301 is chosen again and the peers stay the
            // same. How many messages a choice sends is left open.
            EXPECT_GT (routerChanges.takeDispatched(), 0) << "the live routing tells its listeners";
            EXPECT_EQ (patchChanges.takeDispatched(), 0) << "the page that edits a stored patch refreshes itself";
        }
    }
}

TEST (MidiPatchChoice, ShiftOrCtrlMakeAChannelChoiceToggle)
{
    using K = juce::ModifierKeys;

    // No connection count goes in here, so a plain choice never toggles by this function alone.
    EXPECT_FALSE (MidiPatchChoice::toggles (K()));
    EXPECT_FALSE (MidiPatchChoice::toggles (K (K::altModifier)));
    // Mouse buttons are flags in the same ModifierKeys value, so a held left button must not pass
    // for Shift or Ctrl.
    EXPECT_FALSE (MidiPatchChoice::toggles (K (K::leftButtonModifier)));
    EXPECT_TRUE (MidiPatchChoice::toggles (K (K::shiftModifier)));
    EXPECT_TRUE (MidiPatchChoice::toggles (K (K::ctrlModifier)));
    // Alt alone doesn't toggle, but it doesn't cancel Shift either.
    EXPECT_TRUE (MidiPatchChoice::toggles (K (K::shiftModifier | K::altModifier)));
}
