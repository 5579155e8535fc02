#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A container that places its children in equal cells, rows first (or columns first), and
    reorders them when one child is dragged onto another (drag description "GridDrag", with the
    grid as the drag container). Message thread only. */
class GridLayout : public juce::Component,
                   public juce::DragAndDropContainer,
                   public juce::DragAndDropTarget
{
public:
    GridLayout();
    ~GridLayout() override;

    /** A value above 0 replaces the cell width or height; then lays out again. */
    void setCellSize (int width, int height);
    void setCellWidth (int width);
    void setCellHeight (int height);
    void setFillColumnsFirst (bool columnsFirst) noexcept   { fillColumnsFirst = columnsFirst; }

    int getRequiredHeight() const;
    int getRequiredWidth() const;

    /** A child moved from index to index (the indices before the move). */
    virtual void itemMoved (int from, int to);

    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The drag description the children use. */
    static constexpr const char* dragDescription = "GridDrag";

private:
    int cellWidth = 100, cellHeight = 100;
    bool fillColumnsFirst = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridLayout)
};
