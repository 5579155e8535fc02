// A view set as data: its stored form (the names projects, workspaces and global snapshots keep),
// what it takes back of it for the project's plug-ins, and the plug-in ids a project load
// rewrites in it, wherever a stored item sits, and nowhere else.
#include <gtest/gtest.h>

#include "model/ViewSet.h"

#include <map>
#include <set>

namespace
{
    juce::ValueTree storedViewSetItem (int pluginId)
    {
        juce::ValueTree item ("storedViewSetItem");
        // The id passes through unsigned int before it is widened, so an id with the top bit set
        // is stored as a positive number: (int) 3000000000u is -1294967296 as an int but is stored
        // as 3000000000. Widening the int directly would store the negative number.
        item.setProperty ("storedViewSetItemPluginId", (juce::int64) (unsigned int) pluginId, nullptr);
        return item;
    }

    /** One stored view set with an item per id, under an "items" block. */
    juce::ValueTree storedViewSetOf (std::initializer_list<int> pluginIds)
    {
        juce::ValueTree items ("storedViewSetItems");
        for (auto id : pluginIds)
            items.appendChild (storedViewSetItem (id), nullptr);

        juce::ValueTree set ("storedViewSet");
        set.appendChild (items, nullptr);
        return set;
    }

    // Collects the ids in document order, a node before its children. It takes items wherever they
    // sit, inside an items block or not, so a test can also see the ones that a remap has to leave
    // alone.
    std::vector<int> storedIdsIn (const juce::ValueTree& tree)
    {
        std::vector<int> ids;
        // Undoes the casts of storedViewSetItem in reverse, so an id above 2^31 comes back as the
        // same negative int that went in.
        if (tree.hasType ("storedViewSetItem") && tree.hasProperty ("storedViewSetItemPluginId"))
            ids.push_back ((int) (unsigned int) (juce::int64) tree["storedViewSetItemPluginId"]);

        for (const auto& child : tree)
            for (auto id : storedIdsIn (child))
                ids.push_back (id);

        return ids;
    }
}

TEST (ViewSetStoredIds, RemapRenamesTheItemsOfEveryStoredSetAtAnyDepth)
{
    const std::map<int, int> newIds { { 1001, 2001 }, { 1003, 2003 } };
    // An id without an entry maps to itself, which is why 1002 is still 1002 in the expected lists
    // below.
    const auto newIdOf = [&newIds] (int id) { auto it = newIds.find (id); return it != newIds.end() ? it->second : id; };

    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        std::vector<int> expected;
    };

    // A workspace holding a list of sets, deep enough that a recursive walk would show.
    juce::ValueTree deep ("Workspace");
    // A ValueTree is a handle on shared data: giving parent a new value in the loop steps one
    // level down, while deep keeps referring to the root.
    auto parent = deep;
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree level ("level");
        parent.appendChild (level, nullptr);
        parent = level;
    }
    parent.appendChild (storedViewSetOf ({ 1003 }), nullptr);

    juce::ValueTree list ("WindowManager");
    list.appendChild (storedViewSetOf ({ 1001, 1002 }), nullptr);
    list.appendChild (storedViewSetOf ({ 1003 }), nullptr);

    Case cases[] = {
        { "one set", storedViewSetOf ({ 1001, 1002, 1003 }), { 2001, 1002, 2003 } },
        { "a project's block of sets", list, { 2001, 1002, 2003 } },
        { "a set deep inside a workspace", deep, { 2003 } },
        { "an id above 2^31 read as unsigned", storedViewSetOf ({ (int) 3000000000u }), { (int) 3000000000u } },
    };

    for (auto& c : cases)
    {
        // The remap works on the tree it is given, so the ids are read from the same tree
        // afterwards. In the first case 1001, 1002, 1003 become 2001, 1002, 2003.
        ViewSet::remapStoredProcessorIds (c.tree, newIdOf);
        EXPECT_EQ (storedIdsIn (c.tree), c.expected) << c.what;
    }
}

