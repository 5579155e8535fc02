// Processor and plug-in settings containers: their trees (with the old "isloate" spelling), the
// groups a global snapshot filter holds back, applying with and without identity, and the stored
// settings of real plug-ins (the VST3 fixture "Velunor Test Gain" and the placeholder of a
// missing plug-in, whose kept state chunk shows whether a chunk was restored).
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotFilter.h"
#include "model/DummyPlugin.h"
#include "model/PluginSettingsContainer.h"
#include "model/SnapshotTestHelpers.h"
#include "model/TestProcessor.h"
#include "rig/ValueTreeHelpers.h"

using namespace velunor::test;

namespace
{
    /** Every setting a filter group guards, as text, so that a group can be compared as a whole. */
    juce::String describeGroup (VnProcessorBase& p, const juce::String& key)
    {
        // The returned text is meant only for comparing two processors with each other, so its
        // exact format does not matter as long as every value of a group goes into it.
        auto& midi = p.getMidiProperties();

        // Both gains go into one string, so swapped gains show up as well as a lost one.
        if (key == "pluginGain")        return juce::String (p.getInputGain()) + "/" + juce::String (p.getOutputGain());
        if (key == "bypassProcessing")  return juce::String ((int) p.isBypassed()) + "/" + juce::String ((int) p.isProcessingEnabled());
        if (key == "audioMute")         return juce::String ((int) p.isAudioMuted());
        if (key == "midiMute")          return juce::String ((int) p.isMidiMuted());
        if (key == "midiModifers")      return juce::String ((int) midi.getModifiers().isEnabled()) + "/" + juce::String (midi.getModifiers().getTranspose())
                                                + "/" + juce::String (midi.getModifiers().getChannelChange());
        // Entries count here by number only; their contents do not enter the text.
        if (key == "midiFilter")        return juce::String ((int) midi.getFilter().isEnabled()) + "/" + juce::String (midi.getFilter().getNumEntries());
        // After setEverything this reads "1/40/80": enabled, lower note, upper note.
        if (key == "midiKeyZone")       return juce::String ((int) midi.getKeyZone().isEnabled()) + "/" + juce::String (midi.getKeyZone().getLowerNote())
                                                + "/" + juce::String (midi.getKeyZone().getUpperNote());
        if (key == "midiPatch")         return juce::String ((int) midi.isMidiThru()) + "/" + midi.getChannelsText();
        // An unknown key gives an empty string for any processor, and two empty strings compare
        // equal. A key added to groupKeys therefore needs its own branch above, or its comparisons
        // pass without checking anything.
        return {};
    }

    // Each key serves twice: it picks the branch in describeGroup, and holdBack sets it as a
    // property name in the filter's "GlobalFilter" tree. The spelling "midiModifers" must
    // therefore stay the same in both places.
    const juce::StringArray groupKeys { "pluginGain", "bypassProcessing", "audioMute", "midiMute",
                                        "midiModifers", "midiFilter", "midiKeyZone", "midiPatch" };

    /** Sets every group of the processor away from the defaults. */
    void setEverything (VnProcessorBase& p)
    {
        // Tests below check 1234, "Lead Vocal" and the gains 2.0 and 0.5 as literals, so a change
        // to one of these values has to be made there too.
        p.setProcessorId (1234);
        p.setName ("Lead Vocal", false);
        p.setInputGain (2.0f, false);
        p.setOutputGain (0.5f, false);
        p.setBypassed (true, false);
        p.setProcessingEnabled (false, false);
        p.setAudioMute (true, false);
        p.setMidiMute (true, false, false);
        // Isolate belongs to no entry in groupKeys, so describeGroup never shows it; the tests
        // check it separately through isIsolated().
        p.setIsolated (true, false);

        auto& midi = p.getMidiProperties();
        midi.getModifiers().setEnabled (true, false, 0);
        midi.getModifiers().setTranspose (5, false, 0);
        midi.getModifiers().setChannelChange (3, false, 0);
        midi.getFilter().setEnabled (true, 0);
        // One entry is enough to move the count that describeGroup compares.
        midi.getFilter().addEntry (ProcessorMidiFilterEntry (1, 1, 0, 127, 0), 0);
        midi.getKeyZone().setEnabled (true, 0);
        // The two notes differ from each other, so that exchanged bounds would be noticed.
        midi.getKeyZone().setLowerNote (40, 0);
        midi.getKeyZone().setUpperNote (80, 0);
        midi.setMidiThru (true);
        midi.setChannels ({ 2, 9 });
    }

