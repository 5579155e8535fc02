// Cue groups: inserting and numbering, searches, the depth-first successor that moves a list's
// next cue, the stored form, copies with fresh uids at every depth, and what removing a cue
// takes out of its list; the structure rules of the cue tree's drops: where a new cue lands,
// moves and copies with the index correction, and no group into itself or its own child.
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
        // The group is added by hand because forEachNestedCue visits only what lies inside it.
        std::vector<int> uids { group.getUid() };
        group.forEachNestedCue ([&] (Cue& c) { uids.push_back (c.getUid()); });
        return uids;
    }

    /** A list "G1[a1,a2] G2[a3,a4] G3[a5,a6]": groups numbered 1 to 3 holding named actions. */
    struct CueMoveRig
    {
        CueMoveRig()
        {
            for (int g = 1; g <= 3; ++g)
            {
                auto* group = addGroup (*list, juce::String (g));
                group->setName ("G" + juce::String (g));

                // Group g holds the actions 2g-1 and 2g, so g = 2 gets a3 and a4.
                for (int a = 2 * g - 1; a <= 2 * g; ++a)
                    addAction (*group, "a" + juce::String (a));
            }
        }

        // Adds an action without a cue number; the structure tests tell cues apart by name alone.
        static Cue* addAction (CueGroup& group, const juce::String& name)
        {
            auto* cue = addCountingCue (group, {});
            cue->setName (name);
            return cue;
        }

        /** The cue of that name in the list (the list itself for "list"). */
        Cue* find (const juce::String& name) const
        {
            if (name == "list")
                return list;

            Cue* found = nullptr;
            // The first match in depth-first order wins. After a copy two cues share a name, and
            // this returns the earlier one, so tests that need the source look it up before
            // copying.
            list->forEachNestedCue ([&] (Cue& c) { if (found == nullptr && c.getName() == name) found = &c; });
            return found;
        }

        // Gives null for the name of an action or an unknown name; "list" works too, because a cue
        // list is itself a group.
        CueGroup* group (const juce::String& name) const   { return dynamic_cast<CueGroup*> (find (name)); }

        // Recurses through the groups: an action gives its bare name, a group its name and its
        // children in brackets. An empty group therefore reads "new[]" and cannot be mistaken for
        // an action called "new".
        static juce::String describe (const Cue& c)
        {
            auto* asGroup = dynamic_cast<const CueGroup*> (&c);

            if (asGroup == nullptr)
                return c.getName();

            juce::StringArray children;

            for (int i = 0; i < asGroup->getNumCues(); ++i)
                children.add (describe (*asGroup->getCue (i)));

            return c.getName() + "[" + children.joinIntoString (",") + "]";
        }

        /** The list as "G1[a1,a2] G2[a3,a4] ...". */
        juce::String structure() const
        {
            juce::StringArray parts;

            for (int i = 0; i < list->getNumCues(); ++i)
                parts.add (describe (*list->getCue (i)));

            return parts.joinIntoString (" ");
        }

        // Must stay declared before list, whose initialiser already uses the manager.
        ManualTick tick;
        CueList* list = tick.manager.addCueList();
    };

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

    // The new number is the group's number, a dot and the index given, or the index alone when the
    // group has no number. In the last case index 10 lies past the three children: the cue lands
    // at position 3 but is still numbered 3.10. A cue without a number stays without one.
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
        // The group holds three children before the insertion, so an index above 3 ends up at 3.
        EXPECT_EQ (group.getCue (juce::jmin (c.index, 3)), cue);
    }
}

