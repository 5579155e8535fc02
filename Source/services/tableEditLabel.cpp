/*
 * Sets up the labels of a table's editable cells and recycles them as the table refreshes its
 * cells, with their clicks passed on to the cell.
 */
#include "services/tableEditLabel.h"

#include "services/ListRowPainting.h"

tableEditLabel::tableEditLabel()
{
    setFont (getListFont());
    setEditable (false, true, false);
    setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xffffffff));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff000000));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff808080));
}

tableEditLabel* tableEditLabel::forCell (juce::Component* existing, juce::Label::Listener& listener,
                                         int row, int column, bool selected)
{
    auto* label = dynamic_cast<tableEditLabel*> (existing);

    if (label == nullptr)
    {
        delete existing;
        label = new tableEditLabel();
        // Added on creation only: a reused label keeps the listener it was made with, even when
        // another is passed.
        label->addListener (&listener);
    }

    // A recycled label may come from another row, so place and colour are set on every call.
    label->row = row;
    label->column = column;
    label->setColour (juce::Label::textColourId, selected ? juce::Colours::black : juce::Colours::white);
    return label;
}

void tableEditLabel::mouseDown (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (event.getEventRelativeTo (parent));
}
