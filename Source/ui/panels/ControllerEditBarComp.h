#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "model/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

class ControllerManager;

/** The hardware-controllers section of the application bar: the active controller map's name,
    the quick-assign button and the controller-settings button. A right click switches quick
    assign on, any click switches it off while it is on, a left click opens the map list.
    Message thread only. */
class ControllerEditBarComp final : public juce::Component,
                                    private juce::ChangeListener,
                                    private juce::Button::Listener
{
public:
    explicit ControllerEditBarComp (ControllerManager& manager);
    ~ControllerEditBarComp() override;

    IconButton& getQuickAssignButton() noexcept         { return quickAssignButton; }
    IconButton& getControllerSettingsButton() noexcept  { return controllerSettingsButton; }
    juce::Label& getMapLabel() noexcept                 { return mapLabel; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    ControllerManager& controllers;
    AppBarSection section { "Hardware Controllers", "MIDI & OSC Controllers" };
    IconButton controllerSettingsButton { "Controller Settings", "Edit hardware controllers" };
    IconButton quickAssignButton { "Quick Assign", "Assign controllers by moving the hardware control" };
    juce::Label mapLabel { "controller-map-label" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> controllerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerEditBarComp)
};
