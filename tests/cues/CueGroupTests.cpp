// Cue groups: inserting and numbering, searches, the depth-first successor that moves a list's
// next cue, the stored form, copies with fresh uids at every depth, and what removing a cue
// takes out of its list.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCueTestRig.h"
#include "rig/ChangeCounter.h"

#include <set>

using namespace velunor::test;

namespace
{
    /** Every uid in the group, the group's own first. */
    std::vector<int> allUidsOfGroupForGroupTests (const CueGroup& group)
    {
        std::vector<int> uids { group.getUid() };
        group.forEachNestedCue ([&] (Cue& c) { uids.push_back (c.getUid()); });
        return uids;
    }

    /** The cue numbers in the group, depth first. */
    juce::StringArray allNumbersOfGroupForGroupTests (const CueGroup& group)
    {
        juce::StringArray numbers;
        group.forEachNestedCue ([&] (Cue& c) { numbers.add (c.getCueNumber()); });
        return numbers;
    }
}

//==============================================================================
TEST (CueGroup, InsertingNumbersTheCueAfterItsGroupAndIndex)
{
    struct Case { const char* name; const char* groupNumber; const char* cueNumber; int index; bool renumber; const char* expected; };

    const Case cases[] {
        { "inside a numbered group",  "3", "7", 2,  true,  "3.2" },
        { "inside an unnumbered one", "",  "7", 2,  true,  "2" },
        { "an unnumbered cue",        "3", "",  2,  true,  "" },
        { "without renumbering",      "3", "7", 2,  false, "7" },
        { "appended: the index given", "3", "7", 10, true,  "3.10" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CueGroup group;
        group.setCueNumber (c.groupNumber);

        for (int i = 0; i < 3; ++i)
            addCountingCue (group, "x" + juce::String (i));

        auto* cue = new Cue();
        cue->setCueNumber (c.cueNumber);
        group.insertCue (cue, c.index, c.renumber);

        EXPECT_EQ (cue->getCueNumber(), c.expected);
        EXPECT_EQ (cue->getParent(), &group);
        EXPECT_EQ (group.getCue (juce::jmin (c.index, 3)), cue);
    }
}

TEST (CueGroup, InsertingAChildAgainOnlyTellsItsListenersAndAGroupNeverHoldsItsAncestor)
{
    CueGroup group;
    auto* cue = addCountingCue (group, "1");
    cue->setCueNumber ("1");

    ChangeCounter changes (group);
    group.insertCue (cue, 0, true);
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }, 1000));
    EXPECT_EQ (group.getNumCues(), 1);
    EXPECT_EQ (cue->getCueNumber(), "1");

    // Moving a cue into another group takes it out of the first.
    CueGroup other;
    other.insertCue (cue, -1, false);
    EXPECT_EQ (group.getNumCues(), 0);
    EXPECT_EQ (cue->getParent(), &other);

    // A group inside `other` cannot take `other`.
    auto* inner = addGroup (other, "2");
    inner->insertCue (&other, 0, false);
    EXPECT_EQ (inner->getNumCues(), 0);
    EXPECT_FALSE (other.hasParent());
}

TEST (CueGroup, NewGroupIsNumberedAndNamedAfterTheNextPosition)
{
    ManualTick tick;
    auto* list = tick.manager.addCueList();

    for (int i = 0; i < 3; ++i)
        addCountingCue (*list, juce::String (i + 1));

    auto* appended = list->addNewGroup (4);
    EXPECT_EQ (appended->getCueNumber(), "5");
    EXPECT_EQ (appended->getName(), "Cue 5");
    EXPECT_EQ (list->getCue (3), appended);

    auto* inserted = list->addNewGroup (0);
    EXPECT_EQ (inserted->getCueNumber(), "1");
    EXPECT_EQ (list->getCue (1), inserted);

    auto* nested = inserted->addNewGroup (0);
    EXPECT_EQ (nested->getCueNumber(), "1.1");
    EXPECT_EQ (nested->getName(), "Cue 1");
}

TEST (CueGroup, SearchesGoDepthFirstEachCueBeforeItsChildren)
{
    CueGroup root;
    auto* a = addGroup (root, "9");
    auto* nestedSeven = addCountingCue (*a, "7");
    auto* laterSeven = addCountingCue (root, "7");
    auto* unnumbered = addCountingCue (root, "");

    EXPECT_EQ (root.findCueByNumber ("7"), nestedSeven);
    EXPECT_EQ (root.findCueByNumber ("9"), a);
    EXPECT_EQ (root.findCueByNumber (""), nullptr) << "an empty number finds nothing, not even an unnumbered cue";
    EXPECT_EQ (root.findCueByNumber ("7.0"), nullptr);

    EXPECT_EQ (root.findCueByUid (nestedSeven->getUid()), nestedSeven);
    EXPECT_EQ (root.findCueByUid (laterSeven->getUid()), laterSeven);
    EXPECT_EQ (root.getChildByUid (nestedSeven->getUid()), nullptr) << "only direct children";
    EXPECT_EQ (root.getChildByUid (unnumbered->getUid()), unnumbered);
    EXPECT_EQ (root.getChildByUid (0), nullptr);
    EXPECT_EQ (root.indexOfCue (laterSeven->getUid()), 1);
    EXPECT_EQ (root.indexOfCue (12345), -1);
    EXPECT_EQ (root.getCue (-1), nullptr);
    EXPECT_EQ (root.getCue (3), nullptr);
}

