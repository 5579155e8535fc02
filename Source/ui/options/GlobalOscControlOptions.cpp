/*
 * Edits the connection of the OSC controller and shows its state. The controller holds the values:
 * the page fills its fields from it, checks typed text before handing it back, and refreshes the
 * status text when the controller sends a change message. Address and ports go over together in
 * applyConnection, while the listening address, the enable switch and the permission switch each
 * have their own call. Change messages leave the text fields alone, so they do not overwrite what
 * the user is typing.
 */
#include "ui/options/GlobalOscControlOptions.h"

#include "control/GlobalOscController.h"

#include <limits>

namespace
{
    /** The machine's own IPv4 addresses in dotted form, as the system lists them. */
    juce::StringArray localIPv4Addresses()
    {
        juce::StringArray addresses;

        // The false argument leaves out IPv6 addresses. An address listed more than once is added
        // only once.
        for (auto& address : juce::IPAddress::getAllAddresses (false))
            addresses.addIfNotAlreadyThere (address.toString());

        return addresses;
    }

    void setUpOscOptionsField (juce::TextEditor& editor, const juce::String& tooltip)
    {
        editor.setMultiLine (false);
        editor.setReturnKeyStartsNewLine (false);
        editor.setTooltip (tooltip);
    }
}

GlobalOscControlOptions::GlobalOscControlOptions (GlobalOscController& oscController, bool withOkButton)
    : controller (oscController),
      controllerEvents (oscController, static_cast<juce::ChangeListener&> (*this),
                        &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    // The list type is written out because the children have different classes, and a plain braced
    // list of their pointers would not compile.
    for (auto* child : std::initializer_list<juce::Component*> { &enableToggle, &titleLabel, &addressLabel, &addressEditor,
                                                                 &inputPortLabel, &inputPortEditor, &outputPortLabel,
                                                                 &outputPortEditor, &statusLabel, &localAddressLabel,
                                                                 &listenAddressLabel, &listenAddressChooser, &allowToggle })
        addAndMakeVisible (child);

    // Added as a child but left invisible; it is shown, and gets its listener, only when the
    // caller asks for an OK button.
    addChildComponent (okButton);

    enableToggle.setComponentID ("osc-control-enable");
    allowToggle.setComponentID ("osc-control-allowed");
    addressEditor.setComponentID ("osc-control-address");
    inputPortEditor.setComponentID ("osc-control-input-port");
    outputPortEditor.setComponentID ("osc-control-output-port");
    statusLabel.setComponentID ("osc-control-status");
    okButton.setComponentID ("osc-control-ok");

    for (auto* editor : { &addressEditor, &inputPortEditor, &outputPortEditor })
        editor->addListener (this);

    enableToggle.setButtonText (TRANS ("Enable OSC Control"));
    enableToggle.setTitle (TRANS ("Enable OSC Control"));
    titleLabel.setText (TRANS ("Settings for direct OSC Control"), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (18.0f));
    addressLabel.setText (TRANS ("OSC Controller Address"), juce::dontSendNotification);
    setUpOscOptionsField (addressEditor, TRANS ("Use this to send feedback to the OSC controller"));
    inputPortLabel.setText (TRANS ("Input Port:"), juce::dontSendNotification);
    setUpOscOptionsField (inputPortEditor, TRANS ("Port used to receive OSC messages"));
    outputPortLabel.setText (TRANS ("Output Port:"), juce::dontSendNotification);
    setUpOscOptionsField (outputPortEditor, TRANS ("Port used to send responses back to the controller"));
    statusLabel.setText (TRANS ("Status:\nNot Connected"), juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::topLeft);
    localAddressLabel.setJustificationType (juce::Justification::topLeft);

    listenAddressLabel.setText (TRANS ("Listen On:"), juce::dontSendNotification);
    listenAddressChooser.setTooltip (TRANS ("The address of this machine that OSC messages are received on; "
                                            "127.0.0.1 takes them from this machine only"));
    listenAddressChooser.addListener (this);

    enableToggle.addListener (this);

    allowToggle.setButtonText (TRANS ("Projects may switch it on at this machine"));
    allowToggle.setTooltip (TRANS ("A setting of this machine, not of the project. Switching OSC control on allows it; "
                                   "a project opened where it is not allowed keeps it off and says so."));
    allowToggle.addListener (this);

    if (withOkButton)
    {
        okButton.setVisible (true);
        okButton.setButtonText (TRANS ("OK"));
        okButton.addListener (this);
    }

    setSize (400, 500);
    // No change message has arrived yet, so the callback is run by hand to replace the placeholder
    // status with the real one. It ignores its argument.
    changeListenerCallback (&controller);
    updateFromController();
}

GlobalOscControlOptions::~GlobalOscControlOptions() = default;

