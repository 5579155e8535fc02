#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/LiquidButtonBar.h"

#include <memory>

/** "Map Presets:": the map presets of one controller in a list. What the rows show and what a
    double click does is the model's (a controller's ControllerMapPresetList: presets of the
    controllable's kind stand out, a double click lays one onto the controllable in the active
    map). The mapping tree shows it in a call-out box, which owns it. 300 x 350.

    The model is not owned; it belongs to the controller, and the mapping tree closes the box
    before the controller can go. Message thread only.
*/
class ControllerMapPresetListBox final : public juce::Component
{
public:
    ControllerMapPresetListBox (juce::ListBoxModel& presetModel, const juce::String& controllableId);

    /** The same over a model the panel owns. */
    ControllerMapPresetListBox (std::unique_ptr<juce::ListBoxModel> ownedModel, const juce::String& controllableId);
    ~ControllerMapPresetListBox() override;

    juce::ListBox& getListBox() noexcept                         { return listBox; }
    const juce::String& getControllableId() const noexcept       { return controllableId; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::ListBoxModel> ownedModel;
    juce::String controllableId;
    juce::Label headLabel { "headLabel", "Map Presets:" };
    juce::ListBox listBox { "listBox" };
    LiquidButtonBar buttonBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapPresetListBox)
};
