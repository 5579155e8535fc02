/*
 * Paints one row per processor in the colour of its switch in the snapshot's filter and flips that
 * switch on a click. Rows keep no switch of their own: they reach the snapshot through the owning
 * tree and read the filter at each paint, so a change made elsewhere needs just a repaint. The
 * tree holds the snapshot weakly, and rows neither paint nor switch once it is gone.
 */
#include "ui/panels/GSFilterProcessorsTree.h"

#include "cues/GlobalSnapshot.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

GSFilterProcessorsTree::gsTreeItem::gsTreeItem (GSFilterProcessorsTree& owner)
    : ownerTree (owner)
{
}

GSFilterProcessorsTree::gsTreeItem::~gsTreeItem() = default;

void GSFilterProcessorsTree::gsTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* snapshot = ownerTree.getSnapshot();
    auto* shownProcessor = getProcessor();

    if (snapshot == nullptr || shownProcessor == nullptr)
        return;

    const auto isChain = dynamic_cast<ProcessorChain*> (shownProcessor) != nullptr;
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
    // Included in the filter means left out of the recall, so the included processor is the pink
    // one.
    g.setColour (juce::Colour (snapshot->getFilter().isProcessorIncluded (shownProcessor->getProcessorId()) ? 0xffff097a : 0xff99eb3f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    // A chain's name starts further right to clear the 14 pixels of its "+" or "-".
    const auto x = isChain ? 17 : 3;

    if (snapshot->hasStateForProcessor (shownProcessor))
    {
        g.setFont (juce::Font ((float) height * 0.8f));
        g.drawFittedText (shownProcessor->getName(), x, 0, width, height, juce::Justification::centredLeft, 1);
    }
    else
    {
        g.setFont (g.getCurrentFont().italicised());
        // Name and notice share the row: at a width of 200 a plug-in's name may use 3 to 100 and
        // the notice 100 to 197.
        g.drawFittedText (shownProcessor->getName(), x, 0, width / 2 - 3, height, juce::Justification::centredLeft, 1);
        g.drawFittedText ("No Data In Snapshot", width / 2, 0, width / 2 - 3, height, juce::Justification::centredRight, 1, 0.7f);
    }

    if (isChain)
        g.drawText (isOpen() ? "-" : "+", 0, 0, 14, height, juce::Justification::centred, false);
}

void GSFilterProcessorsTree::gsTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The left 20 pixels open or close the row and never touch the filter.
    if (e.x < 20)
    {
        setOpen (! isOpen());
        return;
    }

    auto* snapshot = ownerTree.getSnapshot();
    auto* shownProcessor = getProcessor();

    if (snapshot == nullptr || shownProcessor == nullptr)
        return;

    auto& filter = snapshot->getFilter();
    // Worked out once from the clicked row, before any edit, so a chain with mixed plug-ins ends
    // up uniform: if the chain is included, it and its plug-ins all become not included, whatever
    // each was before.
    const auto newFlag = ! filter.isProcessorIncluded (shownProcessor->getProcessorId());

    if (auto* chain = dynamic_cast<ProcessorChain*> (shownProcessor))
        for (int i = 0; i < chain->getNumPlugins(); ++i)
            if (auto plugin = chain->getPlugin (i))
                filter.setProcessorIncluded (plugin->getProcessorId(), newFlag);

    // The snapshot may have been deleted through a listener of the edits above.
    if (auto* still = ownerTree.getSnapshot())
        still->getFilter().setProcessorIncluded (shownProcessor->getProcessorId(), newFlag);

    repaintItem();
    ownerTree.repaint();

    if (auto* parent = getParentItem())
        parent->repaintItem();
}

//==============================================================================
GSFilterProcessorsTree::GSFilterProcessorsTree (const juce::String& name, ProcessorManager* processorManager)
    : LoadedProcessorsTree (name, processorManager)
{
    // The rows paint their own "+" and "-" and handle the click on it, so the tree's buttons would
    // be a second set.
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);

    if (processorManager == nullptr)
        return;

    // What is loaded already: chains first, so that their plug-ins find their rows.
    const auto processors = processorManager->getProcessors();

    // This loop belongs in this constructor: a virtual call made from the base class's constructor
    // would not reach the createItem below.
    for (auto& p : processors)
        if (dynamic_cast<ProcessorChain*> (p.get()) != nullptr)
            processorAdded (p);

    for (auto& p : processors)
        if (dynamic_cast<ProcessorChain*> (p.get()) == nullptr)
            processorAdded (p);

    // Sorting waits until the loops have added the rows, chains first and then the plug-ins inside
    // each.
    sortChains();

    for (int i = 0; i < getRootRow().getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<ProcessorTreeViewItem*> (getRootRow().getSubItem (i)))
            row->sortPlugins();
}

GSFilterProcessorsTree::~GSFilterProcessorsTree() = default;

void GSFilterProcessorsTree::setSnapshot (juce::WeakReference<GlobalSnapshot> newSnapshot)
{
    // Held weakly, so getSnapshot gives null after the snapshot is deleted.
    snapshot = newSnapshot;
    repaint();
}

LoadedProcessorsTree::ProcessorTreeViewItem* GSFilterProcessorsTree::createItem (std::shared_ptr<VnProcessorBase>)
{
    return new gsTreeItem (*this);
}
