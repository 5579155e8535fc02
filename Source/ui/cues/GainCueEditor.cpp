/*
 * Edits the target processor, gains and mute of a gain change cue. Each handler fetches the cue
 * anew, casts it and does nothing if the cast fails, so the widgets hold no state of their own
 * that counts. Edits go straight into the cue, and refresh() is the way back, setting every widget
 * from the cue without notifications. Choosing a processor first stores its id, then overwrites
 * the cue's gains and mute with the processor's present ones.
 */
#include "ui/cues/GainCueEditor.h"

#include "cues/GainChangeCue.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "ui/cues/CueGainText.h"
#include "ui/plugins/ProcessorAudioRoutingEditor.h"

GainCueEditor::GainCueEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    const auto regular = juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular");

    comboPlugin.setComponentID ("gain-cue-processor");
    comboPlugin.addListener (this);
    // Two routes lead to processorChosen(): this callback and the ordinary combo box change
    // message in comboBoxChanged().
    comboPlugin.onChoice = [this] (int processorId) { processorChosen (processorId); };
    comboPlugin.setBounds (6, 19, 306, 24);
    addAndMakeVisible (comboPlugin);

    addCaption (caption, juce::translate ("Processor:"), { 3, 2, 150, 15 });

    const auto setUpKnob = [this] (juce::Slider& knob, juce::uint32 fill, juce::Rectangle<int> bounds)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, maximumGain, 0.0);
        // The skew is worked out from the current range, so this must follow setRange(). With 0 to
        // 4 and a midpoint of 1 it comes to 0.5, which puts gain 1 at half the travel and gain 2
        // at about 71 percent.
        knob.setSkewFactorFromMidPoint (1.0);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (fill));
        // A double-click, or a single click with Alt held, returns the knob to unity gain.
        knob.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
        knob.addListener (this);
        knob.setBounds (bounds);
        addAndMakeVisible (knob);
    };

    setUpKnob (inputGainSlider, 0xff25a7fc, { 12, 66, 52, 52 });
    setUpKnob (outputGainSlider, 0xfffca525, { 134, 66, 52, 52 });

    const auto setUpLabel = [this, regular] (juce::Label& label, juce::Rectangle<int> bounds, bool editable)
    {
        label.setFont (regular);
        label.setJustificationType (juce::Justification::centredLeft);
        // An editable label opens on a double-click, not on a single click. The last argument
        // keeps typed text when the focus moves away, so leaving the label commits the entry.
        label.setEditable (false, editable, false);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setBounds (bounds);

        if (editable)
            label.addListener (this);

        addAndMakeVisible (label);
    };

    setUpLabel (labelInputGain, { 64, 64, 70, 15 }, false);
    setUpLabel (labelOutputGain, { 183, 64, 70, 15 }, false);
    setUpLabel (labelInputGainValue, { 64, 81, 70, 15 }, true);
    setUpLabel (labelOutputGainValue, { 183, 81, 70, 15 }, true);

    audioMuteButton.setUpIcon ("audioMuteButton", "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", 0xffff097a);
    audioMuteButton.setComponentID ("gain-cue-mute");
    audioMuteButton.setTooltip (juce::translate ("Mute the audio output of this plugin"));
    audioMuteButton.addListener (this);
    audioMuteButton.setBounds (257, 70, 40, 40);
    addAndMakeVisible (audioMuteButton);

    setSize (600, 400);
    // Runs last because it needs the knobs' ranges in place: a slider limits a value to its range
    // when the value is set.
    refresh();
}

GainCueEditor::~GainCueEditor()
{
    comboPlugin.removeListener (this);
    inputGainSlider.removeListener (this);
    outputGainSlider.removeListener (this);
    labelInputGainValue.removeListener (this);
    labelOutputGainValue.removeListener (this);
    audioMuteButton.removeListener (this);
}

