/*
 * Keeps a map name, a quick-assign button and an OSC button in step with two broadcasters, and
 * turns presses on the bar into quick assign or the map list. Both broadcasters end in the same
 * callback, which reads all the state afresh without asking who sent the message. The frame and
 * the map label ignore the mouse, so a press on them lands in this component's mouseDown, while
 * the buttons handle their own.
 */
#include "ui/panels/ControllerEditBarComp.h"

#include "app/CommandTable.h"
#include "control/ControllerManager.h"
#include "control/GlobalOscController.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/panels/AppBarIcons.h"

ControllerEditBarComp::ControllerEditBarComp (ControllerManager& manager, GlobalOscController& remoteControl,
                                              juce::ApplicationCommandManager& commandManager)
    : controllers (manager),
      remote (remoteControl),
      commands (commandManager),
      remoteEvents (remoteControl, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener),
      controllerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("controller-edit-bar");

    controllerSettingsButton.setComponentID ("controller-settings-button");
    controllerSettingsButton.setImages (AppBarIcons::fader (juce::Colour (0xff41aaf7)).get(), nullptr, nullptr);

    quickAssignButton.setComponentID ("quick-assign-button");
    quickAssignButton.setImages (AppBarIcons::quickAssign (juce::Colour (37, 167, 252)).get(), nullptr, nullptr);
    quickAssignButton.setBackgroundOnColour (juce::Colour (0xff99eb3f));

    mapLabel.setComponentID ("controller-map-label");

    addAndMakeVisible (section);
    addAndMakeVisible (mapLabel);
    addAndMakeVisible (quickAssignButton);
    addAndMakeVisible (controllerSettingsButton);
    addAndMakeVisible (remoteButton);

    quickAssignButton.addListener (this);
    controllerSettingsButton.addListener (this);
    section.setInterceptsMouseClicks (false, false);
    mapLabel.setInterceptsMouseClicks (false, false);

    remoteButton.setComponentID ("osc-remote-state");
    // The second argument asks for an asynchronous call, so the button's click handling is over
    // before the command runs.
    remoteButton.onClick = [this] { commands.invokeDirectly (CommandIDs::oscControlOptions, true); };
    // This button works through its command, which is why buttonClicked has no branch for it. The
    // false keeps the button's own tooltip instead of one made from the command.
    controllerSettingsButton.setCommandToTrigger (&commands, CommandIDs::mapControllers, false);

    showRemoteControlState();
}

void ControllerEditBarComp::showRemoteControlState()
{
    const bool on = remote.isEnabled();
    // A project's request counts only while the remote control is off, which leaves three states:
    // on is green, held off is orange, and plain off is grey. If it is both requested and on, it
    // shows as on.
    const bool heldOff = ! on && remote.isEnableRequestedByProject();

    remoteButton.setButtonText (on ? TRANS ("OSC On") : TRANS ("OSC Off"));
    remoteButton.setColour (juce::TextButton::buttonColourId, on        ? juce::Colour (0xff99eb3f)
                                                              : heldOff ? juce::Colour (0xfffca525)
                                                                        : juce::Colour (0xff3b3b3b));
    // Black text suits the bright green and orange, light grey the dark button.
    remoteButton.setColour (juce::TextButton::textColourOffId, on || heldOff ? juce::Colours::black : juce::Colour (0xffb2b2b2));
    remoteButton.setTooltip (on        ? TRANS ("OSC remote control is on: a desk can run the show")
                             : heldOff ? TRANS ("OSC remote control is off: the project was saved with it on, but it is not "
                                                "allowed at this machine. Click to switch it on.")
                                       : TRANS ("OSC remote control is off. Click for its options."));
}

ControllerEditBarComp::~ControllerEditBarComp() = default;

void ControllerEditBarComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showRemoteControlState();
    // Set without notification, because a notification would reach buttonClicked and toggle quick
    // assign once more.
    quickAssignButton.setToggleState (controllers.isQuickAssignActive(), juce::dontSendNotification);
    mapLabel.setText (controllers.getActiveMapName(), juce::dontSendNotification);
}

void ControllerEditBarComp::buttonClicked (juce::Button* button)
{
    if (button == &quickAssignButton)
        controllers.toggleQuickAssign();
}

void ControllerEditBarComp::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the mouse button is looked at, or a left press during quick assign would open
    // the list and leave the mode on.
    if (controllers.isQuickAssignActive())
    {
        controllers.toggleQuickAssign();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        controllers.toggleQuickAssign();
        return;
    }

    // The call-out takes ownership of the list and shows it after this method has returned.
    auto list = std::make_unique<ControllerMapListComp> (controllers, commands);
    juce::CallOutBox::launchAsynchronously (std::move (list), getScreenBounds(), nullptr);
}

void ControllerEditBarComp::resized()
{
    section.setBounds (getLocalBounds());

    juce::FlexBox box;
    // The remote control's state keeps the width its text needs; the map's name takes the rest.
    const auto remoteWidth = (float) juce::jmin (52, section.getContentBounds().getWidth() / 3);
    // The OSC button gets a third of the content width up to 52 pixels, a limit reached at 156.
    // The other three share what is left at 3 : 1 : 1. With 200 pixels of content, 52 for the
    // button and 12 of side margins leave 136, so the name gets about 82 and each icon about 27.
    box.items.add (juce::FlexItem (mapLabel).withFlex (0.6f).withMargin (4.0f));
    box.items.add (juce::FlexItem (remoteButton).withWidth (remoteWidth).withMargin ({ 3.0f, 2.0f, 3.0f, 0.0f }));
    box.items.add (juce::FlexItem (quickAssignButton).withFlex (0.2f).withMargin ({ 0.0f, 0.0f, 0.0f, 1.0f }));
    box.items.add (juce::FlexItem (controllerSettingsButton).withFlex (0.2f).withMargin ({ 0.0f, 1.0f, 0.0f, 0.0f }));
    box.performLayout (section.getContentBounds());
}
