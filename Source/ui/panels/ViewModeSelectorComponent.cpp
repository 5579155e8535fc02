/*
 * Binds four buttons to the view commands and lays them out side by side. The command manager
 * carries clicks to the commands and ticks back to the toggle states, so no view mode is stored
 * here.
 */
#include "ui/panels/ViewModeSelectorComponent.h"

#include "app/CommandTable.h"

ViewModeSelectorComponent::ViewModeSelectorComponent (juce::ApplicationCommandManager& commandManager)
{
    setComponentID ("view-mode-selector");

    struct Binding { FlatButton* button; const char* id; juce::CommandID command; };
    const Binding bindings[] {
        { &chainButton,     "chain-mode-button",      CommandIDs::viewChains },
        { &cueListButton,   nullptr,                  CommandIDs::viewLiveCueList },
        { &patchGridButton, "patch-grid-mode-button", CommandIDs::viewPatchGrid },
        { &wireButton,      nullptr,                  CommandIDs::viewWires },
    };

    for (const auto& b : bindings)
    {
        // A null id leaves the button's component ID untouched.
        if (b.id != nullptr)
            b.button->setComponentID (b.id);

        b.button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff379bc0));

        b.button->setCommandToTrigger (&commandManager, b.command, true);

        addAndMakeVisible (b.button);
    }

    setSize (400, 31);
}

ViewModeSelectorComponent::~ViewModeSelectorComponent() = default;

FlatButton& ViewModeSelectorComponent::getButton (int index) noexcept
{
    FlatButton* buttons[] { &chainButton, &cueListButton, &patchGridButton, &wireButton };
    // An index out of range is clamped: -1 gives the chain button and 9 the wire button.
    return *buttons[juce::jlimit (0, 3, index)];
}

void ViewModeSelectorComponent::resized()
{
    juce::FlexBox box;
    // Equal flex shares the width evenly, 100 pixels each at the default 400.
    for (auto* b : { &chainButton, &cueListButton, &patchGridButton, &wireButton })
        box.items.add (juce::FlexItem (*b).withFlex (1.0f));

    box.performLayout (getLocalBounds());
}
