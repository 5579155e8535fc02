#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A row component of a juce::ListBox that selects rows by the modifier keys, passes clicks and
    double clicks to the list's model and starts a drag of itself. The list model sets its row
    and states when it refreshes the row. */
class DraggableListBoxItem : public juce::Component,
                             public juce::DragAndDropContainer
{
public:
    explicit DraggableListBoxItem (juce::ListBox& owner);
    ~DraggableListBoxItem() override;

    void setRow (int newRow) noexcept               { row = newRow; }
    int getRow() const noexcept                     { return row; }
    void setSelected (bool s) noexcept              { selected = s; }
    void setActive (bool a) noexcept                { active = a; }
    void setHighlighted (bool h) noexcept           { highlighted = h; }

    virtual juce::String getText() = 0;
    virtual juce::var getDragDescription() = 0;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::ListBox& listBox;
    bool selected = false, active = false, highlighted = false;
    int row = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableListBoxItem)
};
