/*
 * Keeps folders and other items in a tree that the user rearranges by dragging, and stores its
 * shape in a ValueTree. A drop and a load both go through itemsDropped(), which takes an item from
 * its old parent, adds it here and tells the owning FolderTree if there is one. Saving writes
 * folders in full but other items only by unique name. Reading therefore recreates the folders,
 * while the other items must already exist under the search root.
 */
#include "app/widgets/FolderItem.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "app/widgets/FolderTree.h"

namespace FolderLayoutIds
{
    static const juce::Identifier id ("ID"), idInt ("idInt"), name ("name"), contentType ("contentType"), sub ("sub");
}

// Searches depth first and returns the first match. Folders are only searched through: neither a
// folder nor the root itself is ever the result, even when its unique name matches.
juce::TreeViewItem* findTreeItemByUniqueName (juce::TreeViewItem* searchRoot, const juce::String& uniqueName)
{
    if (searchRoot == nullptr)
        return nullptr;

    for (int i = 0; i < searchRoot->getNumSubItems(); ++i)
    {
        auto* item = searchRoot->getSubItem (i);

        if (dynamic_cast<FolderItem*> (item) != nullptr)
        {
            if (auto* found = findTreeItemByUniqueName (item, uniqueName))
                return found;
        }
        else if (item->getUniqueName() == uniqueName)
        {
            return item;
        }
    }

    return nullptr;
}

// The random number tells folders of the same name apart; readFromValueTree() replaces it with the
// stored one.
FolderItem::FolderItem (const juce::String& folderName)
    : name (folderName), id (juce::Random::getSystemRandom().nextInt())
{
}

FolderItem::~FolderItem() = default;

juce::String FolderItem::getUniqueName() const
{
    // Renaming the folder changes this name too, while the number stays the same.
    return name + "-" + juce::String (id);
}

void FolderItem::addFolder (const juce::String& folderName)
{
    auto newName = folderName;

    if (newName.isEmpty())
    {
        newName = "New Folder";

        if (! ModalPrompts::runNameBox ({ this }, "New Folder", "Folder Name:", newName))
            return;
    }

    // The name box can be accepted with an empty text, in which case no folder is made.
    if (newName.isNotEmpty())
        createSubItem (newName);
}

FolderItem* FolderItem::createSubItem (const juce::String& folderName)
{
    auto* folder = new FolderItem (folderName);
    addSubItem (folder);
    return folder;
}

void FolderItem::rename()
{
    auto newName = name;

    if (! ModalPrompts::runNameBox ({ this }, "Rename Folder", "New name:", newName))
        return;

    name = newName;
    repaintItem();
}

void FolderItem::requestDelete()
{
    // The deletion is left to the tree; an item that is in no view, or in a view of another type,
    // stays.
    if (auto* tree = dynamic_cast<FolderTree*> (getOwnerView()))
        tree->deleteFolder (this, true);
}

void FolderItem::deleteItemByUniqueName (const juce::String& uniqueName)
{
    // The search never returns a folder, so only other items can be deleted here. The final true
    // deletes the item as well as taking it out.
    if (auto* item = findTreeItemByUniqueName (this, uniqueName))
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), true);
}

void FolderItem::itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex)
{
    // The first item of an empty list is null, and its index is read next.
    if (items.isEmpty())
        return;

    const auto firstIndex = items.getFirst()->getIndexInParent();

    // An item below another moved item travels along inside it; moving it separately would pull it
    // out of its folder and flatten the structure.
    const auto movesWithAnother = [&items] (juce::TreeViewItem* item)
    {
        for (auto* parent = item->getParentItem(); parent != nullptr; parent = parent->getParentItem())
            if (items.contains (parent))
                return true;

        return false;
    };

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);

        if (movesWithAnother (item) || moveDroppedItemElsewhere (item, insertIndex))
            continue;

        // The false keeps the item alive: it leaves the old parent undeleted, and addSubItem()
        // then gives it to this folder.
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), false);

        const auto index = insertIndex < 0 ? -1 : (firstIndex <= insertIndex ? insertIndex : insertIndex + i);
        addSubItem (item, index);

        if (auto* tree = dynamic_cast<FolderTree*> (getOwnerView()))
            tree->itemMoved (item, index);
    }
}

// The hook for a subclass that puts a dropped item somewhere else: true means it is dealt with and
// itemsDropped() leaves it alone. Here no item is taken, so each goes into this folder.
bool FolderItem::moveDroppedItemElsewhere (juce::TreeViewItem*, int)
{
    return false;
}

