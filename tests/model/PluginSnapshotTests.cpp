// Plug-in snapshots and their list with the VST3 fixture "Velunor Test Gain" (and the placeholder
// of a missing plug-in where a kept state chunk shows what a recall does to it): store and
// recall, held parameters, fades, the tree and "*.snp2" files, the list's dialogs and order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cues/Cue.h"
#include "model/DataModule.h"
#include "model/DummyPlugin.h"
#include "model/SnapshotTestHelpers.h"
#include "model/TestProcessor.h"
#include "project/DamagedPluginState.h"
#include "rig/ChangeCounter.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
#endif

using namespace velunor::test;

namespace
{
    // Returns the names in list order, so one comparison with a StringArray checks the count, the
    // order and the spelling together.
    juce::StringArray namesOf (const SnapshotListBase& list)
    {
        juce::StringArray names;
        for (int i = 0; i < list.getNumSnapshots(); ++i)
            names.add (list.getSnapshot (i)->getName());
        return names;
    }

    // Returns the offset of the first match of the text's bytes, without its terminating zero, or
    // -1 if there is none. The bound is written as i + length rather than as a subtraction from
    // the size, because the sizes are unsigned: a block shorter than the text then ends the loop
    // at once instead of wrapping round.
    int indexOfText (const juce::MemoryBlock& block, const char* text)
    {
        const auto length = std::strlen (text);
        for (size_t i = 0; i + length <= block.getSize(); ++i)
            if (std::memcmp (static_cast<const char*> (block.getData()) + i, text, length) == 0)
                return (int) i;
        return -1;
    }

    // Only builds the path. A file that already exists under the name stays there, so tests that
    // depend on its absence delete it first.
    juce::File scratchFile (const juce::String& name)
    {
        return TestEnvironment::getScratchFolder().getChildFile (name);
    }

    /** The number of change messages the broadcaster has pending, delivered now. */
    int deliverChanges (ChangeCounter& counter)
    {
        // The count starts at zero here, so the result covers only what this call delivers.
        // Changes made before the delivery merge into one pending message, so a result of 1 means
        // that something changed, not that it changed exactly once.
        counter.count = 0;
        counter.broadcaster.dispatchPendingMessages();
        return counter.count;
    }
}

//==============================================================================
TEST (PluginSnapshot, RecallRestoresParametersAndTheStateChunk)
{
    GainPlugin p;
    // The parameters and the container are used without further checks below, so a fixture that is
    // not ready has to end the test here.
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.sideChain->setValue (0.7f);
    p.container->setCurrentProgram (2);

    PluginSnapshot snapshot;
    ASSERT_TRUE (snapshot.store (p.container.get(), false, false));
    EXPECT_EQ (snapshot.getPluginTypeId(), p.container->getPluginIdentifier());
    EXPECT_EQ (snapshot.getProcessorId(), 4711);
    EXPECT_EQ (snapshot.getNumValues(), p.numParameters());
    EXPECT_EQ (snapshot.getLoadedPreset(), 2);
    EXPECT_FALSE (snapshot.getChunkData().isEmpty());

    // The same snapshot without parameter values: only its chunk can bring the gain back.
    auto chunkOnlyTree = snapshot.toValueTree();
    // The emptied node stays in the tree, so this snapshot is read as one that has a parameters
    // child but no values.
    chunkOnlyTree.getChildWithName ("parameters").removeAllProperties (nullptr);
    PluginSnapshot chunkOnly;
    chunkOnly.fromValueTree (chunkOnlyTree, false);

    // Each source must be able to restore the gain alone. The last case is the control: with no
    // values and the chunk not loaded, the 0.9 set before the recall stays, which shows that the
    // 0.3 of the other cases comes from the recall.
    struct Case { const char* what; PluginSnapshot* snapshot; bool loadChunk; float gain; };
    const Case cases[] {
        { "values and chunk",      &snapshot,  true,  0.3f },
        { "values only",           &snapshot,  false, 0.3f },
        { "chunk only",            &chunkOnly, true,  0.3f },
        { "neither",               &chunkOnly, false, 0.9f },
    };

    for (auto& c : cases)
    {
        // The previous case may have left the gain at 0.3 already, so it is moved away from the
        // stored value before each recall.
        p.gain->setValue (0.9f);
        c.snapshot->recall (p.container.get(), c.loadChunk, nullptr);
        EXPECT_FLOAT_EQ (p.gain->getValue(), c.gain) << c.what;
    }
}

TEST (PluginSnapshot, RecallSetsTheStoredValuesAndLeavesParametersWithoutOne)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());
    const int n = p.numParameters();
    // The first case stores n - 1 values and needs at least one parameter with a value and one
    // without. With n = 2 it stores one value, so index 0 is recalled and index 1 keeps its own.
    ASSERT_GE (n, 2);

    struct Case { const char* what; int stored; };
    const Case cases[] {
        { "fewer values than parameters: the others keep their value", n - 1 },
        { "more values than parameters: the extra ones reach nothing", n + 2 },
    };

    for (auto& c : cases)
    {
        juce::Array<double> values;
        for (int i = 0; i < c.stored; ++i)
            values.add (0.25);

        // Starts at a value other than the stored 0.25, so each parameter shows by itself whether
        // the recall reached it.
        for (auto* parameter : p.container->getPluginParameters())
            parameter->setValue (0.75f);

        PluginSnapshot snapshot;
        snapshot.fromValueTree (snapshotTree ("s", 1, p.container->getPluginIdentifier(), values), false);
        // The chunk is left out, so the stored values alone decide the result.
        snapshot.recall (p.container.get(), false, nullptr);

        EXPECT_EQ (snapshot.getNumValues(), c.stored) << c.what << ": the stored values stay for the next recall";

        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ (p.container->getPluginParameters()[i]->getValue(), i < c.stored ? 0.25f : 0.75f) << c.what << " " << i;

        // Recalled again: the same.
        snapshot.recall (p.container.get(), false, nullptr);
        // The last parameter is the one on which the cases differ: with n - 1 stored values index
        // n - 1 has none and stays at 0.75, with n + 2 it has one and ends at 0.25.
        EXPECT_FLOAT_EQ (p.container->getPluginParameters()[n - 1]->getValue(), c.stored < n ? 0.75f : 0.25f) << c.what;
    }
}