// Covers the three special cases of insertCue: the cue is already a child, it belongs to another
// group, or it is an ancestor of the group that should take it.
TEST (CueGroup, InsertingAChildAgainOnlyTellsItsListenersAndAGroupNeverHoldsItsAncestor)
{
    CueGroup group;
    auto* cue = addCountingCue (group, "1");
    cue->setCueNumber ("1");

    ChangeCounter changes (group);
    // Renumbering is requested, yet the number stays "1" and the count stays 1: a cue that is
    // already a child is neither added twice nor numbered again.
    group.insertCue (cue, 0, true);
    // The change message may come through the message loop, so the loop is pumped for up to a
    // second instead of reading the counter at once.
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
    // Accepting this would close a loop in which each group holds the other, and every depth-first
    // walk would then run forever.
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

    // The argument is the position after which the group goes. 4 lies past the three cues, so the
    // group lands at index 3, but number and name are counted from the argument: 4 + 1 = 5.
    auto* appended = list->addNewGroup (4);
    EXPECT_EQ (appended->getCueNumber(), "5");
    EXPECT_EQ (appended->getName(), "Cue 5");
    EXPECT_EQ (list->getCue (3), appended);

    // After position 0 means index 1, while the number is 0 + 1 = "1", the same as that of the cue
    // before it. The cues already in the list are not renumbered.
    auto* inserted = list->addNewGroup (0);
    EXPECT_EQ (inserted->getCueNumber(), "1");
    EXPECT_EQ (list->getCue (1), inserted);

    // The number takes the parent's as a prefix, "1" and "1"; the name uses the position alone.
    auto* nested = inserted->addNewGroup (0);
    EXPECT_EQ (nested->getCueNumber(), "1.1");
    EXPECT_EQ (nested->getName(), "Cue 1");
}

TEST (CueGroup, SearchesGoDepthFirstEachCueBeforeItsChildren)
{
    // Two cues share the number 7, one inside the first group and one directly under the root, so
    // the search by number shows which is visited first.
    CueGroup root;
    auto* a = addGroup (root, "9");
    auto* nestedSeven = addCountingCue (*a, "7");
    auto* laterSeven = addCountingCue (root, "7");
    auto* unnumbered = addCountingCue (root, "");

    EXPECT_EQ (root.findCueByNumber ("7"), nestedSeven);
    EXPECT_EQ (root.findCueByNumber ("9"), a);
    EXPECT_EQ (root.findCueByNumber (""), nullptr) << "an empty number finds nothing, not even an unnumbered cue";
    // Cue numbers are matched as text, so "7.0" does not find "7".
    EXPECT_EQ (root.findCueByNumber ("7.0"), nullptr);

    EXPECT_EQ (root.findCueByUid (nestedSeven->getUid()), nestedSeven);
    EXPECT_EQ (root.findCueByUid (laterSeven->getUid()), laterSeven);
    EXPECT_EQ (root.getChildByUid (nestedSeven->getUid()), nullptr) << "only direct children";
    EXPECT_EQ (root.getChildByUid (unnumbered->getUid()), unnumbered);
    EXPECT_EQ (root.getChildByUid (0), nullptr);
    // The index counts direct children only: the group is 0 and its nested cue is passed over,
    // which makes this one 1.
    EXPECT_EQ (root.indexOfCue (laterSeven->getUid()), 1);
    EXPECT_EQ (root.indexOfCue (12345), -1);
    EXPECT_EQ (root.getCue (-1), nullptr);
    EXPECT_EQ (root.getCue (3), nullptr);
}

