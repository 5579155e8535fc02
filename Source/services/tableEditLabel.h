#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editable label of a table cell: the list font, white text, edited on a double click only
    (a single click goes to the cell, which selects the row; losing the focus keeps the edit).
    Its user sets the row and column it stands in and reads them back in its label listener.
*/
class tableEditLabel final : public juce::Label
{
public:
    tableEditLabel();

    /** The label of an editable table cell, for a table model's refreshComponentForCell: the
        existing component when it is such a label, otherwise a new one that tells the listener
        (the existing component is deleted). Stands in the row and column, with black text on a
        selected row and white text on any other. The table owns what this returns. */
    static tableEditLabel* forCell (juce::Component* existing, juce::Label::Listener& listener,
                                    int row, int column, bool selected);

    /** Hands the click to the cell the label sits in. */
    void mouseDown (const juce::MouseEvent& event) override;

    int row = 0;
    int column = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tableEditLabel)
};
