// The folder tree: the stored layout (unique names, "sub" and "content" nodes, "Unknown
// Folder"), reading a layout back into the tree's items, dropping selected items into a folder,
// and creating and renaming folders through the name box.
#include <gtest/gtest.h>

#include "rig/ScriptedPrompts.h"
#include "app/widgets/FolderTree.h"

using velunor::test::ScriptedPrompts;

namespace
{
    /** A non-folder item known by its unique name (a processor or snapshot id). */
    struct FolderTestLeaf final : public juce::TreeViewItem
    {
        explicit FolderTestLeaf (juce::String n) : uniqueName (std::move (n)) {}
        bool mightContainSubItems() override            { return false; }
        juce::String getUniqueName() const override     { return uniqueName; }
        // Differs from a folder's description, which starts with "ListFolder" and ends in the
        // folder's id.
        juce::var getDragSourceDescription() override   { return "leaf"; }
        juce::String uniqueName;
    };

    // A concrete tree for the tests. New folders are really added, while delete requests and moves
    // are only noted as text, so a test can check which calls reached the owner and in what order.
    struct FolderTestTree final : public FolderTree
    {
        FolderTestTree()
        {
            setRootItem (&root);
            setMultiSelectEnabled (true);
        }

        ~FolderTestTree() override
        {
            // The sub-items go while the tree still exists, and the root is then detached because
            // it is a member: it is destroyed before the TreeView base, which would otherwise be
            // left pointing at a dead item.
            root.clearSubItems();
            setRootItem (nullptr);
        }

        void newFolder (const juce::String& name) override                  { root.addFolder (name); }
        // Nothing is removed here. The suffix records that the caller wanted the user asked first.
        void deleteFolder (FolderItem* folder, bool ask) override           { deleted.add (folder->getName() + (ask ? " (ask)" : "")); }
        // Gives entries such as "x@0": the item's unique name, then the index it was reported at.
        void itemMoved (juce::TreeViewItem* item, int index) override       { moves.add (item->getUniqueName() + "@" + juce::String (index)); }

        // The parent owns the leaf once it is added, so the returned pointer is only for looking
        // and dies with the item. Without a parent the leaf goes under the root.
        FolderTestLeaf* addLeaf (const juce::String& name, juce::TreeViewItem* parent = nullptr)
        {
            auto* leaf = new FolderTestLeaf (name);
            (parent != nullptr ? parent : &root)->addSubItem (leaf);
            return leaf;
        }

        /** The tree's contents as text: folders as "name[...]", items by unique name. */
        static juce::String describe (juce::TreeViewItem& item)
        {
            juce::StringArray parts;
            for (int i = 0; i < item.getNumSubItems(); ++i)
            {
                auto* sub = item.getSubItem (i);
                // Only folders are descended into. An empty one yields an empty inner string and
                // so reads "Strings[]", which keeps it distinct from a leaf.
                if (auto* folder = dynamic_cast<FolderItem*> (sub))
                    parts.add (folder->getName() + "[" + describe (*folder) + "]");
                else
                    parts.add (sub->getUniqueName());
            }
            return parts.joinIntoString (" ");
        }

        juce::String describe()     { return describe (root); }

        FolderItem root { "root" };
        juce::StringArray deleted, moves;
    };

    // The details carry no folder id and no source component, so what gets moved in these tests is
    // decided by the tree's selection.
    juce::DragAndDropTarget::SourceDetails folderDrop()
    {
        return { "ListFolder", nullptr, {} };
    }

    // Builds a stored folder by hand. Unlike a node written by storeFolders it has no "ID"
    // property, only the name and number from which the unique name is formed, e.g. "Live" and 77
    // give "Live-77".
    juce::ValueTree folderNode (const juce::String& name, int id)
    {
        juce::ValueTree node ("sub");
        node.setProperty ("name", name, nullptr).setProperty ("idInt", id, nullptr).setProperty ("contentType", "folder", nullptr);
        return node;
    }

    // The unique name appears twice, in the node's type ("content987") and in its "ID" property.
    juce::ValueTree folderItemNode (const juce::String& uniqueName)
    {
        juce::ValueTree node ("content" + uniqueName);
        node.setProperty ("ID", uniqueName, nullptr).setProperty ("contentType", "item", nullptr);
        return node;
    }
}