// The successor decides which cue the list offers next. Group mode changes it: a group without it
// is passed as one step, while a group with it is entered at its first sub-group.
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
    // A plain cue is no sub-group, so group mode has nothing to enter in G4 and the step goes on
    // to cue 5.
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
        // The question goes to the cue's own parent, which passes it upwards when it has no later
        // child. For 3.3.1, S2 has nothing left, then G3 has nothing after S2, so the list answers
        // with G4. At the end of the list there is no parent left to ask, and the result is null.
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
    // Index -1 appends. This cue has no number, which is why the list of loaded numbers below ends
    // with an empty string.
    group.insertCue (new AudioCue(), -1, false);

    juce::ValueTree tree ("VNCue");
    group.save (tree);

    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());

    // The order is compared too: the three triggers come first, the sub-items last.
    EXPECT_EQ (types, (juce::StringArray { "MidiTrigger", "OscTrigger", "TcTrigger", "CueGroupSubItems" }));
    EXPECT_TRUE ((bool) tree["CueGroupMode"]);
    auto items = tree.getChildWithName ("CueGroupSubItems");
    ASSERT_EQ (items.getNumChildren(), 3);
    EXPECT_EQ (items.getChild (1).getChildWithName ("CueGroupSubItems").getNumChildren(), 1);

    // Children of other types, and type ids without a kind, are skipped.
    juce::ValueTree unknownKind ("VNCue");
    unknownKind.setProperty ("CueTypeId", 5, nullptr);
    // A ValueTree is a handle to shared data, so changing items also changes tree, which is loaded
    // below. The unknown kind goes in front of the real cues, so a loader that stopped at it
    // instead of skipping it would lose all three.
    items.addChild (unknownKind, 0, nullptr);
    items.appendChild (juce::ValueTree ("SomethingElse"), nullptr);

    CueGroup loaded;
    loaded.load (tree, false);
    EXPECT_TRUE (loaded.getGroupMode());
    EXPECT_EQ (loaded.getNumCues(), 3);
    EXPECT_EQ (allNumbersOfGroupForGroupTests (loaded), (juce::StringArray { "3.1", "3.2", "3.2.1", "" }));
    // Loading this way keeps the stored uids at every depth, whereas clone() hands out new ones.
    EXPECT_EQ (allUidsOfGroupForGroupTests (loaded), allUidsOfGroupForGroupTests (group));
    EXPECT_NE (dynamic_cast<AudioCue*> (loaded.getCue (2)), nullptr);

    // An empty group still writes its sub-items.
    juce::ValueTree empty ("VNCue");
    CueGroup().save (empty);
    EXPECT_TRUE (empty.getChildWithName ("CueGroupSubItems").isValid());
}

// Uids identify cues in searches, so a copy that kept even one nested uid would make a lookup
// ambiguous. Several depths are tried because a fix-up of the direct children alone would already
// pass at depth 1.
TEST (CueGroup, CloneGivesEveryCueAtEveryDepthAFreshUid)
{
    for (int depth : { 1, 2, 4 })
    {
        SCOPED_TRACE (depth);
        CueGroup root;
        root.setCueNumber ("1");
        CueGroup* level = &root;

        // Each round adds one cue and one group, then goes down into that group. Depth 4 therefore
        // gives 1 + 2 * 4 = 9 uids including the root's.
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
        // A set drops duplicates, so it reaches twice the size only if no uid occurs twice, within
        // the copy or across both trees. At depth 4 that is 18.
        EXPECT_EQ (all.size(), originalUids.size() * 2) << "no uid shared between original and copy";
        EXPECT_EQ (allNumbersOfGroupForGroupTests (*copiedGroup), allNumbersOfGroupForGroupTests (root));

        // A trigger keeps the uid of its cue separately, so it has to follow when the copy gets a
        // new one.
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

    // Three kinds on each of two cues.
    ASSERT_EQ (list.getNumRegisteredTriggers(), 6);

    // The list holds one cue, so 2 lies past its end and the copy lands at index 1, but it is
    // numbered "2" after the index given.
    list.duplicateCue (group, 2);
    auto* copy = dynamic_cast<CueGroup*> (list.getCue (1));
    ASSERT_NE (copy, nullptr);
    ASSERT_NE (copy, group);

    EXPECT_EQ (copy->getCueNumber(), "2");
    EXPECT_NE (copy->getCue (0)->getUid(), inner->getUid());
    // The six triggers of the originals stay registered and the copy adds six of its own,
    // including those of its nested cue.
    EXPECT_EQ (list.getNumRegisteredTriggers(), 12);

    // The cast gives both entries the same type, which the braced list in a range loop needs.
    for (Cue* c : { (Cue*) copy, copy->getCue (0) })
    {
        EXPECT_TRUE (list.isTriggerRegistered (&c->getMidiTrigger()));
        EXPECT_TRUE (list.isTriggerRegistered (&c->getOscTrigger()));
        EXPECT_TRUE (list.isTriggerRegistered (&c->getTcTrigger()));
    }

    // Duplicating null is accepted and adds nothing.
    list.duplicateCue (nullptr, 0);
    EXPECT_EQ (list.getNumCues(), 2);
}

// The list refers to running cues and registered triggers from outside the tree, so removing a
// group has to clear those references for all its descendants, not just for the group itself.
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
    // The nested cue is fired as well as its group, so both count as running and the removal has
    // to find one of them two levels down.
    list.fireCue (deep, false);
    list.fireCue (group, false);
    list.fireCue (keep, false);
    ASSERT_EQ (list.getNumRunningCues(), 3);

    // From here on group, inner and deep point to deleted cues, so only keep may be used below.
    list.removeCue (group, true);

    EXPECT_EQ (list.getNumRunningCues(), 1);
    EXPECT_TRUE (list.isRunningCue (keep));
    EXPECT_EQ (list.getNumRegisteredTriggers(), 1);
    EXPECT_TRUE (list.isTriggerRegistered (&keep->getMidiTrigger()));

    // A later tick and MIDI message meet nothing that was deleted.
    list.queueTriggerMessage (juce::MidiMessage());
    // The message is already queued, so this tick would run into any trigger or running cue of the
    // deleted group that the list still held.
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
    // The star marks entries flagged as groups. With groups included, G appears flagged between
    // the audio cues, in its depth-first place. When groups are the kind asked for, G is listed as
    // a plain match without the flag. A kind that does not occur gives an empty tree.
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
    // Entry 1 is A2, because groups are left out and the walk is depth first. The id is written in
    // its stored form, so the uid has to pass through storeId before comparing.
    EXPECT_EQ ((juce::int64) tree.getChild (1)["Id"], (juce::int64) CueIds::storeId (second->getUid()));
}

