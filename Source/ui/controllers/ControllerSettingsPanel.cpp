/*
 * Shared behaviour of the settings panels: the constructor builds the buttons, bindController
 * attaches a controller, and OK reaches the subclass through handleOk. The weak reference alone
 * can't tell a panel that never had a controller from one whose controller was deleted, so
 * wasBound records which case applies. The manager's change messages are the cue to check that
 * reference and close the panel.
 */
#include "ui/controllers/ControllerSettingsPanel.h"

ControllerSettingsPanel::ControllerSettingsPanel (int panelMode)
    : mode (panelMode)
{
    okButtons.setComponentID ("okButtons");
    addAndMakeVisible (okButtons);

    saveButton.setComponentID ("saveButton");
    saveButton.setButtonText (juce::translate ("Save To File"));
    saveButton.setTooltip (juce::translate ("Save the hardware setup to a file so you can use it again in other projects"));
    saveButton.onClick = [this]
    {
        if (auto* bound = controller.get())
            bound->saveToFile();
    };
    addChildComponent (saveButton);
    saveButton.setVisible (mode != newController);
}

ControllerSettingsPanel::~ControllerSettingsPanel() = default;

void ControllerSettingsPanel::launchDialog (std::unique_ptr<ControllerSettingsPanel> panel, const juce::String& title)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel.release());
    options.dialogTitle = juce::translate (title);
    options.dialogBackgroundColour = juce::Colour (0xff2d2a2a);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

// The old registration is dropped before the new one is made, so a rebind does not leave two
// behind. A controller without a manager is still bound, but its removal then closes nothing by
// itself.
void ControllerSettingsPanel::bindController (VnController* controllerToBind)
{
    managerEvents.reset();
    controller = controllerToBind;
    wasBound = controllerToBind != nullptr;

    if (auto* manager = controllerToBind != nullptr ? controllerToBind->getControllerManager() : nullptr)
        managerEvents.emplace (*manager, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

void ControllerSettingsPanel::styleCaption (juce::Label& caption)
{
    caption.setText (juce::translate (caption.getText()), juce::dontSendNotification);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false, false, false);
}

void ControllerSettingsPanel::layOutButtons (juce::Rectangle<int> okCancelBounds, juce::Rectangle<int> saveBounds)
{
    okButtons.setBounds (okCancelBounds);
    saveButton.setBounds (saveBounds);
}

void ControllerSettingsPanel::handleOk()
{
    // A panel whose controller went writes nothing (its dialog is closing).
    if (wasBound && controller == nullptr)
        return;

    okClicked();
}

void ControllerSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (wasBound && controller == nullptr)
        closeForGoneController();
}

void ControllerSettingsPanel::closeForGoneController()
{
    // Unfollowing first means later change messages no longer get here while the box or dialog is
    // still closing.
    managerEvents.reset();

    auto* top = getTopLevelComponent();

    // A panel that is its own top level sits in no window, so there is nothing to close.
    if (top == nullptr || top == this)
        return;

    // A call-out box is dismissed; a modal dialog ends with 0, which differs from the 1 that OK
    // gives.
    if (auto* box = dynamic_cast<juce::CallOutBox*> (top))
        box->dismiss();
    else if (top->isCurrentlyModal (false))
        top->exitModalState (0);
}
