/*
 * Edits the connection and ping settings of an OSC controller, either for one about to be made or
 * for one already bound. setValues fills the form and binds the controller, and applyTo copies the
 * form into a controller. OK calls applyTo on a bound controller; with none bound in new mode it
 * hands the whole panel to the callback, which can read the form through applyTo. Port texts are
 * checked when an editor loses focus or Return is pressed, and again when they are applied. The
 * ping interval is the exception to waiting for OK: moving its slider reaches a bound controller
 * directly.
 */
#include "ui/controllers/OSCcontrollerSettings.h"

#include "control/OSCcontroller.h"

OSCcontrollerSettings::OSCcontrollerSettings (DataModule*, int dialogMode, Callback onOk)
    : ControllerSettingsPanel (dialogMode),
      callback (std::move (onOk))
{
    // The port fields start with the same strings that checkPort falls back to, and the listen
    // field with the string applyTo compares against, so an untouched field is recognised as such.
    const struct { juce::TextEditor* editor; juce::String text; } editors[] = {
        { &nameEditor,       juce::translate ("New OSC Controller") },
        { &ipEditor,         {} },
        { &inputPortEditor,  lastInputPort },
        { &outputPortEditor, lastOutputPort },
        { &listenEditor,     shownListenAddress },
        { &pingEditor,       {} }
    };

    for (const auto& e : editors)
    {
        e.editor->setComponentID (e.editor->getName());
        e.editor->setMultiLine (false);
        e.editor->setText (e.text, juce::dontSendNotification);
        addAndMakeVisible (e.editor);
    }

    for (auto* portEditor : { &inputPortEditor, &outputPortEditor })
    {
        // This limits typing to five digits but still lets through 0 or 99999, so the range has to
        // be checked separately in parsePort.
        portEditor->setInputRestrictions (5, "0123456789");
        portEditor->addListener (this);
    }

    listenEditor.setTooltip (juce::translate ("The address of this machine on which the controller's messages are received; 127.0.0.1 receives only from this machine"));

    const auto pingTooltip = juce::translate ("This is an optional \"Ping\" sent to the controller to keep the connection alive");
    pingEditor.setTooltip (pingTooltip);

    for (auto* caption : { &nameLabel, &ipLabel, &inputPortLabel, &outputPortLabel, &listenLabel, &pingCommandLabel,
                           &pingIntervalLabel, &pingLabel, &parameterLabel, &parameterValueLabel })
    {
        styleCaption (*caption);
        addAndMakeVisible (caption);
    }

    pingLabel.setFont (juce::Font (15.0f, juce::Font::bold));

    connectButton.setComponentID ("connectButton");
    connectButton.setButtonText (juce::translate ("Reconnect"));
    connectButton.setTooltip (juce::translate ("Connect to the controller, and start listening"));
    connectButton.onClick = [this]
    {
        // The controller is looked up at each click and not captured, since it may be bound after
        // construction or be gone by then. With none bound the click does nothing.
        if (auto* bound = getBoundOscController())
            bound->reconnect();
    };
    addAndMakeVisible (connectButton);

    enablePingButton.setComponentID ("enablePing");
    enablePingButton.setButtonText (juce::translate ("Enable Ping"));
    enablePingButton.setTooltip (pingTooltip);
    addAndMakeVisible (enablePingButton);

    const struct { juce::ToggleButton* button; const char* text; } kinds[] = {
        { &pingNoneButton, "None" }, { &pingIntButton, "Int" }, { &pingFloatButton, "Float" }
    };

    for (const auto& kind : kinds)
    {
        kind.button->setComponentID (kind.button->getName());
        kind.button->setButtonText (juce::translate (kind.text));
        // Switching one of these on switches off the others in the group, so at most one is on.
        // None is switched on here, which applyTo has to allow for.
        kind.button->setRadioGroupId (1);
        kind.button->setClickingTogglesState (true);
        addAndMakeVisible (kind.button);
    }

    pingSlider.setComponentID ("pingSlider");
    pingSlider.setSliderStyle (juce::Slider::IncDecButtons);
    pingSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    pingSlider.setRange (200.0, 10000.0, 1.0);
    pingSlider.addListener (this);
    addAndMakeVisible (pingSlider);

    pingValueSlider.setComponentID ("pingValueSlider");
    pingValueSlider.setSliderStyle (juce::Slider::IncDecButtons);
    pingValueSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    pingValueSlider.setRange (0.0, 100000.0, 1.0);
    addAndMakeVisible (pingValueSlider);

    // The notification arrives later, and sliderValueChanged then reads the slider's current
    // value. If setValues has bound a controller in the meantime, that controller gets its own
    // interval as shown by the slider, not this default of 1000.
    pingSlider.setValue (1000.0, juce::sendNotificationAsync);

    setSize (400, 500);
}

