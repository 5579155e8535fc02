/*
 * Polls a reader function for lines of text and shows them in a list box, with itself as the
 * list's model. The timer and direct calls share one refresh, which touches the list only when the
 * lines differ.
 */
#include "ui/panels/SidePanelList.h"

SidePanelList::SidePanelList (const juce::String& componentId, std::function<juce::StringArray()> reader)
    : readLines (std::move (reader))
{
    setComponentID (componentId);
    list.setModel (this);
    list.setRowHeight (22);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff3b3b3b));
    addAndMakeVisible (list);
    setSize (224, 160);
    refresh();
    startTimer (500);
}

SidePanelList::~SidePanelList()
{
    stopTimer();
    // The list must let go of its model, which is this object, before destruction goes further.
    list.setModel (nullptr);
}

void SidePanelList::refresh()
{
    if (readLines == nullptr)
        return;

    auto newLines = readLines();

    if (newLines != lines)
    {
        lines = std::move (newLines);
        list.updateContent();
        list.repaint();
    }
}

void SidePanelList::stopReading()
{
    stopTimer();
    // An empty reader makes any later refresh return early, so the lines already read stay on
    // show; clicks lose their action too.
    readLines = nullptr;
    rowAction = nullptr;
}

void SidePanelList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void SidePanelList::resized()
{
    list.setBounds (getLocalBounds().reduced (2));
}

void SidePanelList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff379bc0));

    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    // A row outside the array draws as empty text, since StringArray returns an empty string for a
    // bad index.
    g.drawText (lines[row], 6, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void SidePanelList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (rowAction != nullptr && juce::isPositiveAndBelow (row, lines.size()))
        rowAction (row);
}
