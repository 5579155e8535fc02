#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllerSettingsPanel.h"

#include <functional>

class DataModule;
class OSCcontroller;

/** The settings of an OSC controller: its name, the host's IP address, the local address it
    listens on (loopback unless the user chose another), the input port it listens on and the
    output port it sends to, "Reconnect", and the keep-alive ping (address, interval, parameter
    kind and value).

    New mode (the controller manager's "New OSC Controller" dialog): OK hands the panel to the
    callback, which makes the controller and lets the panel write into it (applyTo). Edit mode (a
    controller's settings, filled by setValues): OK writes into the bound controller, the
    interval slider changes the running ping at once, and "Save To File" saves it. Cancel writes
    nothing more. The bound controller is held by weak reference: once it is gone, OK, "Save To
    File" and "Reconnect" write nothing and the dialog closes.

    Ports are whole numbers from 1 to 65535: a port field holding anything else shows its last
    valid port again when it loses the focus or takes Return, and is not written. 400 x 500.
    Message thread only.
*/
class OSCcontrollerSettings final : public ControllerSettingsPanel,
                                    private juce::Slider::Listener,
                                    private juce::TextEditor::Listener
{
public:
    using Callback = std::function<void (OSCcontrollerSettings&)>;

    OSCcontrollerSettings (DataModule* dataModule, int mode, Callback onOk);
    ~OSCcontrollerSettings() override;

    /** Shows the values and binds the controller (null: none); with a controller also its
        listen address and ping. */
    void setValues (const juce::String& name, const juce::String& hostIp, int inputPort, int outputPort, OSCcontroller* controller);

    /** Writes the dialog into the controller (nothing for null): name, host, a listen address
        the user changed, the ports that are valid, the ping's state, kind, value, address and
        interval. */
    void applyTo (OSCcontroller* controller) const;

    /** The port a text stands for: a whole number from 1 to 65535; 0 for anything else. */
    static int parsePort (const juce::String& text);

    /** Launches the "New OSC Controller" dialog, which owns a panel in new mode, and returns at
        once. */
    static void launchNewControllerDialog (DataModule* dataModule, Callback onOk);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void okClicked() override;
    void checkPort (juce::TextEditor& editor);
    OSCcontroller* getBoundOscController() const;

    Callback callback;
    juce::String shownListenAddress { "127.0.0.1" };
    juce::String lastInputPort { "8000" }, lastOutputPort { "8001" };

    juce::TextEditor nameEditor { "controllerName" };
    juce::Label nameLabel { "new label", "Controller Name:" };
    juce::Label ipLabel { "labeIp", "IP-Address of controller:" };
    juce::TextEditor ipEditor { "ipEdit" };
    juce::Label inputPortLabel { "labelPort", "Input Port:" }, outputPortLabel { "labelPort", "Output Port:" };
    juce::TextEditor inputPortEditor { "inputPortEdit" }, outputPortEditor { "outputPortEdit" };
    juce::TextButton connectButton { "connectButton" };
    juce::Label listenLabel { "labelListen", "Listen on local address:" };
    juce::TextEditor listenEditor { "listenAddressEdit" };
    juce::TextEditor pingEditor { "pingEdit" };
    juce::Label pingCommandLabel { "new label", "Keep-alive command:" };
    juce::ToggleButton enablePingButton { "enablePing" };
    juce::Slider pingSlider { "pingSlider" };
    juce::Label pingIntervalLabel { "new label", "Ping interval (ms)" };
    juce::Label pingLabel { "pingLabel", "OSC Ping" };
    juce::ToggleButton pingNoneButton { "pingParameterNone" }, pingIntButton { "pingParameterInt" }, pingFloatButton { "pingParameterFloat" };
    juce::Slider pingValueSlider { "pingValueSlider" };
    juce::Label parameterLabel { "new label", "Parameter:" }, parameterValueLabel { "new label", "Parameter value:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCcontrollerSettings)
};
