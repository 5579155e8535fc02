/*
 * Does for a custom row component what a ListBox does for its own rows, since the component
 * receives the mouse events itself. Selection goes to the list box, clicks go to its model, and a
 * drag carries a snapshot of the row. The handlers pass on the stored row number, so it must be
 * current whenever the row is refreshed.
 */
#include "app/widgets/DraggableListBoxItem.h"

#include "services/ListRowPainting.h"

DraggableListBoxItem::DraggableListBoxItem (juce::ListBox& owner)
    : listBox (owner)
{
}

DraggableListBoxItem::~DraggableListBoxItem() = default;

void DraggableListBoxItem::mouseDown (const juce::MouseEvent& e)
{
    listBox.selectRowsBasedOnModifierKeys (row, e.mods, false);

    if (auto* model = listBox.getModel())
        model->listBoxItemClicked (row, e);
}

void DraggableListBoxItem::mouseUp (const juce::MouseEvent& e)
{
    // The last argument marks the release. In a multiple selection, pressing a selected row keeps
    // the whole selection so that it can be dragged; the release then narrows it to this row.
    listBox.selectRowsBasedOnModifierKeys (row, e.mods, true);
}

void DraggableListBoxItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* model = listBox.getModel())
        model->listBoxItemDoubleClicked (row, e);
}

void DraggableListBoxItem::mouseDrag (const juce::MouseEvent&)
{
    // Drag events keep coming while the mouse moves; the check keeps one gesture from starting a
    // second drag.
    if (! isDragAndDropActive())
        startDragging (getDragDescription(), this, juce::ScaledImage (createComponentSnapshot (getLocalBounds())), true);
}

void DraggableListBoxItem::paint (juce::Graphics& g)
{
    // A row that is both highlighted and active shows the highlight colour.
    const auto rowColour = highlighted ? juce::Colour (0xffff097a) : active ? juce::Colour (0xff379bc0) : juce::Colour();
    paintListRow (getText(), row, g, getWidth(), getHeight(), selected, rowColour,
                  getLookAndFeel().findColour (juce::ListBox::textColourId), 3);
}
