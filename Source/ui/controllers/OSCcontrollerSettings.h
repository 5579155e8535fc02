#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/OkCancelButtons.h"
#include "control/VnController.h"

#include <functional>

class DataModule;
class OSCcontroller;

/** The settings of an OSC controller: its name, the host's IP address, the input port it
    listens on and the output port it sends to.

    New mode (the controller manager's "New OSC Controller" dialog): OK hands the panel to the
    callback, which makes the controller and lets the panel write into it (applyTo). Edit mode (a
    controller's settings, filled by setValues): OK writes into the bound controller, and "Save
    To File" saves it. Cancel writes nothing. The bound controller is held by weak reference:
    once it is gone, OK and "Save To File" write nothing. Port texts that are no number are
    written as 0. 400 x 260. Message thread only.
*/
class OSCcontrollerSettings final : public juce::Component,
                                    private juce::Button::Listener
{
public:
    using Callback = std::function<void (OSCcontrollerSettings&)>;

    enum Mode
    {
        newController = 0,
        editController = 1
    };

    OSCcontrollerSettings (DataModule* dataModule, int mode, Callback onOk);
    ~OSCcontrollerSettings() override;

    /** Shows the values and binds the controller (null: none). */
    void setValues (const juce::String& name, const juce::String& hostIp, int inputPort, int outputPort, OSCcontroller* controller);

    /** Writes name, host, input port and output port into the controller, in this order
        (nothing for null). */
    void applyTo (OSCcontroller* controller) const;

    /** Launches the "New OSC Controller" dialog, which owns a panel in new mode, and returns at
        once. */
    static void launchNewControllerDialog (DataModule* dataModule, Callback onOk);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void okClicked();

    juce::WeakReference<VnController> controller;
    Callback callback;

    juce::TextEditor nameEditor { "controllerName" };
    juce::Label nameLabel { "new label", "Controller Name:" };
    juce::Label ipLabel { "labeIp", "IP-Address of controller:" };
    juce::TextEditor ipEditor { "ipEdit" };
    juce::Label inputPortLabel { "labelPort", "Input Port:" }, outputPortLabel { "labelPort", "Output Port:" };
    juce::TextEditor inputPortEditor { "inputPortEdit" }, outputPortEditor { "outputPortEdit" };
    OkCancelButtons okButtons { [this] { okClicked(); } };
    juce::TextButton saveButton { "saveButton" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCcontrollerSettings)
};
