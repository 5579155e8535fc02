#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "ui/routing/ChainsContainer.h"

class ChainManager;
class DataModule;
class MeterUpdater;
class PluginWindowManager;
class ProcessorChain;

/** The chain view (view mode 1): every chain of the project as one row, one under the other in
    chain order, inside a vertical scroll area, and the add-chain button under the last row
    (ChainsContainer). A row is the chain's head box and its plug-in boxes (ChainUiComp).

    The view follows the processor selection (a chain that becomes selected is scrolled into
    view) and carries out chain moves the model asks for.

    Message thread only.
*/
class ChainViewComp final : public juce::Component,
                            private juce::ChangeListener
{
public:
    ChainViewComp (DataModule& dataModule, ChainManager& chainManager, PluginWindowManager& windowManager,
                   juce::ApplicationCommandManager& commandManager, MeterUpdater& meterUpdater);
    ~ChainViewComp() override;

    /** Moves the chain's row to the new index (outside the rows: the last row) and writes every
        chain's order from the rows; nothing for a chain without a row. */
    void moveChain (ProcessorChain* chain, int newIndex);

    ChainsContainer& getContainer() noexcept       { return container; }
    juce::Viewport& getViewport() noexcept         { return viewport; }

    int getNumRows() const noexcept                { return container.getNumRows(); }

    /** The chain of the row; null outside the rows or for a chain that is gone. */
    ProcessorChain* getRowChain (int row) const    { return container.getRowChain (row); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PluginWindowManager& windowManager;
    ChainsContainer container;
    juce::Viewport viewport { "new viewport" };   // after the container: lets go of it first
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> selectionEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainViewComp)
};