TEST (PluginSnapshot, HeldParametersKeepTheirValueThroughTheChunk)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.sideChain->setValue (0.3f);
    PluginSnapshot snapshot;
    snapshot.store (p.container.get(), false, false);

    // The keys are parameter indices. The gain is entered as held; the side chain has an entry
    // too, but with false, and must be recalled as if it were not held. This shows that the value
    // of the entry counts and not its mere presence.
    juce::HashMap<int, bool> held;
    held.set (p.indexOf (p.gain), true);
    held.set (p.indexOf (p.sideChain), false);

    // The chunk also holds the gain; a held parameter gets back the value it had before the chunk.
    for (const bool loadChunk : { true, false })
    {
        // Both start away from the stored 0.3 in each pass, since the pass before left the side
        // chain there. Afterwards the gain must still be at 0.8 and the side chain back at 0.3,
        // whether or not the chunk was loaded.
        p.gain->setValue (0.8f);
        p.sideChain->setValue (0.8f);

        snapshot.recall (p.container.get(), loadChunk, &held);

        EXPECT_FLOAT_EQ (p.gain->getValue(), 0.8f) << loadChunk;
        EXPECT_FLOAT_EQ (p.sideChain->getValue(), 0.3f) << loadChunk;
    }
}

TEST (PluginSnapshot, RecallLeavesIsolatedAndForeignProcessorsAlone)
{
    // Declared before the plug-in, which is given a plain pointer to it, so that the plug-in is
    // destroyed first.
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    GainPlugin p (model.get());
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.list().addNewSnapshot ("mine");
    auto* mine = p.list().getSnapshot (0);

    // Its single value, 0.6, belongs to the first parameter. The check on the gain below relies on
    // the gain being that parameter.
    PluginSnapshot foreign;
    foreign.fromValueTree (snapshotTree ("other", 1, "VST-Other Plugin-1234-5678", { 0.6 }), false);

    // Isolation wins over everything: the second case has a matching type and forceSnapshots on,
    // and still nothing is applied. The setting matters only for a snapshot of another type.
    struct Case { const char* what; SnapshotBase* snapshot; bool isolated; bool force; bool applies; };
    const Case cases[] {
        { "own snapshot",                          mine,     false, true,  true },
        { "isolated",                              mine,     true,  true,  false },
        { "other type, forceSnapshots on",         &foreign, false, true,  true },
        { "other type, forceSnapshots off",        &foreign, false, false, false },
    };

    for (auto& c : cases)
    {
        TestAppContext::settings().setValue ("forceSnapshots", c.force);
        p.container->setIsolated (c.isolated, false);
        p.gain->setValue (0.9f);
        // A foreign recall that runs clears the active snapshot, so each case sets it again and
        // can then tell "cleared" from "left alone".
        p.list().setActiveSnapshot (mine);

        c.snapshot->recall (p.container.get(), false, nullptr);

        // The limit lies between the 0.9 set above and both values a recall can bring, 0.3 from
        // the own snapshot and 0.6 from the foreign one, so one comparison serves all cases.
        EXPECT_EQ (p.gain->getValue() < 0.85f, c.applies) << c.what;
        // A recall that ran leaves the list on this snapshot, or on none for a non-member.
        EXPECT_EQ (p.list().getActiveSnapshot(), c.applies ? (c.snapshot == mine ? mine : nullptr) : mine) << c.what;
    }

    // A processor that is not a plug-in container: storing from it reports failure by returning
    // false, and recalling to it has no result to report.
    TestProcessor notAPlugin;
    EXPECT_FALSE (foreign.store (&notAPlugin, false, false));
    foreign.recall (&notAPlugin, true, nullptr);   // nothing to do, nothing to break
}

TEST (PluginSnapshot, AnEmptyChunkNeverReachesThePlugin)
{
    // The placeholder of a missing plug-in keeps the state it was given, so that it is written
    // back with the project: restoring "no chunk" must not wipe it.
    juce::PluginDescription missing;
    missing.name = missing.descriptiveName = "Gone";
    missing.pluginFormatName = "VST3";
    missing.fileOrIdentifier = "/nowhere/Gone.vst3";
    missing.uniqueId = 42;

    PluginContainer container (std::make_unique<DummyPlugin> (missing), nullptr);
    // The 12 is the length of the text without its terminating zero, so the comparison below is
    // over exactly these bytes.
    const juce::MemoryBlock kept ("stored state", 12);
    container.setStateInformation (kept.getData(), (int) kept.getSize());

    PluginSnapshot empty;
    empty.fromValueTree (snapshotTree ("no chunk", 1, container.getPluginIdentifier(), {}), false);
    // The chunk is asked for here, so it is its emptiness, and not the flag, that must keep it
    // from the container.
    empty.recall (&container, true, nullptr);

    juce::MemoryBlock after;
    container.getStateInformation (after);
    EXPECT_EQ (after, kept);

    // A stored chunk is restored.
    PluginSnapshot withChunk;
    withChunk.store (&container, false, false);
    const juce::MemoryBlock other ("other", 5);
    // Replaces the state first, so that finding the kept bytes afterwards can only be the work of
    // the recall.
    container.setStateInformation (other.getData(), (int) other.getSize());
    withChunk.recall (&container, true, nullptr);
    container.getStateInformation (after);
    EXPECT_EQ (after, kept);
}

