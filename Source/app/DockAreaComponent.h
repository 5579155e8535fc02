#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DockablePanelComponent;
class DockManager;

/** One column of the docking framework: its docked panels stacked top to bottom in a
    scrolling view, under a 20-pixel header with the expand button. Expanded it is 224 pixels
    wide; collapsed, 55, each panel shown as an icon; with no panels, 5 (widening while a panel
    is dragged over it). Panels are dropped onto it to dock or reorder them.
    Message thread only.
*/
class DockAreaComponent final : public juce::Component,
                                public juce::DragAndDropTarget,
                                public juce::DragAndDropContainer,
                                public juce::Button::Listener,
                                public juce::ComponentListener
{
public:
    /** Area index 0 is the left column, 1 the right. */
    DockAreaComponent (DockManager& manager, int areaIndex);
    ~DockAreaComponent() override;

    static constexpr int expandedWidth = 224;
    static constexpr int collapsedWidth = 55;
    static constexpr int emptyWidth = 5;
    static constexpr int headerHeight = 20;
    static constexpr int panelGap = 2;

    /** Docks the panel here (at the end when it is new to this column). */
    void addPanel (DockablePanelComponent* panel);

    /** Takes the panel out: it floats at the mouse position. */
    void removePanel (DockablePanelComponent* panel);

    /** Drops the panel from the list (it docked elsewhere). */
    void forgetPanel (DockablePanelComponent* panel);

    /** Lets go of every panel without touching them (their owner is deleting them). */
    void releasePanels();

    /** Moves the panel up or down the column to a drop position in this component's
        coordinates. */
    void movePanel (DockablePanelComponent* panel, juce::Point<int> position);

    /** Docks a floating panel released over the header, at the mouse position. */
    void dropFloatingPanel (DockablePanelComponent* panel);

    void layoutPanels();

    void setExpanded (bool shouldBeExpanded);
    bool isExpanded() const noexcept                { return expanded; }
    int getPreferredWidth() const noexcept;
    int getAreaIndex() const noexcept               { return areaIndex; }
    DockablePanelComponent* getPanelById (int panelId) const;
    const juce::Array<DockablePanelComponent*>& getPanels() const noexcept   { return panels; }
    bool isDragOver() const noexcept                { return dragOver; }
    juce::Button& getExpandButton() noexcept        { return expandButton; }

    /** Hides the floater of every other panel of this column. */
    void hideOtherFloaters (DockablePanelComponent* panelToKeep);

    void saveState (juce::ValueTree& tree) const;
    void restoreState (const juce::ValueTree& tree);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override   { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** A panel dragged out of this column and let go outside both columns floats. */
    void dragOperationEnded (const SourceDetails&) override;

    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    void layOutManager();

    DockManager& manager;
    const int areaIndex;
    juce::Array<DockablePanelComponent*> panels;
    juce::Component content;
    juce::Viewport viewport { "ViewPort" };
    juce::DrawableButton expandButton { "expandButton", juce::DrawableButton::ImageFitted };
    bool dragOver = false, expanded = true, layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockAreaComponent)
};
