#pragma once

#include "app/widgets/IconButton.h"
#include "app/widgets/ShortcutKeyListener.h"
#include "ui/plugins/AudioPatchComponent.h"
#include "ui/plugins/PluginEditorBase.h"

#include <optional>

/** A gain as decibel text with two decimals ("-6.02", "0.00"), "dB" appended when asked; a gain
    of 0 or below is "-oo". */
juce::String gainToDecibelText (double gain, bool appendUnit);

/** The gain of a typed decibel text: its leading number in decibels (10 ^ (dB / 20); -100 dB and
    below give 0); "-oo" and "-inf" give 0; a text that starts with no number gives nothing. */
std::optional<double> decibelTextToGain (const juce::String& text);

/** The "Audio" side panel: the input and output gain knobs of the selected processor with their
    values in decibels (double click on a value to type one), the channel patch of the processor
    (of its chain, for a plug-in inside a chain) in a scrolling area, and for a stand-alone
    plug-in a button that opens its I/O configuration. Shows chains as well as plug-ins; with
    nothing selected it is disabled with both knobs at unity.

    Message thread only.
*/
class ProcessorAudioRoutingEditor final : public juce::Component,
                                          public PluginEditorBase,
                                          private juce::Button::Listener,
                                          private juce::Slider::Listener,
                                          private juce::Label::Listener
{
public:
    ProcessorAudioRoutingEditor (PluginWindowManager* windowManager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~ProcessorAudioRoutingEditor() override;

    juce::Slider& getInputGainSlider() noexcept    { return inputGainSlider; }
    juce::Slider& getOutputGainSlider() noexcept   { return outputGainSlider; }
    juce::Label& getInputGainValueLabel() noexcept    { return labelInputGainValue; }
    juce::Label& getOutputGainValueLabel() noexcept   { return labelOutputGainValue; }
    juce::Button& getBusConfigButton() noexcept    { return busConfigButton; }
    AudioPatchComponent& getPatchComponent() noexcept   { return patchComponent; }

    /** The processor whose channels the patch shows (the chain of a chained plug-in), or null. */
    VnProcessorBase* getPatchedProcessor() const noexcept   { return patchedProcessor.get(); }

    void processorChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;

    void resized() override;

private:
    void showProcessor() override;
    void showNoProcessor() override;
    void attachToProcessor() override     {}
    void detachFromProcessor() override   {}

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;

    juce::Slider inputGainSlider, outputGainSlider;
    juce::Label labelInputGain, labelOutputGain, labelInputGainValue, labelOutputGainValue;
    juce::Viewport viewport;
    IconButton busConfigButton;
    AudioPatchComponent patchComponent;
    juce::WeakReference<VnProcessorBase> patchedProcessor;

    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorAudioRoutingEditor)
};
