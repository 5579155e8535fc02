#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The thread options of the audio engine: the number of processing threads (the audio
    device's own thread counted, so the engine's worker threads + 1; applied at once) and the
    node player's multithreading mode ("GraphThreadMode": "realtime", "hybrid" or "semaphore";
    saved at once, taken at the next start). Message thread only.
*/
class AdvancedOptions final : public juce::Component,
                              private juce::Slider::Listener,
                              private juce::ComboBox::Listener
{
public:
    explicit AdvancedOptions (DataModule& dataModule);
    ~AdvancedOptions() override;

    /** The slider from the engine's worker count, the box from the stored mode (no selection
        for a word it does not know). */
    void updateFromSettings();

    juce::Slider& getThreadSlider() noexcept   { return threadSlider; }
    juce::ComboBox& getModeBox() noexcept      { return modeBox; }

    void paint (juce::Graphics&) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    DataModule& dataModule;

    juce::Label threadsLabel, modeLabel;
    juce::Slider threadSlider;
    juce::ComboBox modeBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedOptions)
};
