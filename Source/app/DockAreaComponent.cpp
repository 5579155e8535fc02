/*
 * Keeps one column's list of docked panels and turns it into positions. The list order is the
 * stacking order, and layoutPanels stacks the visible panels into the scrolled content whenever
 * one is added, moved, removed or resized. The width is decided by the manager: its resized asks
 * getPreferredWidth and sets the column's bounds, which comes back here through resized into
 * layoutPanels. The list holds plain pointers to panels the manager owns, and the column listens
 * to each of them, so a panel has to leave the list before it is deleted.
 */
#include "app/DockAreaComponent.h"

#include "app/DockManager.h"
#include "app/widgets/EmbeddedDrawable.h"

DockAreaComponent::DockAreaComponent (DockManager& owner, int index)
    : manager (owner), areaIndex (index)
{
    setOpaque (true);

    // The content is a member of this class, so false keeps the viewport from deleting it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (15);
    addAndMakeVisible (viewport);

    auto normal = createEmbeddedDrawable ("DockAreaExpand_svg");
    auto on = createEmbeddedDrawable ("DockAreaContract_svg");
    // The button keeps its own copies of the pictures, so both local drawables may go when the
    // constructor ends.
    expandButton.setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
    expandButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    expandButton.setComponentID (areaIndex == 0 ? "dock-left-expand-button" : "dock-right-expand-button");
    expandButton.addListener (this);
    addAndMakeVisible (expandButton);
    expandButton.setToggleState (areaIndex == 0, juce::dontSendNotification);

    setComponentID (areaIndex == 0 ? "dock-left-area" : "dock-right-area");
    setSize (5, 5);
}

DockAreaComponent::~DockAreaComponent()
{
    releasePanels();
}

//==============================================================================
void DockAreaComponent::addPanel (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    panel->dockTo (*this);
    // A panel already in this column keeps its place.
    panels.addIfNotAlreadyThere (panel);
    content.addAndMakeVisible (panel);
    // Comes after the panel is listed, because an empty column asks for 5 pixels only; the panels
    // are then fitted to the new width.
    layOutManager();
    panel->addComponentListener (this);
    layoutPanels();
}

// Leaves the panel's own position and state alone, unlike removePanel. Null only causes a new
// layout.
void DockAreaComponent::forgetPanel (DockablePanelComponent* panel)
{
    panels.removeAllInstancesOf (panel);

    if (panel != nullptr)
        panel->removeComponentListener (this);

    layoutPanels();
}

void DockAreaComponent::releasePanels()
{
    for (auto* panel : panels)
        panel->removeComponentListener (this);

    panels.clear();
}

void DockAreaComponent::removePanel (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    // The panel leaves the list and loses its listener before it floats, so its change of size no
    // longer lays out this column.
    panels.removeAllInstancesOf (panel);
    panel->removeComponentListener (this);
    panel->makeFloating();
    panel->setTopLeftPosition (manager.screenToFloating (juce::Desktop::getMousePosition()));
    // Cleared before the manager's layout: while it is set, an emptied column would keep its full
    // width instead of shrinking to 5.
    dragOver = false;
    layOutManager();
    layoutPanels();
}

// Finds the new index by walking from the panel's present place towards the drop position. With
// three panels 100 high, the tops are 20, 122 and 224. The third dropped at y = 80 passes the
// second (middle 172) but stops at the first (middle 70), so it lands at index 1. The first
// dropped at y = 150 passes the second and stops at the third, also index 1. A panel that is not
// in this column is ignored.
void DockAreaComponent::movePanel (DockablePanelComponent* panel, juce::Point<int> position)
{
    auto index = panels.indexOf (panel);
    if (index < 0)
        return;

    // Measured in the column's coordinates, so the header and the scroll offset are included, as
    // they are in the drop position.
    const auto topOf = [this] (DockablePanelComponent* p)   { return getLocalPoint (p, juce::Point<int>()).y; };
    const auto panelTop = topOf (panel);
    auto target = index;

    if (position.y < panelTop)
    {
        // Up past each panel above whose middle lies below the drop position.
        for (int i = index - 1; i >= 0; --i)
        {
            auto* other = panels.getUnchecked (i);
            // A hidden panel never stops the walk, since it takes no room on screen.
            if (other->isVisible() && position.y >= topOf (other) + other->getHeight() / 2)
                break;
            target = i;
        }
    }
    else if (position.y > panelTop)
    {
        // Down past each panel below whose top lies above the drop position.
        for (int i = index + 1; i < panels.size(); ++i)
        {
            auto* other = panels.getUnchecked (i);
            if (other->isVisible() && topOf (other) >= position.y)
                break;
            target = i;
        }
    }

    panels.move (index, target);
    layoutPanels();
}

void DockAreaComponent::dropFloatingPanel (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    if (! panels.contains (panel))
        addPanel (panel);

    // A newly added panel stands at the end and is already laid out, so movePanel can compare its
    // top with the mouse position.
    movePanel (panel, getMouseXYRelative());
    layoutPanels();
    repaint();
}

