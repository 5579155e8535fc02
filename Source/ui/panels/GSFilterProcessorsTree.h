#pragma once

#include "app/LoadedProcessorsTree.h"

class GlobalSnapshot;

/** The processors of the project (chains with their plug-ins, then loose plug-ins) with their
    switches in one snapshot's filter: pink when the filter holds the processor back, green when
    a recall applies it, and "No Data In Snapshot" for a processor the snapshot holds no state
    of. A click on a chain gives the chain and all its plug-ins the chain's new switch.
    Message thread only. */
class GSFilterProcessorsTree final : public LoadedProcessorsTree
{
public:
    class gsTreeItem final : public LoadedProcessorsTree::ProcessorTreeViewItem
    {
    public:
        explicit gsTreeItem (GSFilterProcessorsTree& owner);
        ~gsTreeItem() override;

        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override;

    private:
        GSFilterProcessorsTree& ownerTree;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (gsTreeItem)
    };

    /** The tree of the processor manager's processors, those already loaded included. */
    GSFilterProcessorsTree (const juce::String& name, ProcessorManager* processors);
    ~GSFilterProcessorsTree() override;

    void setSnapshot (juce::WeakReference<GlobalSnapshot> snapshot);
    GlobalSnapshot* getSnapshot() const noexcept   { return snapshot.get(); }

    ProcessorTreeViewItem* createItem (std::shared_ptr<VnProcessorBase> processor) override;

private:
    juce::WeakReference<GlobalSnapshot> snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GSFilterProcessorsTree)
};