TEST (PluginSnapshot, AStateChunkDamagedOnDiskNeverReachesThePlugin)
{
    // A chunk saved with its check and damaged afterwards (see DamagedPluginState.h: given to
    // the plug-in, it takes the program down) is dropped when read; the snapshot's values apply.
    const auto chunk = testGainState();
    const auto damaged = damagedTestGainState();

    GainPlugin p;
    ASSERT_TRUE (p.ready());

    // Read without a check, as a file written before there was one, and written again with it.
    auto oldTree = snapshotTree ("stored", 1, p.container->getPluginIdentifier(), {});
    // No chunkHash is set, and the chunk is accepted all the same. Writing the snapshot out again
    // adds the check, and the cases below reuse that tree.
    oldTree.setProperty ("chunkData", chunk, nullptr);
    PluginSnapshot old;
    old.fromValueTree (oldTree, false);
    const auto tree = old.toValueTree();
    ASSERT_TRUE (tree["chunkHash"].isString());

    p.gain->setValue (0.8f);
    old.recall (p.container.get(), true, nullptr);
    // The gain held in the chunk is measured rather than written down here. It has to differ from
    // 0.8, because 0.8 is what the cases below take as the sign that the chunk was not applied.
    const auto storedGain = p.gain->getValue();
    ASSERT_NE (storedGain, 0.8f);

    // A void hash stands for a tree without the property. A missing check is accepted, but one
    // that is present must be a string and fit the bytes: the number 12345 is a failed check, not
    // a missing one.
    struct Case { const char* what; juce::MemoryBlock chunk; juce::var hash; bool used; };
    const Case cases[] {
        { "intact, with its check",           chunk,   tree["chunkHash"],    true },
        { "intact, saved before the check",   chunk,   {},                   true },
        { "two bytes changed",                damaged, tree["chunkHash"],    false },
        { "a check of another type",          chunk,   12345,                false },
        { "the check of another chunk",       chunk,   "0123456789abcdef",   false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A ValueTree is a reference to shared data, so setting properties without a copy would
        // carry one case over into the next.
        auto read = tree.createCopy();
        read.setProperty ("chunkData", c.chunk, nullptr);

        if (c.hash.isVoid())
            read.removeProperty ("chunkHash", nullptr);
        else
            read.setProperty ("chunkHash", c.hash, nullptr);

        PluginSnapshot snapshot;
        snapshot.fromValueTree (read, false);
        // A refused chunk is read as an empty one, and recalling an empty chunk leaves the
        // plug-in's state alone, which is why the gain stays at 0.8 below.
        EXPECT_EQ (snapshot.getChunkData(), c.used ? chunk : juce::MemoryBlock());

        p.gain->setValue (0.8f);
        snapshot.recall (p.container.get(), true, nullptr);
        EXPECT_FLOAT_EQ (p.gain->getValue(), c.used ? storedGain : 0.8f);
    }

    // The values of a snapshot whose chunk was dropped still reach the plug-in.
    auto withValue = tree.createCopy();
    // The tree still has the check of the intact chunk, so these bytes fail it and only the side
    // chain value is left to recall.
    withValue.setProperty ("chunkData", damaged, nullptr);
    withValue.getChildWithName ("parameters").setProperty ("P" + juce::String (p.indexOf (p.sideChain)), 0.25, nullptr);
    PluginSnapshot valuesOnly;
    valuesOnly.fromValueTree (withValue, false);
    p.sideChain->setValue (0.9f);
    valuesOnly.recall (p.container.get(), true, nullptr);
    EXPECT_FLOAT_EQ (p.sideChain->getValue(), 0.25f);

    // A chunk put into a stored tree carries its own check.
    PluginSnapshot fromReplaced;
    // The check is made from the chunk passed in, so even the damaged bytes are read back here. It
    // tells whether the bytes changed after they were written, not whether a plug-in can use them.
    // For that reason this snapshot is only read and never recalled.
    fromReplaced.fromValueTree (PluginSnapshot::withChunkAndProcessorId (tree, damaged, 12), false);
    EXPECT_EQ (fromReplaced.getChunkData(), damaged);
    // With an empty chunk the check has to go as well; the source tree had one, which would
    // otherwise describe bytes that are no longer there.
    EXPECT_FALSE (PluginSnapshot::withChunkAndProcessorId (tree, {}, 12).hasProperty ("chunkHash"));
}

TEST (PluginSnapshot, FadeStepsMoveTowardTheStoredValueWithoutOvershoot)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    const int g = p.indexOf (p.gain);
    const int s = p.indexOf (p.sideChain);

    // A step carries its own sign and is added to the current value, with the stored value as the
    // limit: 0.45 + 0.1 would be 0.55 and stops at 0.5, while 0.2 + 0.1 gives 0.3. At the target a
    // step that is not zero must not move the parameter either.
    struct Case { const char* what; float current, target, step, expected; };
    const Case cases[] {
        { "a step that would pass the target stops on it",  0.45f, 0.5f,  0.1f,  0.5f },
        { "downward too",                                   0.55f, 0.5f, -0.1f,  0.5f },
        { "an ordinary step",                               0.2f,  0.5f,  0.1f,  0.3f },
        { "a parameter at its target stays",                0.5f,  0.5f,  0.0f,  0.5f },
        { "a parameter at its target stays however it steps", 0.5f, 0.5f,  0.1f,  0.5f },
    };

    for (auto& c : cases)
    {
        juce::Array<double> values;
        for (int i = 0; i < p.numParameters(); ++i)
            values.add (i == g ? c.target : 0.0);

        PluginSnapshot snapshot;
        snapshot.fromValueTree (snapshotTree ("fade", 1, p.container->getPluginIdentifier(), values), false);

        p.gain->setValue (c.current);
        juce::Array<float> steps;
        // The steps end at the gain, so parameters after it have no entry. Applying them must
        // accept an array shorter than the parameter list.
        steps.insertMultiple (0, 0.0f, g + 1);
        steps.set (g, c.step);

        snapshot.applyParameterSteps (p.container.get(), steps, nullptr);
        // Compared with a tolerance, as a sum such as 0.2 + 0.1 in floats need not be exactly the
        // written 0.3.
        EXPECT_NEAR (p.gain->getValue(), c.expected, 1.0e-6f) << c.what;
    }

    // A whole fade of 100 ms in 5 ms steps, as a cue runs it: 20 steps, monotonic, ending on the
    // stored values exactly, and staying there when the tick runs a few more times.
    juce::Array<double> values;
    for (int i = 0; i < p.numParameters(); ++i)
        values.add (i == g ? 0.9 : (i == s ? 0.1 : 0.0));

    PluginSnapshot target;
    target.fromValueTree (snapshotTree ("fade", 1, p.container->getPluginIdentifier(), values), false);

    p.gain->setValue (0.2f);
    p.sideChain->setValue (0.6f);
    const int numSteps = 100 / 5;

    juce::Array<float> steps;
    // The step is the distance divided by the number of ticks: (0.9 - 0.2) / 20 = 0.035 for the
    // gain and (0.1 - 0.6) / 20 = -0.025 for the side chain.
    for (int i = 0; i < p.numParameters(); ++i)
        steps.add ((float) (target.getValue (i) - p.container->getPluginParameters()[i]->getValue()) / (float) numSteps);

    // The other parameters have 0.0 as their stored value and may have a step toward it. Holding
    // them keeps the fade to the two that are checked.
    juce::HashMap<int, bool> held;
    for (int i = 0; i < p.numParameters(); ++i)
        held.set (i, i != g && i != s);

    float lastGain = p.gain->getValue(), lastSide = p.sideChain->getValue();

    // Rounding in twenty float additions can leave a value just short of its target or carry it
    // just past. The limit at the stored value takes care of the second, and the three extra ticks
    // close a gap and show that nothing moves on afterwards.
    for (int step = 0; step < numSteps + 3; ++step)
    {
        target.applyParameterSteps (p.container.get(), steps, &held);

        // The bounds are checked on each tick and not only at the end, so a step that overshoots
        // and comes back is noticed too.
        EXPECT_GE (p.gain->getValue(), lastGain);
        EXPECT_LE (p.gain->getValue(), 0.9f);
        EXPECT_LE (p.sideChain->getValue(), lastSide);
        EXPECT_GE (p.sideChain->getValue(), 0.1f);
        lastGain = p.gain->getValue();
        lastSide = p.sideChain->getValue();
    }

    EXPECT_FLOAT_EQ (p.gain->getValue(), 0.9f);
    EXPECT_FLOAT_EQ (p.sideChain->getValue(), 0.1f);
}

