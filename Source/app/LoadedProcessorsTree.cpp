/*
 * Keeps a tree of rows in step with the loaded processors. The managers' callbacks arrive at
 * processorAdded and processorRemoved, which create and delete rows, while each row listens to its
 * own processor and reacts to structure changes by fetching plug-in rows, sorting its own or
 * asking the tree to sort the chains. Rows hold their processors weakly, so a row can outlast its
 * processor and code here has to expect null. The hidden root is a row without a processor.
 */
#include "app/LoadedProcessorsTree.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

#include <limits>

namespace
{
    using LoadedRow = LoadedProcessorsTree::ProcessorTreeViewItem;

    // Null means either a row of another type or a row whose processor is gone; callers treat both
    // alike.
    VnProcessorBase* loadedRowProcessor (juce::TreeViewItem* item)
    {
        if (auto* row = dynamic_cast<LoadedRow*> (item))
            return row->getProcessor();

        return nullptr;
    }

    /** Top-level rows: chains by chain order, then other processors, then rows without one. */
    struct LoadedChainOrder
    {
        static int rank (juce::TreeViewItem* item, int& order)
        {
            auto* p = loadedRowProcessor (item);

            if (auto* chain = dynamic_cast<ProcessorChain*> (p))
            {
                order = chain->getChainOrder();
                return 0;
            }

            // Rows that are not chains share order 0, so within their rank they compare as equal.
            order = 0;
            return p != nullptr ? 1 : 2;
        }

        static int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b)
        {
            int orderA = 0, orderB = 0;
            const auto rankA = rank (a, orderA);
            const auto rankB = rank (b, orderB);

            if (rankA != rankB)
                return rankA < rankB ? -1 : 1;

            return orderA < orderB ? -1 : (orderA > orderB ? 1 : 0);
        }
    };

    /** Plug-in rows of one chain by their index in it; rows without a processor first. */
    struct LoadedPluginOrder
    {
        ProcessorChain& chain;

        int indexOf (juce::TreeViewItem* item) const
        {
            if (auto* container = dynamic_cast<PluginContainer*> (loadedRowProcessor (item)))
                return chain.indexOfPlugin (container);

            // The smallest int puts a row without a processor ahead of one whose processor is no
            // PluginContainer, which gets -1.
            return loadedRowProcessor (item) != nullptr ? -1 : std::numeric_limits<int>::min();
        }

        int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b) const
        {
            const auto ia = indexOf (a), ib = indexOf (b);
            // Compared rather than subtracted, because subtracting from the smallest int would
            // overflow.
            return ia < ib ? -1 : (ia > ib ? 1 : 0);
        }
    };
}

//==============================================================================
LoadedProcessorsTree::ProcessorTreeViewItem::ProcessorTreeViewItem() = default;
LoadedProcessorsTree::ProcessorTreeViewItem::~ProcessorTreeViewItem() = default;

// The old listener goes before the pointer changes, so the row never listens to one processor
// while showing another. Null leaves the row without processor or listener.
void LoadedProcessorsTree::ProcessorTreeViewItem::setProcessor (std::shared_ptr<VnProcessorBase> newProcessor)
{
    processorEvents.reset();
    processor = newProcessor.get();

    if (newProcessor != nullptr)
        processorEvents.emplace (*newProcessor, *this, &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
}

void LoadedProcessorsTree::ProcessorTreeViewItem::removeItemForProcessor (VnProcessorBase* target)
{
    if (auto* row = findItemForProcessor (this, target))
        if (auto* parent = row->getParentItem())
            parent->removeSubItem (row->getIndexInParent(), true);
}

void LoadedProcessorsTree::ProcessorTreeViewItem::sortPlugins()
{
    if (auto* chain = dynamic_cast<ProcessorChain*> (processor.get()))
    {
        LoadedPluginOrder order { *chain };
        sortSubItems (order);
        // Sorting only reorders the array of rows; this makes the view lay them out again.
        treeHasChanged();
    }
}

void LoadedProcessorsTree::ProcessorTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (auto* p = processor.get())
        g.drawText (p->getName(), 0, 0, width, height, juce::Justification::centredLeft, true);
}

