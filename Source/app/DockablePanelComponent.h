#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconViewFloater.h"

#include <memory>

class DockAreaComponent;
class DockManager;

/** One side panel of the docking framework: a frame with a 22-pixel title bar (name, roll-up
    and close buttons) around a content component it owns.

    A panel is docked in a column of its DockManager (normal, rolled up to its title bar, or a
    55-pixel icon while the column is collapsed, its content then shown in an IconViewFloater),
    or floats as a tool window inside the main window. A docked panel is dragged by its title
    bar: within a column to reorder, onto the other column, or out to float; a floating panel
    released over a column's header docks there. Message thread only.
*/
class DockablePanelComponent final : public juce::Component,
                                     public juce::Button::Listener,
                                     public juce::DragAndDropContainer
{
public:
    /** A panel that is in no column and not on the desktop until it is docked or floats. With
        no content, a plain component with the panel's name is made; the icon is copied. */
    DockablePanelComponent (DockManager& manager, std::unique_ptr<juce::Component> content,
                            const juce::Drawable* icon, int panelId, const juce::String& name);
    ~DockablePanelComponent() override;

    static constexpr int titleBarHeight = 22;
    static constexpr int dragThreshold = 10;
    static constexpr const char* dragDescriptionPrefix = "DOCKPANEL:";

    //==============================================================================
    /** Records the column (forgotten by the one it was in) and the floating bounds when it
        floated; icon view follows the column's collapsed state. Called by the column. */
    void dockTo (DockAreaComponent& area);

    /** Leaves the column for a tool window at the floating bounds, unrolled, not an icon. */
    void makeFloating();

    /** A docked panel leaves its column and floats at the mouse; any other floats where its
        floating bounds say. */
    void detach();

    /** Puts the panel on the desktop as a floating tool window of the host's window. */
    void putOnDesktop();

    void setIconView (bool shouldBeIcon);
    void setRolledUp (bool shouldBeRolledUp);

    /** Shows or hides the floater of a docked panel in icon view (nothing otherwise); showing
        it hides the other floaters of the column. */
    void showFloater (bool shouldShow);

    /** The drag of this docked panel ended (dropped or not): released outside both columns,
        it floats at the mouse. */
    void dragEnded();

    /** Hide or show the panel; a docked one's column closes or opens the gap. */
    void hidePanel();
    void showPanel();

    /** Writes the panel's stored properties into the tree. */
    void saveState (juce::ValueTree& tree) const;

    /** The largest width and height a stored layout gives a panel, and the farthest a stored
        position lies from the origin. Wider than an 8K display; a larger panel would only make
        the window system and the painting allocate hundreds of megabytes for its image. */
    static constexpr int maxStoredPanelSize = 8192;
    static constexpr int maxStoredPanelPosition = 65536;

    /** Restores the panel from a tree with its id (nothing for another id). Stored sizes are
        clamped to 0..maxStoredPanelSize, positions to +-maxStoredPanelPosition (a value that is
        no number reads as 0); a floating panel stays on the displays. */
    void restoreState (const juce::ValueTree& tree);

    /** The bounds a floating panel takes from stored ones: moved left and up off the right and
        bottom edges of the limits, then right and down onto their left and top edges. */
    static juce::Rectangle<int> keepOnDisplays (juce::Rectangle<int> stored, juce::Rectangle<int> limits);

    //==============================================================================
    juce::Component* getContentComponent() const noexcept   { return content.get(); }
    DockAreaComponent* getDockArea() const noexcept          { return docked ? dockArea : nullptr; }
    DockManager& getManager() const noexcept                 { return manager; }
    int getPanelId() const noexcept                          { return panelId; }
    bool isDocked() const noexcept                           { return docked; }
    bool isIconView() const noexcept                         { return iconView; }
    bool isRolledUp() const noexcept                         { return rolledUp; }
    int getDockHeight() const noexcept                       { return dockHeight; }
    juce::Rectangle<int> getFloatingBounds() const noexcept  { return floatingBounds; }
    IconViewFloater& getFloater() noexcept                   { return *floater; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    DockManager& manager;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    std::unique_ptr<IconViewFloater> floater;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Component> content;
    juce::DrawableButton rollUpButton { "rollUpButton", juce::DrawableButton::ImageFitted };
    juce::DrawableButton closeButton { "CloseButton", juce::DrawableButton::ImageFitted };
    juce::ComponentDragger dragger;

    int panelId = 0;
    juce::Rectangle<int> floatingBounds;
    int dockHeight = 0;
    bool docked = false, rolledUp = false, iconView = false, dragStarted = false;
    DockAreaComponent* dockArea = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockablePanelComponent)
};