    /** A container of a placeholder for a missing plug-in: it keeps whatever state it is given. */
    std::unique_ptr<PluginContainer> placeholder (const juce::MemoryBlock& state)
    {
        juce::PluginDescription missing;
        missing.name = missing.descriptiveName = "Gone";
        missing.pluginFormatName = "VST3";
        missing.fileOrIdentifier = "/nowhere/Gone.vst3";
        missing.uniqueId = 42;

        auto container = std::make_unique<PluginContainer> (std::make_unique<DummyPlugin> (missing), nullptr);
        // This first state is what a later capture of the container picks up. Reading it back with
        // stateOf is how the recall test tells whether a chunk was restored.
        container->setStateInformation (state.getData(), (int) state.getSize());
        return container;
    }

    juce::StringArray namesOfSnapshots (const SnapshotListBase& list)
    {
        // The names stay in list order, so comparing the result checks the number and order of the
        // snapshots as well as their names.
        juce::StringArray names;
        for (int i = 0; i < list.getNumSnapshots(); ++i)
            names.add (list.getSnapshot (i)->getName());
        return names;
    }
}

//==============================================================================
TEST (ProcessorSettingsContainer, TreeRoundTripCarriesEveryGroupAndTheIdentity)
{
    // The target is left as constructed, so whatever it shares with the source at the end has to
    // come through the tree.
    TestProcessor source, target;
    setEverything (source);

    processorSettingsContainer captured;
    captured.captureFrom (&source);

    juce::ValueTree parent ("Parent");
    // A sibling that is already there makes the position testable: the container has to land at
    // index 1, behind "Before", without replacing it.
    parent.appendChild (juce::ValueTree ("Before"), nullptr);
    captured.writeToValueTree (parent);

    EXPECT_EQ (childTypes (parent), juce::StringArray ("Before", "ProcessorSettingsContainer")) << "appended last";
    const auto tree = parent.getChild (1);
    EXPECT_EQ (tree["name"].toString(), "Lead Vocal");
    // This checks the type held in the property, not its value; the value 1234 is checked after
    // the round trip.
    EXPECT_TRUE (tree["id"].isInt64());
    EXPECT_EQ (childTypes (tree), juce::StringArray ("processorState", "midi"));

    const auto state = tree.getChildWithName ("processorState");
    for (auto* key : { "enabled", "bypassed", "isolate", "audioMute", "inputGain", "outputGain" })
        EXPECT_TRUE (state.hasProperty (key)) << key;
    EXPECT_FALSE (state.hasProperty ("isloate")) << "the old spelling is only read";
    EXPECT_TRUE (state["inputGain"].isDouble());

    // Reading goes into a fresh container. With the one that did the capture, a value missing from
    // the tree would still seem to arrive.
    processorSettingsContainer read;
    read.readFromValueTree (parent);
    read.applyTo (&target, true);

    EXPECT_EQ (target.getProcessorId(), 1234);
    EXPECT_EQ (target.getStoredName(), "Lead Vocal");
    EXPECT_TRUE (target.isIsolated());
    for (auto& key : groupKeys)
        EXPECT_EQ (describeGroup (target, key), describeGroup (source, key)) << key;

    // Writing what was read gives the same tree.
    juce::ValueTree again ("Parent");
    // This parent has no "Before" child, so the written container is child 0 here but child 1 in
    // the first tree. The comparison is deep: type, properties and children all have to match.
    read.writeToValueTree (again);
    EXPECT_TRUE (again.getChild (0).isEquivalentTo (tree));
}

