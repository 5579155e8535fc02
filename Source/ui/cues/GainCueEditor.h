#pragma once

#include "app/widgets/IconButton.h"
#include "ui/cues/PluginCueEditorContentBase.h"
#include "ui/cues/ProcessorChooserBox.h"

/** The "Change Gain" page of a gain cue: the target processor (a stand-alone plug-in, a chain,
    or a plug-in inside a chain from the chain's sub-menu), the input and output gains the cue
    ramps to (knobs from 0 to 4, unity in the middle of the travel; a value typed in dB is held
    to that range, a text without a number changes nothing) and the audio mute it sets.
    Choosing a processor, also the one shown, copies its present gains and mute into the cue.
    Message thread only. */
class GainCueEditor final : public PluginCueEditorContentBase,
                            private juce::Button::Listener,
                            private juce::ComboBox::Listener,
                            private juce::Slider::Listener,
                            private juce::Label::Listener
{
public:
    static constexpr double maximumGain = 4.0;

    GainCueEditor (Cue* cueToEdit, DataModule& root);
    ~GainCueEditor() override;

    void refresh() override;

    /** Copies the chosen processor's gains and mute into the cue (nothing when the processor is
        gone), then refreshes. */
    void captureProcessorState() override;

    ProcessorChooserBox& getProcessorChooser() noexcept   { return comboPlugin; }
    juce::Slider& getInputGainSlider() noexcept           { return inputGainSlider; }
    juce::Slider& getOutputGainSlider() noexcept          { return outputGainSlider; }
    juce::Label& getInputGainValueLabel() noexcept        { return labelInputGainValue; }
    juce::Label& getOutputGainValueLabel() noexcept       { return labelOutputGainValue; }
    juce::Button& getMuteButton() noexcept                { return audioMuteButton; }

    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;
    void processorChosen (int processorId);


    ProcessorChooserBox comboPlugin { "comboPlugin" };
    juce::Label caption { "new label" };
    juce::Slider inputGainSlider { "inputGainSlider" }, outputGainSlider { "outputGainSlider" };
    juce::Label labelInputGain { "labelInputGain", juce::translate ("Input Gain") },
                labelOutputGain { "labelOutputGain", juce::translate ("Output Gain") },
                labelInputGainValue { "labelInputGainValue", "0.0 db" },
                labelOutputGainValue { "labelOutputGainValue", "0.0 db" };
    IconButton audioMuteButton { "Mute Audio", juce::translate ("Mute Audio Output") };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainCueEditor)
};