//==============================================================================
TEST (PluginSnapshot, TreeKeepsEveryFieldWithItsStoredKind)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.container->setCurrentProgram (1);

    PluginSnapshot original;
    original.store (p.container.get(), false, false);
    original.setName ("Verse", false);

    const auto tree = original.toValueTree();
    EXPECT_TRUE (tree.hasType ("PluginSnapshot"));
    // The kinds are checked as well as the values, because a ValueTree written to a stream records
    // the kind of each property. A field that turned from int64 to int would change the files
    // although its number stayed the same.
    EXPECT_TRUE (tree["uId"].isInt64());
    EXPECT_TRUE (tree["updateTime"].isInt64());
    EXPECT_TRUE (tree["SnapshotIdTag"].isInt64());
    EXPECT_TRUE (tree["loadedPreset"].isInt());
    EXPECT_TRUE (tree["chunkData"].isBinaryData());
    EXPECT_TRUE (tree.getChildWithName ("parameters")["P0"].isDouble());
    // One property for each parameter, with nothing else in the node, so its count can be compared
    // directly.
    EXPECT_EQ (tree.getChildWithName ("parameters").getNumProperties(), p.numParameters());

    struct Case { bool readId; };
    for (auto c : { Case { true }, Case { false } })
    {
        PluginSnapshot copy;
        // Noted before reading: with readId false the snapshot must keep the id it was created
        // with, while all the other fields below are taken from the tree in both cases.
        const int freshId = copy.getSnapshotId();
        copy.fromValueTree (tree, c.readId);

        EXPECT_EQ (copy.getName(), "Verse");
        EXPECT_EQ (copy.getSnapshotId(), c.readId ? original.getSnapshotId() : freshId);
        EXPECT_EQ (copy.getProcessorId(), 4711);
        EXPECT_EQ (copy.getPluginTypeId(), original.getPluginTypeId());
        EXPECT_EQ (copy.getLoadedPreset(), 1);
        EXPECT_EQ (copy.getChunkData(), original.getChunkData());
        EXPECT_EQ (copy.getUpdateTime(), original.getUpdateTime());
        EXPECT_EQ (copy.getNumValues(), original.getNumValues());
        // Compared exactly, since the values are written as doubles and must not lose anything on
        // the way.
        for (int i = 0; i < original.getNumValues(); ++i)
            EXPECT_EQ (copy.getValue (i), original.getValue (i));
    }

    // Hand-made trees: no chunk, a chunk that is not binary, no parameter values, another type.
    auto handMade = snapshotTree ("hand", 5, "VST3-x-1-2", {});
    // Text in place of binary data is treated as no chunk, and the rest of the snapshot is still
    // read.
    handMade.setProperty ("chunkData", "not binary", nullptr);

    PluginSnapshot read;
    read.fromValueTree (handMade, true);
    EXPECT_TRUE (read.getChunkData().isEmpty());
    EXPECT_FALSE (read.getHasValues());
    EXPECT_EQ (read.getSnapshotId(), 5);

    // A tree of another type and an invalid one are both ignored as a whole, so the name from the
    // first read is still there.
    read.fromValueTree (juce::ValueTree ("SomethingElse"), true);
    read.fromValueTree ({}, true);
    EXPECT_EQ (read.getName(), "hand");

    // A snapshot without values written and read again still has none.
    PluginSnapshot again;
    // Having no values must survive the round trip as such. If it came back as a list of zeros,
    // the next recall would pull the parameters down to 0.
    again.fromValueTree (read.toValueTree(), true);
    EXPECT_FALSE (again.getHasValues());
}

TEST (PluginSnapshot, CopyWithoutValuesDoesNotZeroThePlugin)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    PluginSnapshot chunkOnly;
    chunkOnly.fromValueTree (snapshotTree ("chunk only", 5, p.container->getPluginIdentifier(), {}), true);

    PluginSnapshot copy;
    copy.copyFrom (chunkOnly, true);

    p.gain->setValue (0.6f);
    // The chunk is not loaded, so only values could move the gain. A copy that turned "no values"
    // into zeros would bring it from 0.6 to 0.
    copy.recall (p.container.get(), false, nullptr);
    EXPECT_FLOAT_EQ (p.gain->getValue(), 0.6f);
}

