#include "ui/options/GlobalOscControlOptions.h"

#include "control/GlobalOscController.h"

GlobalOscControlOptions::GlobalOscControlOptions (GlobalOscController& oscController, bool inDialog)
    : controller (oscController)
{
    enableButton.setComponentID ("osc-enable");
    enableButton.onClick = [this] { controller.setEnabled (enableButton.getToggleState()); refresh(); };

    hostEditor.setText (controller.getHostIp(), false);
    inputPortEditor.setText (juce::String (controller.getInputPort()), false);
    outputPortEditor.setText (juce::String (controller.getOutputPort()), false);
    inputPortEditor.setInputRestrictions (5, "0123456789");
    outputPortEditor.setInputRestrictions (5, "0123456789");
    hostEditor.setInputRestrictions (45, "0123456789abcdefABCDEF.:");

    applyButton.onClick = [this] { apply(); };
    closeButton.onClick = [this]
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &enableButton, &hostLabel, &inputLabel, &outputLabel,
                                                             &hostEditor, &inputPortEditor, &outputPortEditor,
                                                             &applyButton, &statusLabel })
        addAndMakeVisible (c);

    if (inDialog)
        addAndMakeVisible (closeButton);

    refresh();
    startTimer (1000);
    setSize (380, 200);
}

GlobalOscControlOptions::~GlobalOscControlOptions()
{
    stopTimer();
}

void GlobalOscControlOptions::apply()
{
    const auto inPort = inputPortEditor.getText().getIntValue();
    const auto outPort = outputPortEditor.getText().getIntValue();

    // A port outside 1..65535 or an address that is not an IP address is not taken.
    const auto host = hostEditor.getText().trim();
    const bool hostValid = host.isNotEmpty() && juce::IPAddress (host).toString() != "0.0.0.0";

    if (inPort < 1 || inPort > 65535 || outPort < 1 || outPort > 65535 || ! hostValid)
    {
        statusLabel.setText ("Enter an IP address and ports from 1 to 65535", juce::dontSendNotification);
        return;
    }

    controller.setConnection (host, inPort, outPort);
    refresh();
}

void GlobalOscControlOptions::refresh()
{
    enableButton.setToggleState (controller.isEnabled(), juce::dontSendNotification);

    juce::String status;
    if (! controller.isEnabled())
        status = "Off";
    else
        status << "Receiving on port " << controller.getBoundInputPort()
               << (controller.isReceiverConnected() ? " (connected)" : " (not connected)")
               << (controller.isSenderConnected() ? ", sending" : ", not sending");

    statusLabel.setText (status, juce::dontSendNotification);
}

void GlobalOscControlOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GlobalOscControlOptions::resized()
{
    auto area = getLocalBounds().reduced (10);
    enableButton.setBounds (area.removeFromTop (24));

    for (auto row : { std::make_pair (&hostLabel, &hostEditor), std::make_pair (&inputLabel, &inputPortEditor),
                      std::make_pair (&outputLabel, &outputPortEditor) })
    {
        auto line = area.removeFromTop (26);
        row.first->setBounds (line.removeFromLeft (130));
        row.second->setBounds (line.reduced (0, 1));
    }

    auto buttons = area.removeFromBottom (26);
    closeButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (6);
    applyButton.setBounds (buttons.removeFromRight (80));
    statusLabel.setBounds (area);
}
