#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProcessorChain;
class VnProcessorBase;

/** The output delay of one chain, shown in a call-out from its head box: no delay, time-aligned
    with the chains of the same group, or a manual delay in milliseconds, and a button that reads
    the plug-ins' latencies again. Every change goes to the chain at once.

    The chain is held by weak reference: a chain removed while the call-out is open is simply
    no longer changed.

    Message thread only.
*/
class DelayCompSelector final : public juce::Component,
                                public juce::Slider::Listener,
                                public juce::Button::Listener
{
public:
    explicit DelayCompSelector (ProcessorChain* chain);
    ~DelayCompSelector() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void resized() override;

private:
    ProcessorChain* getChain() const;

    juce::WeakReference<VnProcessorBase> chain;
    juce::Label label { "labelabel", "Output Delay:" };
    juce::ToggleButton noDelayButton { "No Delay" }, timeAlignButton { "Time Align Group" };
    juce::Slider groupSlider { "groupIdSlider" };
    juce::ToggleButton manualDelayButton { "Manual Delay (ms)" };
    juce::Slider manualDelaySlider { "manualDelaySlider" };
    juce::TextButton refreshButton { "Refresh Plugin Delay" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayCompSelector)
};
