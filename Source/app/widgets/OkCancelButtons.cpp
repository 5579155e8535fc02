/*
 * Shares its width between two buttons and turns a click on either one into the result of the
 * modal window around it.
 */
#include "app/widgets/OkCancelButtons.h"

OkCancelButtons::OkCancelButtons (std::function<void()> onOk)
    : okFunction (std::move (onOk))
{
    okButton.setButtonText ("OK");
    okButton.setComponentID ("ok-button");
    cancelButton.setButtonText ("Cancel");
    cancelButton.setComponentID ("cancel-button");

    for (auto* b : { &okButton, &cancelButton })
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }
}

OkCancelButtons::~OkCancelButtons() = default;

void OkCancelButtons::resized()
{
    // At width 101 half is 50: OK covers 0 to 48 and Cancel 52 to 100, leaving a four-pixel gap.
    const auto half = getWidth() / 2;
    okButton.setBounds (0, 0, half - 2, getHeight());
    cancelButton.setBounds (half + 2, 0, half - 2, getHeight());
}

void OkCancelButtons::buttonClicked (juce::Button* button)
{
    const bool ok = button == &okButton;

    if (ok)
    {
        // Change listeners are called later from the message loop, whereas okFunction runs
        // directly, before the modal state ends.
        sendChangeMessage();

        if (okFunction)
            okFunction();
    }

    if (auto* top = getTopLevelComponent())
        top->exitModalState (ok ? 1 : 0);
}
