#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ChainSettings.h"

class DataModule;

/** The lower part of the "Chain Settings" dialog for new chains: how many chains to add, the
    hardware input and output the first chain is patched to (the others follow on the next
    channels), and whether the new chains join a time-align group.

    Without a DataModule the input and output labels offer nothing.

    Message thread only.
*/
class MultipleChainsSelector final : public juce::Component,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener
{
public:
    explicit MultipleChainsSelector (DataModule* dataModule);
    ~MultipleChainsSelector() override;

    /** Writes the first input and output, the number of chains, the group and (when the group
        is joined) delay mode 1 into the record. */
    void applyTo (ChainSettings& settings) const;

    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void mouseDown (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getInputLabel() noexcept    { return labelInput; }
    juce::Label& getOutputLabel() noexcept   { return labelOutput; }

private:
    void choose (bool input);

    DataModule* dataModule = nullptr;
    int firstInputNode = 0, firstInputChannel = -1;
    int firstOutputNode = 0, firstOutputChannel = -1;
    juce::Label labelNumber { "labelNumber", "Number of chains to add:" };
    juce::Slider chainCountSlider { "chainCountSlider" };
    juce::Label labelPatch { "labelPatch", "Audio Patch Of First Chain:" },
                labelFirstInput { "labelPatch", "First Input:" },
                labelFirstOutput { "labelPatch", "First Output:" },
                labelInput { "labelInput", "Not Selected" },
                labelOutput { "labelOutput", "Not Selected" };
    juce::Slider groupSlider { "groupIdSlider" };
    juce::ToggleButton timeAlignButton { "Add To Time Align Group" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultipleChainsSelector)
};
