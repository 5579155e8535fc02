// Chain snapshots on a real chain of in-process test plug-ins with one parameter each: store and
// recall matched by processor id, the trees of a snapshot and of the list, and the mapping of
// stored plug-in ids after a chain's plug-ins got new ones.
#include <gtest/gtest.h>

#include <set>

#include "engine/ChainSnapshot.h"
#include "engine/ChainSnapshotsList.h"
#include "engine/ChainTestPlugins.h"
#include "engine/ProcessorChain.h"
#include "model/SnapshotTestHelpers.h"
#include "model/TestProcessor.h"
#include "rig/ChangeCounter.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

using namespace velunor::test;

namespace
{
    /** A plain parameter of a hosted test plug-in. */
    class LevelParameter final : public juce::AudioPluginInstance::HostedParameter
    {
    public:
        float getValue() const override                              { return value; }
        // Keeps the value as given, without clamping or stepping, so what a recall writes can be
        // compared directly with what was set.
        void setValue (float newValue) override                      { value = newValue; }
        float getDefaultValue() const override                       { return 0.5f; }
        juce::String getName (int) const override                    { return "Level"; }
        juce::String getLabel() const override                       { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String getParameterID() const override                 { return "level"; }

    private:
        float value = 0.5f;
    };

    /** A chain whose plug-ins each have one parameter "Level" (default 0.5). */
    struct SnapshotChain
    {
        // The ids are given in chain order and may be any numbers, so a test can choose ids that
        // do or do not match those of a stored snapshot.
        SnapshotChain (std::initializer_list<int> ids) : rig (512, nullptr, chainLayout (2, 2))
        {
            for (auto id : ids)
                add (id);
        }

        void add (int id)
        {
            containers.push_back (std::make_unique<TestContainer> (ChainTestPlugin::Options { 2 }, id));
            // The instance has already moved into its container, so the parameter is added through
            // the pointer that TestContainer keeps.
            containers.back()->plugin->addHostedParameter (std::make_unique<LevelParameter>());
            rig.chain->insertPlugin (containers.back()->container, -1);
        }

        // Takes the plug-in out of the chain, while containers still holds a reference to it, so
        // it is not destroyed here.
        void remove (int id)   { rig.chain->removePlugin (rig.chain->getPluginById (id)); }

        // Gives null for an id that is not in the chain; otherwise the plug-in's first parameter,
        // which is "Level".
        juce::AudioProcessorParameter* level (int id) const
        {
            auto container = rig.chain->getPluginById (id);
            return container != nullptr ? container->getPluginParameters()[0] : nullptr;
        }

        void set (std::initializer_list<std::pair<int, float>> values) const
        {
            // Every id has to be in the chain at this point, because the result of level is used
            // without a null check.
            for (auto& [id, value] : values)
                level (id)->setValue (value);
        }

        ChainSnapshotsList& list() const   { return *dynamic_cast<ChainSnapshotsList*> (rig.chain->getSnapshotList()); }
        ProcessorChain& chain() const      { return *rig.chain; }

        std::vector<std::unique_ptr<TestContainer>> containers;
        ChainRig rig;
    };

    // The index must name an existing chain snapshot. The reference holds as long as the list
    // keeps that snapshot, so fetch it again after fromValueTree, which replaces the contents.
    ChainSnapshot& chainSnapshot (const SnapshotListBase& list, int index)
    {
        return *dynamic_cast<ChainSnapshot*> (list.getSnapshot (index));
    }