TEST (ProcessorSettingsContainer, ReadingOldAndIncompleteTrees)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> edit;   // on "processorState"
        bool isolate;
        float inputGain, outputGain;
    };

    // Unedited, the tree holds isolate true and gains 2.0 and 0.5. Each row gives what must be
    // read after its edit: with isolate set to false and "isloate" to true, the result is false,
    // so the old spelling counts only when the new one is absent.
    const Case cases[] {
        { "old spelling alone",             [] (auto& s) { s.removeProperty ("isolate", nullptr); s.setProperty ("isloate", true, nullptr); }, true, 2.0f, 0.5f },
        { "both spellings: isolate counts", [] (auto& s) { s.setProperty ("isolate", false, nullptr); s.setProperty ("isloate", true, nullptr); }, false, 2.0f, 0.5f },
        { "no isolate at all",              [] (auto& s) { s.removeProperty ("isolate", nullptr); }, false, 2.0f, 0.5f },
        { "no gains: unity, not silence",   [] (auto& s) { s.removeProperty ("inputGain", nullptr); s.removeProperty ("outputGain", nullptr); }, true, 1.0f, 1.0f },
        { "a gain written as text",         [] (auto& s) { s.setProperty ("inputGain", "1.5", nullptr); }, true, 1.5f, 0.5f },
    };

    TestProcessor source;
    setEverything (source);

    for (auto& c : cases)
    {
        // Every case captures and writes a new tree, so that the edit of one case cannot carry
        // over into the next.
        processorSettingsContainer written;
        written.captureFrom (&source);
        juce::ValueTree parent ("Parent");
        written.writeToValueTree (parent);

        auto state = parent.getChild (0).getChildWithName ("processorState");
        // A ValueTree is a handle to a shared node, so editing "state" also changes the tree under
        // "parent", which is read next.
        c.edit (state);

        processorSettingsContainer read;
        read.readFromValueTree (parent);
        EXPECT_EQ (read.getState().isolate, c.isolate) << c.what;
        EXPECT_FLOAT_EQ (read.getState().inputGain.load(), c.inputGain) << c.what;
        EXPECT_FLOAT_EQ (read.getState().outputGain.load(), c.outputGain) << c.what;
    }

    // Nothing to read: the container keeps what it had.
    processorSettingsContainer kept;
    kept.captureFrom (&source);
    // Two forms of nothing are tried: an invalid tree, and a valid one without a
    // "ProcessorSettingsContainer" child. Neither may reset the captured values to defaults.
    kept.readFromValueTree ({});
    kept.readFromValueTree (juce::ValueTree ("Parent"));
    EXPECT_EQ (kept.getName(), "Lead Vocal");
    EXPECT_EQ (kept.getProcessorId(), 1234);
    EXPECT_FLOAT_EQ (kept.getState().inputGain.load(), 2.0f);
}

