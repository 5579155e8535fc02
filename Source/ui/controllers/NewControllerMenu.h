#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"

class ControllerManager;
class DataModule;

/** The panel of the kinds of controller the user can add ("MIDI", "OSC", "Companion", "MCU")
    and "Load From File", shown in a call-out box at the controllers strip's add button.

    A click first hides and dismisses the call-out box, then asks the controller manager: the
    MIDI and OSC dialogs, a companion surface, a Mackie Control surface, or a controller file.
    The panel adds nothing itself; the manager's change message brings the new controller to
    the strip. 490 x 90. Message thread only.
*/
class NewControllerMenu final : public juce::Component,
                                private juce::Button::Listener
{
public:
    NewControllerMenu (ControllerManager& controllerManager, DataModule& dataModule);
    ~NewControllerMenu() override;

    /** The button of that component name ("newMidiController", "newOSCcontroller",
        "newCompanion", "newMCU", "loadControllerButton"), or null. */
    juce::Button* findButton (const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    ControllerManager& controllerManager;
    IconButton midiButton { "newMidiController", {} };
    IconButton loadButton { "loadControllerButton", {} };
    IconButton oscButton { "newOSCcontroller", {} };
    IconButton companionButton { "newCompanion", {} };
    IconButton mackieButton { "newMCU", {} };
    juce::Label headLabel { "new label", "Add new controller:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewControllerMenu)
};