void GainCueEditor::refresh()
{
    auto* gainCue = dynamic_cast<GainChangeCue*> (getCue());

    if (gainCue == nullptr)
        return;

    fillProcessorChooser (comboPlugin, gainCue, true);
    // Silent updates here and below keep a refresh from coming back through sliderValueChanged()
    // or labelTextChanged() and writing to the cue it has just read.
    inputGainSlider.setValue (gainCue->getInputGain(), juce::dontSendNotification);
    outputGainSlider.setValue (gainCue->getOutputGain(), juce::dontSendNotification);
    audioMuteButton.setToggleState (gainCue->getAudioMute(), juce::dontSendNotification);
    // The text is made from the knob's value, not the cue's. A stored gain of 5 would therefore
    // read as the knob's limit of 4.
    labelInputGainValue.setText (gainToText (inputGainSlider.getValue(), true), juce::dontSendNotification);
    labelOutputGainValue.setText (gainToText (outputGainSlider.getValue(), true), juce::dontSendNotification);
}

void GainCueEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 is the combo box's "nothing selected", as after it has been cleared, and must not
    // become the cue's target.
    if (box == &comboPlugin && comboPlugin.getSelectedId() != 0)
        processorChosen (comboPlugin.getSelectedId());
}

void GainCueEditor::processorChosen (int processorId)
{
    auto* gain = dynamic_cast<GainChangeCue*> (getCue());

    if (gain == nullptr)
        return;

    gain->setPluginId (processorId, true);
    // The capture takes the id from the chooser's selection, not from processorId, so the chooser
    // must already show the chosen processor at this point.
    captureProcessorState();
}

void GainCueEditor::captureProcessorState()
{
    auto* gain = dynamic_cast<GainChangeCue*> (getCue());
    auto* manager = dataModule.getProcessorManager();

    if (gain != nullptr && manager != nullptr)
    {
        // If the id finds no processor, the cue keeps its gains and mute, and the refresh below
        // shows those again.
        if (auto processor = manager->getProcessorById (comboPlugin.getSelectedId()))
        {
            gain->setInputGain (processor->getInputGain(), false);
            gain->setOutputGain (processor->getOutputGain(), false);
            gain->setAudioMute (processor->isAudioMuted(), false);
        }
    }

    refresh();
}

void GainCueEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* gain = dynamic_cast<GainChangeCue*> (getCue());

    if (gain == nullptr)
        return;

    // Only the value label beside the moved knob is rewritten here; a full refresh() during a drag
    // would also refill the processor chooser.
    if (slider == &inputGainSlider)
    {
        gain->setInputGain ((float) inputGainSlider.getValue(), false);
        labelInputGainValue.setText (gainToText (inputGainSlider.getValue(), true), juce::dontSendNotification);
    }
    else if (slider == &outputGainSlider)
    {
        gain->setOutputGain ((float) outputGainSlider.getValue(), false);
        labelOutputGainValue.setText (gainToText (outputGainSlider.getValue(), true), juce::dontSendNotification);
    }
}

void GainCueEditor::labelTextChanged (juce::Label* label)
{
    auto* gain = dynamic_cast<GainChangeCue*> (getCue());
    const bool input = label == &labelInputGainValue;

    if (gain == nullptr || (! input && label != &labelOutputGainValue))
        return;

    const auto typed = decibelTextToGain (label->getText());

    if (! typed.has_value())
    {
        // Nothing to read: the label shows the stored gain again.
        refresh();
        return;
    }

    // The limit matches the knobs' range, so a typed value cannot exceed what a knob can show: a
    // parsed gain of 10 is stored as 4.
    const auto value = (float) juce::jlimit (0.0, maximumGain, *typed);

    if (input)
        gain->setInputGain (value, true);
    else
        gain->setOutputGain (value, true);
}

void GainCueEditor::buttonClicked (juce::Button* button)
{
    if (button != &audioMuteButton)
        return;

    // The new state is the inverse of the cue's mute, not the button's toggle state, so the cue
    // decides even if the button is out of step.
    if (auto* gain = dynamic_cast<GainChangeCue*> (getCue()))
        gain->setAudioMute (! gain->getAudioMute(), true);
}

void GainCueEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colour (0xff2e2e2e));
    g.drawRoundedRectangle (juce::Rectangle<float> (6.0f, 54.0f, 308.0f, 73.0f), 10.0f, 2.0f);
}