TEST (PluginSnapshot, FileRoundTripThroughTheListDialogs)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    p.gain->setValue (0.3f);
    p.list().addNewSnapshot ("Chorus");
    auto* stored = dynamic_cast<PluginSnapshot*> (p.list().getSnapshot (0));
    ASSERT_NE (stored, nullptr);

    const auto file = scratchFile ("chorus.snp2");
    auto& prompts = ScriptedPrompts::current();
    // The answer is queued before the call that asks, because the dialog is answered while that
    // call runs.
    prompts.expectFile (ModalPrompts::Kind::saveFile, file);
    p.list().saveSnapshotToFile (0);

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (prompts.getRequests().back().title, "Save Snapshot To File");
    EXPECT_EQ (prompts.getRequests().back().filePatterns, "*.snp2");

    // Exactly one tree, nothing after it.
    juce::FileInputStream in (file);
    const auto tree = juce::ValueTree::readFromStream (in);
    EXPECT_TRUE (tree.isEquivalentTo (stored->toValueTree()));
    EXPECT_TRUE (in.isExhausted());

    // Loading it twice gives two snapshots; the file's id is taken (by the stored snapshot), so
    // each gets a fresh one of its own and the stored snapshot is still the one found by it.
    ChangeCounter changes (p.list());
    for (int i = 0; i < 2; ++i)
    {
        prompts.expectFile (ModalPrompts::Kind::openFile, file);
        p.list().loadSnapshotFromFile();
        // Delivered after each load, so the count applies to that load alone; both loads together
        // would merge into a single message.
        EXPECT_EQ (deliverChanges (changes), 1);
    }

    ASSERT_EQ (p.list().getNumSnapshots(), 3);
    EXPECT_EQ (prompts.getRequests().back().title, "Load Snapshot From File");

    for (int i = 1; i < 3; ++i)
    {
        auto* loaded = dynamic_cast<PluginSnapshot*> (p.list().getSnapshot (i));
        // Three snapshots now come from the same data. Looking each one up by its id shows that
        // the new ids differ from the stored one and from each other, as a shared id could lead to
        // only one of them.
        EXPECT_NE (loaded->getSnapshotId(), stored->getSnapshotId());
        EXPECT_GT (loaded->getSnapshotId(), 0);
        EXPECT_EQ (p.list().getSnapshotById (loaded->getSnapshotId()), loaded);
        EXPECT_EQ (loaded->getName(), "Chorus");
        EXPECT_EQ (loaded->getChunkData(), stored->getChunkData());
        EXPECT_EQ (loaded->getPluginTypeId(), stored->getPluginTypeId());
        EXPECT_EQ (loaded->getValue (p.indexOf (p.gain)), stored->getValue (p.indexOf (p.gain)));
    }

    EXPECT_EQ (p.list().getSnapshotById (stored->getSnapshotId()), stored);
    EXPECT_EQ (p.list().getActiveSnapshot(), stored) << "loaded snapshots are not made active";

    // A cancelled chooser saves and loads nothing.
    prompts.expect (ModalPrompts::Kind::openFile, {});
    p.list().loadSnapshotFromFile();
    prompts.expect (ModalPrompts::Kind::saveFile, {});
    p.list().saveSnapshotToFile (0);
    EXPECT_EQ (p.list().getNumSnapshots(), 3);
}

TEST (PluginSnapshot, UnreadableFilesAreRefusedWithAMessage)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    PluginSnapshot good;
    good.store (p.container.get(), false, false);
    // The valid bytes are the base for the broken ones below, which therefore differ from a good
    // file in one respect only.
    juce::MemoryOutputStream goodBytes;
    good.toValueTree().writeToStream (goodBytes);
    const auto valid = goodBytes.getMemoryBlock();

    juce::MemoryOutputStream otherType;
    juce::ValueTree ("Chain").writeToStream (otherType);

    // A tree that claims a billion properties, and one whose chunk claims more bytes than follow.
    juce::MemoryOutputStream hugeCount;
    // A ValueTree stream starts with the type name and the number of properties. This one ends
    // right there, so a reader that went by the count would work through a billion properties that
    // do not exist.
    hugeCount.writeString ("PluginSnapshot");
    hugeCount.writeCompressedInt (1000000000);

    juce::MemoryBlock bigChunk (valid);
    // The key is nine characters and a terminating zero, so chunkAt + 10 is the first byte after
    // it. The assertion below matters for the writes: from a result of -1 they would start at byte
    // 9, inside the type name.
    const auto chunkAt = indexOfText (valid, "chunkData");   // the binary follows the key
    ASSERT_GT (chunkAt, 0);
    bigChunk[(size_t) chunkAt + 10] = (char) 0x84;   // a four-byte size...
    bigChunk[(size_t) chunkAt + 11] = bigChunk[(size_t) chunkAt + 12] = bigChunk[(size_t) chunkAt + 13] = (char) 0xff;
    bigChunk[(size_t) chunkAt + 14] = (char) 0x7f;   // ...of some 2 GB

    struct Case { const char* what; juce::MemoryBlock bytes; bool create; };
    const Case cases[] {
        { "missing file",            {},                                         false },
        { "empty file",              {},                                         true },
        { "text",                    juce::MemoryBlock ("not a snapshot", 14),   true },
        { "truncated",               juce::MemoryBlock (valid.getData(), valid.getSize() / 2), true },
        { "another tree",            otherType.getMemoryBlock(),                 true },
        { "huge property count",     hugeCount.getMemoryBlock(),                 true },
        { "chunk larger than file",  bigChunk,                                   true },
    };

    auto& prompts = ScriptedPrompts::current();

    for (auto& c : cases)
    {
        const auto file = scratchFile ("bad.snp2");
        // All cases share one path, and the case of the missing file needs it to be really absent.
        file.deleteFile();
        if (c.create)
            file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

        PluginSnapshot target;
        EXPECT_FALSE (target.loadFromFile (file)) << c.what;

        // Taken after the direct load above, so the one request that is added comes from the list,
        // which shows the message; loadFromFile itself reports by its return value.
        const auto before = prompts.getRequests().size();
        p.list().loadSnapshotFile (file);

        EXPECT_EQ (p.list().getNumSnapshots(), 0) << c.what;
        ASSERT_EQ (prompts.getRequests().size(), before + 1) << c.what;
        EXPECT_EQ (prompts.getRequests().back().kind, ModalPrompts::Kind::message) << c.what;
        EXPECT_TRUE (prompts.getRequests().back().message.contains (file.getFullPathName())) << c.what;
    }

    // Not regular files: a FIFO (reading it would wait for a writer) and a link to an endless
    // device (which reports a size of 0): refused without reading.
    const auto fifo = scratchFile ("fifo.snp2");
    // mkfifo fails when the path already exists, so a leftover of an earlier run has to go first.
    fifo.deleteFile();
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = scratchFile ("zero.snp2");
    zero.deleteFile();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    // A loader that began to read either of these might never return, so a failure here can show
    // as a test that hangs rather than as a failed expectation.
    for (auto& file : { fifo, zero })
    {
        PluginSnapshot target;
        EXPECT_FALSE (target.loadFromFile (file)) << file.getFileName();
    }
}

TEST (PluginSnapshot, SnapshotOfAnotherTypeLoadsOnlyWhenTheUserAgrees)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    PluginSnapshot foreign;
    foreign.fromValueTree (snapshotTree ("EQ", 77, "VST-3 Band EQ-1234-5678", { 0.5 }), true);
    const auto file = scratchFile ("eq.snp2");
    ASSERT_TRUE (foreign.saveToFile (file));

    auto& prompts = ScriptedPrompts::current();
    // Cancel is tried first, while the list is still empty, so that the count shows that nothing
    // was added.
    prompts.expectCancel();
    p.list().loadSnapshotFile (file);
    EXPECT_EQ (p.list().getNumSnapshots(), 0);
    EXPECT_EQ (prompts.getRequests().back().title, "Wrong snapshot type");
    // The text is compared word for word, with the plug-in's name inserted, so a change of the
    // wording has to be made here as well.
    EXPECT_EQ (prompts.getRequests().back().message,
               "The snapshot was created with a different kind of plugin and may not loaded ok to Velunor Test Gain. Do you want to load anyway?");

    prompts.expectOk();
    p.list().loadSnapshotFile (file);
    ASSERT_EQ (p.list().getNumSnapshots(), 1);
    // The id from the file is kept because no snapshot in this list uses it yet. It would be
    // replaced only if it were taken, as in the round trip above.
    EXPECT_EQ (p.list().getSnapshot (0)->getSnapshotId(), 77);
}