// Runs on the row whose processor sent the change; codes without a case are ignored.
void LoadedProcessorsTree::ProcessorTreeViewItem::processorStructureChanged (VnProcessorBase* changed, int changeCode)
{
    auto* chain = dynamic_cast<ProcessorChain*> (processor.get());

    switch (changeCode)
    {
        case pluginReceivedFromChain:
        {
            auto* tree = getOwnerView();
            if (chain == nullptr || tree == nullptr || tree->getRootItem() == nullptr)
                return;

            const auto plugins = chain->getPlugins();
            // Ascending order lets i serve as the insertion index. If the chain holds A, B, C and
            // has rows for A and C, B is missing at i = 1 and its row goes in between them.
            for (int i = 0; i < plugins.size(); ++i)
            {
                auto* plugin = plugins.getReference (i).get();

                if (findItemForProcessor (this, plugin) != nullptr)
                    continue;

                if (auto* row = findItemForProcessor (tree->getRootItem(), plugin))
                {
                    // False detaches the row without deleting it, so the same object, with its
                    // listener and sub-rows, moves on. This must precede addSubItem, or two
                    // parents would own the row.
                    if (auto* parent = row->getParentItem())
                        parent->removeSubItem (row->getIndexInParent(), false);

                    addSubItem (row, i);
                }
            }
            break;
        }

        case pluginInsertedOrMoved:
            if (changed == processor.get() && chain != nullptr)
                sortPlugins();
            break;

        case chainRestoredOrMoved:
            // The order of chains belongs to their parent, so the tree sorts them, not this row.
            if (auto* tree = dynamic_cast<LoadedProcessorsTree*> (getOwnerView()))
                tree->sortChains();
            break;

        default:
            break;
    }
}

//==============================================================================
LoadedProcessorsTree::LoadedProcessorsTree (const juce::String& treeName, ProcessorManager* processors)
    : juce::TreeView (treeName)
{
    setRootItem (&root);
    setRootItemVisible (false);

    if (processors != nullptr)
    {
        processorListEvents.emplace (*processors, *this, &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);
        chainListEvents.emplace (*processors->getChainManager(), *this, &ChainManager::addListener, &ChainManager::removeListener);
    }
}

LoadedProcessorsTree::~LoadedProcessorsTree()
{
    // The listeners leave first so that no callback meets a half-dismantled tree. The root is a
    // member and dies before the TreeView base, so the base must let go of it here.
    chainListEvents.reset();
    processorListEvents.reset();
    root.clearSubItems();
    setRootItem (nullptr);
}

LoadedProcessorsTree::ProcessorTreeViewItem* LoadedProcessorsTree::findItemForProcessor (juce::TreeViewItem* row, VnProcessorBase* processor)
{
    // Without the null test, a null processor would match the first row whose own processor is
    // gone. The starting row itself is never compared.
    if (row == nullptr || processor == nullptr)
        return nullptr;

    for (int i = 0; i < row->getNumSubItems(); ++i)
    {
        auto* sub = row->getSubItem (i);

        if (loadedRowProcessor (sub) == processor)
            return dynamic_cast<ProcessorTreeViewItem*> (sub);

        if (auto* found = findItemForProcessor (sub, processor))
            return found;
    }

    return nullptr;
}

void LoadedProcessorsTree::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor == nullptr)
        return;

    // The unique_ptr owns the row until release() hands it to a parent; on an early return it
    // deletes it.
    std::unique_ptr<ProcessorTreeViewItem> row (createItem (processor));
    if (row == nullptr)
        return;

    row->setProcessor (processor);

    // A plug-in in a chain goes last under that chain's row, which is opened to show it. If the
    // chain has no row, the new one is discarded, not put at the top level.
    if (auto* container = dynamic_cast<PluginContainerBase*> (processor.get()); container != nullptr && container->getParentChain() != nullptr)
    {
        if (auto* chainRow = findItemForProcessor (&root, container->getParentChain()))
        {
            chainRow->addSubItem (row.release());
            chainRow->setOpen (true);
        }

        return;
    }

    root.addSubItem (row.release());
}

void LoadedProcessorsTree::processorRemoved (VnProcessorBase* processor)
{
    // Deleting a chain's row also deletes the plug-in rows still below it.
    root.removeItemForProcessor (processor);
}

void LoadedProcessorsTree::sortChains()
{
    LoadedChainOrder order;
    root.sortSubItems (order);
    root.treeHasChanged();
}
