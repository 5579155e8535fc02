#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalOscController;

/** The content of the OSC control options dialog: remote control on or off, the feedback
    host's IP address, the receive and send ports, and the live state (the port bound, whether
    the receiver and sender are connected). "Apply" takes the host and ports. Message thread
    only. */
class GlobalOscControlOptions final : public juce::Component,
                                      private juce::Timer
{
public:
    /** inDialog: shown as a dialog's content (with a "Close" button). */
    GlobalOscControlOptions (GlobalOscController& controller, bool inDialog);
    ~GlobalOscControlOptions() override;

    juce::ToggleButton& getEnableSwitch() noexcept   { return enableButton; }
    juce::TextEditor& getHostEditor() noexcept        { return hostEditor; }
    juce::TextEditor& getInputPortEditor() noexcept   { return inputPortEditor; }
    juce::TextEditor& getOutputPortEditor() noexcept  { return outputPortEditor; }
    juce::TextButton& getApplyButton() noexcept       { return applyButton; }
    juce::String getStatusText() const                { return statusLabel.getText(); }

    /** Re-reads the controller. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override   { refresh(); }
    void apply();

    GlobalOscController& controller;
    juce::ToggleButton enableButton { "Enable OSC remote control" };
    juce::Label hostLabel { {}, "Feedback host IP" }, inputLabel { {}, "Receive port" }, outputLabel { {}, "Send port" };
    juce::TextEditor hostEditor, inputPortEditor, outputPortEditor;
    juce::TextButton applyButton { "Apply" }, closeButton { "Close" };
    juce::Label statusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscControlOptions)
};