TEST (FolderTree, AFolderIsStoredByNameAndIdWithSubFoldersAndItemsAsChildren)
{
    FolderTestTree tree;
    auto* live = tree.root.createSubItem ("x");
    // Reading replaces the name "x" given at creation, and the id as well.
    live->readFromValueTree (folderNode ("Live", 77), &tree.root);

    EXPECT_EQ (live->getUniqueName(), "Live-77");
    EXPECT_EQ (live->getDragSourceDescription().toString(), "ListFolder77");

    auto* keys = tree.root.createSubItem ("Keys");
    tree.addLeaf ("987", keys);
    tree.addLeaf ("12");

    juce::ValueTree stored ("layout");
    // The root's own properties are written straight into the node passed in, and its three
    // sub-items become that node's children in tree order.
    tree.storeFolders (stored);

    EXPECT_EQ (stored["contentType"].toString(), "folder");
    EXPECT_EQ (stored["name"].toString(), "root");
    ASSERT_EQ (stored.getNumChildren(), 3);

    const auto liveNode = stored.getChild (0);
    EXPECT_EQ (liveNode.getType().toString(), "sub");
    EXPECT_EQ (liveNode["ID"].toString(), "Live-77");
    EXPECT_EQ ((int) liveNode["idInt"], 77);
    EXPECT_EQ (liveNode["name"].toString(), "Live");
    EXPECT_EQ (liveNode["contentType"].toString(), "folder");

    const auto keysNode = stored.getChild (1);
    EXPECT_EQ (keysNode.getType().toString(), "sub");
    EXPECT_EQ (keysNode["name"].toString(), "Keys");
    ASSERT_EQ (keysNode.getNumChildren(), 1);
    EXPECT_EQ (keysNode.getChild (0).getType().toString(), "content987");
    EXPECT_EQ (keysNode.getChild (0)["ID"].toString(), "987");
    EXPECT_EQ (keysNode.getChild (0)["contentType"].toString(), "item");

    EXPECT_EQ (stored.getChild (2).getType().toString(), "content12");
}

TEST (FolderTree, ReadingALayoutBuildsFoldersAndMovesTheExistingItemsIntoThem)
{
    FolderTestTree tree;
    for (auto name : { "1", "2", "3", "4" })
        tree.addLeaf (name);

    juce::ValueTree layout ("layout");
    auto keys = folderNode ("Keys", 5);
    keys.appendChild (folderItemNode ("3"), nullptr);
    keys.appendChild (folderItemNode ("gone"), nullptr);        // a deleted snapshot: skipped
    auto nameless = folderNode ({}, 6);
    // folderNode stored an empty name. Removing the property leaves the node with no name at all,
    // which is the case that reads back as "Unknown Folder".
    nameless.removeProperty ("name", nullptr);
    nameless.appendChild (folderItemNode ("1"), nullptr);
    keys.appendChild (nameless, nullptr);
    layout.appendChild (keys, nullptr);
    layout.appendChild (folderItemNode ("4"), nullptr);

    // Starting from 1 2 3 4, items 3 and 1 move into the folders, and 4 is placed again after
    // Keys, following the layout's order. Only 2 is left in place, so it comes first.
    tree.restoreFolders (layout);

    // Items the layout does not name stay where the owner put them.
    EXPECT_EQ (tree.describe(), "2 Keys[3 Unknown Folder[1]] 4");
    EXPECT_EQ (tree.root.getName(), "Unknown Folder");   // the layout root had no name either

    // What is read is written back the same way.
    juce::ValueTree again ("layout");
    tree.storeFolders (again);
    FolderTestTree copy;
    for (auto name : { "1", "2", "3", "4" })
        copy.addLeaf (name);
    copy.restoreFolders (again);
    EXPECT_EQ (copy.describe(), tree.describe());
    // describe() shows no ids, so the id is checked separately. Keys is at index 1 because item 2
    // precedes it.
    EXPECT_EQ (dynamic_cast<FolderItem*> (copy.root.getSubItem (1))->getUniqueName(), "Keys-5");
}

