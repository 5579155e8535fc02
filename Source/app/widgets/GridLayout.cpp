/*
 * Places the child components in cells of one fixed size and reorders them when one is dropped on
 * another. The child order is the arrangement: resized() turns child index k into a column and a
 * row, and a drop changes that index with toBehind() and then lays out again. The required height
 * assumes filling by rows and the required width filling by columns, with the same divisions as
 * resized().
 */
#include "app/widgets/GridLayout.h"

GridLayout::GridLayout() = default;
GridLayout::~GridLayout() = default;

void GridLayout::setCellSize (int width, int height)
{
    if (width > 0)
        cellWidth = width;

    if (height > 0)
        cellHeight = height;

    resized();
}

void GridLayout::setCellWidth (int width)    { cellWidth = width; resized(); }
void GridLayout::setCellHeight (int height)  { cellHeight = height; resized(); }

int GridLayout::getRequiredHeight() const
{
    // The rows are rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows. An empty grid
    // still asks for one row.
    const auto columns = juce::jmax (1, getWidth() / juce::jmax (1, cellWidth));
    const auto rows = juce::jmax (1, (getNumChildComponents() + columns - 1) / columns);
    return rows * cellHeight;
}

int GridLayout::getRequiredWidth() const
{
    const auto rows = juce::jmax (1, getHeight() / juce::jmax (1, cellHeight));
    const auto columns = juce::jmax (1, (getNumChildComponents() + rows - 1) / rows);
    return columns * cellWidth;
}

void GridLayout::itemMoved (int, int)
{
}

void GridLayout::resized()
{
    if (fillColumnsFirst)
    {
        const auto rows = juce::jmax (1, getHeight() / juce::jmax (1, cellHeight));

        // With 3 rows, child 7 goes to column 7 / 3 = 2 and row 7 % 3 = 1.
        for (int k = 0; k < getNumChildComponents(); ++k)
            getChildComponent (k)->setBounds ((k / rows) * cellWidth, (k % rows) * cellHeight + 1, cellWidth, cellHeight);
    }
    else
    {
        const auto columns = juce::jmax (1, getWidth() / juce::jmax (1, cellWidth));

        for (int k = 0; k < getNumChildComponents(); ++k)
            getChildComponent (k)->setBounds ((k % columns) * cellWidth + 1, (k / columns) * cellHeight, cellWidth, cellHeight);
    }
}

bool GridLayout::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == dragDescription;
}

void GridLayout::itemDropped (const SourceDetails& details)
{
    if (details.description.toString() != dragDescription)
        return;

    // While a drag runs, the drag image is a child of the grid (the grid is the children's drag
    // container); it takes no clicks, and it is no cell.
    juce::Array<juce::Component*> cells;
    for (auto* child : getChildren())
    {
        bool self = false, children = false;
        // The dragged child is kept even if it takes no clicks, because its index is needed below.
        child->getInterceptsMouseClicks (self, children);
        if (self || children || child == details.sourceComponent.get())
            cells.add (child);
    }

    auto* dragged = details.sourceComponent.get();
    const auto from = cells.indexOf (dragged);

    int to = -1;
    for (int i = 0; i < cells.size() && to < 0; ++i)
        if (cells.getUnchecked (i)->getBounds().contains (details.localPosition))
            to = i;

    if (from < 0 || to < 0)
        return;

    // Dragging A onto C in A B C D puts A behind D, giving B C A D, so that A takes C's index.
    if (from < to && to + 1 < cells.size())
        dragged->toBehind (cells.getUnchecked (to + 1));
    else
        dragged->toBehind (cells.getUnchecked (to));

    itemMoved (from, to);
    resized();
}