void DockAreaComponent::layoutPanels()
{
    if (layingOut)
        return;

    // Placing a panel below resizes it, which calls componentMovedOrResized and so this method
    // again; the flag ends that recursion at once.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    // The height is summed first because it decides the width. Expanded panels of 150 and 200 need
    // 152 + 202 = 354 pixels; in a view 300 high the scroll bar shows and the panels get 224 - 15
    // = 209. A collapsed panel counts 55 + 2.
    int contentHeight = 0;
    for (auto* panel : panels)
        if (panel->isVisible())
            contentHeight += (expanded ? panel->getHeight() : collapsedWidth) + panelGap;

    // 15 pixels narrower while the vertical scroll bar shows (when the panels are taller than
    // the view).
    const auto scrollBar = contentHeight > viewport.getHeight() ? viewport.getScrollBarThickness() : 0;
    content.setBounds (0, 0, juce::jmax (0, viewport.getWidth() - scrollBar), contentHeight);

    int y = 0;
    for (auto* panel : panels)
    {
        // A hidden panel takes no room; it keeps the place it would take when shown.
        if (! panel->isVisible())
        {
            panel->setTopLeftPosition (0, y);
            continue;
        }

        if (expanded)
            panel->setBounds (0, y, content.getWidth(), panel->getHeight());
        else
            panel->setBounds (0, y, collapsedWidth, collapsedWidth);

        y += panel->getHeight() + panelGap;
    }

    repaint();
}

void DockAreaComponent::setExpanded (bool shouldBeExpanded)
{
    if (shouldBeExpanded != expanded)
    {
        expanded = shouldBeExpanded;

        for (auto* panel : panels)
            panel->setIconView (! expanded);

        // Sets the width for a column with panels; the manager's layout that follows brings an
        // empty one back to 5.
        setSize (expanded ? expandedWidth : collapsedWidth, getHeight());
        layOutManager();
        layoutPanels();
    }

    // The right column uses the two pictures the other way round: its button is on while
    // collapsed. This runs even when nothing changed.
    expandButton.setToggleState (areaIndex == 0 ? expanded : ! expanded, juce::dontSendNotification);
}

int DockAreaComponent::getPreferredWidth() const noexcept
{
    // A panel dragged over an empty column makes it open to its full width as a drop target.
    if (panels.isEmpty() && ! dragOver)
        return emptyWidth;

    return expanded ? expandedWidth : collapsedWidth;
}

DockablePanelComponent* DockAreaComponent::getPanelById (int panelId) const
{
    for (auto* panel : panels)
        if (panel->getPanelId() == panelId)
            return panel;

    return nullptr;
}

void DockAreaComponent::hideOtherFloaters (DockablePanelComponent* panelToKeep)
{
    for (auto* panel : panels)
        if (panel != panelToKeep)
            panel->showFloater (false);
}

//==============================================================================
void DockAreaComponent::saveState (juce::ValueTree& tree) const
{
    juce::ValueTree order (DockLayoutKeys::panelOrder);

    // Panels with the ids 7 and 3, from the top, are stored as Index0 = 7 and Index1 = 3.
    for (int i = 0; i < panels.size(); ++i)
        order.setProperty ("Index" + juce::String (i), panels.getUnchecked (i)->getPanelId(), nullptr);

    tree.appendChild (order, nullptr);
    tree.setProperty (DockLayoutKeys::dockAreaExpanded, expanded, nullptr);
}

void DockAreaComponent::restoreState (const juce::ValueTree& tree)
{
    const auto order = tree.getChildWithName (DockLayoutKeys::panelOrder);

    if (order.isValid())
    {
        // Working upwards from 0 settles one place per step: for a stored 5, 2, 7 and a present 2,
        // 7, 5, the first step already gives 5, 2, 7. Ids not docked here are skipped, so the
        // index is capped at the last place.
        for (int i = 0; i < order.getNumProperties(); ++i)
        {
            const auto key = "Index" + juce::String (i);
            if (! order.hasProperty (key))
                continue;

            if (auto* panel = getPanelById ((int) order.getProperty (key)))
                panels.move (panels.indexOf (panel), juce::jmin (i, panels.size() - 1));
        }
    }

    // A tree without the property, or an invalid one, expands the column. setExpanded lays out
    // only on a change, hence the call after it.
    setExpanded (tree.getProperty (DockLayoutKeys::dockAreaExpanded, true));
    layoutPanels();
}

//==============================================================================
void DockAreaComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E1E));
    g.setColour (juce::Colour (0xFF323232));
    g.fillRect (0, 0, getWidth(), headerHeight);
}

void DockAreaComponent::resized()
{
    if (areaIndex == 0)
        expandButton.setBounds (getWidth() - 20, 2, 19, 19);
    else
        expandButton.setBounds (5, 2, 19, 19);

    viewport.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);
    layoutPanels();
}

void DockAreaComponent::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void DockAreaComponent::itemDragMove (const SourceDetails&)
{
    // itemDragEnter only sets the flag; an empty column widens here.
    layOutManager();
    repaint();
}

void DockAreaComponent::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    layOutManager();
    repaint();
}

void DockAreaComponent::itemDropped (const SourceDetails& details)
{
    dragOver = false;

    if (auto* panel = dynamic_cast<DockablePanelComponent*> (details.sourceComponent.get()))
    {
        // Only a panel from this column goes to the drop position; one from elsewhere is appended.
        // The cast above is needed because the column accepts every drag source.
        if (panels.contains (panel))
            movePanel (panel, details.localPosition.toInt());
        else
            addPanel (panel);
    }

    layOutManager();
    layoutPanels();
    repaint();
}

void DockAreaComponent::dragOperationEnded (const SourceDetails& details)
{
    if (auto* panel = dynamic_cast<DockablePanelComponent*> (details.sourceComponent.get()))
        panel->dragEnded();
}

void DockAreaComponent::buttonClicked (juce::Button* button)
{
    if (button == &expandButton)
        setExpanded (! expanded);
}

void DockAreaComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored; a new height shifts the panels below.
    if (wasResized)
        layoutPanels();
}

void DockAreaComponent::layOutManager()
{
    // Called directly, because the manager's own size has not changed. If the column's size stays
    // the same, its resized does not run, so callers also call layoutPanels.
    manager.resized();
}
