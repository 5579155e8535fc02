#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The processor chooser of the processor cues' pages: a combo box whose menu reports every
    item picked in it, also the one it shows already, so that choosing the same processor again
    captures that processor's present state again (a plain combo box stays silent then).

    A pick from the menu selects the item without a change message and calls onChoice; a change
    made with the keyboard reaches the box's listeners as usual. Message thread only. */
class ProcessorChooserBox final : public juce::ComboBox
{
public:
    explicit ProcessorChooserBox (const juce::String& boxName);

    /** Called with the item id of every pick from the menu. */
    std::function<void (int itemId)> onChoice;

    /** What a pick of that item from the menu does: selects it (no change message) and calls
        onChoice. An id of 0 (the menu dismissed) does nothing. */
    void chooseItem (int itemId);

    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChooserBox)
};