    // The processor ids in stored order, such as "101,102". These are what a recall matches
    // against the chain, not the snapshots' own ids.
    juce::String storedIds (const ChainSnapshot& snapshot)
    {
        juce::StringArray ids;
        for (int i = 0; i < snapshot.getNumPluginSnapshots(); ++i)
            ids.add (juce::String (snapshot.getPluginSnapshot (i)->getProcessorId()));
        return ids.joinIntoString (",");
    }
}

//==============================================================================
TEST (ChainSnapshot, RecallMatchesStoredPlugInsByProcessorId)
{
    SnapshotChain rig { 101, 102 };
    rig.set ({ { 101, 0.1f }, { 102, 0.2f } });
    rig.list().addNewSnapshot ("Verse");
    ASSERT_EQ (rig.list().getNumSnapshots(), 1);
    auto& snapshot = chainSnapshot (rig.list(), 0);
    EXPECT_EQ (storedIds (snapshot), "101,102");
    EXPECT_EQ (snapshot.getUpdateTime().toMilliseconds(), 0) << "store leaves the time alone";
    EXPECT_TRUE (snapshot.isValid());
    // The parameter values sit in the nested plug-in snapshots, so the chain snapshot has none of
    // its own.
    EXPECT_EQ (snapshot.getNumValues(), 0);

    // 102 leaves, 103 arrives, and the chain is reordered.
    rig.set ({ { 101, 0.9f }, { 102, 0.9f } });
    rig.remove (102);
    rig.add (103);
    rig.set ({ { 103, 0.7f } });
    // Puts 103 in front of 101, so matching by position would give 103 the value stored for 101.
    rig.chain().movePlugin (0, rig.chain().getPluginById (103).get(), false);

    rig.list().recallSnapshot (0, true);
    EXPECT_FLOAT_EQ (rig.level (101)->getValue(), 0.1f);
    EXPECT_FLOAT_EQ (rig.level (103)->getValue(), 0.7f) << "a plug-in added later gets nothing";
    EXPECT_EQ (rig.chain().indexOfPluginId (103), 0) << "the order is not recalled";
    EXPECT_EQ (rig.list().getActiveSnapshot(), &snapshot);
    // The recall goes through the chain's list and leaves the plug-in's own snapshot list without
    // an active snapshot.
    EXPECT_EQ (rig.chain().getPluginById (101)->getSnapshotList()->getActiveSnapshot(), nullptr);

    // An isolated plug-in keeps its values; the chain's own isolate flag does not matter.
    rig.chain().setIsolated (true, false);
    rig.chain().getPluginById (101)->setIsolated (true, false);
    rig.set ({ { 101, 0.4f } });
    rig.list().recallSnapshot (0, true);
    EXPECT_FLOAT_EQ (rig.level (101)->getValue(), 0.4f);
    rig.chain().getPluginById (101)->setIsolated (false, false);
    rig.list().recallSnapshot (0, true);
    EXPECT_FLOAT_EQ (rig.level (101)->getValue(), 0.1f);

    // Another processor is neither stored nor recalled.
    TestProcessor other;
    // store refuses a processor that is not a chain and keeps the plug-ins it already holds.
    EXPECT_FALSE (snapshot.store (&other, false, false));
    EXPECT_EQ (storedIds (snapshot), "101,102");
    // No check follows: the call just has to return without touching a chain that is not there.
    snapshot.recall (&other, true, nullptr);
}

TEST (ChainSnapshot, UpdatingReplacesEveryStoredPlugInWithoutAsking)
{
    // Confirmation is switched on, so an update that asked would reach the scripted prompts and
    // fail there.
    TestAppContext::settings().setValue ("PluginSnapshotConfirm", true);
    ScriptedPrompts prompts;   // an unexpected confirmation fails the test

    SnapshotChain rig { 1, 2 };
    rig.list().addNewSnapshot ("A");
    rig.remove (1);
    rig.add (3);
    rig.set ({ { 2, 0.25f }, { 3, 0.75f } });

    // 1 has left and 3 is new since the snapshot was made. The result "2,3" means the stored set
    // is rebuilt, not merged into "1,2,3".
    EXPECT_TRUE (rig.list().updateSnapshot (0, true));
    EXPECT_EQ (storedIds (chainSnapshot (rig.list(), 0)), "2,3");

    // Zeroes both levels first, so that 0.25 and 0.75 have to come from the updated snapshot.
    rig.set ({ { 2, 0.0f }, { 3, 0.0f } });
    rig.list().recallSnapshot (0, false);
    EXPECT_FLOAT_EQ (rig.level (2)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (rig.level (3)->getValue(), 0.75f);
}

TEST (ChainSnapshot, TreeRoundTrip)
{
    SnapshotChain rig { 101, 102 };
    // 1/8 and 7/8 are exact in binary, so the trip through the tree cannot hide behind rounding.
    rig.set ({ { 101, 0.125f }, { 102, 0.875f } });
    rig.list().addNewSnapshot ("Chorus");
    const auto& stored = chainSnapshot (rig.list(), 0);

    const auto tree = stored.toValueTree();
    ASSERT_TRUE (tree.hasType ("ChainSnapshot"));
    const juce::StringArray keys { "name", "uId", "updateTime", "pluginTypeId", "loadedPreset" };
    ASSERT_EQ (tree.getNumProperties(), keys.size());
    // Compares by index, so the order in which the properties are written is part of the check.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), keys[i]);
    EXPECT_EQ (tree["pluginTypeId"].toString(), "chain");
    EXPECT_EQ ((int) tree["loadedPreset"], 0);
    EXPECT_TRUE (tree["uId"].isInt64());
    // A single "PluginSnapshot" child wraps the nested snapshots, which sit one level further
    // down, one for each of the two plug-ins.
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "PluginSnapshot");
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 2);

