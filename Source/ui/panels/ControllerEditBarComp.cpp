#include "ui/panels/ControllerEditBarComp.h"

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "control/ControllerManager.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/panels/AppBarIcons.h"

ControllerEditBarComp::ControllerEditBarComp (ControllerManager& manager)
    : controllers (manager),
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

    quickAssignButton.addListener (this);
    controllerSettingsButton.addListener (this);
    section.setInterceptsMouseClicks (false, false);
    mapLabel.setInterceptsMouseClicks (false, false);

    if (appCommandManager != nullptr)
        controllerSettingsButton.setCommandToTrigger (appCommandManager, CommandIDs::mapControllers, false);
}

ControllerEditBarComp::~ControllerEditBarComp() = default;

void ControllerEditBarComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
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

    auto list = std::make_unique<ControllerMapListComp> (controllers);
    juce::CallOutBox::launchAsynchronously (std::move (list), getScreenBounds(), nullptr);
}

void ControllerEditBarComp::resized()
{
    section.setBounds (getLocalBounds());

    juce::FlexBox box;
    box.items.add (juce::FlexItem (mapLabel).withFlex (0.6f).withMargin (4.0f));
    box.items.add (juce::FlexItem (quickAssignButton).withFlex (0.2f).withMargin ({ 0.0f, 0.0f, 0.0f, 1.0f }));
    box.items.add (juce::FlexItem (controllerSettingsButton).withFlex (0.2f).withMargin ({ 0.0f, 1.0f, 0.0f, 0.0f }));
    box.performLayout (section.getContentBounds());
}
