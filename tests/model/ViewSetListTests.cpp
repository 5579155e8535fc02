// The view-set list on its own: the current set, its places and its stored form (without answers
// about plug-ins, so the sets hold no items; the window manager's tests show the windows).
#include <gtest/gtest.h>

#include "model/ViewSetList.h"

#include <vector>

namespace
{
    juce::StringArray namesOf (const ViewSetList& list)
    {
        juce::StringArray names;

        for (int i = 0; i < list.size(); ++i)
            names.add (list.getSet (i)->getName());

        return names;
    }

    /** A "WindowManager" block with one stored set per name (id = its place + 100), and a child
        of another type between them. */
    juce::ValueTree storedList (const juce::StringArray& names)
    {
        juce::ValueTree block ("WindowManager");

        for (int i = 0; i < names.size(); ++i)
        {
            ViewSet set (names[i]);
            set.setId (100 + i);
            juce::ValueTree entry ("ViewSet");
            set.saveToValueTree (entry);
            block.appendChild (entry, nullptr);
            // The foreign child after each set makes a set's place differ from its child index:
            // three names give six children, yet a read must count 3 and fill places 0, 1 and 2.
            block.appendChild (juce::ValueTree ("NotAViewSet"), nullptr);
        }

        return block;
    }
}

TEST (ViewSetList, RestoringFillsTheSetsByPlaceAddsWhatIsMissingAndKeepsTheRest)
{
    struct Case
    {
        const char* what;
        juce::StringArray existing, stored;
        // How many stored sets were read, not how long the list is afterwards: one stored set read
        // into A, B, C gives 1 while three names remain.
        int expectedRead;
        juce::StringArray expectedNames;
    };

    const std::vector<Case> cases {
        { "more stored than there are",  { "A" },           { "X", "Y", "Z" }, 3, { "X", "Y", "Z" } },
        { "fewer stored: the rest stay", { "A", "B", "C" }, { "X" },           1, { "X", "B", "C" } },
        { "none stored: all stay",       { "A", "B" },      {},                0, { "A", "B" } },
    };

    for (const auto& c : cases)
    {
        ViewSetList list;

        for (const auto& name : c.existing)
            list.add (name);

        EXPECT_EQ (list.restoreFromValueTree (storedList (c.stored)), c.expectedRead) << c.what;
        EXPECT_EQ (namesOf (list), c.expectedNames) << c.what;

        // Checks only the places that had a stored set; the sets behind them were not restored and
        // have no stored id to compare with.
        for (int i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ (list.getSet (i)->getId(), 100 + i) << c.what << ": a restored set takes its stored id";
    }
}

TEST (ViewSetList, WhatItWritesReadsBackAndItsStructureNamesEverySetInOrder)
{
    ViewSetList written;
    written.add ("Front");
    written.add ("Back");

    juce::ValueTree block ("WindowManager");
    written.saveToValueTree (block);

    ViewSetList read;
    ASSERT_EQ (read.restoreFromValueTree (block), 2);
    EXPECT_EQ (namesOf (read), (juce::StringArray { "Front", "Back" }));

    const auto structure = read.getStructure();
    ASSERT_EQ (structure.getNumChildren(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (structure.getChild (i)["name"].toString(), written.getSet (i)->getName());
        // The ids are compared with the written list, while the structure comes from the list that
        // was read, so this also proves that the ids survived the round trip.
        EXPECT_EQ ((int) structure.getChild (i)["id"], written.getSet (i)->getId());
        EXPECT_EQ ((int) structure.getChild (i)["index"], i);
    }
}

TEST (ViewSetList, TheCurrentSetIsMadeWhenMissingAndForgottenWhenItGoes)
{
    ViewSetList list;
    EXPECT_EQ (list.getCurrent(), nullptr);

    auto* first = list.getOrMakeCurrent();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "View Set 1");
    EXPECT_EQ (first->getId(), 1);
    // A second call must return the same pointer; making a new set each time would lose the one
    // the caller already works with.
    EXPECT_EQ (list.getOrMakeCurrent(), first) << "an existing current set stays";

    auto* second = list.add ("Second");
    auto* third = list.add ("Third");
    EXPECT_NE (second->getId(), first->getId());
    EXPECT_NE (third->getId(), second->getId());
    EXPECT_EQ (list.findById (third->getId()), third);
    // An id that no set has gives -1, which can't be mistaken for a place.
    EXPECT_EQ (list.indexOfId (-12345), -1);

    list.move (first, 99);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "Second", "Third", "View Set 1" })) << "a place outside the list is the last";

    // Removes everything from place 1 on. After the move the order is Second, Third, View Set 1,
    // so the last two go, and with them the current set. The pointers to those two are not used
    // again.
    list.removeFrom (1);
    EXPECT_EQ (namesOf (list), (juce::StringArray { "Second" }));
    EXPECT_EQ (list.getCurrent(), nullptr) << "the removed current set is no longer current";

    // Makes the remaining set current first, so that removing a single set is shown to clear the
    // current one too, as removing a range does above.
    list.setCurrent (second);
    list.remove (second);
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (list.getCurrent(), nullptr);
}