OSCcontrollerSettings::~OSCcontrollerSettings()
{
    pingSlider.removeListener (this);

    for (auto* portEditor : { &inputPortEditor, &outputPortEditor })
        portEditor->removeListener (this);
}

void OSCcontrollerSettings::launchNewControllerDialog (DataModule* dataModule, Callback onOk)
{
    launchDialog (std::make_unique<OSCcontrollerSettings> (dataModule, newController, std::move (onOk)), "New OSC Controller");
}

// Returns 0 for anything that is not a port from 1 to 65535, so 0 serves as "invalid" for the
// callers. " 8000 " gives 8000 and "0080" gives 80, while "70000" passes the digit test but fails
// the range. The length limit also keeps the number well within an int, so the conversion cannot
// overflow.
int OSCcontrollerSettings::parsePort (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > 5 || ! trimmed.containsOnly ("0123456789"))
        return 0;

    const auto port = trimmed.getIntValue();
    return port >= 1 && port <= 65535 ? port : 0;
}

OSCcontroller* OSCcontrollerSettings::getBoundOscController() const
{
    return dynamic_cast<OSCcontroller*> (getBoundController());
}

void OSCcontrollerSettings::setValues (const juce::String& name, const juce::String& hostIp, int inputPort, int outputPort,
                                       OSCcontroller* boundController)
{
    nameEditor.setText (name, juce::dontSendNotification);
    ipEditor.setText (hostIp, juce::dontSendNotification);

    // A controller that has no valid port yet (0) shows an empty field.
    lastInputPort = parsePort (juce::String (inputPort)) != 0 ? juce::String (inputPort) : juce::String();
    // Going through parsePort applies the same range as for typed text: 9000 becomes "9000", while
    // 0 or 70000 becomes an empty string. The result is also what checkPort restores after a bad
    // entry.
    lastOutputPort = parsePort (juce::String (outputPort)) != 0 ? juce::String (outputPort) : juce::String();
    inputPortEditor.setText (lastInputPort, juce::dontSendNotification);
    outputPortEditor.setText (lastOutputPort, juce::dontSendNotification);

    bindController (boundController);

    // Without a controller there is no source for the listen address and ping values, so those
    // fields stay as they are.
    if (boundController == nullptr)
        return;

    // Remembered so that applyTo can tell an address the user typed from the one merely displayed.
    shownListenAddress = boundController->getListenAddress();
    listenEditor.setText (shownListenAddress, juce::dontSendNotification);

    auto& ping = boundController->getPingSender();
    pingSlider.setValue (ping.getInterval(), juce::sendNotificationAsync);
    pingEditor.setText (boundController->getPingAddress(), juce::dontSendNotification);
    enablePingButton.setToggleState (ping.isEnabled(), juce::dontSendNotification);

    // The codes are 0 for none, 1 for float and 2 for int, which differs from the order of the
    // buttons on screen. applyTo uses the same mapping, so both must change together. Any other
    // code leaves the buttons untouched.
    switch (ping.getMessageType())
    {
        case 0:  pingNoneButton.setToggleState (true, juce::dontSendNotification); break;
        case 1:  pingFloatButton.setToggleState (true, juce::dontSendNotification); break;
        case 2:  pingIntButton.setToggleState (true, juce::dontSendNotification); break;
        default: break;
    }

    pingValueSlider.setValue (ping.getStartValue(), juce::sendNotificationAsync);
}

// Copies the form into the target without changing the panel, so it serves a bound controller and
// a newly made one alike. A null target is ignored.
void OSCcontrollerSettings::applyTo (OSCcontroller* target) const
{
    if (target == nullptr)
        return;

    target->setName (nameEditor.getText());
    target->setHostIp (ipEditor.getText().trim());

    // The host chooses the listen address; one typed here by the user takes its place.
    const auto listenAddress = listenEditor.getText().trim();

    // An empty or unchanged field leaves the target's listen address alone.
    if (listenAddress.isNotEmpty() && listenAddress != shownListenAddress)
        target->setListenAddress (listenAddress);

    // An invalid port is skipped, not written as 0, so the target keeps the port it had.
    if (const auto port = parsePort (inputPortEditor.getText()); port != 0)
        target->setInputPort (port);

    if (const auto port = parsePort (outputPortEditor.getText()); port != 0)
        target->setOutputPort (port);

    auto& ping = target->getPingSender();
    ping.setEnabled (enablePingButton.getToggleState());

    // At most one button is on, so the order of the tests does not matter. With none on, the
    // target keeps its message type.
    if (pingNoneButton.getToggleState())
        ping.setMessageType (0);
    else if (pingIntButton.getToggleState())
        ping.setMessageType (2);
    else if (pingFloatButton.getToggleState())
        ping.setMessageType (1);

    // The slider holds whole numbers up to 100000, which a float represents exactly.
    ping.setStartValue ((float) pingValueSlider.getValue());
    target->setPingAddress (pingEditor.getText());

    // A new controller gets the interval the dialog showed; a bound one has it already.
    ping.setInterval (juce::roundToInt (pingSlider.getValue()));
}

