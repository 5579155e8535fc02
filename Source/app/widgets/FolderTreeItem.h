#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the rows of a folder tree that are not folders: the tree's owner renames the
    selected row through it. */
class FolderTreeItem : public juce::TreeViewItem
{
public:
    ~FolderTreeItem() override = default;

    bool mightContainSubItems() override = 0;

    /** Asks for a new name of what the row shows. */
    virtual void renameItem() = 0;
};