TEST (PluginSnapshot, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    p.list().addNewSnapshot ("A");
    auto& prompts = ScriptedPrompts::current();

    // A folder that cannot exist (its parent is a file).
    const auto blocker = scratchFile ("plain file");
    blocker.replaceWithText ("x");
    // The chooser itself succeeds here, and the write afterwards fails. The last request is
    // therefore the error message, which has the same title as the save dialog.
    prompts.expectFile (ModalPrompts::Kind::saveFile, blocker.getChildFile ("a.snp2"));
    p.list().saveSnapshotToFile (0);
    EXPECT_EQ (prompts.getRequests().back().kind, ModalPrompts::Kind::message);
    EXPECT_EQ (prompts.getRequests().back().title, "Save Snapshot To File");

#if JUCE_LINUX
    // A write that the file system refuses half way (a file-size limit, as a full disk would):
    // the old file stays as it was and no temporary file is left.
    const auto file = scratchFile ("kept.snp2");
    const juce::String oldContent ("the snapshot saved before");
    file.replaceWithText (oldContent);

    PluginSnapshot large;
    auto tree = snapshotTree ("large", 1, p.container->getPluginIdentifier(), { 0.5 });
    // Four times the limit of 64 KiB set below, so the write starts normally and fails only after
    // part of the data has been written.
    juce::MemoryBlock chunk (256 * 1024, true);
    tree.setProperty ("chunkData", chunk, nullptr);
    large.fromValueTree (tree, true);

    // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit returns
    // an error instead, which is the failure wanted here.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    getrlimit (RLIMIT_FSIZE, &previousLimit);
    rlimit limit = previousLimit;
    // Only the soft limit is lowered. A process without special rights can raise it again up to
    // the hard limit, but could not undo a lowered hard limit.
    limit.rlim_cur = 64 * 1024;
    setrlimit (RLIMIT_FSIZE, &limit);

    // The result is kept and checked later, because the limit applies to the whole process and
    // would also hit output written by a failing expectation. Limit and signal handler are
    // therefore put back first.
    const bool written = large.saveToFile (file);

    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), oldContent);
    // The pattern also matches a temporary file whose name starts like the target's, so one left
    // behind would make the count 2.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "kept*"), 1);

    // Without the limit the new snapshot replaces the old file.
    EXPECT_TRUE (large.saveToFile (file));
    PluginSnapshot back;
    EXPECT_TRUE (back.loadFromFile (file));
    EXPECT_EQ (back.getChunkData(), chunk);
#endif
}

//==============================================================================
TEST (PluginSnapshotList, NamesAndOrder)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());
    auto& list = p.list();
    auto& prompts = ScriptedPrompts::current();

    // Added out of order on purpose: each addition has to sort the list anew.
    for (auto* name : { "b", "A", "c" })
        list.addNewSnapshot (name);

    EXPECT_EQ (namesOf (list), juce::StringArray ("A", "b", "c"));
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "c") << "the new snapshot is the active one";

    // An empty name proposes "Snapshot " and the count plus one.
    prompts.expectName ("a2");
    list.addNewSnapshot ({});
    EXPECT_EQ (prompts.getRequests().back().title, "New Snapshot");
    EXPECT_EQ (prompts.getRequests().back().text, "Snapshot 4");
    EXPECT_EQ (namesOf (list), juce::StringArray ("A", "a2", "b", "c"));

    prompts.expect (ModalPrompts::Kind::nameBox, {});
    list.addNewSnapshot ({});
    EXPECT_EQ (list.getNumSnapshots(), 4) << "a cancelled name adds nothing";

    // Rename re-sorts, also when cancelled (and broadcasts either way).
    ChangeCounter changes (list);
    prompts.expectName ("Z");
    // Index 0 is "A". The box proposes the current name, and the new name moves the snapshot from
    // the first place to the last.
    list.renameSnapshot (0);
    EXPECT_EQ (prompts.getRequests().back().title, "Rename Snapshot");
    EXPECT_EQ (prompts.getRequests().back().text, "A");
    // This order shows that the sort ignores case: by character codes the capital "Z" would come
    // before "a2".
    EXPECT_EQ (namesOf (list), juce::StringArray ("a2", "b", "c", "Z"));
    EXPECT_EQ (deliverChanges (changes), 1);

    prompts.expect (ModalPrompts::Kind::nameBox, {});
    list.renameSnapshot (0);
    EXPECT_EQ (namesOf (list), juce::StringArray ("a2", "b", "c", "Z"));
    EXPECT_EQ (deliverChanges (changes), 1);

    // Delete: Cancel keeps and stays silent; OK deletes the active one and leaves none active.
    list.setActiveSnapshot (list.getSnapshot (1));
    // Making a snapshot active may leave a message pending. It is delivered here so that the count
    // of 0 below speaks for the cancelled deletion alone.
    deliverChanges (changes);

    prompts.expectCancel();
    list.deleteSnapshot (1);
    EXPECT_EQ (list.getNumSnapshots(), 4);
    EXPECT_EQ (deliverChanges (changes), 0);
    EXPECT_EQ (prompts.getRequests().back().title, "Delete Plugin Snapshot");
    EXPECT_EQ (prompts.getRequests().back().message, "Do you want to delete the Plugin Snapshot b?");

    prompts.expectOk();
    // Removes "a2", which moves "b" from index 1 to 0. The active snapshot must follow the
    // snapshot itself and not the old index.
    list.deleteSnapshot (0);
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "b") << "deleting another keeps the active one";

    prompts.expectOk();
    list.deleteSnapshot (list.getActiveSnapshotIndex());
    EXPECT_EQ (list.getActiveSnapshot(), nullptr);
    EXPECT_EQ (list.getActiveSnapshotIndex(), -1);
    EXPECT_EQ (namesOf (list), juce::StringArray ("c", "Z"));
    // Two deletions were made since the last delivery, and their changes arrive as one message.
    EXPECT_EQ (deliverChanges (changes), 1);

    list.deleteSnapshot (7);   // out of range: no question, a sort and a broadcast
    EXPECT_EQ (deliverChanges (changes), 1);
}

