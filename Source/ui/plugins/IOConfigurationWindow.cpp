#include "ui/plugins/IOConfigurationWindow.h"

#include "model/PluginContainer.h"

namespace
{
    constexpr int ioBusRowHeight = 56;
}

IOConfigurationWindow::BusConfigComp::BusConfigComp (PluginContainer& container, bool input, int index)
    : processor (container), isInput (input), busIndex (index)
{
    auto* bus = processor.getBus (isInput, busIndex);
    name.setText (bus != nullptr ? bus->getName() : juce::String(), juce::dontSendNotification);
    name.setFont (juce::Font (15.0f, juce::Font::bold));

    for (int count = 1; count <= processor.getMaxSupportedChannels (isInput, busIndex); ++count)
        channels.addItem (juce::String (count), count);

    channels.setSelectedId (processor.getChannelCountOfBus (isInput, busIndex), juce::dontSendNotification);
    channels.setComponentID ((isInput ? "input-bus-" : "output-bus-") + juce::String (busIndex));
    channels.onChange = [this]
    {
        const auto count = channels.getSelectedId();

        if (count > 0)
            processor.setBusChannelCountByIndex (count, busIndex, isInput);

        channels.setSelectedId (processor.getChannelCountOfBus (isInput, busIndex), juce::dontSendNotification);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &name, &caption, &channels })
        addAndMakeVisible (c);
}

void IOConfigurationWindow::BusConfigComp::resized()
{
    auto area = getLocalBounds().reduced (4);
    name.setBounds (area.removeFromTop (22));
    caption.setBounds (area.removeFromLeft (130));
    channels.setBounds (area.reduced (0, 2));
}

//==============================================================================
IOConfigurationWindow::IOConfigurationWindow (PluginContainer& container)
    : processor (container)
{
    setComponentID ("io-configuration-window");
    processor.setSuspended (true);

    busConfigurationLabel.setText (juce::translate ("Bus configuration:"), juce::dontSendNotification);
    busConfigurationLabel.setFont (juce::Font (18.0f, juce::Font::bold));
    inputBusesLabel.setText (juce::translate ("Input Buses:"), juce::dontSendNotification);
    outputBusesLabel.setText (juce::translate ("Output Buses:"), juce::dontSendNotification);

    for (auto* label : { &inputBusesLabel, &outputBusesLabel })
        label->setFont (juce::Font (16.0f, juce::Font::bold));

    infoLabel.setName ("infoLabel");
    infoLabel.setText (juce::translate ("Audio processing is disabled while changing I/O-configuration"), juce::dontSendNotification);

    for (auto* label : { &busConfigurationLabel, &inputBusesLabel, &outputBusesLabel, &infoLabel })
        addAndMakeVisible (label);

    for (int i = 0; i < processor.getBusCount (true); ++i)
        addAndMakeVisible (inputBusComps.add (new BusConfigComp (processor, true, i)));

    for (int i = 0; i < processor.getBusCount (false); ++i)
        addAndMakeVisible (outputBusComps.add (new BusConfigComp (processor, false, i)));

    const auto rows = juce::jmax (1, inputBusComps.size(), outputBusComps.size());
    setSize (520, juce::jmin (600, 30 + 24 + rows * ioBusRowHeight + 30));
}

IOConfigurationWindow::~IOConfigurationWindow()
{
    processor.setSuspended (false);

    if (! processor.isPartOfChain())
        processor.refreshChannels();
}

void IOConfigurationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void IOConfigurationWindow::resized()
{
    auto area = getLocalBounds().reduced (6);
    busConfigurationLabel.setBounds (area.removeFromTop (26));
    infoLabel.setBounds (area.removeFromBottom (24));

    auto left = area.removeFromLeft (area.getWidth() / 2);
    inputBusesLabel.setBounds (left.removeFromTop (22));
    outputBusesLabel.setBounds (area.removeFromTop (22));

    for (auto* comp : inputBusComps)
        comp->setBounds (left.removeFromTop (ioBusRowHeight));

    for (auto* comp : outputBusComps)
        comp->setBounds (area.removeFromTop (ioBusRowHeight));
}
