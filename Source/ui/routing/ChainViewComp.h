#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"

#include <memory>
#include <optional>

class ChainManager;
class LevelMeter;
class DataModule;
class PluginWindowManager;
class ProcessorChain;

/** The chain view (view mode 1): one row per chain, top to bottom, each with the chain's name
    and its plug-ins in order, the chain's input meter in its head and an output meter in each
    plug-in box. Clicking a row selects its chain, clicking a plug-in selects the
    plug-in, a double click on a plug-in opens or closes its window.

    Rows follow the chain manager: new chains get a row at the bottom, removed chains lose theirs;
    moveChain puts a row at a new place.

    Message thread only.
*/
class ChainViewComp final : public juce::Component,
                            private juce::ChangeListener
{
public:
    ChainViewComp (DataModule* dataModule, ChainManager* chainManager, PluginWindowManager* windowManager);
    ~ChainViewComp() override;

    /** Moves the chain's row to the new index (an index outside the rows means the last row). */
    void moveChain (ProcessorChain* chain, int newIndex);

    int getNumRows() const noexcept   { return rows.size(); }

    /** The chain of the row; null outside the rows or for a chain that is gone. */
    ProcessorChain* getRowChain (int row) const;

    /** The output meter of the row's plug-in, or the row's chain input meter; null outside. */
    LevelMeter* getPluginMeter (int row, int pluginIndex) const;
    LevelMeter* getInputMeter (int row) const;

    /** Adds rows for new chains and removes those of chains that are gone. */
    void updateRows();

    static constexpr int rowHeight = 64;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class ChainRow;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    DataModule* dataModule = nullptr;
    ChainManager* chainManager = nullptr;
    PluginWindowManager* windowManager = nullptr;
    juce::OwnedArray<ChainRow> rows;
    juce::Component rowHolder;
    juce::Viewport viewport;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> chainEvents, selectionEvents;   // last: go first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainViewComp)
};
