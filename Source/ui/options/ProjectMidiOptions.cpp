/*
 * Edits the MIDI clock settings held by the audio core. The constructor fills the device box from
 * the MIDI handler, copies the clock's present values into the controls and then registers as
 * their listener. From there on each callback writes its one value straight through, the device to
 * the core itself and the rest to the listener that clock() returns. The model may lack a MIDI
 * handler or an audio core; the controls are then shown, but with nothing to list or to write to.
 */
#include "ui/options/ProjectMidiOptions.h"

#include "control/MidiHandler.h"
#include "control/MidiInputDeviceList.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"

ProjectMidiOptions::ProjectMidiOptions (ProjectManager& projects, DataModule& model)
    : projectManager (projects),
      dataModule (model)
{
    const auto setUpLabel = [this] (juce::Label& label, const char* name, const juce::String& text, bool bold)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, bold ? juce::Font::bold : juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        addAndMakeVisible (label);
    };

    setUpLabel (titleLabel, "midiClockLabel", TRANS ("MIDI Clock:"), true);
    setUpLabel (sourceLabel, "new label", TRANS ("Clock Source:"), false);
    setUpLabel (offsetLabel, "offsetLabel", TRANS ("Offset In Samples:"), false);
    setUpLabel (restartLabel, "offsetLabel", TRANS ("The offset is applied when you restart playback"), false);

    deviceBox.setName ("comboClockDevice");
    deviceBox.setComponentID ("comboClockDevice");
    deviceBox.setEditableText (false);
    deviceBox.setJustificationType (juce::Justification::centredLeft);
    deviceBox.setTextWhenNothingSelected (TRANS ("No Device Selected"));
    deviceBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    deviceBox.setTooltip (TRANS ("Select the Midi input to be used for Midi Clock Sync"));
    addAndMakeVisible (deviceBox);

    offsetSlider.setName ("sliderOffset");
    offsetSlider.setComponentID ("sliderOffset");
    offsetSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 20);
    // A step of 1.0 keeps the slider on whole samples.
    offsetSlider.setRange (-maxOffsetSamples, maxOffsetSamples, 1.0);
    offsetSlider.setTooltip (TRANS ("When Velunor gets a ") + "\"" + TRANS ("Start Playback") + "\""
                             + TRANS (" message the playback will be offset by the number of samples specified here"));
    addAndMakeVisible (offsetSlider);

    averageButton.setButtonText (TRANS ("Apply Average"));
    averageButton.setName ("averageButton");
    averageButton.setComponentID ("averageButton");
    averageButton.setTooltip (TRANS ("Will smooth the tempo value to reduce jitter in the clock signal"));
    addAndMakeVisible (averageButton);

    ignoreButton.setButtonText (TRANS ("Ignore start/stop commands"));
    ignoreButton.setName ("ignoreCommandsButton");
    ignoreButton.setComponentID ("ignoreCommandsButton");
    ignoreButton.setTooltip (TRANS ("When enabled only the tempo will be tracked, start/stop/continue will be ignored"));
    addAndMakeVisible (ignoreButton);

    // The items have to be in the box before setSelectedId() below, since the box can only show
    // the text of an item it already has.
    if (auto* midi = dataModule.getMidiHandler())
        midi->getInputDeviceList().fillComboBox (deviceBox, false);

    if (auto* core = dataModule.getAudioCore())
    {
        auto& beatClock = clock();
        // Loading the values sends no notifications: they come from the clock and need not be
        // written back to it.
        deviceBox.setSelectedId (core->getMidiClockDevice(), juce::dontSendNotification);
        offsetSlider.setValue (beatClock.getOffset(), juce::dontSendNotification);
        averageButton.setToggleState (beatClock.isAveraging(), juce::dontSendNotification);
        ignoreButton.setToggleState (beatClock.getIgnoreCommands(), juce::dontSendNotification);
    }

    deviceBox.addListener (this);
    offsetSlider.addListener (this);
    averageButton.addListener (this);
    ignoreButton.addListener (this);

    setSize (600, 400);
}

ProjectMidiOptions::~ProjectMidiOptions()
{
    deviceBox.removeListener (this);
    offsetSlider.removeListener (this);
    averageButton.removeListener (this);
    ignoreButton.removeListener (this);
}

// The graph processor itself acts as the beat-clock listener. The audio core is dereferenced
// without a test, so a caller must check getAudioCore() for null first, as the uses in this class
// do.
MidiBeatClockListener& ProjectMidiOptions::clock() const
{
    return dataModule.getAudioCore()->getGraphProcessor();
}

void ProjectMidiOptions::comboBoxChanged (juce::ComboBox*)
{
    // Only 0 is held back below, so choosing "No Device Selected" sends -1 to the core just as a
    // device's id is sent.
    const auto id = deviceBox.getSelectedId();

    // 0: nothing chosen (the list changed under the box); -1 is "No Device Selected".
    if (id != 0)
        if (auto* core = dataModule.getAudioCore())
            core->setMidiClockDevice (id);
}

void ProjectMidiOptions::sliderValueChanged (juce::Slider*)
{
    // The slider works in doubles and the clock is given whole samples: 99.6 is passed on as 100.
    // The limit is the same constant as the slider's range.
    if (dataModule.getAudioCore() != nullptr)
        clock().setOffset (juce::jlimit (-maxOffsetSamples, maxOffsetSamples, juce::roundToInt (offsetSlider.getValue())));
}

void ProjectMidiOptions::buttonClicked (juce::Button* button)
{
    // One test serves both branches, as both go through clock().
    if (dataModule.getAudioCore() == nullptr)
        return;

    // The button has already flipped when this runs, so getToggleState() is the state the user has
    // just chosen.
    if (button == &averageButton)
        clock().setAveraging (averageButton.getToggleState());
    else if (button == &ignoreButton)
        clock().setIgnoreCommands (ignoreButton.getToggleState());
}

void ProjectMidiOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colour (0xff9c9c9c));
    // The frame ends at y 28 + 162 = 190, just below the last control, which resized() ends at 158
    // + 24 = 182. A row added there needs a taller frame.
    g.drawRect (4, 28, getWidth() - 8, 162, 1);
}

void ProjectMidiOptions::resized()
{
    titleLabel.setBounds (0, 8, 150, 24);
    sourceLabel.setBounds (3, 30, 150, 24);
    deviceBox.setBounds (8, 54, getWidth() - 16, 24);
    offsetLabel.setBounds (3, 83, 150, 24);
    offsetSlider.setBounds (8, 106, 136, 24);
    // Shares a line with the slider, which ends at x 8 + 136 = 144, leaving a gap of 8.
    averageButton.setBounds (152, 104, 120, 24);
    restartLabel.setBounds (3, 130, getWidth() - 6, 24);
    ignoreButton.setBounds (3, 158, 320, 24);
}
