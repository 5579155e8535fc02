#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllerSettingsPanel.h"

#include <functional>

class DataModule;
class MidiController;

/** The settings of a MIDI controller: its name and its MIDI input and output devices (the
    enabled devices of the model's MIDI handler, "No Device Selected" and the all-devices entry).

    New mode (the controller manager's "New Midi Controller" dialog): OK hands the entered values
    to the callback, which makes the controller. Edit mode (a controller's settings, filled by
    setValues): OK writes name, input and output device into the bound controller, and "Save To
    File" saves it. Cancel writes nothing. The bound controller is held by weak reference: once
    it is gone, OK and "Save To File" write nothing and the dialog closes. 400 x 300. Message
    thread only.
*/
class MidiControllerSettingsComp final : public ControllerSettingsPanel,
                                         private juce::ComboBox::Listener
{
public:
    /** What the dialog hands to the callback: the name and the device ids (-1 none, 10001 all). */
    struct MidiControllerSettings
    {
        juce::String name;
        int input = -1;
        int output = -1;
    };

    using Callback = std::function<void (MidiControllerSettings)>;

    /** The model root gives the device lists (none without it or its MIDI handler). */
    MidiControllerSettingsComp (DataModule* dataModule, Callback onOk, int mode);
    ~MidiControllerSettingsComp() override;

    /** Shows the name and selects the devices (the record follows asynchronously), and binds
        the controller (null: none). */
    void setValues (const juce::String& name, int inputDeviceId, int outputDeviceId, MidiController* controller);

    /** The record as it stands (devices as last chosen). */
    const MidiControllerSettings& getSettings() const noexcept   { return settings; }

    /** Launches the "New Midi Controller" dialog, which owns a panel in new mode, and returns at
        once. */
    static void launchNewControllerDialog (DataModule* dataModule, Callback onOk);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void okClicked() override;

    MidiControllerSettings settings;
    Callback callback;

    juce::TextEditor nameEditor { "controllerName" };
    juce::Label nameLabel { "new label", "Controller Name:" };
    juce::ComboBox inputBox { "cmbMidiInput" }, outputBox { "cmbMidiOutput" };
    juce::Label inputLabel { "labelInput", "Input Device:" }, outputLabel { "labelOutput", "Output Device:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControllerSettingsComp)
};
