/*
 * Links the tempo label and the tap button to the transport. A change message from the transport
 * rewrites the label and flashes the button at the new tempo; text typed into the label is parsed
 * and sent to the transport. The button only triggers the tap command, which is handled elsewhere.
 */
#include "ui/panels/TempoBarComponent.h"

#include "app/CommandTable.h"
#include "engine/GraphProcessor.h"
#include "model/TempoRange.h"
#include "ui/panels/AppBarIcons.h"

TempoBarComponent::TempoBarComponent (GraphProcessor& graphProcessor, juce::ApplicationCommandManager& commandManager)
    : transport (graphProcessor),
      transportEvents (graphProcessor, *this, &juce::ChangeBroadcaster::addChangeListener,
                       &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("tempo-bar");

    tempoLabel.setComponentID ("tempo-label");
    // "120.0" stays readable in a narrow bar (the tempo section of a 1280-pixel screen): thin
    // side borders, and the text squeezed rather than cut.
    tempoLabel.setBorderSize ({ 1, 1, 1, 1 });
    tempoLabel.setMinimumHorizontalScale (0.5f);
    tempoLabel.setEditable (true, false, false);
    tempoLabel.addListener (this);

    tapButton.setComponentID ("tap-button");
    tapButton.setImages (AppBarIcons::tap (juce::Colour (163, 211, 156)).get(),
                         AppBarIcons::tap (juce::Colours::black).get(), nullptr);

    tapButton.setCommandToTrigger (&commandManager, CommandIDs::tempoTap, true);

    addAndMakeVisible (section);
    addAndMakeVisible (tempoLabel);
    addAndMakeVisible (tapButton);
}

TempoBarComponent::~TempoBarComponent() = default;

void TempoBarComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto tempo = transport.getTempo();
    // The label holds one decimal, so a notification here would send the rounded value back:
    // 120.04 would return as 120.0.
    tempoLabel.setText (juce::String (tempo, 1), juce::dontSendNotification);

    // One flash period is one beat in whole milliseconds: 120 gives 500, and 128 gives 468 after
    // truncation. The range check comes before the division.
    if (TempoRange::contains (tempo))
        tapButton.startFlashing ((int) (60000.0 / tempo));
}

void TempoBarComponent::labelTextChanged (juce::Label* label)
{
    if (label != &tempoLabel)
        return;

    // Text that is no tempo within the range changes nothing and puts the current tempo back.
    if (const auto tempo = TempoRange::parse (tempoLabel.getText()))
        transport.setTempo (*tempo);
    else
        tempoLabel.setText (juce::String (transport.getTempo(), 1), juce::dontSendNotification);
}

void TempoBarComponent::resized()
{
    section.setBounds (getLocalBounds());

    juce::FlexBox box;
    box.items.add (juce::FlexItem (tempoLabel).withFlex (0.6f));
    // The widths share the content 60 to 40, so 50 pixels split into 30 and 20. At 40 pixels the
    // button's share of 16 is raised to its minimum of 18, and its width is capped at the bar's
    // height.
    box.items.add (juce::FlexItem (tapButton).withFlex (0.4f).withMinWidth (18.0f).withMaxWidth ((float) getHeight()));
    box.performLayout (section.getContentBounds());
}
