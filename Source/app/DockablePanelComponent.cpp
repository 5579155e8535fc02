/*
 * Moves one panel between three forms: a docked frame, an icon whose content sits in a separate
 * floater window, and a tool window on the desktop. The flags docked, rolledUp and iconView choose
 * the branch in nearly every method, while dockHeight and floatingBounds remember the size to
 * return to. Changing column goes through the manager or the column, which calls back into
 * dockTo(); setIconView() and setRolledUp() then reshape the panel. Since setSize() runs resized()
 * at once, flags are set before sizes, or a temporary height would be stored as the docked one.
 */
#include "app/DockablePanelComponent.h"

#include "app/DockManager.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "app/widgets/FloatingWindowStyle.h"
#include "storage/StoredNumber.h"

DockablePanelComponent::DockablePanelComponent (DockManager& owner, std::unique_ptr<juce::Component> panelContent,
                                                const juce::Drawable* iconToCopy, int id, const juce::String& name)
    : juce::Component (name), manager (owner), panelId (id)
{
    // paint() begins by filling the whole area with a solid colour, so JUCE need not draw what
    // lies behind the panel.
    setOpaque (true);

    constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
    // The minimum binds drags of the corner resizer. Direct setSize() calls bypass it, which lets
    // a rolled-up panel be only 22 pixels high.
    constrainer->setMinimumSize (150, 60);
    floater = std::make_unique<IconViewFloater> (name);
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, constrainer.get());

    if (iconToCopy != nullptr)
        icon = iconToCopy->createCopy();

    // The rest of the class dereferences content without a check, so it must never be null.
    content = panelContent != nullptr ? std::move (panelContent) : std::make_unique<juce::Component> (name);
    addAndMakeVisible (*content);
    addAndMakeVisible (*resizer);

    auto down = createEmbeddedDrawable ("DockPanelDown_svg");
    auto rolled = createEmbeddedDrawable ("DockPanelRolledUp_svg");
    // The last image is the one for the "on" toggle state, which setRolledUp() keeps equal to
    // rolledUp. The button copies the drawables, so these local ones may go.
    rollUpButton.setImages (down.get(), nullptr, nullptr, nullptr, rolled.get());
    rollUpButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    auto close = createEmbeddedDrawable ("CloseXWhite_svg");
    closeButton.setImages (close.get(), close.get());

    for (auto* button : { &rollUpButton, &closeButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // This runs resized(), which touches the content, the resizer and both buttons, so all must
    // exist by now. Content of 200 x 300 makes a panel of 200 x 322, and resized() gives the
    // content its 300 back.
    setSize (content->getWidth(), content->getHeight() + titleBarHeight);
    floatingBounds = { 0, 0, getWidth(), getHeight() };
    dockHeight = getHeight();
    resizer->toFront (false);
}

DockablePanelComponent::~DockablePanelComponent()
{
    // The floater only borrows the content, which this panel owns, so the link is cut before the
    // members are destroyed.
    floater->setContent (nullptr);
    floater->removeAllChildren();
}

//==============================================================================
void DockablePanelComponent::dockTo (DockAreaComponent& area)
{
    // A panel changing columns is dropped from the old one without floating in between. One coming
    // from the desktop has its bounds saved now, before the column gives it others.
    if (docked && dockArea != nullptr && dockArea != &area)
        dockArea->forgetPanel (this);
    else if (! docked && isOnDesktop())
        floatingBounds = getBounds();

    docked = true;
    dockArea = &area;

    // setIconView() does nothing for a panel that is already an icon, as when it moves between two
    // collapsed columns, so an open floater is hidden separately.
    setIconView (! area.isExpanded());
    if (! area.isExpanded())
        floater->setVisible (false);
}

void DockablePanelComponent::makeFloating()
{
    // Cleared first, because resized() records dockHeight only while docked; the size changes
    // below then leave the docked height alone.
    docked = false;
    setIconView (false);
    setRolledUp (false);
    putOnDesktop();
    setBounds (floatingBounds);
    dockArea = nullptr;
}

void DockablePanelComponent::detach()
{
    // A docked panel is handed to its column for removal. The lines below run when there is no
    // column to leave.
    if (docked && dockArea != nullptr)
    {
        dockArea->removePanel (this);
        return;
    }

    putOnDesktop();
    setVisible (true);
    makeFloating();
}

void DockablePanelComponent::putOnDesktop()
{
    FloatingWindowStyle::putOnDesktop (*this, manager.getHostComponent());
}

void DockablePanelComponent::setIconView (bool shouldBeIcon)
{
    // Without this, a repeated call for an icon would store the icon's own height as dockHeight.
    if (shouldBeIcon == iconView)
        return;

    if (shouldBeIcon)
    {
        // A rolled-up panel saved its height in setRolledUp(). Reading it again here would
        // replace, say, 300 with the title bar's 22.
        if (! rolledUp)
            dockHeight = getHeight();

        // From here on resized() leaves the content's bounds alone, as the content is about to
        // move into the floater.
        iconView = true;
        floater->setContent (content.get());
        floater->setSize (floatingBounds.getWidth(), floatingBounds.getHeight());
        FloatingWindowStyle::putOnDesktop (*floater, manager.getHostComponent());
        floater->setVisible (false);
        rollUpButton.setVisible (false);
        resizer->setVisible (false);
    }
    else
    {
        iconView = false;
        floater->setContent (nullptr);
        floater->removeChildComponent (content.get());
        floater->removeFromDesktop();
        floater->setVisible (false);

        // addChildComponent() does not make the content visible, so the next line decides that
        // from rolledUp: a panel rolled up before or during icon view comes back as a bare title
        // bar.
        addChildComponent (*content);
        content->setVisible (! rolledUp);
        resizer->setVisible (! rolledUp);
        setSize (getWidth(), rolledUp ? titleBarHeight : dockHeight);
        rollUpButton.setVisible (true);
        resizer->toFront (false);
    }

    // Called directly because the size may not have changed, yet the close button's place depends
    // on iconView.
    resized();
    repaint();
}

// For an icon only the flag, the resizer and the button's state can change here; setIconView
// (false) later picks the height from rolledUp.
void DockablePanelComponent::setRolledUp (bool shouldBeRolledUp)
{
    if (shouldBeRolledUp == rolledUp)
        return;

    if (shouldBeRolledUp)
    {
        if (! iconView)
        {
            content->setVisible (false);
            dockHeight = getHeight();
        }

        // Must precede setSize(), or resized() would record 22 as the dockHeight of a docked
        // panel.
        rolledUp = true;
        resizer->setVisible (false);

        if (! iconView)
            setSize (getWidth(), titleBarHeight);
    }
    else
    {
        rolledUp = false;

        if (! iconView)
        {
            content->setVisible (true);
            resizer->setVisible (true);
            setSize (getWidth(), docked ? dockHeight : floatingBounds.getHeight());
        }
    }

    // A notification would count as a click and reach buttonClicked(), which would toggle the
    // panel straight back.
    rollUpButton.setToggleState (rolledUp, juce::dontSendNotification);
}

void DockablePanelComponent::showFloater (bool shouldShow)
{
    if (! docked || ! iconView)
        return;

    if (shouldShow)
    {
        floater->setVisible (true);
        floater->toFront (true);
        floater->resized();

        const auto screen = getScreenBounds();
        const auto onLeft = dockArea == nullptr || dockArea->getAreaIndex() == 0;
        // Column 0 opens its floater to the right of the icon, the other to the left by the
        // floater's width. An icon spanning 0 to 55 puts it at 55; one starting at 1865 with a
        // floating width of 300 puts it at 1565.
        const juce::Point<int> topLeft (onLeft ? screen.getRight() : screen.getX() - floatingBounds.getWidth(), screen.getY());
        floater->setTopLeftPosition (manager.screenToFloating (topLeft));

        if (dockArea != nullptr)
            dockArea->hideOtherFloaters (this);
    }
    else
    {
        floater->setVisible (false);
    }

    // paint() draws the icon differently while its floater is open.
    repaint();
}

void DockablePanelComponent::hidePanel()
{
    // The floater is a desktop window of its own, so hiding the panel would leave it on the
    // screen.
    showFloater (false);
    setVisible (false);

    if (docked && dockArea != nullptr)
        dockArea->layoutPanels();
}

void DockablePanelComponent::showPanel()
{
    setVisible (true);

    if (docked && dockArea != nullptr)
        dockArea->layoutPanels();
}

//==============================================================================
void DockablePanelComponent::saveState (juce::ValueTree& tree) const
{
    using namespace DockLayoutKeys;
    tree.setProperty (id, panelId, nullptr);
    // Keys that share a member's name need the namespace, since the plain name would find the
    // member.
    tree.setProperty (DockLayoutKeys::docked, docked, nullptr);
    tree.setProperty (DockLayoutKeys::rolledUp, rolledUp, nullptr);
    tree.setProperty (DockLayoutKeys::iconView, iconView, nullptr);
    // These four describe the current bounds; restoreState() reads them back only for a floating
    // panel.
    tree.setProperty (width, getWidth(), nullptr);
    tree.setProperty (height, getHeight(), nullptr);
    tree.setProperty (xPos, getX(), nullptr);
    tree.setProperty (yPos, getY(), nullptr);
    tree.setProperty (DockLayoutKeys::dockHeight, dockHeight, nullptr);
    tree.setProperty (floatingX, floatingBounds.getX(), nullptr);
    tree.setProperty (floatingY, floatingBounds.getY(), nullptr);
    tree.setProperty (floatingHeight, floatingBounds.getHeight(), nullptr);
    tree.setProperty (floatingWidth, floatingBounds.getWidth(), nullptr);
    tree.setProperty (visible, isVisible(), nullptr);
    tree.setProperty (dockPos, docked && dockArea != nullptr ? dockArea->getAreaIndex() : 0, nullptr);
}

void DockablePanelComponent::restoreState (const juce::ValueTree& tree)
{
    using namespace DockLayoutKeys;

    // A missing id would convert to 0 and match a panel whose id is 0, so its presence is tested
    // first.
    if (! tree.hasProperty (id) || (int) tree.getProperty (id) != panelId)
        return;

    const bool shouldBeDocked = tree.getProperty (DockLayoutKeys::docked, false);
    const bool shouldBeRolledUp = tree.getProperty (DockLayoutKeys::rolledUp, false);
    const auto size = [&tree] (const juce::Identifier& key, int fallback)
    {
        return StoredNumber::readClamped (tree.getProperty (key), 0, maxStoredPanelSize, fallback);
    };
    const auto position = [&tree] (const juce::Identifier& key)
    {
        return StoredNumber::readClamped (tree.getProperty (key), -maxStoredPanelPosition, maxStoredPanelPosition, 0);
    };

    // Restored before docking or floating, because makeFloating() takes floatingBounds and
    // setIconView (false) takes dockHeight.
    floatingBounds = { position (floatingX), position (floatingY), size (floatingWidth, 0), size (floatingHeight, 0) };
    dockHeight = size (DockLayoutKeys::dockHeight, dockHeight);

    if (shouldBeDocked)
    {
        manager.dockPanel (this, tree.getProperty (dockPos, 0));

        // dockTo() sets no size for a panel that was no icon and stays none, so the height is
        // applied here.
        if (! shouldBeRolledUp && ! rolledUp && ! iconView)
            setSize (getWidth(), dockHeight);
    }
    else
    {
        if (docked)
            detach();
        else if (! isOnDesktop())
            makeFloating();

        const juce::Rectangle<int> stored (position (xPos), position (yPos), size (width, 0), size (height, 0));
        setBounds (keepOnDisplays (stored, juce::Desktop::getInstance().getDisplays().getTotalBounds (true)));
    }

    setRolledUp (shouldBeRolledUp);

    // Visibility comes last, so the column is laid out with the docked and rolled-up states
    // already restored.
    const bool shouldBeVisible = tree.getProperty (visible, true);
    if (shouldBeVisible)
        showPanel();
    else
        hidePanel();
}

// With limits of 0, 0, 1920 x 1080, a 300 x 200 panel stored at 1800, 1000 moves to 1620, 880. The
// left and top limits are applied last, so a panel larger than the limits keeps its top left
// corner, and with it the title bar, in view. The size is unchanged.
juce::Rectangle<int> DockablePanelComponent::keepOnDisplays (juce::Rectangle<int> stored, juce::Rectangle<int> limits)
{
    auto x = juce::jmin (stored.getX(), limits.getRight() - stored.getWidth());
    auto y = juce::jmin (stored.getY(), limits.getBottom() - stored.getHeight());
    x = juce::jmax (x, limits.getX());
    y = juce::jmax (y, limits.getY());
    return stored.withPosition (x, y);
}

//==============================================================================
void DockablePanelComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! docked)
    {
        if (isOnDesktop())
            dragger.startDraggingComponent (this, e);
    }
    else if (iconView && ! dragStarted)
    {
        showFloater (! floater->isVisible());
    }
}

void DockablePanelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! docked)
    {
        if (isOnDesktop())
            dragger.dragComponent (this, e, nullptr);
        return;
    }

    // A distance of 10 is still a click and 11 starts the drag. dragStarted keeps later moves from
    // starting it again; with no container found it stays false and the next move tries again.
    if (! dragStarted && e.getDistanceFromDragStart() > dragThreshold)
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        {
            dragStarted = true;
            container->startDragging (dragDescriptionPrefix + getName(), this, juce::ScaledImage(), true);
        }
    }
}

void DockablePanelComponent::mouseUp (const juce::MouseEvent&)
{
    if (! docked)
    {
        if (isOnDesktop())
            manager.floatingPanelReleased (this);
        return;
    }

    // The drag of a docked panel ends in its column's dragOperationEnded (dragEnded), once
    // the drop has been delivered.
    dragStarted = false;
}

void DockablePanelComponent::dragEnded()
{
    dragStarted = false;

    if (docked && ! manager.isMouseOverDockArea())
        detach();
}

//==============================================================================
void DockablePanelComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF3E3E3E));

    if (iconView)
    {
        const auto floaterShown = floater->isVisible();

        if (icon != nullptr)
            icon->drawWithin (g, juce::Rectangle<float> (6.0f, 6.0f, (float) getWidth() - 12.0f, (float) getHeight() - 12.0f),
                              juce::RectanglePlacement::centred, floaterShown ? 1.0f : 0.9f);

        // A closed floater leaves its icon slightly transparent under a 20 percent white veil;
        // opening it removes both.
        if (! floaterShown)
        {
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRect (1, 1, getWidth() - 1, getHeight() - 1);
        }

        return;
    }

    g.setColour (juce::Colour (0xFF323232));
    g.fillRect (0, 0, getWidth(), titleBarHeight);
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, getWidth(), titleBarHeight, 1);
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText (getName(), 30, 0, getWidth() - 30, titleBarHeight, juce::Justification::centredLeft, true);
}

void DockablePanelComponent::resized()
{
    // In icon view the content is in the floater and is not sized here. A rolled-up panel gives it
    // a height of 0, never a negative one.
    if (! iconView)
        content->setBounds (0, titleBarHeight, getWidth(), juce::jmax (0, getHeight() - titleBarHeight));

    if (iconView)
        closeButton.setBounds (getWidth() - juce::roundToInt (13.2), 1, 13, 13);
    else
        closeButton.setBounds (getWidth() - 15, 4, 15, 15);

    resizer->setBounds (getWidth() - 11, getHeight() - 11, 10, 10);

    // Follows each change of a docked panel's full height. The rolled-up and icon heights are left
    // out, as they would overwrite the height to return to.
    if (docked && ! rolledUp && ! iconView)
        dockHeight = getHeight();

    rollUpButton.setBounds (3, 1, 20, 20);
}

void DockablePanelComponent::buttonClicked (juce::Button* button)
{
    if (button == &rollUpButton)
        setRolledUp (! rolledUp);
    else if (button == &closeButton)
        hidePanel();
}