TEST (ProcessorSettingsContainer, FilterGroupsHoldBackExactlyWhatTheyGuard)
{
    TestProcessor source;
    setEverything (source);

    processorSettingsContainer settings;
    settings.captureFrom (&source);

    struct Case { const char* what; juce::StringArray heldBack; };
    // One row per key shows that a group is held back without dragging a neighbour along. The
    // "chainName" row shows that a key foreign to processors holds back none of the groups.
    const Case cases[] {
        { "nothing held back",                 {} },
        { "a key of no processor group",       { "chainName" } },
        { "gains",                             { "pluginGain" } },
        { "bypass and enable",                 { "bypassProcessing" } },
        { "audio mute",                        { "audioMute" } },
        { "MIDI mute",                         { "midiMute" } },
        { "modifiers",                         { "midiModifers" } },
        { "filter",                            { "midiFilter" } },
        { "key zone",                          { "midiKeyZone" } },
        { "thru and channels",                 { "midiPatch" } },
        { "everything",                        groupKeys },
    };

    for (auto& c : cases)
    {
        // "untouched" supplies the values a held-back group must still have, so the test needs no
        // list of defaults. Both are new in every pass, because a target used before would already
        // carry the source's values.
        TestProcessor target, untouched;
        target.setProcessorId (77);

        GlobalSnapshotFilter filter;
        settings.applyFiltered (&target, holdBack (filter, c.heldBack), false);

        // All groups are checked for each row, not just the one held back. With "pluginGain" held
        // back, the target's gains must equal those of "untouched" while the other seven groups
        // equal the source's.
        for (auto& key : groupKeys)
            EXPECT_EQ (describeGroup (target, key), describeGroup (c.heldBack.contains (key) ? untouched : source, key))
                << c.what << ": " << key;

        // The captured settings hold isolate as true, so false here shows that the last argument
        // decides and not the stored value.
        EXPECT_FALSE (target.isIsolated()) << c.what << ": isolate only on request";
        // The source's id is 1234; keeping 77 shows that the filtered way does not carry the id.
        EXPECT_EQ (target.getProcessorId(), 77) << c.what;
    }

    // Isolate has no key: it follows the request alone.
    TestProcessor target;
    GlobalSnapshotFilter everything;
    settings.applyFiltered (&target, holdBack (everything, groupKeys), true);
    EXPECT_TRUE (target.isIsolated());
}

TEST (ProcessorSettingsContainer, ApplyWithAndWithoutIdentity)
{
    TestProcessor source;
    setEverything (source);

    processorSettingsContainer settings;
    settings.captureFrom (&source);

    for (const bool withIdentity : { false, true })
    {
        TestProcessor target;
        // The id and name differ from the source's, so each pass can tell a kept identity from an
        // applied one.
        target.setProcessorId (99);
        target.setName ("Keep", false);

        ListenerCounts counts;
        // The listener is added only after the target has been set up, so that nothing but applyTo
        // can raise its counts.
        target.addProcessorListener (&counts);
        settings.applyTo (&target, withIdentity);
        // "counts" is declared after "target" and is destroyed first, so it has to be taken off
        // here; otherwise the target would be left with a pointer to a dead listener.
        target.removeProcessorListener (&counts);

        EXPECT_EQ (target.getProcessorId(), withIdentity ? 1234 : 99);
        EXPECT_EQ (target.getStoredName(), withIdentity ? "Lead Vocal" : "Keep");
        EXPECT_EQ (target.isIsolated(), withIdentity);
        EXPECT_EQ (counts.name, 0) << "the name is set without notification";

        // The groups have to arrive in both passes: identity decides only about id, name and
        // isolate.
        for (auto& key : groupKeys)
            EXPECT_EQ (describeGroup (target, key), describeGroup (source, key)) << withIdentity << " " << key;
    }
}

