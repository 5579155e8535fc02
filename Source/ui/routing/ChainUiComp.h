#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/routing/ChainAreaComp.h"
#include "ui/routing/ChainInputBox.h"
#include "ui/routing/ChainUiCompBase.h"

class ChainManager;
class DataModule;
class MeterUpdater;
class PluginWindowManager;

/** One row of the chain view: the chain's head box (ChainInputBox) on the left and its plug-in
    row (ChainAreaComp) in a horizontal scroll area on the right, on black.

    A press on the head box (on no button) selects the chain. The row is the drop target of
    dragged plug-in boxes: a box from another chain moves there (or, with Ctrl or Alt, a copy is
    appended); a box of this chain dropped here with Ctrl or Alt appends a copy.

    Message thread only.
*/
class ChainUiComp final : public juce::Component,
                          public ChainUiCompBase,
                          public juce::DragAndDropTarget
{
public:
    ChainUiComp (DataModule& dataModule, PluginWindowManager& windowManager, MeterUpdater& meterUpdater);
    ~ChainUiComp() override;

    static constexpr int dropPitchBase = 130;

    /** The row's chain; null when none is bound or it is gone. */
    ProcessorChain* getChain() const;

    ChainInputBox& getHeadBox() noexcept      { return headBox; }
    ChainAreaComp& getPluginRow() noexcept    { return pluginRow; }
    juce::Viewport& getPluginViewport() noexcept { return pluginViewport; }

    void chainDetached (std::shared_ptr<ProcessorChain>) override {}
    void updateLayout() override;
    void updateState() override {}

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    PluginWindowManager& windowManager;
    ChainManager& chainManager;
    ChainAreaComp pluginRow;
    ChainInputBox headBox;
    juce::Viewport pluginViewport { "Plug Viewport" };   // after the plug-in row: lets go of it first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainUiComp)
};