TEST (PluginSnapshotList, RecallUpdateAndTheCueThatDroveTheProcessor)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    GainPlugin p (model.get());
    ASSERT_TRUE (p.ready());
    auto& list = p.list();
    auto& prompts = ScriptedPrompts::current();

    p.gain->setValue (0.2f);
    list.addNewSnapshot ("low");
    p.gain->setValue (0.8f);
    list.addNewSnapshot ("high");

    Cue cue;
    p.container->setTriggeringCue (&cue);

    ChangeCounter changes (list);
    // The list is sorted, so "high" is at index 0 and "low" at 1, although "low" was added first.
    list.recallSnapshot (1, true);
    EXPECT_FLOAT_EQ (p.gain->getValue(), 0.2f);
    EXPECT_EQ (list.getActiveSnapshot()->getName(), "low");
    EXPECT_TRUE (cue.isStopRequested()) << "a cue fading the processor stops";
    EXPECT_GE (deliverChanges (changes), 1);

    // An index outside the list recalls nothing but still clears the active snapshot and tells the
    // listeners.
    list.recallSnapshot (5, true);
    EXPECT_EQ (list.getActiveSnapshot(), nullptr);
    EXPECT_EQ (deliverChanges (changes), 1);

    // Update: the answer to "Update Snapshot" is reported.
    p.gain->setValue (0.5f);
    const int low = 1;

    prompts.expectCancel();
    // A refused update returns false and leaves the stored 0.2 as it was, although the plug-in is
    // at 0.5 by now.
    EXPECT_FALSE (list.updateSnapshot (low, true));
    EXPECT_EQ (prompts.getRequests().back().message, "Do you want to update low?");
    EXPECT_FLOAT_EQ ((float) list.getSnapshot (low)->getValue (p.indexOf (p.gain)), 0.2f);

    prompts.expectOk();
    EXPECT_TRUE (list.updateSnapshot (low, true));
    EXPECT_FLOAT_EQ ((float) list.getSnapshot (low)->getValue (p.indexOf (p.gain)), 0.5f);
    // No snapshot was active after the recall with index 5, so the update itself has made this one
    // active. The call of updateActiveSnapshot below depends on that.
    EXPECT_EQ (list.getActiveSnapshotIndex(), low);

    // An index outside the list is answered with false, just like a refusal by the user.
    EXPECT_FALSE (list.updateSnapshot (9, true));

    // With the confirmation switched off no answer is queued, and the update has to go through
    // without asking.
    TestAppContext::settings().setValue ("PluginSnapshotConfirm", false);
    p.gain->setValue (0.6f);
    list.updateActiveSnapshot();   // no question now
    EXPECT_FLOAT_EQ ((float) list.getSnapshot (low)->getValue (p.indexOf (p.gain)), 0.6f);
    EXPECT_EQ (list.getActiveSnapshotIndex(), low);

    // The cue was created after the plug-in and is destroyed before it, so the container must let
    // go of the pointer while the cue still exists.
    p.container->setTriggeringCue (nullptr);
}

TEST (PluginSnapshotList, CopiesFromOtherPlugins)
{
    // Two instances of the same type, so that copying between their lists is allowed and only the
    // foreign snapshot below is refused.
    GainPlugin p, q;
    ASSERT_TRUE (p.ready() && q.ready());

    p.list().addNewSnapshot ("x");
    q.list().addNewSnapshot ("y");
    auto* source = p.list().getSnapshot (0);

    q.list().addCopyOfSnapshot (source);
    ASSERT_EQ (q.list().getNumSnapshots(), 2);
    auto* copy = q.list().getSnapshot (1);
    EXPECT_EQ (copy->getName(), "x") << "appended, not sorted";
    // The copy needs an id of its own, because source and copy exist side by side from now on. The
    // active snapshot of the receiving list stays "y".
    EXPECT_NE (copy->getSnapshotId(), source->getSnapshotId());
    EXPECT_EQ (q.list().getActiveSnapshot()->getName(), "y");

    // A snapshot that is already in this list and a null pointer are both ignored, so the count
    // stays at 2.
    q.list().addCopyOfSnapshot (copy);   // its own snapshot
    q.list().addCopyOfSnapshot (nullptr);
    EXPECT_EQ (q.list().getNumSnapshots(), 2);

    PluginSnapshot foreign;
    foreign.fromValueTree (snapshotTree ("EQ", 1, "VST-3 Band EQ-1-2", {}), false);
    // Unlike loading a file of another type, which asks the user, copying one is refused outright
    // and only explained by a message.
    q.list().addCopyOfSnapshot (&foreign);
    EXPECT_EQ (q.list().getNumSnapshots(), 2);

    auto& prompts = ScriptedPrompts::current();
    EXPECT_EQ (prompts.getRequests().back().title, "Wrong Snapshot Type");
    EXPECT_EQ (prompts.getRequests().back().message,
               "This Plugin Snapshot was made with a different plugin type and can not be copied to Velunor Test Gain");
}

TEST (PluginSnapshotList, TreeRestoreReplacesTheSnapshotsAndTheActiveOne)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());
    auto& list = p.list();

    list.addNewSnapshot ("old");
    ASSERT_NE (list.getActiveSnapshot(), nullptr);

    const auto type = p.container->getPluginIdentifier();
    juce::ValueTree tree ("PluginSnapshotList");
    // Both snapshots carry the id 500, and a child of another type stands between them. The names
    // are in reverse alphabetical order, so a sort during the restore would show.
    tree.appendChild (snapshotTree ("second", 500, type, { 0.1 }), nullptr);
    tree.appendChild (juce::ValueTree ("Stray"), nullptr);
    tree.appendChild (snapshotTree ("first", 500, type, { 0.2 }), nullptr);

    ChangeCounter changes (list);
    list.fromValueTree (tree, true);

    EXPECT_EQ (list.getActiveSnapshot(), nullptr) << "the active snapshot went with the old list";
    EXPECT_EQ (namesOf (list), juce::StringArray ("second", "first")) << "stored order, other children skipped";
    // The first one read keeps the stored id; when the second arrives, 500 is taken and it gets
    // another.
    EXPECT_EQ (list.getSnapshot (0)->getSnapshotId(), 500);
    EXPECT_NE (list.getSnapshot (1)->getSnapshotId(), 500) << "a repeated id is replaced";
    EXPECT_EQ (deliverChanges (changes), 1);

    list.fromValueTree (tree, false);
    // With false the stored ids are not used at all, so even the first snapshot, whose id would
    // have been free, gets a new one.
    EXPECT_NE (list.getSnapshot (0)->getSnapshotId(), 500);

    list.fromValueTree ({}, true);
    EXPECT_EQ (list.getNumSnapshots(), 2) << "an invalid tree changes nothing";

    // Written and read back.
    list.fromValueTree (tree, true);
    // A second list for the same container. It reads the ids as well, since the comparison of the
    // trees covers them along with names, values and order.
    PluginSnapshotList other (*p.container);
    other.fromValueTree (list.toValueTree(), true);
    EXPECT_TRUE (other.toValueTree().isEquivalentTo (list.toValueTree()));
}