//==============================================================================
TEST (PluginSettingsContainer, StoredTreeOfAPlugin)
{
    GainPlugin p;
    // Without the fixture the container or its parameter pointers are null, so the test has to
    // stop here before using them.
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.list().addNewSnapshot ("one");
    p.container->setUseMinimalView (true);
    p.container->setName ("Amp", false);

    juce::ValueTree stored ("Plugin");
    p.container->writeToValueTree (stored);

    // The order matters below, where the processor part is taken as child 0 and the plug-in part
    // as child 1.
    EXPECT_EQ (childTypes (stored), juce::StringArray ("ProcessorSettingsContainer", "Plugin", "bussesLayout"));
    EXPECT_TRUE (stored.hasProperty ("pluginTypeId"));
    EXPECT_EQ (stored.getChild (0)["name"].toString(), "Amp");

    const auto plugin = stored.getChild (1);
    EXPECT_EQ (childTypes (plugin), juce::StringArray ("PluginSnapshot", "PluginSnapshotList"));
    EXPECT_TRUE ((bool) plugin["useMinimalView"]);
    EXPECT_EQ (plugin.getChild (1).getNumChildren(), 1);
    // Parameters are stored under "P" plus their index in the container's parameter list, so index
    // 0 would be "P0". The key is built from the index instead of being fixed, so the test does
    // not depend on where the gain stands in the list.
    EXPECT_FLOAT_EQ ((float) (double) plugin.getChild (0).getChildWithName ("parameters")["P" + juce::String (p.indexOf (p.gain))], 0.3f);

    // A tree read without a list writes none.
    juce::ValueTree noList ("Plugin");
    // A node can have only one parent, so a copy is appended and "stored" stays whole.
    noList.appendChild (stored.getChild (0).createCopy(), nullptr);
    // The list is removed from a copy, because "plugin" is still needed unchanged for the last
    // comparison.
    auto pluginCopy = plugin.createCopy();
    pluginCopy.removeChild (pluginCopy.getChildWithName ("PluginSnapshotList"), nullptr);
    noList.appendChild (pluginCopy, nullptr);

    PluginSettingsContainer read;
    read.readPluginFromValueTree (noList);
    juce::ValueTree rewritten ("Plugin");
    read.writeToValueTree (rewritten);
    // Only the snapshot may come back: an absent list has to stay absent instead of being written
    // as an empty one.
    EXPECT_EQ (childTypes (rewritten.getChildWithName ("Plugin")), juce::StringArray ("PluginSnapshot"));
    EXPECT_TRUE (rewritten.getChildWithName ("Plugin").getChild (0).isEquivalentTo (plugin.getChild (0)));
}

TEST (PluginSettingsContainer, LoadingAStoredPluginWithAndWithoutIdentity)
{
    GainPlugin original;
    ASSERT_TRUE (original.ready());

    original.gain->setValue (0.3f);
    original.list().addNewSnapshot ("one");
    original.list().addNewSnapshot ("two");
    original.container->setUseMinimalView (true);
    original.container->setName ("Amp", false);
    original.container->setIsolated (true, false);
    original.container->setOutputGain (0.5f, false);

    juce::ValueTree stored ("Plugin");
    // Both passes below read this same tree, so their results differ only by the identity flag.
    original.container->writeToValueTree (stored);

    for (const bool withIdentity : { true, false })
    {
        GainPlugin loaded;
        ASSERT_TRUE (loaded.ready());
        // The fixture gives every container the id 4711, the same as the stored one. With 555 in
        // its place, a kept id can be told from a loaded one.
        loaded.container->setProcessorId (555);
        // This snapshot has to disappear when the stored list replaces the present one. Adding it
        // also makes it active, as the next line makes sure, so the null active snapshot checked
        // later is the result of applyTo.
        loaded.list().addNewSnapshot ("stale");
        ASSERT_NE (loaded.list().getActiveSnapshot(), nullptr);

        PluginSettingsContainer settings;
        settings.readPluginFromValueTree (stored);
        settings.applyTo (loaded.container.get(), withIdentity);

        // An isolated plug-in still gets its stored parameters when it is loaded.
        EXPECT_FLOAT_EQ (loaded.gain->getValue(), 0.3f) << withIdentity;
        EXPECT_EQ (loaded.container->isIsolated(), withIdentity);
        EXPECT_FLOAT_EQ (loaded.container->getOutputGain(), 0.5f);
        EXPECT_TRUE (loaded.container->getUseMinimalView());
        EXPECT_EQ (loaded.container->getProcessorId(), withIdentity ? 4711 : 555);
        // The loaded container was never given a name, so without identity its stored name stays
        // empty.
        EXPECT_EQ (loaded.container->getStoredName(), withIdentity ? "Amp" : "");

        EXPECT_EQ (namesOfSnapshots (loaded.list()), juce::StringArray ("one", "two"));
        EXPECT_EQ (loaded.list().getActiveSnapshot(), nullptr) << "the embedded snapshot is no member";

        // The equality itself is compared with the flag, so the pass without identity demands ids
        // that differ from the stored ones and does not merely allow them.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (loaded.list().getSnapshot (i)->getSnapshotId() == original.list().getSnapshot (i)->getSnapshotId(), withIdentity)
                << "stored snapshot ids survive only with identity";
    }
}

