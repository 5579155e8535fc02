/*
 * Hosts the container of chain rows in a viewport and scrolls it when the processor selection
 * changes. Layout runs from the outside in: resized places the viewport and gives the container
 * the width that is left, keeping its current height. A selection change goes from the selected id
 * through the container's row lookup to a new view position.
 */
#include "ui/routing/ChainViewComp.h"

#include "engine/ChainManager.h"
#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

ChainViewComp::ChainViewComp (DataModule& root, ChainManager& chains, PluginWindowManager& windows,
                              juce::ApplicationCommandManager& commandManager, MeterUpdater& meterUpdater)
    : windowManager (windows),
      container (chains, root, windows, commandManager, meterUpdater),
      selectionEvents (windows.getSelectionSet(), *this, &juce::ChangeBroadcaster::addChangeListener,
                       &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("chain-view");
    viewport.setScrollBarThickness (18);
    addAndMakeVisible (viewport);
    // The false leaves ownership here: the container is a member, and the viewport must not delete
    // it.
    viewport.setViewedComponent (&container, false);
    container.setVisible (true);
    container.setSize (100, ChainsContainer::rowPitch);
    setSize (600, 400);
}

ChainViewComp::~ChainViewComp() = default;

void ChainViewComp::moveChain (ProcessorChain* chain, int newIndex)
{
    container.moveChain (chain, newIndex);
}

void ChainViewComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}

void ChainViewComp::resized()
{
    viewport.setBounds (3, 3, getWidth() - 6, getHeight());
    auto width = viewport.getWidth();

    if (viewport.isVerticalScrollBarShown())
        width -= viewport.getScrollBarThickness();

    container.setSize (juce::jmax (0, width), container.getHeight());
}

void ChainViewComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto id = windowManager.getSelectedProcessorId();

    if (id == 0)
        return;

    const auto y = container.getRowY ((int) id);

    if (y < 0)
        return;

    const auto visibleTop = viewport.getViewPositionY();
    const auto visibleHeight = viewport.getViewHeight();

    // The row needs 120 pixels below its top: with a view 400 high at position 0 the limit is 280,
    // so a row at 238 stays put and one at 357 is scrolled up.
    if (y >= visibleTop && y <= visibleTop + visibleHeight - 120)
        return;

    viewport.setViewPosition (0, y);
}
