#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A folder of a FolderTree: it holds sub-folders and the tree's other items, opens and closes
    on a click on its image, offers "Rename Folder" and "Delete Folder And Content" on a right
    click, takes dropped items, and writes and reads the folder layout as a juce::ValueTree.

    Layout: every folder node has "ID" (name-id, written only), "idInt", "name" and
    "contentType" = "folder"; its children in order are "sub" nodes for sub-folders and
    "content<unique name>" nodes with "ID" = the unique name and "contentType" = "item" for
    other items. Reading builds the folders and moves the existing items into them; items it
    does not find are skipped. Message thread only.
*/
class FolderItem : public juce::TreeViewItem
{
public:
    explicit FolderItem (const juce::String& name);
    ~FolderItem() override;

    const juce::String& getName() const noexcept    { return name; }
    int getId() const noexcept                       { return id; }
    void setMenuDisabled (bool disabled) noexcept    { menuDisabled = disabled; }

    /** Adds a sub-folder; with an empty name it asks for one first (Cancel or an empty text adds nothing). */
    void addFolder (const juce::String& name);

    /** Asks for a new name and stores it. */
    void rename();

    /** Removes and deletes the non-folder item with that unique name anywhere below. */
    void deleteItemByUniqueName (const juce::String& uniqueName);

    void writeToValueTree (juce::ValueTree& node) const;
    void readFromValueTree (const juce::ValueTree& node, juce::TreeViewItem* searchRoot);

    /** Appends a new sub-folder and returns it. */
    virtual FolderItem* createSubItem (const juce::String& name);

    /** Asks the owning tree to delete this folder (with confirmation). */
    virtual void requestDelete();

    /** Moves the items into this folder at the insert index (-1 appends); an item whose parent
        (or any ancestor) is in the list moves with it and is skipped. */
    virtual void itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex);

    /** Called for each item dropped on this folder before it is moved into it: true when the
        folder has moved it some other way, so that it stays where it is in the tree. */
    virtual bool moveDroppedItemElsewhere (juce::TreeViewItem* item, int insertIndex);

    bool mightContainSubItems() override    { return true; }
    juce::String getUniqueName() const override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override   { return true; }
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

private:
    juce::String name;
    int id;
    bool menuDisabled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FolderItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderItem)
};

/** Depth first below the item, in sub-item order: the first non-folder item whose unique name
    is the text (folders are searched, never matched); null when none. */
juce::TreeViewItem* findTreeItemByUniqueName (juce::TreeViewItem* searchRoot, const juce::String& uniqueName);
