#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"

class GlobalOscController;

/** The settings panel of the OSC remote control: on or off, the controller's address (where
    feedback goes, and the one sender besides this machine whose messages are taken), the local
    address the receiver listens on (this machine only by default, or one of the machine's own
    addresses), the input and output ports, a status that says what is connected and where it
    listens, and the machine's own IPv4 addresses to type into the remote device. Below the
    switch, a setting of this machine: whether projects saved with remote control on switch it
    on when they are opened here; switching remote control on allows it.

    Used in three places: a tab of the project options, a call-out of a cue list's settings (both
    without OK) and a dialog of its own (with an OK that closes it). A text field commits on
    Return and when it loses the focus; a port is taken only as a whole number from 1 to 65535
    and an address only as an IPv4 address (or empty, for no feedback), other text gives the
    field its stored value back. The controller is the state: the panel keeps no values, and
    only its status follows the controller's change messages. Message thread only.
*/
class GlobalOscControlOptions final : public juce::Component,
                                      private juce::TextEditor::Listener,
                                      private juce::Button::Listener,
                                      private juce::ComboBox::Listener,
                                      private juce::ChangeListener
{
public:
    GlobalOscControlOptions (GlobalOscController& controller, bool withOkButton);
    ~GlobalOscControlOptions() override;

    /** Copies the controller's values into the controls and lists the machine's addresses. */
    void updateFromController();

    /** Hands the three text fields to the controller, each field that holds no valid value
        given its stored value back first. */
    void applyConnection();

    juce::ToggleButton& getEnableToggle() noexcept          { return enableToggle; }
    juce::ToggleButton& getAllowToggle() noexcept           { return allowToggle; }
    juce::TextEditor& getAddressEditor() noexcept           { return addressEditor; }
    juce::TextEditor& getInputPortEditor() noexcept         { return inputPortEditor; }
    juce::TextEditor& getOutputPortEditor() noexcept        { return outputPortEditor; }
    juce::ComboBox& getListenAddressChooser() noexcept      { return listenAddressChooser; }
    juce::TextButton& getOkButton() noexcept                { return okButton; }
    juce::String getStatusText() const                      { return statusLabel.getText(); }
    juce::String getLocalAddressText() const                { return localAddressLabel.getText(); }

    /** Whether the text is a port the panel takes: a whole number from 1 to 65535. */
    static bool isValidPortText (const juce::String& text);

    /** Whether the text is an IPv4 address in dotted form. */
    static bool isIPv4AddressText (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void fillListenAddresses();

    juce::ToggleButton enableToggle;
    juce::Label titleLabel;
    juce::Label addressLabel;
    juce::TextEditor addressEditor;
    juce::Label inputPortLabel;
    juce::TextEditor inputPortEditor;
    juce::Label outputPortLabel;
    juce::TextEditor outputPortEditor;
    juce::Label statusLabel;
    juce::Label localAddressLabel;
    juce::TextButton okButton;
    juce::Label listenAddressLabel;
    juce::ComboBox listenAddressChooser;
    juce::ToggleButton allowToggle;

    GlobalOscController& controller;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> controllerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscControlOptions)
};