TEST (PluginSettingsContainer, AStoredEntryWithoutItsStateOrWithAnIdNoIdCanBeKeepsTheParameters)
{
    GainPlugin original;
    ASSERT_TRUE (original.ready());
    juce::ValueTree stored ("Plugin");
    original.container->writeToValueTree (stored);
    // What remains is the processor part and the busses layout, with no parameter values for
    // applyTo to find.
    stored.removeChild (stored.getChildWithName ("Plugin"), nullptr);

    // The id is a juce::var so that each row keeps its own type (int, double or 64-bit integer)
    // when it is put into the tree.
    struct Case { juce::var id; int expectedId; const char* what; };
    const Case cases[] {
        { 4711,                        4711, "an id as stored" },
        { 1.0e30,                      0,    "a double no integer holds" },
        { (juce::int64) 1 << 33,       0,    "beyond 32 bits" },
        { -5,                          0,    "a negative id" },
    };

    for (const auto& c : cases)
    {
        // The same tree serves all rows; setting the property overwrites the id of the row before.
        stored.getChildWithName ("ProcessorSettingsContainer").setProperty ("id", c.id, nullptr);

        GainPlugin loaded;
        ASSERT_TRUE (loaded.ready());
        // The value is set before applying, so that a parameter written by mistake would move it
        // away from 0.8.
        loaded.gain->setValue (0.8f);

        PluginSettingsContainer settings;
        settings.readPluginFromValueTree (stored);
        EXPECT_EQ (settings.getProcessorId(), c.expectedId) << c.what;

        settings.applyTo (loaded.container.get(), false);
        EXPECT_FLOAT_EQ (loaded.gain->getValue(), 0.8f) << c.what << ": no stored value, no change";
    }
}

