#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/FlatButton.h"

/** The four view-mode buttons at the right of the application bar, each bound to its view
    command; the command of the current view mode is ticked, so its button is lit. Message
    thread only. */
class ViewModeSelectorComponent final : public juce::Component
{
public:
    /** The buttons run their commands through the command manager, which outlives them. */
    explicit ViewModeSelectorComponent (juce::ApplicationCommandManager& commandManager);
    ~ViewModeSelectorComponent() override;

    FlatButton& getButton (int index) noexcept;

    void resized() override;

private:
    FlatButton chainButton { "chainModeButton", "Chains", "Click to view signal chains" };
    FlatButton cueListButton { "cueListModeButton", "Cue List", "View fullscreen cue list" };
    FlatButton patchGridButton { "patchGridModeButton", "Audio Patch", "View Patch Grid" };
    FlatButton wireButton { "wireViewModeButton", "Wire", "Wire View" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewModeSelectorComponent)
};
