// The stored form of view sets as the model rewrites it: a project load that gives plug-ins new ids
// renames them in every stored view-set item, wherever the item sits, and nowhere else.
#include <gtest/gtest.h>

#include "model/StoredViewSet.h"

#include <map>

namespace
{
    juce::ValueTree storedViewSetItem (int pluginId)
    {
        juce::ValueTree item (StoredViewSet::item);
        item.setProperty (StoredViewSet::pluginId, (juce::int64) (unsigned int) pluginId, nullptr);
        return item;
    }

    /** One stored view set with an item per id, under an "items" block. */
    juce::ValueTree storedViewSetOf (std::initializer_list<int> pluginIds)
    {
        juce::ValueTree items (StoredViewSet::items);
        for (auto id : pluginIds)
            items.appendChild (storedViewSetItem (id), nullptr);

        juce::ValueTree set ("storedViewSet");
        set.appendChild (items, nullptr);
        return set;
    }

    std::vector<int> storedIdsIn (const juce::ValueTree& tree)
    {
        std::vector<int> ids;
        if (tree.hasType (StoredViewSet::item) && tree.hasProperty (StoredViewSet::pluginId))
            ids.push_back ((int) (unsigned int) (juce::int64) tree[StoredViewSet::pluginId]);

        for (const auto& child : tree)
            for (auto id : storedIdsIn (child))
                ids.push_back (id);

        return ids;
    }
}

TEST (StoredViewSet, RemapRenamesTheItemsOfEveryStoredSetAtAnyDepth)
{
    const std::map<int, int> newIds { { 1001, 2001 }, { 1003, 2003 } };
    const auto newIdOf = [&newIds] (int id) { auto it = newIds.find (id); return it != newIds.end() ? it->second : id; };

    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        std::vector<int> expected;
    };

    // A workspace holding a list of sets, deep enough that a recursive walk would show.
    juce::ValueTree deep ("Workspace");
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
        StoredViewSet::remapProcessorIds (c.tree, newIdOf);
        EXPECT_EQ (storedIdsIn (c.tree), c.expected) << c.what;
    }
}

TEST (StoredViewSet, RemapLeavesItemsOutsideAnItemsBlockAndUnchangedIdsAlone)
{
    // An item that is not in an "items" block is not a view set's item.
    juce::ValueTree loose ("Workspace");
    loose.appendChild (storedViewSetItem (1001), nullptr);

    auto set = storedViewSetOf ({ 1001 });
    const auto before = set.createCopy();

    StoredViewSet::remapProcessorIds (loose, [] (int) { return 5; });
    StoredViewSet::remapProcessorIds (set, [] (int id) { return id; });

    EXPECT_EQ (storedIdsIn (loose), std::vector<int> { 1001 });
    EXPECT_TRUE (set.isEquivalentTo (before));
}
