// The global snapshot on a rig of real plug-ins in chains with routing: what a recall changes
// through each filter switch, fades in 5 ms ticks, and the stored form.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotTestRig.h"

#include <cmath>

using namespace velunor::test;
namespace Keys = GlobalSnapshotFilterKeys;

namespace
{
    enum class HeldProcessor { none, loose, drums };

    struct FilterCase
    {
        const char* name;
        // The default, an invalid Identifier, means that no switch is turned on; the test checks
        // isValid before it sets one.
        juce::Identifier kind;               // the filter switch turned on (or none)
        HeldProcessor processor;             // the processor included in the filter (or none)
        // Keys of GlobalSnapshotRig::aspects(). Aspects not named here must return to their stored
        // value.
        juce::StringArray keepsChangedValue; // aspects the recall leaves as they were changed
    };

    juce::String describeAspects (const std::map<juce::String, juce::String>& aspects)
    {
        juce::String text;

        for (auto& [key, value] : aspects)
            text << key << "=" << value << "\n";

        return text;
    }
}

TEST (GlobalSnapshot, ARecallChangesEverythingExceptWhatTheFilterIncludes)
{
    GlobalSnapshotRig rig;
    // Recalling the routing only means something if both connections exist when the state is
    // stored.
    ASSERT_TRUE (rig.looseFeedsDrums());
    ASSERT_TRUE (rig.drumsSendMidiToKeys());

    rig.setStoredState();
    const auto stored = rig.aspects();

    // Everything recalled: the baseline each row starts from.
    GlobalSnapshot everything (*rig.model, nullptr);
    everything.store();

    rig.changeEverything();
    const auto changed = rig.aspects();

    // If an aspect had the same value before and after the change, a row could not tell a recalled
    // value from a kept one.
    for (auto& [key, value] : stored)
        ASSERT_NE (value, changed.at (key)) << key << ": the change must show";

    // Including something in the filter holds it back from the recall. Rows with an empty list
    // turn on a switch that affects none of the aspects the rig reports, so everything must still
    // come back. Including a processor also keeps the connections it takes part in: one for the
    // loose plug-in, two for "Drums". The plug-ins inside "Drums" are processors of their own, so
    // "chainParams" is recalled even in the last row.
    const std::vector<FilterCase> cases {
        { "nothing included",        {},                     HeldProcessor::none,  {} },
        { "pluginSettings",          Keys::pluginSettings,   HeldProcessor::none,  { "chainParams", "looseParams" } },
        { "pluginProgramChunk",      Keys::pluginProgramChunk, HeldProcessor::none, {} },
        { "chainSettings",           Keys::chainSettings,    HeldProcessor::none,  { "chainSettings" } },
        { "chainName",               Keys::chainName,        HeldProcessor::none,  { "chainName" } },
        { "chainOrder",              Keys::chainOrder,       HeldProcessor::none,  { "chainOrder" } },
        { "chainEffectType",         Keys::chainEffectType,  HeldProcessor::none,  {} },
        { "bypassProcessing",        Keys::bypassProcessing, HeldProcessor::none,  { "bypass" } },
        { "pluginGain",              Keys::pluginGain,       HeldProcessor::none,  { "gain" } },
        { "midiMute",                Keys::midiMute,         HeldProcessor::none,  { "midiMute" } },
        { "audioMute",               Keys::audioMute,        HeldProcessor::none,  { "audioMute" } },
        { "midiPatch",               Keys::midiPatch,        HeldProcessor::none,  { "midiPatch" } },
        { "audioPatch",              Keys::audioPatch,       HeldProcessor::none,  { "audioPatch" } },
        { "midiModifers",            Keys::midiModifiers,    HeldProcessor::none,  { "midiModifiers" } },
        { "midiFilter",              Keys::midiFilter,       HeldProcessor::none,  { "midiFilter" } },
        { "midiKeyZone",             Keys::midiKeyZone,      HeldProcessor::none,  { "midiKeyZone" } },
        { "controllerMap",           Keys::controllerMap,    HeldProcessor::none,  { "controllerMap" } },
        { "workspace",               Keys::workspace,        HeldProcessor::none,  {} },
        { "viewSet",                 Keys::viewSet,          HeldProcessor::none,  {} },
        { "tempoSync",               Keys::tempoSync,        HeldProcessor::none,  { "tempoSync" } },
        { "the loose plug-in",       {},                     HeldProcessor::loose,
          { "looseParams", "bypass", "gain", "midiMute", "audioMute", "midiModifiers", "midiFilter", "midiKeyZone", "audioPatch" } },
        { "the chain Drums",         {},                     HeldProcessor::drums,
          { "chainSettings", "chainName", "chainOrder", "audioPatch", "midiPatch" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Undoes what the row before left changed. Without it the next snapshot would store a mix
        // of stored and changed values.
        everything.apply();
        ASSERT_EQ (rig.aspects(), stored) << "a recall through an empty filter restores everything:\n"
                                          << describeAspects (rig.aspects());

        // Stored with an untouched filter and only then given its switch or processor. The filter
        // takes effect at the recall.
        GlobalSnapshot row (*rig.model, nullptr);
        row.store();

        if (c.kind.isValid())
            row.getFilter().setPropertyIncluded (c.kind, true);

        if (c.processor == HeldProcessor::loose)
            row.getFilter().setProcessorIncluded (rig.loose->getProcessorId(), true);
        else if (c.processor == HeldProcessor::drums)
            row.getFilter().setProcessorIncluded (rig.drums->getProcessorId(), true);

        rig.changeEverything();
        row.apply();

        const auto after = rig.aspects();

        for (auto& [key, value] : after)
        {
            // Each aspect is checked in both directions: the listed ones must not be recalled, and
            // the others must not be held back.
            const bool kept = c.keepsChangedValue.contains (key);
            EXPECT_EQ (value, kept ? changed.at (key) : stored.at (key))
                << key << (kept ? " must keep its changed value" : " must be recalled");
        }
    }
}

TEST (GlobalSnapshot, AnIsolatedPluginKeepsItsParametersThroughARecallAndAFade)
{
    GlobalSnapshotRig rig;
    rig.setStoredState();
    const auto storedInDrums = GlobalSnapshotRig::parametersOf (*rig.gainInDrums);

    GlobalSnapshot snapshot (*rig.model, nullptr);
    snapshot.store();

    rig.changeEverything();
    const auto changedLoose = GlobalSnapshotRig::parametersOf (*rig.loose);
    // Isolated after storing, so the snapshot does hold a state for this plug-in and it is the
    // recall that must pass it by.
    rig.loose->setIsolated (true, false);

    snapshot.apply();
    EXPECT_EQ (GlobalSnapshotRig::parametersOf (*rig.loose), changedLoose);
    EXPECT_EQ (GlobalSnapshotRig::parametersOf (*rig.gainInDrums), storedInDrums) << "the others are recalled";

    // Moves the plug-ins in the chains away from the values just recalled, so that the fade has a
    // distance to cover. The loose one is set to the value it already has.
    rig.changeEverything();
    // 20 ms are four ticks of 5 ms, which is the number of steps made below.
    snapshot.prepareFade (20);

    for (int tick = 0; tick < 4; ++tick)
        snapshot.fadeStep();

    EXPECT_EQ (GlobalSnapshotRig::parametersOf (*rig.loose), changedLoose);
    EXPECT_EQ (GlobalSnapshotRig::parametersOf (*rig.gainInDrums), storedInDrums) << "the others fade to their stored values";
}

TEST (GlobalSnapshot, AFadeMovesEveryParameterInEqualFiveMillisecondTicksWithoutOvershoot)
{
    GlobalSnapshotRig rig;
    auto* gain = rig.loose->getPluginParameters()[0];
    gain->setValue (0.2f);

    GlobalSnapshot snapshot (*rig.model, nullptr);
    snapshot.store();
    // Read back instead of assuming 0.2, since the plug-in may hold a slightly different value.
    // The start value is read the same way.
    const float target = gain->getValue();

    gain->setValue (0.8f);
    const float start = gain->getValue();

    snapshot.prepareFade (100);   // 20 ticks of 5 ms
    // About (0.2 - 0.8) / 20 = -0.03 for each tick, so the value should be near 0.5 after ten.
    const float step = (target - start) / 20.0f;
    float previous = start;

    // Ten ticks more than the fade has, to show that further steps leave the parameter where it
    // arrived.
    for (int tick = 1; tick <= 30; ++tick)
    {
        snapshot.fadeStep();
        const float now = gain->getValue();

        // The fade runs downwards, so the value may only fall or stay, and the stored value is its
        // lower limit apart from a small rounding margin.
        EXPECT_LE (now, previous) << "tick " << tick << ": never back up";
        EXPECT_GE (now, target - 1.0e-6f) << "tick " << tick << ": never past the stored value";

        if (tick < 20)
            EXPECT_NEAR (now, start + step * (float) tick, 1.0e-4f) << "tick " << tick;
        else
            EXPECT_NEAR (now, target, 1.0e-5f) << "tick " << tick << ": there and staying";

        previous = now;
    }

    // Shorter than one tick: the first step lands.
    gain->setValue (0.8f);
    // 3 ms is less than one 5 ms tick. It must count as one step and not as none, which would
    // leave the parameter at 0.8.
    snapshot.prepareFade (3);
    snapshot.fadeStep();
    EXPECT_NEAR (gain->getValue(), target, 1.0e-5f);
}

TEST (GlobalSnapshot, AFadeLeavesParametersBeyondTheStoredOnesAlone)
{
    GlobalSnapshotRig rig;
    const auto& parameters = rig.loose->getPluginParameters();
    // The first parameter keeps its stored value below, so three make sure that at least two are
    // left without one.
    ASSERT_GE (parameters.size(), 3);

    for (auto* p : parameters)
        p->setValue (0.2f);

    GlobalSnapshot full (*rig.model, nullptr);
    full.store();

    // The same snapshot as if stored when the plug-in had one parameter only.
    juce::ValueTree tree ("GlobalSnapshot");
    full.saveToValueTree (tree);

    // The loop variable is a handle to the same data, so removing properties through it changes
    // the tree that is loaded afterwards.
    for (auto plugin : tree.getChildWithName ("Plugins"))
    {
        if ((int) (juce::int64) plugin["PluginId"] != rig.loose->getProcessorId())
            continue;

        auto values = plugin.getChildWithName ("Plugin").getChildWithName ("PluginSnapshot").getChildWithName ("parameters");
        // Guards the path above: with a wrong name in it nothing would be removed, and the
        // snapshot would still hold all the values.
        ASSERT_TRUE (values.isValid());

        // Counts down because removing a property shifts the ones behind it. What is left is "P0",
        // the value of the first parameter.
        for (int i = values.getNumProperties(); --i >= 0;)
            if (values.getPropertyName (i) != juce::Identifier ("P0"))
                values.removeProperty (values.getPropertyName (i), nullptr);
    }

    GlobalSnapshot shorter (*rig.model, nullptr);
    shorter.loadFromValueTree (tree);

    for (auto* p : parameters)
        p->setValue (0.8f);

    // All parameters were just set to 0.8, so the value read back from the second one serves for
    // all that must stay.
    const float gained = parameters[1]->getValue();
    // 10 ms are two ticks; the five steps below run past the end of the fade as well.
    shorter.prepareFade (10);

    for (int tick = 0; tick < 5; ++tick)
        shorter.fadeStep();

    EXPECT_NEAR (parameters[0]->getValue(), 0.2f, 1.0e-3f) << "a stored parameter fades";
    for (int i = 1; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getValue(), gained) << "parameter " << i << " has no stored value and keeps its own";
}

TEST (GlobalSnapshot, ASavedSnapshotLoadsBackWithTheSameIdNameTimeStatesAndFilter)
{
    GlobalSnapshotRig rig;
    rig.setStoredState();

    GlobalSnapshot original (*rig.model, nullptr);
    original.setName ("Verse");
    original.store();
    original.getFilter().setPropertyIncluded (Keys::tempoSync, true);

    juce::ValueTree tree ("GlobalSnapshot");
    original.saveToValueTree (tree);
    // The largest unsigned 32-bit number. Read through a signed 32-bit type it would come back as
    // -1, so this covers the upper half of the id range.
    tree.setProperty ("GSid", (juce::int64) 4294967295LL, nullptr);

    GlobalSnapshot loaded (*rig.model, nullptr);
    loaded.loadFromValueTree (tree);

    EXPECT_EQ (loaded.getId(), 4294967295u);
    EXPECT_EQ (loaded.getName(), "Verse");
    EXPECT_EQ (loaded.getUpdateTime(), original.getUpdateTime());
    // One state for each of the rig's four plug-ins, the loose one included, and one for each of
    // its two chains.
    EXPECT_EQ (loaded.getPluginStates().size(), 4);
    EXPECT_EQ (loaded.getChainStates().size(), 2);
    EXPECT_TRUE (loaded.getFilter().isPropertyIncluded (Keys::tempoSync));
    // The snapshot was made on its own and is in no list, so it has no index.
    EXPECT_EQ (loaded.getIndex(), -1);

    juce::ValueTree again ("GlobalSnapshot");
    loaded.saveToValueTree (again);
    EXPECT_TRUE (again.isEquivalentTo (tree)) << again.toXmlString() << "\n----\n" << tree.toXmlString();

    // Recalled onto a changed rig it restores the stored state (tempo held back by its filter).
    const auto stored = rig.aspects();
    rig.changeEverything();
    loaded.apply();
    auto expected = stored;
    // The loaded filter includes the tempo, so the recall leaves it as changed. Taking the current
    // value over makes the comparison cover all the other aspects.
    expected["tempoSync"] = rig.aspects()["tempoSync"];
    EXPECT_EQ (rig.aspects(), expected);
}

TEST (GlobalSnapshot, StatesFollowTheProcessorsThatExist)
{
    GlobalSnapshotRig rig;
    GlobalSnapshot snapshot (*rig.model, nullptr);
    snapshot.store();

    EXPECT_TRUE (snapshot.hasStateForProcessor (rig.loose.get()));
    EXPECT_TRUE (snapshot.hasStateForProcessor (rig.drums.get()));
    // A null processor is a valid question with the answer no.
    EXPECT_FALSE (snapshot.hasStateForProcessor (nullptr));

    // A plug-in created later is appended; the others keep their places.
    const auto firstIds = [&snapshot]
    {
        juce::Array<int> ids;
        for (auto* s : snapshot.getPluginStates())
            ids.add (s->pluginId);
        return ids;
    };

    const auto before = firstIds();
    auto extra = rig.manager().createPlugin (rig.loose->getPluginDescription(), 0, nullptr, false);
    ASSERT_NE (extra, nullptr);
    // Storing again keeps the existing states in their order and adds the new one at the end.
    // Taking off the last id must therefore give back the list from before.
    snapshot.store();
    auto after = firstIds();
    ASSERT_EQ (after.size(), before.size() + 1);
    EXPECT_EQ (after.getLast(), extra->getProcessorId());
    after.removeLast();
    EXPECT_EQ (after, before);

    // A plug-in that is gone is skipped at recall, and its state goes at the next store.
    const int looseId = rig.loose->getProcessorId();
    rig.manager().removePluginById (looseId);
    // The rig holds a pointer of its own; letting go of it makes sure that the rig does not keep
    // the removed plug-in alive during the recall.
    rig.loose.reset();
    // Recalled while the snapshot still has a state for the missing plug-in, which must do no
    // harm. The store after it is what removes that state.
    snapshot.apply();
    snapshot.store();

    for (auto* s : snapshot.getPluginStates())
        EXPECT_NE (s->pluginId, looseId);
}

TEST (GlobalSnapshot, ARecallReleasesHeldNotesOnlyWhereTheMidiChannelSelectionChanges)
{
    GlobalSnapshotRig rig;
    auto& midi = rig.loose->getMidiProperties();
    midi.setChannels ({ 1, 2 });

    GlobalSnapshot snapshot (*rig.model, nullptr);
    snapshot.store();

    // Reading the request also clears it. One may be waiting from the setup above, and it would be
    // mistaken for one made by the recall.
    midi.consumeNoteReleaseRequest();
    snapshot.apply();
    EXPECT_FALSE (midi.consumeNoteReleaseRequest()) << "the same channels: sustained notes keep sounding";

    midi.setChannels ({ 5 });
    // Clears what the change to channel 5 may itself have asked for, so the request found below
    // comes from the recall going back to channels 1 and 2.
    midi.consumeNoteReleaseRequest();
    snapshot.apply();
    EXPECT_TRUE (midi.consumeNoteReleaseRequest());
    EXPECT_EQ (midi.getChannels(), (juce::Array<int> { 1, 2 }));
}