    ChainSnapshot withIds;
    // With true the stored ids are kept, for the chain snapshot and for the plug-in snapshots
    // inside it. With false, below, the snapshot gets another id.
    withIds.fromValueTree (tree, true);
    EXPECT_EQ (withIds.getName(), "Chorus");
    EXPECT_EQ (withIds.getSnapshotId(), stored.getSnapshotId());
    EXPECT_EQ (withIds.getUpdateTime().toMilliseconds(), 0);
    EXPECT_EQ (storedIds (withIds), "101,102");
    EXPECT_FLOAT_EQ ((float) withIds.getPluginSnapshot (1)->getValue (0), 0.875f);
    EXPECT_EQ (withIds.getPluginSnapshot (0)->getSnapshotId(), stored.getPluginSnapshot (0)->getSnapshotId());
    EXPECT_TRUE (withIds.toValueTree().isEquivalentTo (tree));

    ChainSnapshot withoutIds;
    withoutIds.fromValueTree (tree, false);
    EXPECT_NE (withoutIds.getSnapshotId(), stored.getSnapshotId());

    // A tree of another type changes nothing; a stored "SnapshotIdTag" is read.
    withoutIds.fromValueTree (juce::ValueTree ("PluginSnapshot"), true);
    EXPECT_EQ (withoutIds.getName(), "Chorus");
    // A ValueTree is a shared reference, so a plain assignment would put the new property into the
    // original tree as well.
    auto tagged = tree.createCopy();
    tagged.setProperty ("SnapshotIdTag", (juce::int64) 4242, nullptr);
    ChainSnapshot read;
    read.fromValueTree (tagged, true);
    // The tag ends up as the snapshot's processor id, not as its snapshot id.
    EXPECT_EQ (read.getProcessorId(), 4242);
}

TEST (ChainSnapshot, ListTreeReplacesTheSnapshotsAndTheActiveOne)
{
    SnapshotChain source { 1, 2 };
    // Added in reverse alphabetical order, so that the sorting by name shows.
    source.list().addNewSnapshot ("B");
    source.list().addNewSnapshot ("A");
    auto tree = source.list().toValueTree();
    ASSERT_TRUE (tree.hasType ("ChainSnapshotList"));
    // No property records which snapshot is active, so loading the tree cannot restore one.
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "A") << "the list is sorted by name";
    // The foreign child goes between A and B. Since both still load, an unknown type is skipped
    // and does not end the reading.
    tree.addChild (juce::ValueTree ("Something"), 1, nullptr);

    SnapshotChain target { 1, 2 };
    target.list().addNewSnapshot ("Old");
    ASSERT_NE (target.list().getActiveSnapshot(), nullptr);
    // Delivers the change message that adding "Old" caused before the counter is attached;
    // otherwise it could be counted below.
    target.list().dispatchPendingMessages();

    ChangeCounter changes (target.list());
    target.list().fromValueTree (tree, true);
    EXPECT_EQ (target.list().getActiveSnapshot(), nullptr) << "the active snapshot was deleted";
    ASSERT_EQ (target.list().getNumSnapshots(), 2);
    EXPECT_EQ (target.list().getSnapshot (1)->getName(), "B");
    EXPECT_EQ (target.list().getSnapshot (0)->getSnapshotId(), source.list().getSnapshot (0)->getSnapshotId());
    // Change messages are asynchronous and have to be delivered before counting. Dropping one
    // snapshot and loading two adds up to one message.
    target.list().dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);

    target.list().fromValueTree ({}, true);
    EXPECT_EQ (target.list().getNumSnapshots(), 2) << "an invalid tree changes nothing";

    // Chain snapshots are not copied between lists.
    target.list().addCopyOfSnapshot (source.list().getSnapshot (0));
    EXPECT_EQ (target.list().getNumSnapshots(), 2);
}

