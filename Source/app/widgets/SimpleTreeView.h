#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tree of named items that each carry a juce::ValueTree; a double click on an item opens or
    closes it and hands its tree and flag to onItemDoubleClicked. */
class SimpleTreeView : public juce::TreeView
{
public:
    class SimpleTreeViewItem : public juce::TreeViewItem
    {
    public:
        SimpleTreeViewItem (const juce::String& name, int flag, const juce::ValueTree& tree);

        bool mightContainSubItems() override    { return flag != 0; }
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override {}
        void itemDoubleClicked (const juce::MouseEvent&) override;

        const juce::String& getName() const noexcept    { return name; }

    private:
        juce::String name;
        int flag = 0;
        juce::ValueTree tree;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleTreeViewItem)
    };

    explicit SimpleTreeView (const juce::String& name);
    ~SimpleTreeView() override;

    SimpleTreeViewItem& getRoot() noexcept  { return root; }

    std::function<void (juce::ValueTree, int)> onItemDoubleClicked;

private:
    SimpleTreeViewItem root { "root", 1, {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleTreeView)
};
