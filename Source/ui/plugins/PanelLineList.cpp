/*
 * Keeps a copy of the lines and serves as the model of its own list box, which asks back for row
 * count, painting and double clicks.
 */
#include "ui/plugins/PanelLineList.h"

PanelLineList::PanelLineList (const juce::String& componentId)
{
    setComponentID (componentId);
    list.setModel (this);
    list.setRowHeight (22);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff3b3b3b));
    addAndMakeVisible (list);
}

PanelLineList::~PanelLineList()
{
    // The list box is destroyed after this body, so it must drop its pointer to this model first.
    list.setModel (nullptr);
}

void PanelLineList::setLines (const juce::StringArray& newLines)
{
    // Equal lines leave the list untouched, so callers may set them repeatedly without causing a
    // repaint.
    if (newLines == lines)
        return;

    lines = newLines;
    list.updateContent();
    list.repaint();
}

void PanelLineList::resized()
{
    list.setBounds (getLocalBounds());
}

int PanelLineList::getNumRows()
{
    return lines.size();
}

void PanelLineList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff379bc0));

    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText (lines[row], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

void PanelLineList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick (row);
}