TEST (CueGroup, NextCueAfterStepsThroughGroupsAndGroupMode)
{
    //  list: 1, G2 [2.1, 2.2], G3 group mode [3.1, S1 [3.2.1], S2 [3.3.1]], G4 group mode [4.1], 5
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* c1 = addCountingCue (list, "1");
    auto* g2 = addGroup (list, "2");
    auto* c21 = addCountingCue (*g2, "2.1");
    auto* c22 = addCountingCue (*g2, "2.2");
    auto* g3 = addGroup (list, "3", true);
    auto* c31 = addCountingCue (*g3, "3.1");
    auto* s1 = addGroup (*g3, "3.2");
    addCountingCue (*s1, "3.2.1");
    auto* s2 = addGroup (*g3, "3.3");
    auto* c331 = addCountingCue (*s2, "3.3.1");
    auto* g4 = addGroup (list, "4", true);
    auto* c41 = addCountingCue (*g4, "4.1");
    auto* c5 = addCountingCue (list, "5");

    struct Case { const char* name; Cue* cue; Cue* expected; };
    const Case cases[] {
        { "a cue: its sibling",                              c1,   g2 },
        { "a group without group mode is one step",          g2,   g3 },
        { "inside a group",                                  c21,  c22 },
        { "after the last child, after the group",           c22,  g3 },
        { "group mode: into the first sub-group",            g3,   s1 },
        { "plain child of a group-mode group",               c31,  s1 },
        { "sub-group to sub-group",                          s1,   s2 },
        { "last sub-group: after its parent",                s2,   g4 },
        { "deepest last cue: out of two groups",             c331, g4 },
        { "group mode without sub-group: its next sibling",  g4,   c5 },
        { "last child of that group",                        c41,  c5 },
        { "the end of the list",                             c5,   nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.cue->getParent()->getNextCueAfter (c.cue, false), c.expected);
    }
}

TEST (CueGroup, StoredFormNestsEveryChildAndLoadsOnlyKnownKinds)
{
    CueGroup group;
    group.setCueNumber ("3");
    group.setGroupMode (true);
    addCountingCue (group, "3.1");
    auto* inner = addGroup (group, "3.2");
    addCountingCue (*inner, "3.2.1");
    group.insertCue (new AudioCue(), -1, false);

    juce::ValueTree tree ("VNCue");
    group.save (tree);

    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());

    EXPECT_EQ (types, (juce::StringArray { "MidiTrigger", "OscTrigger", "TcTrigger", "CueGroupSubItems" }));
    EXPECT_TRUE ((bool) tree["CueGroupMode"]);
    auto items = tree.getChildWithName ("CueGroupSubItems");
    ASSERT_EQ (items.getNumChildren(), 3);
    EXPECT_EQ (items.getChild (1).getChildWithName ("CueGroupSubItems").getNumChildren(), 1);

    // Children of other types, and type ids without a kind, are skipped.
    juce::ValueTree unknownKind ("VNCue");
    unknownKind.setProperty ("CueTypeId", 5, nullptr);
    items.addChild (unknownKind, 0, nullptr);
    items.appendChild (juce::ValueTree ("SomethingElse"), nullptr);

    CueGroup loaded;
    loaded.load (tree, false);
    EXPECT_TRUE (loaded.getGroupMode());
    EXPECT_EQ (loaded.getNumCues(), 3);
    EXPECT_EQ (allNumbersOfGroupForGroupTests (loaded), (juce::StringArray { "3.1", "3.2", "3.2.1", "" }));
    EXPECT_EQ (allUidsOfGroupForGroupTests (loaded), allUidsOfGroupForGroupTests (group));
    EXPECT_NE (dynamic_cast<AudioCue*> (loaded.getCue (2)), nullptr);

    // An empty group still writes its sub-items.
    juce::ValueTree empty ("VNCue");
    CueGroup().save (empty);
    EXPECT_TRUE (empty.getChildWithName ("CueGroupSubItems").isValid());
}