//==============================================================================
TEST (CueGroup, ANewCueLandsAtTheIndexAndAnActionInAListGetsAGroupOfItsOwn)
{
    struct Case
    {
        const char* name;
        const char* into;
        bool isGroup;
        int index;
        const char* expected;
    };

    // An action never stands directly in the list: it is wrapped in a new group at that index,
    // named after the index plus one, so index 1 gives "Cue 2". Index 9 is first limited to the
    // three groups, which gives position 3 and "Cue 4". A group needs no wrapping and keeps its
    // own name.
    const Case cases[] {
        { "an action into a group, at the index",            "G2",   false, 1,  "G1[a1,a2] G2[a3,new,a4] G3[a5,a6]" },
        { "an action into a group, past its end",            "G2",   false, 9,  "G1[a1,a2] G2[a3,a4,new] G3[a5,a6]" },
        { "an action into the list: first in a new group",   "list", false, 1,  "G1[a1,a2] Cue 2[new] G2[a3,a4] G3[a5,a6]" },
        { "an action into the list, at its start",           "list", false, 0,  "Cue 1[new] G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "an action into the list, past its end",           "list", false, 9,  "G1[a1,a2] G2[a3,a4] G3[a5,a6] Cue 4[new]" },
        { "a group into the list stands there itself",       "list", true,  2,  "G1[a1,a2] G2[a3,a4] new[] G3[a5,a6]" },
        { "a group into a group",                            "G1",   true,  0,  "G1[new[],a1,a2] G2[a3,a4] G3[a5,a6]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CueMoveRig rig;
        std::unique_ptr<Cue> made;

        if (c.isGroup)
            made = std::make_unique<CueGroup>();
        else
            made = std::make_unique<CountingCue>();

        made->setName ("new");
        // Taken before the move below empties made. The returned pointer must be the inserted cue
        // itself, even when a new group was wrapped around it.
        auto* expectedCue = made.get();

        EXPECT_EQ (rig.group (c.into)->insertNewCue (std::move (made), c.index), expectedCue);
        EXPECT_EQ (rig.structure(), c.expected);
    }

    CueMoveRig rig;
    // Null is refused before anything is built, so no empty group is left in the list.
    EXPECT_EQ (rig.list->insertNewCue (nullptr, 0), nullptr);
    EXPECT_EQ (rig.structure(), "G1[a1,a2] G2[a3,a4] G3[a5,a6]");
}

// Unlike addNewGroup, which puts the group after the given position, this one puts it at the
// index.
TEST (CueGroup, NewGroupOfAListStandsAtTheIndexNumberedAfterTheNextPosition)
{
    struct Case { int index; int expectedPosition; const char* expectedNumber; };
    // The index is limited to 0 to 3 before the number is derived from it, so 9 becomes 3 and
    // gives "4", and -4 becomes 0 and gives "1".
    const Case cases[] {
        { 1,  1, "2" },
        { 0,  0, "1" },
        { 3,  3, "4" },
        { 9,  3, "4" },   // limited to the list's cues
        { -4, 0, "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        CueMoveRig rig;
        auto* made = rig.list->addNewGroupAt (c.index);
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (rig.list->getCue (c.expectedPosition), made);
        EXPECT_EQ (made->getCueNumber(), c.expectedNumber);
        EXPECT_EQ (made->getName(), juce::String ("Cue ") + c.expectedNumber);
        EXPECT_EQ (rig.list->getNumCues(), 4);
    }
}

TEST (CueGroup, MovesAndCopiesLandAtTheIndexCountedWithoutTheMovedCues)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> cues;
        const char* into;
        // A position in the target as it stands before the move, as a drop between two rows would
        // give it.
        int index;
        bool copy;
        const char* expected;
    };

    // Each moved cue that stood in the target before the index lowers it by one. G1 and G2 dropped
    // at 3 give 3 - 2 = 1, which is behind G3, the only group left. a1 dropped at 1 in its own
    // group gives 0, so it stays put. Cues from other groups or from behind the index, and all
    // copies, lower nothing. Actions dropped on the list share one new group, so a1 and a4 at 2
    // both go into "Cue 3". A cue that cannot move is skipped without stopping the others.
    const Case cases[] {
        { "an action down within its group",                 { "a1" },       "G1",   2,  false, "G1[a2,a1] G2[a3,a4] G3[a5,a6]" },
        { "an action up within its group",                   { "a2" },       "G1",   0,  false, "G1[a2,a1] G2[a3,a4] G3[a5,a6]" },
        { "an action dropped where it stands",               { "a1" },       "G1",   1,  false, "G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "an action into another group: no correction",     { "a1" },       "G2",   1,  false, "G1[a2] G2[a3,a1,a4] G3[a5,a6]" },
        { "an action up into an earlier group",              { "a6" },       "G1",   0,  false, "G1[a6,a1,a2] G2[a3,a4] G3[a5]" },
        { "an index past the end appends",                   { "a1" },       "G2",   9,  false, "G1[a2] G2[a3,a4,a1] G3[a5,a6]" },
        { "a group down the list: the index lowered by one", { "G1" },       "list", 2,  false, "G2[a3,a4] G1[a1,a2] G3[a5,a6]" },
        { "two groups down the list, in their order",        { "G1", "G2" }, "list", 3,  false, "G3[a5,a6] G1[a1,a2] G2[a3,a4]" },
        { "the order given, not the list's",                 { "G2", "G1" }, "list", 3,  false, "G3[a5,a6] G2[a3,a4] G1[a1,a2]" },
        { "a group up the list",                             { "G3" },       "list", 0,  false, "G3[a5,a6] G1[a1,a2] G2[a3,a4]" },
        { "a group into another group",                      { "G1" },       "G2",   1,  false, "G2[a3,G1[a1,a2],a4] G3[a5,a6]" },
        { "actions into the list: one new group there",      { "a1", "a4" }, "list", 2,  false, "G1[a2] G2[a3] Cue 3[a1,a4] G3[a5,a6]" },
        { "an action and a group into the list",             { "a1", "G3" }, "list", 1,  false, "G1[a2] Cue 2[a1] G3[a5,a6] G2[a3,a4]" },
        { "a group into itself: nothing",                    { "G1" },       "G1",   0,  false, "G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "the list has no parent: nothing",                 { "list" },     "G1",   0,  false, "G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "only the movable ones move",                      { "G2", "a1" }, "G2",   0,  false, "G1[a2] G2[a1,a3,a4] G3[a5,a6]" },
        { "a copy leaves the source: no correction",         { "a1" },       "G1",   2,  true,  "G1[a1,a2,a1] G2[a3,a4] G3[a5,a6]" },
        { "a copied group",                                  { "G3" },       "list", 0,  true,  "G3[a5,a6] G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "an action copied into the list: into a new group", { "a5" },      "list", 0,  true,  "Cue 1[a5] G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
        { "a group copied into itself: nothing",             { "G1" },       "G1",   2,  true,  "G1[a1,a2] G2[a3,a4] G3[a5,a6]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CueMoveRig rig;
        juce::Array<Cue*> cues;

        // The order of the names is kept, since moveCues inserts in the order of this array and
        // not in that of the list.
        for (auto* name : c.cues)
            cues.add (rig.find (name));

        rig.group (c.into)->moveCues (cues, c.index, c.copy);
        EXPECT_EQ (rig.structure(), c.expected);
    }
}

// Moving a group below itself would cut it off from the list in a loop, and copying is refused by
// the same rule.
TEST (CueGroup, AGroupNeverMovesIntoItsOwnChild)
{
    for (bool copy : { false, true })
    {
        SCOPED_TRACE (copy ? "copy" : "move");
        CueMoveRig rig;
        auto* inner = addGroup (*rig.group ("G1"), {});
        inner->setName ("inner");
        auto* deeper = addGroup (*inner, {});
        deeper->setName ("deeper");

        // Both levels are tried because the check has to climb through all ancestors of the
        // target; comparing only with its parent would miss deeper.
        for (auto* target : { inner, deeper })
            target->moveCues ({ rig.find ("G1") }, 0, copy);

        EXPECT_EQ (rig.structure(), "G1[a1,a2,inner[deeper[]]] G2[a3,a4] G3[a5,a6]");

        // Its sibling may go there.
        deeper->moveCues ({ rig.find ("G2") }, 0, copy);
        // Both ways G2 arrives in the innermost group; only the copy leaves the original in the
        // list as well.
        EXPECT_EQ (rig.structure(), copy ? "G1[a1,a2,inner[deeper[G2[a3,a4]]]] G2[a3,a4] G3[a5,a6]"
                                         : "G1[a1,a2,inner[deeper[G2[a3,a4]]]] G3[a5,a6]");
    }
}

TEST (CueGroup, MovedCuesKeepTheirNumbersAndTriggersWhileCopiesAreRenumbered)
{
    CueMoveRig rig;
    auto* a1 = rig.find ("a1");
    // Renumbering at index 0 of G2 would give "2.0", so finding "1.0" after the move shows that
    // the number was left alone.
    a1->setCueNumber ("1.0");
    a1->setTriggerActive (CueTrigger::midiKind, true);
    ASSERT_EQ (rig.list->getNumRegisteredTriggers(), 1);

    rig.group ("G2")->moveCues ({ a1 }, 0, false);
    EXPECT_EQ (a1->getParent(), rig.group ("G2"));
    EXPECT_EQ (a1->getCueNumber(), "1.0");
    // The cue changed groups but not lists, so its trigger must still be registered, or it would
    // no longer fire.
    EXPECT_TRUE (rig.list->isTriggerRegistered (&a1->getMidiTrigger()));

    // The source now lies in G2, and the copy is numbered from its new place: group 3, index 1, so
    // "3.1".
    rig.group ("G3")->moveCues ({ a1 }, 1, true);
    auto* copy = rig.group ("G3")->getCue (1);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, a1);
    EXPECT_NE (copy->getUid(), a1->getUid());
    EXPECT_EQ (copy->getCueNumber(), "3.1");
    // One registration for the source and one for the copy, whose trigger was active when it was
    // copied.
    EXPECT_EQ (rig.list->getNumRegisteredTriggers(), 2);
    EXPECT_EQ (a1->getParent(), rig.group ("G2"));
}