// Accepts 1 to 65535 with spaces around it. The limit of five digits comes before the conversion,
// so a long number cannot overflow the integer. "70000" passes the digit checks and fails the
// range, "0" fails it too, and "-1" is stopped by the character check.
bool GlobalOscControlOptions::isValidPortText (const juce::String& text)
{
    const auto digits = text.trim();

    if (digits.isEmpty() || digits.length() > 5 || ! digits.containsOnly ("0123456789"))
        return false;

    const auto port = digits.getIntValue();
    return port >= 1 && port <= 65535;
}

bool GlobalOscControlOptions::isIPv4AddressText (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.trim(), ".", {});

    if (parts.size() != 4)
        return false;

    for (auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}

// Loads every control except the status text, which belongs to changeListenerCallback. Nothing
// here sends a notification, so loading does not write the values back to the controller.
void GlobalOscControlOptions::updateFromController()
{
    enableToggle.setToggleState (controller.isEnabled(), juce::dontSendNotification);
    allowToggle.setToggleState (controller.isRemoteControlAllowed(), juce::dontSendNotification);
    addressEditor.setText (controller.getHostIp(), false);
    inputPortEditor.setText (juce::String (controller.getInputPort()), false);
    outputPortEditor.setText (juce::String (controller.getOutputPort()), false);
    fillListenAddresses();

    juce::String text (TRANS ("Local Ip Address:") + "\n");

    for (auto& address : localIPv4Addresses())
        text << "\n" << address;

    localAddressLabel.setText (text, juce::dontSendNotification);
}

// Rebuilds the list from scratch, because the machine's addresses can differ from one call to the
// next. The default address comes first, then the local ones.
void GlobalOscControlOptions::fillListenAddresses()
{
    juce::StringArray choices { GlobalOscController::defaultBindAddress };
    choices.addArray (localIPv4Addresses());
    choices.addIfNotAlreadyThere (controller.getBindAddress());   // one set elsewhere stays shown
    choices.removeDuplicates (false);

    listenAddressChooser.clear (juce::dontSendNotification);

    // Item IDs start at 1 because a ComboBox uses 0 for "nothing selected".
    for (int i = 0; i < choices.size(); ++i)
        listenAddressChooser.addItem (choices[i], i + 1);

    // The bind address was added to the choices above, so the search finds it. At index 2, for
    // example, it has the ID 3.
    listenAddressChooser.setSelectedId (choices.indexOf (controller.getBindAddress()) + 1, juce::dontSendNotification);
}

// Hands over all three fields, whichever one was edited. Each is checked on its own, so a bad port
// does not discard a new address typed beside it. An empty address counts as valid and is passed
// on as it is.
void GlobalOscControlOptions::applyConnection()
{
    // A field that holds no valid value shows the stored one again and hands that on.
    if (const auto host = addressEditor.getText().trim(); host.isNotEmpty() && ! isIPv4AddressText (host))
        addressEditor.setText (controller.getHostIp(), false);

    if (! isValidPortText (inputPortEditor.getText()))
        inputPortEditor.setText (juce::String (controller.getInputPort()), false);

    if (! isValidPortText (outputPortEditor.getText()))
        outputPortEditor.setText (juce::String (controller.getOutputPort()), false);

    // The trimming is repeated here because the checks accept surrounding spaces without removing
    // them from the fields.
    controller.setConnection (addressEditor.getText().trim(),
                              inputPortEditor.getText().trim().getIntValue(),
                              outputPortEditor.getText().trim().getIntValue());
}

// Updates the permission switch and the status text. The permission comes before the early return
// below, so it is refreshed while OSC is off as well.
void GlobalOscControlOptions::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The machine's setting changes with the switch (switching on allows it).
    allowToggle.setToggleState (controller.isRemoteControlAllowed(), juce::dontSendNotification);

    if (! controller.isEnabled())
    {
        // Two reasons for being off are told apart, so that a user whose project asked for OSC
        // learns that the permission on this machine is what is missing.
        statusLabel.setText (controller.isEnableRequestedByProject()
                                 ? TRANS ("Status:\nOSC not enabled: the project was saved with it on, "
                                          "but it is not allowed at this machine yet")
                                 : TRANS ("Status:\nOSC not enabled"),
                             juce::dontSendNotification);
        return;
    }

    juce::String status (TRANS ("Status:") + "\n");
    status << (controller.isReceiverConnected() ? TRANS ("Input connected") : TRANS ("Input not connected")) << "\n"
           << (controller.isSenderConnected() ? TRANS ("Output connected") : TRANS ("Output not connected")) << "\n";

    // The port shown is the one the receiver is bound to, asked from the controller separately
    // from the configured input port in the field. It is shown only while the receiver is
    // connected.
    if (controller.isReceiverConnected())
        status << TRANS ("Listening on") << " " << controller.getBindAddress() << " " << TRANS ("port") << " "
               << controller.getBoundInputPort();

    statusLabel.setText (status, juce::dontSendNotification);
}

