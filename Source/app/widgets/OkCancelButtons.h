#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The OK ("ok-button") and Cancel ("cancel-button") pair at the foot of a modal dialog. OK
    sends a change message, calls the function and ends the dialog's modal state with 1; Cancel
    ends it with 0. */
class OkCancelButtons : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    explicit OkCancelButtons (std::function<void()> onOk = {});
    ~OkCancelButtons() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getOkButton() noexcept        { return okButton; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }

private:
    std::function<void()> okFunction;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkCancelButtons)
};
