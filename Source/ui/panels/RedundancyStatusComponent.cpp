/*
 * Shows the state of the redundancy module in the application bar and opens its options on a
 * click. Each change message from the module leads to a full update of visibility, text, colour
 * and tooltip, so no state is cached here. The section below the label receives the clicks and
 * reports them back through its listener interface.
 */
#include "ui/panels/RedundancyStatusComponent.h"

#include "project/RedundancyKey.h"
#include "project/RedundancyModule.h"
#include "ui/options/RedundancyOptionsWindow.h"

RedundancyStatusComponent::RedundancyStatusComponent (RedundancyModule& module)
    : redundancy (module),
      redundancyEvents (module, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("redundancy-status");
    section.setComponentID ("redundancy-section");
    statusLabel.setComponentID ("redundancy-status-label");
    statusLabel.setFont (juce::Font (13.0f));
    statusLabel.setJustificationType (juce::Justification::centred);
    // The label covers the section's content area, so it has to let the mouse through; otherwise
    // clicks on the status text would not reach the section.
    statusLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (section);
    addAndMakeVisible (statusLabel);

    section.addListener (this);
    update();
}

RedundancyStatusComponent::~RedundancyStatusComponent()
{
    section.removeListener (this);
}

juce::Colour RedundancyStatusComponent::getStatusColour (const RedundancyModule& module)
{
    switch (module.getState())
    {
        case RedundancyModule::primary:
            if (module.isPeerConnected())
                return juce::Colour (0xff99eb3f);
            // With no link, a chosen peer (non-empty id) means the backup is missing and gives
            // pink-red; with no peer chosen, nothing is expected and the colour is grey.
            return module.getBondedPeer().id.isNotEmpty() ? juce::Colour (0xffff097a) : juce::Colour (0xffb2b2b2);

        case RedundancyModule::backupSyncing:   return juce::Colour (0xff99eb3f);
        case RedundancyModule::backupTakeOver:  return juce::Colour (0xffff097a);
        default:                                return juce::Colour (0xffb2b2b2);
    }
}

void RedundancyStatusComponent::update()
{
    // Hiding the component does not end its subscription, so a later change message can show it
    // again.
    setVisible (redundancy.isEnabled());
    statusLabel.setText (redundancy.getStatusText (false), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, getStatusColour (redundancy));
    section.setTooltip (redundancy.getStatusText (true));
}

void RedundancyStatusComponent::appBarSectionClicked (AppBarSection*)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Redundancy Options";
    // The dialog takes ownership of the options component and deletes it; the launch returns
    // without waiting for the dialog to close.
    options.content.setOwned (new RedundancyOptionsWindow (redundancy, RedundancyKey::getDefaultFile()));
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.launchAsync();
}

void RedundancyStatusComponent::resized()
{
    section.setBounds (getLocalBounds());
    statusLabel.setBounds (section.getContentBounds());
}
