#pragma once

#include "app/widgets/FolderItem.h"

/** A tree view whose root is a FolderItem. The owner decides what creating and deleting a
    folder means and may watch items being moved.

    It starts with several rows selectable, the root item hidden, no open/close buttons (each
    folder draws its own open or closed image, which toggles it) and an indent of 10 pixels. */
class FolderTree : public juce::TreeView
{
public:
    explicit FolderTree (const juce::String& treeName = {});
    ~FolderTree() override;

    virtual void newFolder (const juce::String& name) = 0;
    virtual void deleteFolder (FolderItem* folder, bool askForConfirmation) = 0;
    virtual void itemMoved (juce::TreeViewItem* item, int newIndex);

    /** Reads the folder layout into the root folder (when the root is one). */
    void restoreFolders (const juce::ValueTree& layout);

    /** Writes the root folder's layout into the node. */
    void storeFolders (juce::ValueTree& layout) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTree)
};
