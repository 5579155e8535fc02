/*
 * Shows the tempo, time signature and position of the graph processor reached through the data
 * module, and passes edits and taps back to it. The processor's change messages arrive in
 * changeListenerCallback(), which refreshes every value and starts or stops a one-second timer;
 * the timer keeps the position moving between messages. Refreshes write with dontSendNotification,
 * so they never come back as user edits. Without a graph the panel still shows, but its handlers
 * do nothing.
 */
#include "ui/panels/TransportPanel.h"

#include "app/CommandTable.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "model/TempoRange.h"

#include <cmath>

namespace
{
    // Only the double-click argument of setEditable() varies. The last false means that losing the
    // focus keeps the typed text instead of discarding it, so clicking elsewhere commits an edit.
    void setUpTransportLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                              juce::Justification justification, juce::Colour colour, bool editable)
    {
        label.setName (name);
        label.setComponentID (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, colour);
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        label.setEditable (false, editable, false);
    }

    void bindTransportButton (IconButton& button, juce::ApplicationCommandManager& commandManager, juce::CommandID command)
    {
        button.setComponentID (button.getName());

        // The final true lets the button take its tooltip from the command, which is why these
        // buttons are created with an empty one.
        button.setCommandToTrigger (&commandManager, command, true);
    }

    void setTransportImages (IconButton& button, const char* normal, const char* on)
    {
        // The drawables are freed when this function returns, so the pointers given to the button
        // are valid only during the call.
        const auto normalImage = createEmbeddedDrawable (normal);
        const auto onImage = on != nullptr ? createEmbeddedDrawable (on) : nullptr;
        button.setImages (normalImage.get(), onImage.get(), onImage.get());
    }
}

TransportPanel::TransportPanel (DataModule* root, juce::ApplicationCommandManager& commandManager)
    : PropertiesPanelBase (root, commandManager)
{
    setComponentID ("transport-panel");

    // The graph stays null without a data module or an audio core, so each later use has to test
    // it.
    if (dataModule != nullptr && dataModule->getAudioCore() != nullptr)
        graph = &dataModule->getAudioCore()->getGraphProcessor();

    const auto left = juce::Justification::centredLeft;
    // The texts given here stand until the first change message, as the constructor does not read
    // the graph.
    setUpTransportLabel (tempoLabel, "tempoLabel", "120.0", 24.0f, juce::Justification::centredRight, juce::Colours::white, true);
    setUpTransportLabel (numeratorLabel, "upperTimeLabel", "4", 15.0f, left, juce::Colours::white, true);
    setUpTransportLabel (denominatorLabel, "lowerTimeLabel", "4", 15.0f, left, juce::Colours::white, true);
    setUpTransportLabel (timeLabel, "timeLabel", "00:00:00", 24.0f, left, juce::Colours::white, false);
    setUpTransportLabel (tempoCaption, "labelTempoLabel", "Tempo:", 10.0f, left, juce::Colour (0xffa6a6a6), false);
    setUpTransportLabel (timeCaption, {}, "Time:", 10.0f, left, juce::Colour (0xffa6a6a6), false);

    tempoLabel.setTooltip ("Project Tempo in BPM");
    numeratorLabel.setTooltip ("Double click to set time signature (Upper part)");
    denominatorLabel.setTooltip ("Double click to set time signature (Lower part)");
    timeLabel.setTooltip ("Project time position");

    for (auto* label : { &tempoLabel, &numeratorLabel, &denominatorLabel, &timeLabel, &tempoCaption, &timeCaption })
        addAndMakeVisible (label);

    for (auto* label : { &tempoLabel, &numeratorLabel, &denominatorLabel })
        label->addListener (this);

    setTransportImages (returnToZeroButton, "TransportReturnZero_svg", nullptr);
    setTransportImages (playButton, "TransportPlay_svg", "TransportPauseButton_svg");
    setTransportImages (tapButton, "TransportTempoTapUp_svg", "TransportTempoTapDown_svg");
    setTransportImages (syncButton, "TransportMidiClock_svg", nullptr);

    bindTransportButton (returnToZeroButton, commandManager, CommandIDs::returnToZero);
    bindTransportButton (playButton, commandManager, CommandIDs::startStopTransport);
    bindTransportButton (syncButton, commandManager, CommandIDs::midiClockSync);
    // The tap button has no command and reports to buttonClicked(). It fires on the press, so the
    // measured beat does not depend on how long the button is held.
    tapButton.setComponentID (tapButton.getName());
    tapButton.setTriggeredOnMouseDown (true);
    tapButton.addListener (this);

    // With the same background in both states, only the picture tells playing from stopped.
    playButton.setBackgroundOnColour (playButton.getBackgroundColour());
    tapButton.setBackgroundOnColour (juce::Colour (0xffff097a));
    syncButton.setBackgroundOnColour (juce::Colour (0xffff097a));

    buttonBar.setComponentID ("upperBar");
    buttonBar.setName ("upperBar");

    for (auto* button : { &returnToZeroButton, &playButton, &tapButton, &syncButton })
        buttonBar.addAndMakeVisible (button);

    addAndMakeVisible (buttonBar);

    // The subscription is optional because there may be no graph. The first cast selects the
    // broadcaster that belongs to the TempoTapper base. The second must happen here:
    // ChangeListener is a private base, so code outside this class could not convert to it.
    if (graph != nullptr)
        tapperEvents.emplace (static_cast<TempoTapper&> (*graph), static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener);

    setSize (222, 120);
}