TEST (CueGroup, CloneGivesEveryCueAtEveryDepthAFreshUid)
{
    for (int depth : { 1, 2, 4 })
    {
        SCOPED_TRACE (depth);
        CueGroup root;
        root.setCueNumber ("1");
        CueGroup* level = &root;

        for (int d = 0; d < depth; ++d)
        {
            addCountingCue (*level, "c" + juce::String (d));
            level = addGroup (*level, "g" + juce::String (d));
        }

        const auto copy = root.clone();
        auto* copiedGroup = dynamic_cast<CueGroup*> (copy.get());
        ASSERT_NE (copiedGroup, nullptr);

        const auto originalUids = allUidsOfGroupForGroupTests (root);
        const auto copiedUids = allUidsOfGroupForGroupTests (*copiedGroup);
        ASSERT_EQ (copiedUids.size(), originalUids.size());

        std::set<int> all (originalUids.begin(), originalUids.end());
        all.insert (copiedUids.begin(), copiedUids.end());
        EXPECT_EQ (all.size(), originalUids.size() * 2) << "no uid shared between original and copy";
        EXPECT_EQ (allNumbersOfGroupForGroupTests (*copiedGroup), allNumbersOfGroupForGroupTests (root));

        copiedGroup->forEachNestedCue ([] (Cue& c) { EXPECT_EQ (c.getMidiTrigger().getCueId(), c.getUid()); });
    }
}

TEST (CueGroup, DuplicateRegistersTheCopysActiveTriggersAndRenumbersIt)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* group = addGroup (list, "1");
    auto* inner = addCountingCue (*group, "1.1");

    for (int kind : { CueTrigger::midiKind, CueTrigger::oscKind, CueTrigger::timecodeKind })
    {
        group->setTriggerActive (kind, true);
        inner->setTriggerActive (kind, true);
    }

    ASSERT_EQ (list.getNumRegisteredTriggers(), 6);

    list.duplicateCue (group, 2);
    auto* copy = dynamic_cast<CueGroup*> (list.getCue (1));
    ASSERT_NE (copy, nullptr);
    ASSERT_NE (copy, group);

    EXPECT_EQ (copy->getCueNumber(), "2");
    EXPECT_NE (copy->getCue (0)->getUid(), inner->getUid());
    EXPECT_EQ (list.getNumRegisteredTriggers(), 12);

    for (Cue* c : { (Cue*) copy, copy->getCue (0) })
    {
        EXPECT_TRUE (list.isTriggerRegistered (&c->getMidiTrigger()));
        EXPECT_TRUE (list.isTriggerRegistered (&c->getOscTrigger()));
        EXPECT_TRUE (list.isTriggerRegistered (&c->getTcTrigger()));
    }

    list.duplicateCue (nullptr, 0);
    EXPECT_EQ (list.getNumCues(), 2);
}

TEST (CueGroup, DeletingAGroupTakesEveryNestedTriggerAndRunningCueOutOfTheList)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* group = addGroup (list, "1");
    auto* inner = addGroup (*group, "1.1");
    auto* deep = addCountingCue (*inner, "1.1.1", 10000);
    auto* keep = addCountingCue (list, "2", 10000);

    deep->setTriggerActive (CueTrigger::midiKind, true);
    keep->setTriggerActive (CueTrigger::midiKind, true);
    list.fireCue (deep, false);
    list.fireCue (group, false);
    list.fireCue (keep, false);
    ASSERT_EQ (list.getNumRunningCues(), 3);

    list.removeCue (group, true);

    EXPECT_EQ (list.getNumRunningCues(), 1);
    EXPECT_TRUE (list.isRunningCue (keep));
    EXPECT_EQ (list.getNumRegisteredTriggers(), 1);
    EXPECT_TRUE (list.isTriggerRegistered (&keep->getMidiTrigger()));

    // A later tick and MIDI message meet nothing that was deleted.
    list.queueTriggerMessage (juce::MidiMessage());
    tick.passes (0, 20);
    EXPECT_TRUE (list.isRunningCue (keep));

    // Removing by an index that designates nothing changes nothing.
    list.removeCueAt (7, true);
    EXPECT_EQ (list.getNumCues(), 1);
}

TEST (CueGroup, ListCuesOfOneKindDepthFirst)
{
    CueGroup root;
    auto* first = new AudioCue();
    first->setName ("A1");
    root.insertCue (first, -1, false);
    auto* group = addGroup (root, "2");
    group->setName ("G");
    auto* second = new AudioCue();
    second->setName ("A2");
    group->insertCue (second, -1, false);
    addCountingCue (*group, "2.2");

    struct Case { int typeId; bool includeGroups; juce::StringArray expected; };
    const Case cases[] {
        { CueTypeIds::audio, false, { "A1", "A2" } },
        { CueTypeIds::audio, true,  { "A1", "G*", "A2" } },
        { CueTypeIds::group, true,  { "G" } },
        { CueTypeIds::audioFade, false, {} },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("Cues");
        root.listCues (c.typeId, c.includeGroups, tree);

        juce::StringArray names;
        for (const auto& entry : tree)
            names.add (entry["Name"].toString() + ((bool) entry["IsGroup"] ? "*" : ""));

        EXPECT_EQ (names, c.expected) << c.typeId << (c.includeGroups ? " with groups" : "");
    }

    juce::ValueTree tree ("Cues");
    root.listCues (CueTypeIds::audio, false, tree);
    EXPECT_EQ ((juce::int64) tree.getChild (1)["Id"], (juce::int64) CueIds::storeId (second->getUid()));
}
