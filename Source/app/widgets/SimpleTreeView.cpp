/*
 * Draws each item as one line of white text and reports double clicks through the view that owns
 * the item.
 */
#include "app/widgets/SimpleTreeView.h"

SimpleTreeView::SimpleTreeViewItem::SimpleTreeViewItem (const juce::String& n, int f, const juce::ValueTree& t)
    : name (n), flag (f), tree (t)
{
}

void SimpleTreeView::SimpleTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::white);
    g.drawText (name, 0, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void SimpleTreeView::SimpleTreeViewItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    juce::TreeViewItem::itemDoubleClicked (e);

    // The callback gets a deep copy, so changes it makes do not reach the item's own tree.
    if (auto* view = dynamic_cast<SimpleTreeView*> (getOwnerView()))
        if (view->onItemDoubleClicked)
            view->onItemDoubleClicked (tree.createCopy(), flag);
}

SimpleTreeView::SimpleTreeView (const juce::String& name)
    : juce::TreeView (name)
{
    setRootItem (&root);
}

SimpleTreeView::~SimpleTreeView()
{
    // The root is a member and is destroyed before the TreeView base, so it must be detached here
    // first.
    root.clearSubItems();
    setRootItem (nullptr);
}