TEST (FolderTree, DroppingAFolderTogetherWithAnItemInsideItMovesTheFolderAlone)
{
    FolderTestTree tree;
    auto* target = tree.root.createSubItem ("Target");
    auto* moving = tree.root.createSubItem ("Moving");
    auto* inner = tree.addLeaf ("inner", moving);
    tree.addLeaf ("outer");

    moving->setSelected (true, true);
    // Passing false keeps the folder selected too, so the drop sees both the folder and an item
    // inside it. Moving each separately would pull the inner item out of its folder and flatten
    // the structure.
    inner->setSelected (true, false);
    target->itemDropped (folderDrop(), 0);

    EXPECT_EQ (tree.describe(), "Target[Moving[inner]] outer");
    // The id was assigned when the folder was created, so the expected text is built from it. The
    // single entry shows that the inner item was not reported as a move of its own.
    EXPECT_EQ (tree.moves, juce::StringArray { "Moving-" + juce::String (moving->getId()) + "@0" });

    // A folder does not take a drop of itself, nor of a folder it lies in.
    tree.moves.clear();
    tree.clearSelectedItems();
    target->setSelected (true, true);
    target->itemDropped (folderDrop(), 0);
    // Target now contains Moving, so accepting this drop would make a folder its own descendant.
    moving->itemDropped (folderDrop(), 0);
    EXPECT_EQ (tree.describe(), "Target[Moving[inner]] outer");
    EXPECT_TRUE (tree.moves.isEmpty());
}

TEST (FolderTree, ItemsDroppedAtAnIndexGoThereInOrder)
{
    FolderTestTree tree;
    auto* folder = tree.root.createSubItem ("F");
    tree.addLeaf ("a", folder);
    tree.addLeaf ("b", folder);
    auto* x = tree.addLeaf ("x");
    auto* y = tree.addLeaf ("y");
    auto* z = tree.addLeaf ("z");

    // From further down (the first item's index 1 lies after the insert index 0): n, n + 1, ...
    folder->itemsDropped ({ x, y }, 0);
    EXPECT_EQ (tree.describe(), "F[x y a b] z");
    EXPECT_EQ (tree.moves, juce::StringArray ({ "x@0", "y@1" }));

    // Within the folder, downwards: each removal closes the gap, so each goes to n.
    tree.moves.clear();
    // From [x y a b], x is taken out and put in at 2, giving [y a x b]. Then y is taken out and
    // put in at 2, giving [a x y b]. Using 2 and then 3 would have left y behind b.
    folder->itemsDropped ({ x, y }, 2);
    EXPECT_EQ (tree.describe(), "F[a x y b] z");
    EXPECT_EQ (tree.moves, juce::StringArray ({ "x@2", "y@2" }));

    // A single item with -1 is appended.
    folder->itemsDropped ({ z }, -1);
    EXPECT_EQ (tree.describe(), "F[a x y b z]");

    // An empty list changes nothing.
    folder->itemsDropped ({}, 0);
    EXPECT_EQ (tree.describe(), "F[a x y b z]");

    folder->deleteItemByUniqueName ("y");
    // A name that matches no item is ignored.
    folder->deleteItemByUniqueName ("nothing");
    EXPECT_EQ (tree.describe(), "F[a x b z]");
}

TEST (FolderTree, NewAndRenamedFoldersTakeTheirNamesFromTheNameBox)
{
    auto& prompts = ScriptedPrompts::current();
    FolderTestTree tree;

    prompts.expectName ("Strings");
    tree.newFolder ({});
    // The result 0 stands for Cancel, and the text that comes with it must not become a folder
    // name.
    prompts.expect (ModalPrompts::Kind::nameBox, { 0, "ignored", {} });   // Cancel
    tree.newFolder ({});
    prompts.expectName ({});                                               // OK with no text
    tree.newFolder ({});
    tree.newFolder ("Brass");                                              // a given name asks nothing
    // Four calls leave two folders: neither the cancelled box nor the empty name created one.
    EXPECT_EQ (tree.describe(), "Strings[] Brass[]");

    const auto& first = prompts.getRequests().front();
    EXPECT_EQ (first.title, "New Folder");
    EXPECT_EQ (first.label, "Folder Name:");
    EXPECT_EQ (first.text, "New Folder");
    EXPECT_EQ (first.message, juce::String());

    auto* strings = dynamic_cast<FolderItem*> (tree.root.getSubItem (0));
    // Renaming differs from creating here: an empty name confirmed with OK is taken over rather
    // than dropped.
    prompts.expectName ("");
    strings->rename();
    EXPECT_EQ (strings->getName(), "");                                    // an empty name is accepted
    EXPECT_EQ (prompts.getRequests().back().title, "Rename Folder");
    EXPECT_EQ (prompts.getRequests().back().label, "New name:");
    // The box opened with the name the folder had before the rename.
    EXPECT_EQ (prompts.getRequests().back().text, "Strings");

    // The request reaches the tree's deleteFolder with asking turned on. The folder's name is
    // empty by now, so only the suffix is recorded.
    strings->requestDelete();
    EXPECT_EQ (tree.deleted, juce::StringArray { " (ask)" });
}
