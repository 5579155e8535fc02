/*
 * Shows one chain as a row: a head box on the left and, beside it, a sideways scrolling row of
 * plug-in boxes. updateLayout hands the current chain to both parts. A press selects the chain,
 * and dropping a "chainPlugin" drag moves or copies the dragged plug-in into it.
 */
#include "ui/routing/ChainUiComp.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ChainPlugBox.h"
#include "ui/routing/ChainsContainer.h"

ChainUiComp::ChainUiComp (DataModule& root, PluginWindowManager& windows, MeterUpdater& meterUpdater)
    : windowManager (windows),
      chainManager (*root.getProcessorManager()->getChainManager()),
      pluginRow (root, windows, meterUpdater),
      headBox (chainManager, windows, meterUpdater)
{
    addAndMakeVisible (headBox);

    pluginViewport.setScrollBarThickness (10);
    pluginViewport.setScrollBarsShown (false, true, false, false);
    addAndMakeVisible (pluginViewport);
    // The row is a member of this component, so the viewport is told not to delete it.
    pluginViewport.setViewedComponent (&pluginRow, false);
    pluginRow.setSize (50, 30);

    setOpaque (true);
    headBox.addMouseListener (this, false);
    setSize (600, ChainsContainer::rowHeight);
}

ChainUiComp::~ChainUiComp()
{
    headBox.removeMouseListener (this);
}

ProcessorChain* ChainUiComp::getChain() const
{
    return getChainPtr().get();
}

void ChainUiComp::updateLayout()
{
    auto chain = getChainPtr();
    headBox.setChain (chain);
    pluginRow.setChain (chain);
}

void ChainUiComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void ChainUiComp::resized()
{
    headBox.setBounds (2, 2, 132, ChainsContainer::rowHeight - 4);
    pluginViewport.setBounds (134, 2, getWidth() - 134, 111);

    // Worked out after the viewport has its new bounds, since its width decides whether the scroll
    // bar shows: with the bar the row gets 111 - 10 = 101 pixels. The row's width is left as it
    // is.
    auto height = pluginViewport.getHeight();

    if (pluginViewport.isHorizontalScrollBarShown())
        height -= pluginViewport.getScrollBarThickness();

    pluginRow.setSize (pluginRow.getWidth(), juce::jmax (0, height));
}

void ChainUiComp::mouseDown (const juce::MouseEvent&)
{
    if (auto* chain = getChain())
        windowManager.getSelectionSet().selectOnly ((unsigned int) chain->getProcessorId());
}

bool ChainUiComp::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description == "chainPlugin" && details.sourceComponent.get() != this;
}

void ChainUiComp::itemDropped (const SourceDetails& details)
{
    auto* box = dynamic_cast<ChainPlugBox*> (details.sourceComponent.get());
    auto target = getChainPtr();

    if (details.description != "chainPlugin" || box == nullptr || target == nullptr)
        return;

    auto plugin = box->getPlugin();

    if (plugin == nullptr)
        return;

    const auto mods = juce::ModifierKeys::currentModifiers;
    const bool copy = mods.isCtrlDown() || mods.isAltDown();
    // With a pitch of dropPitchBase + 10, x = 0 gives -1, one pitch gives 0 and two pitches give
    // 1.
    const int index = details.localPosition.x / (dropPitchBase + 10) - 1;

    auto* source = plugin->getParentChain();

    // A chain removed while the drag went on may still live (the router lets go later): it takes
    // nothing any more.
    if (source == nullptr || chainManager.getChainForNodeId (target->getProcessorId()) != target)
        return;

    // A plain drop on the row of the plug-in's own chain changes nothing; with Ctrl or Alt held at
    // the drop, the plug-in is copied within that chain.
    if (source != target.get())
        source->movePluginToChain (plugin.get(), target.get(), copy, index);
    else if (copy)
        target->movePlugin (index, plugin.get(), true);
}