TransportPanel::~TransportPanel()
{
    stopTimer();
}

// Fractions of a second are dropped: 3725.9 gives 1 hour, floor (125.9 / 60) = 2 minutes and 3725
// % 60 = 5 seconds, so "01:02:05".
juce::String TransportPanel::formatTime (double seconds)
{
    // A position before zero or not a number shows as zero rather than as negative parts.
    const auto t = std::isfinite (seconds) ? juce::jmax (0.0, seconds) : 0.0;
    const auto hours = std::floor (t / 3600.0);
    const auto minutes = std::floor ((t - hours * 3600.0) / 60.0);
    const auto secs = (juce::int64) std::floor (t) % 60;

    const auto part = [] (juce::int64 value)
    {
        return (value <= 9 ? "0" : "") + juce::String (value);
    };

    return part ((juce::int64) hours) + ":" + part ((juce::int64) minutes) + ":" + part (secs);
}

void TransportPanel::paint (juce::Graphics& g)
{
    PropertiesPanelBase::paint (g);
    g.setColour (juce::Colour (0xff515151));
    // This band lies behind the labels that resized() places between y = 60 and y = 99, so the two
    // have to be moved together.
    g.fillRect (3, 60, getWidth() - 6, 44);
}

void TransportPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    juce::ignoreUnused (h);
    // At the default width of 222 this is 67, so the tempo spans x = 125 to 192, clear of the time
    // label, which ends at 119.
    const auto pw = proportionOfWidth (0.3023f);

    tempoLabel.setBounds (w - pw - 30, 67, pw, 32);
    numeratorLabel.setBounds (w - 32, 66, 20, 16);
    denominatorLabel.setBounds (w - 32, 82, 20, 16);
    buttonBar.setBounds (3, 3, w - 6, 49);
    timeLabel.setBounds (8, 67, proportionOfWidth (0.5f), 32);
    tempoCaption.setBounds (w - 96, 60, 47, 16);
    timeCaption.setBounds (8, 60, 47, 16);
}

void TransportPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (graph == nullptr)
        return;

    tempoLabel.setText (juce::String (graph->getTempo(), 1), juce::dontSendNotification);
    numeratorLabel.setText (juce::String (graph->getTimeSigNumerator()), juce::dontSendNotification);
    denominatorLabel.setText (juce::String (graph->getTimeSigDenominator()), juce::dontSendNotification);
    tapButton.setToggleState (graph->isTapping(), juce::dontSendNotification);
    syncButton.setToggleState (graph->MidiBeatClockListener::isActive(), juce::dontSendNotification);
    playButton.setToggleState (graph->isPlaying(), juce::dontSendNotification);
    timeLabel.setText (formatTime (graph->getTimeInSeconds()), juce::dontSendNotification);

    // A running timer is left alone, because starting it again would restart its countdown, and
    // frequent change messages could then hold back the next tick.
    if (! graph->isPlaying())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (1000);
}

void TransportPanel::timerCallback()
{
    if (graph == nullptr)
        return;

    timeLabel.setText (formatTime (graph->getTimeInSeconds()), juce::dontSendNotification);

    // Label::setText() closes an open editor and drops what was typed. Without this test, each
    // tick would end an edit of the tempo even when no MIDI clock changes it.
    if (graph->MidiBeatClockListener::isActive())
        tempoLabel.setText (juce::String (graph->getTempo(), 1), juce::dontSendNotification);
}

void TransportPanel::buttonClicked (juce::Button* button)
{
    if (button == &tapButton && graph != nullptr)
        graph->tapTempo();
}

// Called after a user's edit. The tempo must pass TempoRange::parse(), while the time-signature
// parts are read with getIntValue(), which takes the leading digits: "7/8" gives 7.
void TransportPanel::labelTextChanged (juce::Label* label)
{
    if (graph == nullptr)
        return;

    const auto text = label->getText();

    if (label == &tempoLabel)
    {
        // Text that is no tempo within the range puts the current tempo back.
        if (const auto bpm = TempoRange::parse (text))
            graph->setTempo (*bpm);
        else
            tempoLabel.setText (juce::String (graph->getTempo(), 1), juce::dontSendNotification);
    }
    else if (label == &numeratorLabel)
        graph->setTimeSigNumerator (text.getIntValue());
    else if (label == &denominatorLabel)
        graph->setTimeSigDenominator (text.getIntValue());
}