TEST (ChainSnapshot, StoredIdsThatAreTakenOrNotPositiveGetFreshOnes)
{
    SnapshotChain source { 1, 2 };
    source.list().addNewSnapshot ("A");
    auto tree = source.list().toValueTree();
    const auto storedId = source.list().getSnapshot (0)->getSnapshotId();

    // The same snapshot three times, and once with ids no snapshot may have.
    tree.appendChild (tree.getChild (0).createCopy(), nullptr);
    tree.appendChild (tree.getChild (0).createCopy(), nullptr);

    // Zero and a negative number cover both sides of the rule that a snapshot id is positive.
    for (const auto& id : { juce::var (0), juce::var (-5) })
    {
        auto unusable = tree.getChild (0).createCopy();
        unusable.setProperty ("uId", id, nullptr);
        tree.appendChild (unusable, nullptr);
    }

    SnapshotChain target { 1, 2 };
    target.list().fromValueTree (tree, true);
    ASSERT_EQ (target.list().getNumSnapshots(), 5);

    // A set drops duplicates, so a size of 5 at the end means that all five ids differ.
    std::set<int> ids;

    for (int i = 0; i < 5; ++i)
    {
        auto* snapshot = target.list().getSnapshot (i);
        EXPECT_GT (snapshot->getSnapshotId(), 0);
        // With a shared id the lookup would return the same snapshot for both holders, and one of
        // them would fail here.
        EXPECT_EQ (target.list().getSnapshotById (snapshot->getSnapshotId()), snapshot);
        ids.insert (snapshot->getSnapshotId());
    }

    EXPECT_EQ (ids.size(), 5u);
    EXPECT_EQ (ids.count (storedId), 1u) << "the first keeps its stored id";
}

TEST (ChainSnapshot, StoredPlugInIdsFollowTheChainsNewIds)
{
    // A chain stored with plug-ins 101 and 102, loaded again with new ids 201 and 202.
    SnapshotChain stored { 101, 102 };
    stored.set ({ { 101, 0.1f }, { 102, 0.2f } });
    stored.list().addNewSnapshot ("S");

    const auto storedTree = stored.list().toValueTree();

    SnapshotChain loaded { 201, 202 };
    loaded.list().fromValueTree (storedTree, true);
    // 0.9 differs from the stored 0.1 and 0.2, so a wrong match would show in the check below.
    loaded.set ({ { 201, 0.9f }, { 202, 0.9f } });
    loaded.list().recallSnapshot (0, true);
    EXPECT_FLOAT_EQ (loaded.level (201)->getValue(), 0.9f) << "the old ids match nothing";

    // mapping holds pairs of old and new id. changed is the number of stored ids that really
    // become another id, so mapping 101 to 101 counts as 0.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> mapping;
        int changed;
        const char* ids;
    };

    // Each stored id is looked up once, by its old value. Applied one pair after the other, the
    // swap would turn 101 into 102 and back again and end as "101,101" instead of "102,101". The
    // last row has to stay last, because the recall after the loop uses its result.
    const Case cases[] {
        { "an empty mapping",                {},                                       0, "101,102" },
        { "an id mapped to itself",          { { 101, 101 } },                         0, "101,102" },
        { "ids without an entry stay",       { { 102, 202 }, { 555, 1 } },             1, "101,202" },
        { "a swap is applied all at once",   { { 101, 102 }, { 102, 101 } },           2, "102,101" },
        { "not chained: 101 to 102 to 202",  { { 101, 102 }, { 102, 202 } },           2, "102,202" },
        { "both to the loaded plug-ins",     { { 101, 201 }, { 102, 202 } },           2, "201,202" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Loads the stored tree again for each row, so every mapping starts from 101 and 102 and
        // not from the previous result.
        loaded.list().fromValueTree (storedTree, true);

        juce::HashMap<int, int> oldToNew;
        for (auto& [from, to] : c.mapping)
            oldToNew.set (from, to);

        EXPECT_EQ (loaded.list().remapProcessorIds (oldToNew), c.changed);
        EXPECT_EQ (storedIds (chainSnapshot (loaded.list(), 0)), c.ids);
    }

    // The last mapping is in place: the snapshot recalls onto the loaded plug-ins.
    loaded.list().recallSnapshot (0, true);
    EXPECT_FLOAT_EQ (loaded.level (201)->getValue(), 0.1f);
    EXPECT_FLOAT_EQ (loaded.level (202)->getValue(), 0.2f);
    // The mapping changes which processor a plug-in snapshot belongs to and leaves the snapshot's
    // own id as it was.
    EXPECT_EQ (chainSnapshot (loaded.list(), 0).getPluginSnapshot (0)->getSnapshotId(),
               chainSnapshot (stored.list(), 0).getPluginSnapshot (0)->getSnapshotId()) << "the stored snapshot keeps its own id";
}
