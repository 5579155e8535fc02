#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"
#include "ui/routing/ChainUiComp.h"

#include <functional>

class ChainManager;
class DataModule;
class MeterUpdater;
class PluginWindowManager;
class ProcessorChain;

/** The rows of the chain view, one per chain at a pitch of 119 pixels, row i showing the chain
    whose chain order is i, and the add-chain button under the last row.

    The rows follow the chain manager's change messages: rows are added or (the first ones)
    deleted to match the number of chains and then bound again by chain order. Chain orders that
    do not name each row once (an old or damaged project) are bound by their rank (ties in the
    chain manager's order) and written dense, so that every chain has a row and the stored
    sequence is kept; onChainOrdersWritten then tells the views that sort by chain order.

    Message thread only.
*/
class ChainsContainer final : public juce::Component,
                              private juce::ChangeListener
{
public:
    ChainsContainer (ChainManager& chainManager, DataModule& dataModule, PluginWindowManager& windowManager,
                     juce::ApplicationCommandManager& commandManager, MeterUpdater& meterUpdater);
    ~ChainsContainer() override;

    static constexpr int rowHeight = 115;
    static constexpr int rowPitch = rowHeight + 4;
    static constexpr int addButtonSize = 34;

    /** Matches the rows to the chain manager's chains and binds them by chain order. */
    void updateRows();

    /** Called after updateRows wrote the chain orders anew (stored orders that did not name
        each row once). The main content sorts the patch grid's labels again. */
    std::function<void()> onChainOrdersWritten;

    /** Moves the chain's row to newIndex (outside the rows: the last place), writes the chain
        orders and tells the chain's listeners (structure change 3). Nothing for a chain without
        a row. */
    void moveChain (ProcessorChain* chain, int newIndex);

    /** Every row's chain takes its row index as chain order; then the rows are laid out. */
    void updateChainOrder();

    /** The y of the first row showing the chain with that processor id; -1 when none does. */
    int getRowY (int processorId) const;

    int getNumRows() const noexcept                 { return rows.size(); }
    ChainUiComp* getRow (int index) const noexcept  { return rows[index]; }
    ProcessorChain* getRowChain (int index) const;
    IconButton& getAddChainButton() noexcept        { return addChainButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ChainManager& chainManager;
    DataModule& dataModule;
    PluginWindowManager& windowManager;
    MeterUpdater& meterUpdater;
    juce::OwnedArray<ChainUiComp> rows;
    IconButton addChainButton { "addChainButton", "Click to add a new signal chain to the project" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> chainEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainsContainer)
};