TEST (PluginSnapshotList, AttachingAnInstanceRevalidatesTheSnapshots)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    juce::ValueTree tree ("PluginSnapshotList");
    tree.appendChild (snapshotTree ("same", 1, p.container->getPluginIdentifier(), {}), nullptr);
    // Contains the plug-in's name and starts much like a real identifier, so a comparison by name
    // or by prefix could accept it.
    tree.appendChild (snapshotTree ("close", 2, "VST3-Velunor Test Gain-other", {}), nullptr);
    p.list().fromValueTree (tree, true);

    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (p.list().getSnapshot (i)->isValid()) << "read snapshots start valid";

    // Reading a list does not judge the snapshots. Their validity is worked out when an instance
    // is attached, which is why the second one changes only here.
    p.container->attachPluginInstance();
    EXPECT_TRUE (p.list().getSnapshot (0)->isValid());
    EXPECT_FALSE (p.list().getSnapshot (1)->isValid()) << "validity compares the identifier exactly";
}

TEST (PluginSnapshot, StoredValuesReachThePluginOnlyAsFiniteNumbersFromZeroToOne)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());
    const auto gain = p.indexOf (p.gain);
    // An index of -1 would make the key "P-1" below, which is never read as a value, and the cases
    // would then fail for a reason that has nothing to do with them.
    ASSERT_GE (gain, 0);

    // Finite numbers are limited to the range, so 2.5 becomes 1 and -0.5 becomes 0. What is not a
    // finite number is dropped, and the parameter keeps the 0.6 set before the recall. Text is
    // parsed first: "0.75" counts as a number, "1e999" is too large for a double, and "loud" must
    // be dropped and not be taken as 0.
    struct Case { const char* what; juce::var stored; float expected; };
    const Case cases[] {
        { "a value within",            0.25,                                        0.25f },
        { "above 1",                   2.5,                                         1.0f },
        { "below 0",                   -0.5,                                        0.0f },
        { "huge",                      1.0e300,                                     1.0f },
        { "NaN",                       std::numeric_limits<double>::quiet_NaN(),   0.6f },   // left alone
        { "infinity",                  std::numeric_limits<double>::infinity(),    0.6f },
        { "text of a number (XML)",    "0.75",                                      0.75f },
        { "text of a huge number",     "1e999",                                     0.6f },
        { "text that is no number",    "loud",                                      0.6f },
        { "binary",                    juce::MemoryBlock ("x", 1),                  0.6f },
    };

    for (auto& c : cases)
    {
        auto tree = snapshotTree ("s", 1, p.container->getPluginIdentifier(), {});
        tree.getChildWithName ("parameters").setProperty ("P" + juce::String (gain), c.stored, nullptr);

        PluginSnapshot snapshot;
        snapshot.fromValueTree (tree, false);

        p.gain->setValue (0.6f);
        p.sideChain->setValue (0.6f);
        snapshot.recall (p.container.get(), false, nullptr);
        EXPECT_FLOAT_EQ (p.gain->getValue(), c.expected) << c.what;

        // What is stored again is what reached the plug-in: a dropped value is not written.
        const auto written = snapshot.toValueTree().getChildWithName ("parameters");
        // A case that expects 0.6 is one whose value was dropped, as the parameter is set to 0.6
        // before the recall. No case may therefore store a usable value of 0.6, since it would be
        // taken for a dropped one.
        const bool dropped = std::abs (c.expected - 0.6f) < 1.0e-6f;
        EXPECT_EQ (written.hasProperty ("P" + juce::String (gain)), ! dropped) << c.what;
    }
}

TEST (PluginSnapshot, ASnapshotOrPluginEntryWithoutValuesLeavesTheParametersAlone)
{
    GainPlugin p;
    ASSERT_TRUE (p.ready());

    auto withoutParameters = snapshotTree ("s", 1, p.container->getPluginIdentifier(), {});
    // The first form of "no values": the parameters node is missing altogether, not just empty.
    withoutParameters.removeChild (withoutParameters.getChildWithName ("parameters"), nullptr);
    auto onlyOtherKeys = snapshotTree ("s", 1, p.container->getPluginIdentifier(), {});
    // The second form: the node has properties, but none names a usable parameter. One key has
    // another name, one has an index far beyond any real parameter, and one has a negative index.
    // The large index must be skipped and not filled up to, which would create a hundred million
    // values.
    onlyOtherKeys.getChildWithName ("parameters").setProperty ("volume", 0.1, nullptr);
    onlyOtherKeys.getChildWithName ("parameters").setProperty ("P99999999", 0.1, nullptr);
    onlyOtherKeys.getChildWithName ("parameters").setProperty ("P-1", 0.1, nullptr);

    for (auto& tree : { withoutParameters, onlyOtherKeys })
    {
        PluginSnapshot snapshot;
        snapshot.fromValueTree (tree, false);
        // Checked on the snapshot as well as on the plug-in, because the recall below leaves the
        // gain alone only if the snapshot knows that it has no values.
        EXPECT_FALSE (snapshot.getHasValues());

        p.gain->setValue (0.6f);
        snapshot.recall (p.container.get(), false, nullptr);
        EXPECT_FLOAT_EQ (p.gain->getValue(), 0.6f);
    }

    // A snapshot never stored or read (the one of a plug-in entry without its state).
    PluginSnapshot never;
    p.gain->setValue (0.6f);
    // A snapshot in its initial state has no type, values or chunk from anywhere, and recalling it
    // must change nothing rather than set defaults.
    never.recall (p.container.get(), false, nullptr);
    EXPECT_FLOAT_EQ (p.gain->getValue(), 0.6f);
}
