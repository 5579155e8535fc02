#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DockAreaComponent.h"
#include "app/DockablePanelComponent.h"

#include <memory>

/** The keys of a stored dock layout (the "DockablePanelLayout" tree of a workspace). */
namespace DockLayoutKeys
{
    static const juce::Identifier dockablePanel ("dockablePanel");
    static const juce::Identifier id ("ID");
    static const juce::Identifier docked ("docked");
    static const juce::Identifier rolledUp ("rolledUp");
    static const juce::Identifier iconView ("iconView");
    static const juce::Identifier width ("Width");
    static const juce::Identifier height ("Height");
    static const juce::Identifier xPos ("xPos");
    static const juce::Identifier yPos ("yPos");
    static const juce::Identifier dockHeight ("dockHeight");
    static const juce::Identifier floatingX ("floatingX");
    static const juce::Identifier floatingY ("floatingY");
    static const juce::Identifier floatingHeight ("floatingHeight");
    static const juce::Identifier floatingWidth ("floatingWidth");
    static const juce::Identifier visible ("Visible");
    static const juce::Identifier dockPos ("dockPos");
    static const juce::Identifier leftArea ("LeftArea");
    static const juce::Identifier rightArea ("RightArea");
    static const juce::Identifier panelOrder ("PanelOrder");
    static const juce::Identifier dockAreaExpanded ("DockAreaExpanded");
}

/** The docking framework's frame: a left and a right column of dockable panels, a top bar and
    a main component between them. It owns the panels (deleted from the last made to the
    first); the top bar, the main component and the host (whose window the floating panels
    live in) belong to others.

    The whole arrangement is saved into and restored from a tree. Message thread only.
*/
class DockManager : public juce::Component
{
public:
    DockManager();
    ~DockManager() override;

    /** Makes a panel (in no column yet) and keeps it; returns it. */
    DockablePanelComponent* addPanel (std::unique_ptr<juce::Component> content, const juce::Drawable* icon,
                                      int panelId, const juce::String& name);

    /** 0 docks into the left column, 1 into the right; any other value does nothing. */
    void dockPanel (DockablePanelComponent* panel, int areaIndex);

    /** The first panel with that id, or null. */
    DockablePanelComponent* getPanelById (int panelId) const;

    int getNumPanels() const noexcept                              { return panels.size(); }
    DockablePanelComponent* getPanel (int index) const noexcept    { return panels[index]; }

    /** Hides a visible panel, shows a hidden one; null does nothing. */
    void togglePanel (DockablePanelComponent* panel);

    void setTopBar (juce::Component* bar);
    void setMainComponent (juce::Component* component);
    void setHostComponent (juce::Component* host) noexcept         { hostComponent = host; }

    juce::Component* getTopBar() const noexcept                    { return topBar; }
    juce::Component* getMainComponent() const noexcept             { return mainComponent; }
    juce::Component* getHostComponent() const noexcept             { return hostComponent; }

    DockAreaComponent& getLeftArea() noexcept                      { return *leftArea; }
    DockAreaComponent& getRightArea() noexcept                     { return *rightArea; }
    DockAreaComponent* getArea (int areaIndex) noexcept;

    /** Replaces the tree's children with one "dockablePanel" per panel, then "LeftArea" and
        "RightArea". */
    void saveLayout (juce::ValueTree& tree) const;

    /** Restores the panels, then the columns; nothing for an invalid tree. */
    void restoreLayout (const juce::ValueTree& tree);

    /** Hides the panels in icon view and docks every floating panel into the left column
        (before the window changes its mode). */
    void dockFloatingPanels();

    /** True while the mouse is inside either column. */
    bool isMouseOverDockArea() const;

    /** A floating panel let go: it docks into the column whose header strip is under the
        mouse, and stays where it is anywhere else. */
    void floatingPanelReleased (DockablePanelComponent* panel);

    /** A screen position in the coordinates of the floating windows (those of the host's
        window, or the screen's without a host window). */
    juce::Point<int> screenToFloating (juce::Point<int> screenPosition) const;

    void resized() override;

private:
    std::unique_ptr<DockAreaComponent> leftArea, rightArea;
    juce::Component* mainComponent = nullptr;
    juce::Component* topBar = nullptr;
    juce::Component* hostComponent = nullptr;
    juce::OwnedArray<DockablePanelComponent> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockManager)
};