TEST (ViewSetStoredIds, RemapLeavesItemsOutsideAnItemsBlockAndUnchangedIdsAlone)
{
    // An item that is not in an "items" block is not a view set's item.
    juce::ValueTree loose ("Workspace");
    loose.appendChild (storedViewSetItem (1001), nullptr);

    auto set = storedViewSetOf ({ 1001 });
    // A real copy is needed here. A plain ValueTree copy would refer to the same data, and the
    // comparison at the end would hold whatever the remap did.
    const auto before = set.createCopy();

    // This function answers 5 for every id, so a single touched item would show as 5 in the list
    // instead of 1001.
    ViewSet::remapStoredProcessorIds (loose, [] (int) { return 5; });
    ViewSet::remapStoredProcessorIds (set, [] (int id) { return id; });

    EXPECT_EQ (storedIdsIn (loose), std::vector<int> { 1001 });
    EXPECT_TRUE (set.isEquivalentTo (before));
}

//==============================================================================
namespace
{
    /** The project's plug-ins as a set sees them: 101 with bounds its container keeps, 102
        without any, 103 a processor that may have no window (a chain, say); nothing else. */
    struct ViewSetProject
    {
        // The plug-ins the project still holds. A test may change this set before it reads a
        // stored form. The second answer below looks at it through the captured this pointer, so
        // the struct has to stay where it was made: a copy would go on asking the first one.
        std::set<unsigned int> existing { 101, 102 };

        // The first answer decides whether an id may have a window at all. The second has three
        // outcomes: no value when the plug-in is gone, an empty rectangle when it exists but has
        // no kept bounds, and otherwise the bounds a new item starts with.
        ViewSet::Plugins plugins {
            [] (unsigned int id) { return id == 101 || id == 102; },
            [this] (unsigned int id) -> std::optional<juce::Rectangle<int>>
            {
                if (existing.count (id) == 0)
                    return {};

                return id == 101 ? juce::Rectangle<int> (250, 260, 400, 300) : juce::Rectangle<int>();
            }
        };
    };

    // Turns the whole set into one string, so a single comparison covers the number of items,
    // their order, bounds and hidden flag, and a failure prints all of them.
    juce::String itemsOf (const ViewSet& set)
    {
        juce::StringArray items;

        for (int i = 0; i < set.getNumItems(); ++i)
        {
            const auto* item = set.getItem (i);
            items.add (juce::String (item->getProcessorId()) + " at " + item->getPosition().toString() + " size "
                       + item->getSize().toString() + (item->isHidden() ? " hidden" : ""));
        }

        return items.joinIntoString ("; ");
    }
}

TEST (ViewSet, ItemsAreMadeOnlyForPluginsThatMayHaveAWindowAndStartWhereTheirContainerKeptThem)
{
    ViewSetProject project;
    ViewSet set ("Stage", &project.plugins);

    ASSERT_NE (set.getOrCreateItem (101), nullptr);
    EXPECT_EQ (set.getOrCreateItem (101), set.findItem (101)) << "one item per plug-in";
    ASSERT_NE (set.getOrCreateItem (102), nullptr);
    EXPECT_EQ (set.getOrCreateItem (103), nullptr);
    EXPECT_EQ (set.getOrCreateItem (0), nullptr);
    // Both refused ids left nothing behind, and 102 got zeros from its empty rectangle: having no
    // kept bounds does not prevent an item.
    EXPECT_EQ (itemsOf (set), "101 at 250, 260 size 400, 300; 102 at 0, 0 size 0, 0");

    ViewSet alone ("No project");
    EXPECT_EQ (alone.getOrCreateItem (101), nullptr) << "without answers a set holds no items";

    // The plug-in is selected before it is removed, because the check below is about a selection
    // that would otherwise point to a plug-in without an item; 0 means that none is selected.
    set.setSelectedProcessorId (102);
    set.removeProcessor (102);
    EXPECT_EQ (itemsOf (set), "101 at 250, 260 size 400, 300");
    EXPECT_EQ (set.getSelectedProcessorId(), 0u) << "the removed plug-in is no longer the stored selection";
}