//==============================================================================
void OSCcontrollerSettings::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &pingSlider)
        return;

    // A bound controller takes the new interval at once, ahead of OK. In new mode nothing is
    // bound, and the value waits in the slider until applyTo reads it.
    if (auto* bound = getBoundOscController())
        bound->getPingSender().setInterval (juce::roundToInt (pingSlider.getValue()));
}

void OSCcontrollerSettings::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    checkPort (editor);
}

void OSCcontrollerSettings::textEditorFocusLost (juce::TextEditor& editor)
{
    checkPort (editor);
}

// Keeps the last valid port for each field and puts it back when the text is not one: with "9000"
// remembered, "70000" turns back into "9000". A valid entry is remembered in plain form, so "0080"
// is stored as "80" while the field keeps its text. Any editor other than the input port counts as
// the output port, so only those two may register this listener.
void OSCcontrollerSettings::checkPort (juce::TextEditor& editor)
{
    auto& last = &editor == &inputPortEditor ? lastInputPort : lastOutputPort;

    if (const auto port = parsePort (editor.getText()); port != 0)
        last = juce::String (port);
    else
        editor.setText (last, juce::dontSendNotification);
}

void OSCcontrollerSettings::okClicked()
{
    // A bound controller takes precedence over the callback. In edit mode with the controller
    // gone, neither branch runs and nothing is written.
    if (auto* bound = getBoundOscController())
        applyTo (bound);
    else if (! isEditMode() && callback != nullptr)
        callback (*this);
}

//==============================================================================
void OSCcontrollerSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));

    // The panel behind the ping widgets covers y 225 to 383. It is drawn here because a component
    // paints before its children, which then appear on top; moving the ping rows in resized()
    // means adjusting this too.
    const auto pingArea = juce::Rectangle<float> (4.0f, 225.0f, (float) getWidth() - 8.0f, 158.0f);
    g.setColour (juce::Colour (0xff3c3c3c));
    g.fillRoundedRectangle (pingArea, 10.0f);
    g.setColour (juce::Colours::grey);
    g.drawRoundedRectangle (pingArea, 10.0f, 0.6f);
}

void OSCcontrollerSettings::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    nameEditor.setBounds (10, 30, w - 20, 24);
    nameLabel.setBounds (2, 6, w - 4, 24);
    ipLabel.setBounds (2, 61, w - 4, 24);
    ipEditor.setBounds (10, 87, w - 20, 24);
    inputPortLabel.setBounds (2, 117, 120, 24);
    // The columns are worked out for a width of 400: the port fields are then 110 wide, spanning
    // 10 to 120 and 135 to 245, and the connect button follows at 256.
    inputPortEditor.setBounds (10, 141, w - 290, 24);
    outputPortLabel.setBounds (128, 117, 120, 24);
    outputPortEditor.setBounds (135, 141, w - 290, 24);
    connectButton.setBounds (256, 141, 118, 24);
    listenLabel.setBounds (2, 169, w - 4, 24);
    listenEditor.setBounds (10, 193, w - 20, 24);
    pingLabel.setBounds (6, 230, 150, 21);
    enablePingButton.setBounds (8, 251, 150, 21);
    pingCommandLabel.setBounds (6, 273, 150, 24);
    pingIntervalLabel.setBounds (224, 273, 150, 24);
    pingEditor.setBounds (10, 297, w - 194, 24);
    pingSlider.setBounds (232, 298, 152, 24);
    parameterLabel.setBounds (6, 319, 150, 24);
    parameterValueLabel.setBounds (264, 316, 150, 24);
    pingNoneButton.setBounds (8, 341, 72, 24);
    pingIntButton.setBounds (77, 341, 65, 24);
    pingFloatButton.setBounds (130, 341, 72, 24);
    pingValueSlider.setBounds (271, 341, 113, 24);
    // At 400 x 500 the first rectangle starts at (170, 453) and the second at (8, 409), both below
    // the ping panel.
    layOutButtons ({ w - 230, h - 47, 225, 38 }, { 8, h - 91, 150, 24 });
}
