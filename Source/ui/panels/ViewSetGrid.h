#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/FlatButton.h"
#include "app/widgets/GridLayout.h"

class PluginWindowManager;

/** A view-set button of the grid: it remembers the id of the set it recalls, and dragging it
    reorders the grid. */
class ViewSetGridButton final : public FlatButton
{
public:
    ViewSetGridButton (int viewSetId, const juce::String& name, const juce::String& buttonText, const juce::String& tooltip);

    int getViewSetId() const noexcept   { return viewSetId; }

    void mouseDrag (const juce::MouseEvent&) override;

private:
    const int viewSetId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetGridButton)
};

/** All view sets in a grid (in the call-out box of the view-set bar): a click recalls a set, a
    right click offers rename, clone and delete, a drag reorders. It renews itself after its own
    actions only. Message thread only. */
class ViewSetGrid final : public GridLayout,
                          private juce::Button::Listener
{
public:
    explicit ViewSetGrid (PluginWindowManager& windows);
    ~ViewSetGrid() override;

    void rebuildButtons();

    /** Names, corner numbers and toggle states from the view sets. */
    void updateButtons();

    int getNumButtons() const noexcept                      { return gridButtons.size(); }
    ViewSetGridButton* getGridButton (int index) const      { return gridButtons[index]; }

    void itemMoved (int from, int to) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;

    PluginWindowManager& windows;
    juce::OwnedArray<ViewSetGridButton> gridButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetGrid)
};