TEST (ViewSet, TheStoredFormReadsBackForThePluginsTheProjectStillHolds)
{
    ViewSetProject project;
    ViewSet written ("Stage", &project.plugins);
    written.setId (77);
    written.getOrCreateItem (101);
    // Made after 101, so it is the second stored child. It gets its own bounds and the hidden
    // flag, because the item for 101 holds just what its container would supply anyway.
    auto* moved = written.getOrCreateItem (102);
    moved->setBounds ({ 10, 20 }, { 640, 480 });
    moved->setHidden (true);

    juce::ValueTree stored ("ViewSet");
    // A child from an earlier use of the tree. If saving only appended, the tree would end with
    // two children instead of one.
    stored.appendChild (juce::ValueTree ("Leftover"), nullptr);
    written.saveToValueTree (stored);

    // The names every stored project, workspace and global snapshot holds.
    EXPECT_EQ (stored["storedViewSetName"].toString(), "Stage");
    EXPECT_EQ ((int) stored["storedViewSetId"], 77);
    ASSERT_EQ (stored.getNumChildren(), 1) << "the tree is emptied first";
    const auto items = stored.getChildWithName ("storedViewSetItems");
    ASSERT_EQ (items.getNumChildren(), 2);
    const auto second = items.getChild (1);
    EXPECT_TRUE (second.hasType ("storedViewSetItem"));
    EXPECT_EQ ((juce::int64) second["storedViewSetItemPluginId"], 102);
    EXPECT_EQ ((int) second["storedViewSetItemPosX"], 10);
    EXPECT_EQ ((int) second["storedViewSetItemPosY"], 20);
    EXPECT_EQ ((int) second["storedViewSetItemWidth"], 640);
    EXPECT_EQ ((int) second["storedViewSetItemHeight"], 480);
    EXPECT_TRUE ((bool) second["storedViewSetItemWindowHidden"]);

    struct Case
    {
        const char* what;
        std::set<unsigned int> existing;
        // Whether the restore takes over the stored id (77) or leaves the set the id it was made
        // with.
        bool readId;
        int timesRead;
        const char* expected;
    };

    const Case cases[] = {
        { "everything back, with the stored id", { 101, 102 }, true,  1, "101 at 250, 260 size 400, 300; 102 at 10, 20 size 640, 480 hidden" },
        { "the set's own id kept",              { 101, 102 }, false, 1, "101 at 250, 260 size 400, 300; 102 at 10, 20 size 640, 480 hidden" },
        { "a removed plug-in's item drops out", { 101 },      true,  1, "101 at 250, 260 size 400, 300" },
        { "read twice: the items are updated",  { 101, 102 }, true,  2, "101 at 250, 260 size 400, 300; 102 at 10, 20 size 640, 480 hidden" },
        { "none left",                          {},           true,  1, "" },
    };

    for (const auto& c : cases)
    {
        ViewSetProject reading;
        // Leaving 102 out changes the second answer only; the first still says that 102 may have a
        // window. The item therefore drops out because its plug-in is gone, not because of its
        // kind.
        reading.existing = c.existing;
        ViewSet read ({}, &reading.plugins);
        // Noted before the restore, which may replace it with the stored id.
        const auto ownId = read.getId();

        // The second read meets the items the first one made. They have to be found by plug-in id
        // and updated; adding them again would give four items instead of two.
        for (int i = 0; i < c.timesRead; ++i)
            read.restoreFromValueTree (stored, c.readId);

        EXPECT_EQ (read.getName(), "Stage") << c.what;
        EXPECT_EQ (read.getId(), c.readId ? 77 : ownId) << c.what;
        EXPECT_EQ (itemsOf (read), c.expected) << c.what;
    }
}

TEST (ViewSet, AStoredItemTakesBackOnlyWhatItHolds)
{
    ViewSetProject project;
    ViewSet set ("Stage", &project.plugins);
    auto* item = set.getOrCreateItem (101);
    item->setHidden (true);

    juce::ValueTree onlyX ("storedViewSetItem");
    onlyX.setProperty ("storedViewSetItemPosX", 30, nullptr);
    // The item starts at 250, 260 with size 400 by 300 and hidden. Only x is stored, so x becomes
    // 30, and a reset of the absent values to zero or to visible would show in the string.
    item->restoreFromValueTree (onlyX);

    EXPECT_EQ (itemsOf (set), "101 at 30, 260 size 400, 300 hidden") << "absent properties keep their values";
}
