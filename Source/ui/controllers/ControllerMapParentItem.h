#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"

class ControllerMapTree;

/** The buttons over a processor row or the program-command row of the mapping tree: "Only If
    Selected" (the map's select mode for the processor), apply and save a map preset, and "Apply
    to all" (the processor's mapping to every processor of its kind). The program-command row
    has only the preset buttons. Clicks beside the buttons reach the row beneath; it paints
    nothing of its own. Message thread only.
*/
class ControllerMapParentItem final : public juce::Component,
                                      private juce::Button::Listener
{
public:
    static constexpr juce::uint32 selectModeOnColour = 0xff99eb3f;

    ControllerMapParentItem (ControllerMapTree& tree, const juce::ValueTree& node);
    ~ControllerMapParentItem() override;

    /** "SelectedModeButton", "LoadButton", "SaveButton" or "ApplyToAllButton"; null otherwise. */
    juce::Button* findButton (const juce::String& name) const;

    const juce::String& getControllableId() const noexcept   { return controllableId; }

    /** Shows the active map's select mode for the row again (another map may be active). */
    void refresh();

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    ControllerMapTree& tree;
    juce::ValueTree node;
    juce::String controllableId;
    int parameterId;

    IconButton selectModeButton { "SelectedModeButton", {} };
    IconButton loadButton { "LoadButton", {} };
    IconButton saveButton { "SaveButton", {} };
    IconButton applyToAllButton { "ApplyToAllButton", {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapParentItem)
};
