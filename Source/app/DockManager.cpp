/*
 * Owns the panels and the two columns, and divides its area between the columns, the top bar and
 * the main component. A panel is made by addPanel and enters a column through dockPanel, a drop or
 * a restored layout. The columns call resized here whenever their preferred width may have
 * changed, so it is the one place where widths are shared out. Saving and restoring pass through
 * every panel first and the columns second.
 */
#include "app/DockManager.h"

DockManager::DockManager()
{
    leftArea = std::make_unique<DockAreaComponent> (*this, 0);
    rightArea = std::make_unique<DockAreaComponent> (*this, 1);
    addAndMakeVisible (*leftArea);
    addAndMakeVisible (*rightArea);
}

DockManager::~DockManager()
{
    // The columns point to the panels and listen to them, so they let go before the panels are
    // deleted.
    leftArea->releasePanels();
    rightArea->releasePanels();
    panels.clear (true);   // from the last made to the first
}

DockablePanelComponent* DockManager::addPanel (std::unique_ptr<juce::Component> content, const juce::Drawable* icon,
                                               int panelId, const juce::String& name)
{
    // The array takes ownership, so callers must not delete the returned pointer.
    return panels.add (new DockablePanelComponent (*this, std::move (content), icon, panelId, name));
}

DockAreaComponent* DockManager::getArea (int areaIndex) noexcept
{
    return areaIndex == 0 ? leftArea.get() : areaIndex == 1 ? rightArea.get() : nullptr;
}

void DockManager::dockPanel (DockablePanelComponent* panel, int areaIndex)
{
    if (auto* area = getArea (areaIndex))
        area->addPanel (panel);
}

DockablePanelComponent* DockManager::getPanelById (int panelId) const
{
    for (auto* panel : panels)
        if (panel->getPanelId() == panelId)
            return panel;

    return nullptr;
}

void DockManager::togglePanel (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    if (panel->isVisible())
        panel->hidePanel();
    else
        panel->showPanel();
}

void DockManager::setTopBar (juce::Component* bar)
{
    // The former bar is only detached, since it belongs to someone else.
    if (topBar != nullptr)
        removeChildComponent (topBar);

    topBar = bar;

    if (topBar != nullptr)
        addAndMakeVisible (topBar);

    resized();
}

void DockManager::setMainComponent (juce::Component* component)
{
    if (mainComponent != nullptr)
        removeChildComponent (mainComponent);

    mainComponent = component;

    if (mainComponent != nullptr)
        addAndMakeVisible (mainComponent);

    resized();
}

//==============================================================================
void DockManager::saveLayout (juce::ValueTree& tree) const
{
    // Without this, saving twice into the same tree would store each panel twice.
    tree.removeAllChildren (nullptr);

    for (auto* panel : panels)
    {
        juce::ValueTree child (DockLayoutKeys::dockablePanel);
        panel->saveState (child);
        tree.appendChild (child, nullptr);
    }

    juce::ValueTree left (DockLayoutKeys::leftArea), right (DockLayoutKeys::rightArea);
    leftArea->saveState (left);
    rightArea->saveState (right);
    tree.appendChild (left, nullptr);
    tree.appendChild (right, nullptr);
}

void DockManager::restoreLayout (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // Panels come before the columns, because a column's restoreState only reorders panels it
    // already holds. Stored ids without a panel are skipped, and panels the tree does not name
    // stay as they are.
    for (const auto& child : tree)
        if (child.hasType (DockLayoutKeys::dockablePanel))
            if (auto* panel = getPanelById (child.getProperty (DockLayoutKeys::id)))
                panel->restoreState (child);

    leftArea->restoreState (tree.getChildWithName (DockLayoutKeys::leftArea));
    rightArea->restoreState (tree.getChildWithName (DockLayoutKeys::rightArea));
}

void DockManager::dockFloatingPanels()
{
    for (auto* panel : panels)
    {
        // Tested first, so a panel in icon view is hidden even when it floats, and is not docked.
        if (panel->isIconView())
            panel->hidePanel();
        else if (! panel->isDocked())
            dockPanel (panel, 0);
    }
}

bool DockManager::isMouseOverDockArea() const
{
    return leftArea->getLocalBounds().contains (leftArea->getMouseXYRelative())
        || rightArea->getLocalBounds().contains (rightArea->getMouseXYRelative());
}

void DockManager::floatingPanelReleased (DockablePanelComponent* panel)
{
    // This gives the innermost component under the mouse. Over a docked panel or the scrolling
    // view that is a child of the column, so the comparisons below match only the bare header, not
    // its button.
    auto* under = getComponentAt (getMouseXYRelative());

    if (under == nullptr || under == panel)
        return;

    if (under == leftArea.get())
        leftArea->dropFloatingPanel (panel);
    else if (under == rightArea.get())
        rightArea->dropFloatingPanel (panel);
}

juce::Point<int> DockManager::screenToFloating (juce::Point<int> screenPosition) const
{
    // Without a window on screen there is nothing to convert to, and the position is returned
    // unchanged. For an unscaled window at (300, 200), the screen position (500, 450) becomes
    // (200, 250).
    if (hostComponent != nullptr)
        if (auto* top = hostComponent->getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr)
            return top->getLocalPoint (nullptr, screenPosition);

    return screenPosition;
}

//==============================================================================
void DockManager::resized()
{
    // Setting a column's bounds can run its resized and layoutPanels, which do not call back into
    // this method.
    const auto leftWidth = leftArea->getPreferredWidth();
    const auto rightWidth = rightArea->getPreferredWidth();

    leftArea->setBounds (0, 0, leftWidth, getHeight());
    rightArea->setBounds (getWidth() - rightWidth, 0, rightWidth, getHeight());

    // The bar keeps the height it already has; only its width is set here. At 1200 x 800 with
    // columns of 224 and 5 and a bar 40 high, the bar is 971 wide and the main component gets 971
    // x 760 at (224, 40).
    const auto barHeight = topBar != nullptr ? topBar->getHeight() : 0;

    if (topBar != nullptr)
        topBar->setBounds (leftArea->getRight(), 0, getWidth() - rightWidth - leftWidth, barHeight);

    if (mainComponent != nullptr)
        mainComponent->setBounds (leftWidth, barHeight, getWidth() - leftWidth - rightWidth, getHeight() - barHeight);
}
