/*
 * Keeps one row component per chain and translates between row positions and the chain orders
 * stored in the chains. A change message leads to updateRows, which matches the number of rows,
 * binds them by stored order and then either lays them out or writes the orders back. moveChain
 * works the other way: it moves the row first and takes the orders from the rows. Rows are reused,
 * so a row is not tied to one chain for its lifetime.
 */
#include "ui/routing/ChainsContainer.h"

#include "app/CommandTable.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"

#include <algorithm>

ChainsContainer::ChainsContainer (ChainManager& chains, DataModule& root, PluginWindowManager& windows,
                                  juce::ApplicationCommandManager& commandManager, MeterUpdater& meters)
    : chainManager (chains), dataModule (root), windowManager (windows), meterUpdater (meters),
      chainEvents (chains, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setOpaque (true);

    auto plus = createEmbeddedDrawable ("PlusSymbolBlack_svg");
    addChainButton.setImages (plus.get(), nullptr, nullptr);
    addChainButton.setAlwaysTransparent (true);

    addChainButton.setCommandToTrigger (&commandManager, CommandIDs::addNewChain, true);

    addChainButton.setComponentID ("add-new-chain-button");
    addChainButton.setSize (addButtonSize, addButtonSize);
    addAndMakeVisible (addChainButton);

    updateRows();
}

ChainsContainer::~ChainsContainer() = default;

ProcessorChain* ChainsContainer::getRowChain (int index) const
{
    auto* row = rows[index];
    return row != nullptr ? row->getChain() : nullptr;
}

void ChainsContainer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateRows();
}

void ChainsContainer::updateRows()
{
    const auto n = chainManager.getNumChains();

    if (rows.size() != n)
    {
        // Which rows go does not matter, because the remaining ones are all bound again below.
        while (n < rows.size())
            rows.remove (0);

        while (rows.size() < n)
            addAndMakeVisible (rows.add (new ChainUiComp (dataModule, windowManager, meterUpdater)));

        // The extra pitch makes room for the add button: three rows give 4 * 119 = 476 pixels.
        setSize (getWidth(), rowPitch * (rows.size() + 1));
    }

    // Row r shows the chain of rank r among the stored orders (ties in the chain manager's
    // order). Orders that name each row once bind as they are; others (an old or damaged
    // project: gaps, doubles, orders past the end) keep their sequence and are written dense.
    juce::Array<int> byOrder;

    for (int i = 0; i < n; ++i)
        byOrder.add (i);

    const auto orderOf = [this] (int index) { return chainManager.getChain (index)->getChainOrder(); };
    std::stable_sort (byOrder.begin(), byOrder.end(), [&orderOf] (int a, int b) { return orderOf (a) < orderOf (b); });

    // Stored orders 5, 2, 2 of chains 0, 1, 2 sort to 1, 2, 0. Row 0 then finds order 2 instead of
    // 0, so dense turns false and the chains are given orders 2, 0, 1.
    bool dense = true;

    for (int row = 0; row < n; ++row)
    {
        dense = dense && orderOf (byOrder[row]) == row;
        rows.getUnchecked (row)->setChain (chainManager.getChainPtr (byOrder[row]));
    }

    if (dense)
    {
        resized();
        return;
    }

    updateChainOrder();

    if (onChainOrdersWritten != nullptr)
        onChainOrdersWritten();
}

void ChainsContainer::moveChain (ProcessorChain* chain, int newIndex)
{
    int index = -1;

    // Without the null test, a null chain would match a row whose own chain is gone, since
    // getChain returns null there as well.
    for (int i = 0; i < rows.size() && index < 0; ++i)
        if (chain != nullptr && rows.getUnchecked (i)->getChain() == chain)
            index = i;

    if (index < 0)
        return;

    if (newIndex != index)
        rows.move (index, juce::isPositiveAndBelow (newIndex, rows.size()) ? newIndex : rows.size() - 1);

    // The orders are written before the listeners are told, so that they find the new sequence.
    updateChainOrder();
    chain->notifyStructureChanged (vnProcessorListener::chainRestoredOrMoved);
}

void ChainsContainer::updateChainOrder()
{
    // A row whose chain is gone is skipped but still uses up its index.
    for (int i = 0; i < rows.size(); ++i)
        if (auto* chain = rows.getUnchecked (i)->getChain())
            chain->setChainOrder (i);

    resized();
}

int ChainsContainer::getRowY (int processorId) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (auto* chain = rows.getUnchecked (i)->getChain(); chain != nullptr && chain->getProcessorId() == processorId)
            return rows.getUnchecked (i)->getY();

    return -1;
}

void ChainsContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}

void ChainsContainer::resized()
{
    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setBounds (0, i * rowPitch, getWidth(), rowHeight);

    // Centres the button on x 53 in the slot after the last row: with two rows, left is 53 - 17 =
    // 36 and top is 238 + 57 - 17 = 278.
    addChainButton.setBounds (53 - addButtonSize / 2, rows.size() * rowPitch + rowHeight / 2 - addButtonSize / 2,
                              addButtonSize, addButtonSize);
}
