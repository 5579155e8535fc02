#include "app/widgets/FolderTree.h"

FolderTree::FolderTree (const juce::String& treeName)
    : juce::TreeView (treeName)
{
    // A folder opens and closes through its own image: the tree draws no arrow of its own.
    setMultiSelectEnabled (true);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);
}

FolderTree::~FolderTree() = default;

void FolderTree::itemMoved (juce::TreeViewItem*, int)
{
}

void FolderTree::restoreFolders (const juce::ValueTree& layout)
{
    if (auto* root = dynamic_cast<FolderItem*> (getRootItem()))
        root->readFromValueTree (layout, root);
}

void FolderTree::storeFolders (juce::ValueTree& layout) const
{
    if (auto* root = dynamic_cast<FolderItem*> (getRootItem()))
        root->writeToValueTree (layout);
}
