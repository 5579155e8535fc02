#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The "Auto Save" page of the program options: auto-save on or off ("autoSaveEnable"), the
    interval in minutes ("autoSaveInterval", 1 to 60) and the number of backups kept
    ("autoSaveCount", 1 to 10). Unset, the page shows what the auto-save runs with (AutoSave's
    defaults: 3 minutes, 3 copies).

    The toggle writes its key and then switches the project manager's auto-save on or off at
    once; a slider writes its key and restarts the auto-save, which takes the new value when it
    is enabled and does nothing otherwise. The settings store saves by its own policy. Message
    thread only. */
class AutoSaveOptions final : public juce::Component,
                              private juce::Slider::Listener,
                              private juce::Button::Listener
{
public:
    /** Without a settings store in the model the page shows its defaults and writes nothing. */
    explicit AutoSaveOptions (DataModule& dataModule);
    ~AutoSaveOptions() override;

    juce::ToggleButton& getEnableButton() noexcept   { return enableButton; }
    juce::Slider& getIntervalSlider() noexcept       { return intervalSlider; }
    juce::Slider& getCopyCountSlider() noexcept      { return copyCountSlider; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    DataModule& dataModule;
    juce::ToggleButton enableButton;
    juce::Label intervalLabel, copiesLabel;
    juce::Slider intervalSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider copyCountSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoSaveOptions)
};