void GlobalOscControlOptions::buttonClicked (juce::Button* button)
{
    if (button == &enableToggle)
    {
        // Only the request is passed on here. Status and permission switch follow when the
        // controller's change message arrives.
        controller.setEnabledByUser (enableToggle.getToggleState());
    }
    else if (button == &allowToggle)
    {
        controller.setRemoteControlAllowed (allowToggle.getToggleState());
    }
    else if (button == &okButton)
    {
        // The search returns null when the page is not inside a dialog window, and the click then
        // does nothing.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    }
}

void GlobalOscControlOptions::comboBoxChanged (juce::ComboBox*)
{
    // The choice is read as text, since the item IDs are just list positions and change when the
    // list is rebuilt. Choosing the current address again is ignored, so the controller is not
    // called for nothing.
    const auto chosen = listenAddressChooser.getText();

    // Messages are taken from this machine and from the controller's address alone.
    if (chosen.isNotEmpty() && chosen != controller.getBindAddress())
        controller.setNetworkAccess (chosen, { GlobalOscController::defaultBindAddress });
}

void GlobalOscControlOptions::textEditorReturnKeyPressed (juce::TextEditor&)
{
    applyConnection();
}

// Leaving a field applies it just as Return does. Pressing Return and then moving on therefore
// hands over the same values twice.
void GlobalOscControlOptions::textEditorFocusLost (juce::TextEditor&)
{
    applyConnection();
}

void GlobalOscControlOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GlobalOscControlOptions::resized()
{
    // A caption or field at most 25 pixels high, with a margin of 3 on every side, so it takes up
    // to 31 pixels of its column.
    const auto line = [] (juce::Component& c, float maxWidth)
    {
        return juce::FlexItem (c).withFlex (0.2f).withMaxHeight (25.0f).withMaxWidth (maxWidth).withMargin (3.0f);
    };
    // The largest float serves as "no width limit", which lets captions fill their column while
    // the fields stay narrow.
    const auto unlimited = std::numeric_limits<float>::max();

    // Two rows of two columns: the controller's address beside the listening address, the
    // input port beside the output port; each a caption over its field.
    juce::FlexBox addressColumn, listenColumn, addresses, inputColumn, outputColumn, ports;

    for (auto* box : { &addressColumn, &listenColumn, &inputColumn, &outputColumn })
        box->flexDirection = juce::FlexBox::Direction::column;

    addressColumn.items.add (line (addressLabel, unlimited));
    addressColumn.items.add (line (addressEditor, 120.0f));
    listenColumn.items.add (line (listenAddressLabel, unlimited));
    listenColumn.items.add (line (listenAddressChooser, 130.0f));
    inputColumn.items.add (line (inputPortLabel, unlimited));
    inputColumn.items.add (line (inputPortEditor, 90.0f));
    outputColumn.items.add (line (outputPortLabel, unlimited));
    outputColumn.items.add (line (outputPortEditor, 90.0f));

    for (auto* row : { &addresses, &ports })
        row->flexDirection = juce::FlexBox::Direction::row;

    // A nested FlexItem refers to its box and does not copy it, so all the boxes have to stay
    // alive until performLayout has run below.
    addresses.items.add (juce::FlexItem (addressColumn).withFlex (0.5f));
    addresses.items.add (juce::FlexItem (listenColumn).withFlex (0.5f));
    ports.items.add (juce::FlexItem (inputColumn).withFlex (0.5f));
    ports.items.add (juce::FlexItem (outputColumn).withFlex (0.5f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (line (titleLabel, unlimited));
    column.items.add (juce::FlexItem (enableToggle).withFlex (0.2f).withMaxHeight (25.0f)
                                                  .withMargin (juce::FlexItem::Margin (5.0f, 3.0f, 0.0f, 3.0f)));
    column.items.add (juce::FlexItem (allowToggle).withFlex (0.2f).withMaxHeight (22.0f)
                                                 .withMargin (juce::FlexItem::Margin (0.0f, 3.0f, 5.0f, 3.0f)));
    // 62 pixels is exactly two lines of 25 plus their margins: 2 * (25 + 3 + 3). A change to the
    // line height or margin needs this limit and the next one changed as well.
    column.items.add (juce::FlexItem (addresses).withFlex (0.4f).withMaxHeight (62.0f));
    column.items.add (juce::FlexItem (ports).withFlex (0.4f).withMaxHeight (62.0f));
    // The minimum height keeps room for the longest connected status, which has four lines: the
    // heading, input, output and the listening address.
    column.items.add (juce::FlexItem (statusLabel).withFlex (0.2f).withMinHeight (72.0f));
    column.items.add (juce::FlexItem (localAddressLabel).withFlex (0.8f));
    column.performLayout (getLocalBounds().withTrimmedLeft (5).withTrimmedRight (5).withTrimmedBottom (5));

    // Placed outside the column, in the bottom right corner. At 400 by 500 it starts at 300, 460,
    // which leaves 10 pixels to the right and 8 below.
    okButton.setBounds (getWidth() - 100, getHeight() - 40, 90, 32);
}