void FolderItem::writeToValueTree (juce::ValueTree& node) const
{
    // For a folder this name is written but not read back; readFromValueTree() restores the name
    // and the number from their own properties.
    node.setProperty (FolderLayoutIds::id, getUniqueName(), nullptr);
    node.setProperty (FolderLayoutIds::idInt, id, nullptr);
    node.setProperty (FolderLayoutIds::name, name, nullptr);
    node.setProperty (FolderLayoutIds::contentType, "folder", nullptr);

    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* item = getSubItem (i);

        if (auto* folder = dynamic_cast<FolderItem*> (item))
        {
            juce::ValueTree child (FolderLayoutIds::sub);
            folder->writeToValueTree (child);
            node.appendChild (child, nullptr);
        }
        else
        {
            const auto uniqueName = item->getUniqueName();
            juce::ValueTree child ("content" + uniqueName);
            // Reading finds the item by this property, not by the type name of the child.
            child.setProperty (FolderLayoutIds::id, uniqueName, nullptr);
            child.setProperty (FolderLayoutIds::contentType, "item", nullptr);
            node.appendChild (child, nullptr);
        }
    }
}

// Adds to what the folder already holds, without clearing it first. A stored item that is not
// found under searchRoot is skipped, and the others keep their stored order.
void FolderItem::readFromValueTree (const juce::ValueTree& node, juce::TreeViewItem* searchRoot)
{
    name = node.getProperty (FolderLayoutIds::name, "Unknown Folder").toString();
    // Without a stored number the folder keeps the random one it was made with.
    id = node.getProperty (FolderLayoutIds::idInt, id);

    for (const auto& child : node)
    {
        if (child.getProperty (FolderLayoutIds::contentType).toString() == "folder")
        {
            auto* folder = createSubItem (child.getProperty (FolderLayoutIds::name, "Unknown Folder").toString());
            folder->readFromValueTree (child, searchRoot);
        }
        else if (auto* item = findTreeItemByUniqueName (searchRoot, child.getProperty (FolderLayoutIds::id).toString()))
        {
            // Index -1 appends, so handling the children one by one rebuilds their order. The item
            // is moved from where it was found, not copied.
            itemsDropped ({ item }, -1);
        }
    }
}

void FolderItem::paintItem (juce::Graphics& g, int width, int height)
{
    const bool isChosen = isSelected();
    g.fillAll (juce::Colour (isChosen ? 0xffa9b3c2 : 0xff282828));
    g.setColour (juce::Colour (isChosen ? 0xff000000 : 0xffffffff));
    g.drawFittedText (name, 23, 0, width, height, juce::Justification::centredLeft, 1);

    if (isOpen())
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::ListFolderOpen_png, BinaryData::ListFolderOpen_pngSize), 4, 4);
    else
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::ListFolderClosed_png, BinaryData::ListFolderClosed_pngSize), 4, 5);
}

void FolderItem::itemClicked (const juce::MouseEvent& e)
{
    // The leftmost 20 pixels hold the folder picture and act as the open and close switch; a click
    // further right does not toggle the folder.
    if (e.mods.isLeftButtonDown() && e.x < 20)
    {
        setOpen (! isOpen());
        return;
    }

    if (e.mods.isRightButtonDown() && ! e.mods.isLeftButtonDown() && ! menuDisabled)
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Rename Folder");
        menu.addItem (2, "Delete Folder And Content");

        switch (ModalPrompts::showPopupMenu ({ this }, menu))
        {
            case 1: rename(); break;
            case 2: requestDelete(); break;
            default: break;
        }
    }
}

juce::var FolderItem::getDragSourceDescription()
{
    return "ListFolder" + juce::String (id);
}

void FolderItem::itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex)
{
    auto* tree = getOwnerView();
    if (tree == nullptr)
        return;

    // A folder dropped on itself or into a folder below it would become its own descendant and be
    // cut off from the tree, so the drop is refused when this folder or any parent of it is
    // selected.
    for (juce::TreeViewItem* item = this; item != nullptr; item = item->getParentItem())
        if (item->isSelected())
            return;

    // Gathered before anything moves, because getSelectedItem() counts through the tree in its
    // present order, which each move changes. The drop works on the selection and does not look at
    // the drag description.
    juce::Array<juce::TreeViewItem*> chosen;
    for (int i = 0; i < tree->getNumSelectedItems(); ++i)
        chosen.add (tree->getSelectedItem (i));

    itemsDropped (chosen, insertIndex);
}