TEST (PluginSettingsContainer, GlobalSnapshotRecallThroughTheFilter)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.container->setIsolated (false, false);
    p.container->setOutputGain (0.5f, false);
    // The values are captured on construction: gain 0.3, output gain 0.5, not isolated. Later
    // changes to the plug-in do not reach this container, which is why the loop can recall the
    // same values again and again.
    const PluginSettingsContainer pluginSettings (p.container.get());

    // The states differ in content and length, so the comparison shows clearly which of the two
    // the placeholder holds.
    const juce::MemoryBlock storedState ("stored", 6), laterState ("later", 5);
    auto missing = placeholder (storedState);
    missing->setIsolated (true, false);
    PluginSettingsContainer missingSettings (missing.get());   // isolate stored as true
    // Isolate is on only while the settings are captured. With it off again on the placeholder, a
    // true value after a recall could come only from the stored settings.
    missing->setIsolated (false, false);

    struct Case { const char* what; juce::StringArray heldBack; bool parameters, chunk; };
    // The real plug-in shows whether parameters were recalled, the placeholder whether the chunk
    // was. "pluginProgramChunk" stops the chunk alone, while "pluginSettings" stops both.
    const Case cases[] {
        { "nothing held back",      {},                                           true,  true },
        { "chunk held back",        { "pluginProgramChunk" },                     true,  false },
        { "settings held back",     { "pluginSettings" },                         false, false },
        { "gains held back too",    { "pluginSettings", "pluginGain" },           false, false },
    };

    for (auto& c : cases)
    {
        GlobalSnapshotFilter filter;
        holdBack (filter, c.heldBack);

        // Both values are moved away from the captured ones in every pass; otherwise the result of
        // the previous recall would pass for a new one.
        p.gain->setValue (0.9f);
        p.container->setOutputGain (1.0f, false);
        const_cast<PluginSettingsContainer&> (pluginSettings).applyFromGlobalSnapshot (p.container.get(), filter);

        EXPECT_FLOAT_EQ (p.gain->getValue(), c.parameters ? 0.3f : 0.9f) << c.what;
        // Holding back "pluginSettings" does not touch the output gain: the third row still
        // recalls 0.5, and only the fourth, which adds "pluginGain", leaves it at 1.0.
        EXPECT_FLOAT_EQ (p.container->getOutputGain(), c.heldBack.contains ("pluginGain") ? 1.0f : 0.5f)
            << c.what << ": the processor part goes by its own groups";

        // This takes the placeholder back to "later", since a row that restored the chunk leaves
        // "stored" behind.
        missing->setStateInformation (laterState.getData(), (int) laterState.getSize());
        missingSettings.applyFromGlobalSnapshot (missing.get(), filter);
        EXPECT_EQ (stateOf (*missing), c.chunk ? storedState : laterState) << c.what;
        EXPECT_FALSE (missing->isIsolated()) << c.what << ": a global snapshot never applies isolate";
    }

    // An isolated plug-in keeps its parameters; its processor part is still applied.
    p.container->setIsolated (true, false);
    p.gain->setValue (0.9f);
    p.container->setOutputGain (1.0f, false);
    GlobalSnapshotFilter none;
    const_cast<PluginSettingsContainer&> (pluginSettings).applyFromGlobalSnapshot (p.container.get(), none);
    EXPECT_FLOAT_EQ (p.gain->getValue(), 0.9f);
    EXPECT_FLOAT_EQ (p.container->getOutputGain(), 0.5f);
}

TEST (PluginSettingsContainer, ReplacingAPluginCarriesTheProcessorPart)
{
    // The processor manager replaces a plug-in by capturing the plain processor part of the old
    // one and applying it, with identity, to the new one.
    GainPlugin oldOne, newOne;
    ASSERT_TRUE (oldOne.ready() && newOne.ready());

    // This also replaces the fixture's id 4711 with 1234, so the two containers start with
    // different ids and the transfer can be seen.
    setEverything (*oldOne.container);
    oldOne.gain->setValue (0.3f);

    // The plain container type is used on purpose: it captures from a plug-in container but takes
    // no parameters along, as the gain check below shows.
    processorSettingsContainer settings;
    settings.captureFrom (oldOne.container.get());
    settings.applyTo (newOne.container.get(), true);

    EXPECT_EQ (newOne.container->getProcessorId(), 1234);
    EXPECT_TRUE (newOne.container->isIsolated());
    for (auto& key : groupKeys)
        EXPECT_EQ (describeGroup (*newOne.container, key), describeGroup (*oldOne.container, key)) << key;
    // The new plug-in's gain is never set in this test, so it must still be at its default
    // although the old one's was moved to 0.3.
    EXPECT_FLOAT_EQ (newOne.gain->getValue(), newOne.gain->getDefaultValue()) << "parameters are not part of it";

    // A plug-in settings container applied to a processor that is no plug-in applies its
    // processor part only.
    PluginSettingsContainer pluginSettings (oldOne.container.get());
    TestProcessor notAPlugin;
    // The target has no parameters or snapshot list to receive the rest, so the call has to cope
    // with that and still deliver id and groups.
    pluginSettings.applyTo (&notAPlugin, true);
    EXPECT_EQ (notAPlugin.getProcessorId(), 1234);
    EXPECT_EQ (describeGroup (notAPlugin, "midiKeyZone"), describeGroup (*oldOne.container, "midiKeyZone"));
}
