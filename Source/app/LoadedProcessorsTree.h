#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"

#include <optional>

class ChainManager;
class ProcessorManager;

/** A tree of everything loaded in the project: one top-level row per chain with its plug-ins
    below it, and one per plug-in outside the chains. It follows the processor and chain managers
    and each row its processor, so rows appear, disappear, move between chains and sort
    themselves. A subclass decides what a row looks like and does (createItem).

    Top-level rows are ordered chains first (by chain order), then plug-ins, then rows whose
    processor is gone; sorting keeps equal rows in their order. Message thread only.
*/
class LoadedProcessorsTree : public juce::TreeView,
                             public ProcessorAddRemoveListener
{
public:
    class ProcessorTreeViewItem : public juce::TreeViewItem,
                                  public vnProcessorListener
    {
    public:
        ProcessorTreeViewItem();
        ~ProcessorTreeViewItem() override;

        /** Leaves the previous processor's listeners and joins the new one's. */
        void setProcessor (std::shared_ptr<VnProcessorBase> processor);
        VnProcessorBase* getProcessor() const   { return processor.get(); }

        /** Removes and deletes the first row of the processor found depth first below this row. */
        void removeItemForProcessor (VnProcessorBase* processor);

        /** Orders this chain row's plug-in rows by their index in the chain. */
        void sortPlugins();

        bool mightContainSubItems() override    { return getNumSubItems() > 0; }
        void paintItem (juce::Graphics&, int width, int height) override;

        void processorChanged (VnProcessorBase*) override {}
        void processorStructureChanged (VnProcessorBase*, int changeCode) override;
        void processorNameChanged (VnProcessorBase*) override {}

    private:
        juce::WeakReference<VnProcessorBase> processor;
        std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> processorEvents;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorTreeViewItem)
    };

    /** processors: the model's processor manager, whose plug-ins and chains the tree follows
        (it outlives the tree); null makes a tree that follows nothing. */
    LoadedProcessorsTree (const juce::String& treeName, ProcessorManager* processors);
    ~LoadedProcessorsTree() override;

    /** A new row for the processor; the tree owns it. */
    virtual ProcessorTreeViewItem* createItem (std::shared_ptr<VnProcessorBase> processor) = 0;

    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;
    void processorRemoved (VnProcessorBase* processor) override;

    /** Depth first below the row: the row of the processor, or null. */
    static ProcessorTreeViewItem* findItemForProcessor (juce::TreeViewItem* row, VnProcessorBase* processor);

    /** Orders the top-level rows: chains by chain order, then plug-ins, then the rest. */
    void sortChains();

    ProcessorTreeViewItem& getRootRow() noexcept    { return root; }

private:
    ProcessorTreeViewItem root;
    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener>> processorListEvents;
    std::optional<ScopedListener<ChainManager, ProcessorAddRemoveListener>> chainListEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedProcessorsTree)
};
