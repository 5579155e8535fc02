#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

class ControllerManager;
class GlobalOscController;

/** The hardware-controllers section of the application bar: the active controller map's name,
    the quick-assign button, the controller-settings button and the state of the OSC remote
    control ("OSC On" or "OSC Off", orange while a project saved with it on was opened at a
    machine that has not allowed it; a click opens its options). A right click switches quick
    assign on, any click switches it off while it is on, a left click opens the map list.
    Message thread only. */
class ControllerEditBarComp final : public juce::Component,
                                    private juce::ChangeListener,
                                    private juce::Button::Listener
{
public:
    ControllerEditBarComp (ControllerManager& manager, GlobalOscController& remoteControl,
                           juce::ApplicationCommandManager& commandManager);
    ~ControllerEditBarComp() override;

    IconButton& getQuickAssignButton() noexcept         { return quickAssignButton; }
    IconButton& getControllerSettingsButton() noexcept  { return controllerSettingsButton; }
    juce::Label& getMapLabel() noexcept                 { return mapLabel; }
    juce::TextButton& getRemoteControlButton() noexcept { return remoteButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    void showRemoteControlState();

    ControllerManager& controllers;
    GlobalOscController& remote;
    juce::ApplicationCommandManager& commands;
    AppBarSection section { "Hardware Controllers", "MIDI & OSC Controllers" };
    IconButton controllerSettingsButton { "Controller Settings", "Edit hardware controllers" };
    IconButton quickAssignButton { "Quick Assign", "Assign controllers by moving the hardware control" };
    juce::Label mapLabel { "controller-map-label" };
    juce::TextButton remoteButton { "OSC Off" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> remoteEvents;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> controllerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerEditBarComp)
};
