#pragma once

#include "control/MidiBeatClockListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class ProjectManager;

/** The "Midi" page of the project options: the MIDI beat clock the project follows. The clock
    source is one of the enabled MIDI input devices ("No Device Selected": none); the offset in
    samples (-441000 to 441000, a typed value beyond is clamped to the range) is where playback
    starts on the clock's start; "Apply Average" smooths the measured tempo; "Ignore start/stop
    commands" follows the tempo only. Every change goes to the audio core's beat-clock listener
    at once and is stored with the project ("TempoAndSync"). The page reads the clock when it is
    built and does not follow later changes. Message thread only. */
class ProjectMidiOptions final : public juce::Component,
                                 private juce::ComboBox::Listener,
                                 private juce::Slider::Listener,
                                 private juce::Button::Listener
{
public:
    static constexpr int maxOffsetSamples = MidiBeatClockListener::maxOffsetSamples;

    ProjectMidiOptions (ProjectManager& projectManager, DataModule& dataModule);
    ~ProjectMidiOptions() override;

    juce::ComboBox& getDeviceBox() noexcept          { return deviceBox; }
    juce::Slider& getOffsetSlider() noexcept         { return offsetSlider; }
    juce::ToggleButton& getAverageButton() noexcept  { return averageButton; }
    juce::ToggleButton& getIgnoreButton() noexcept   { return ignoreButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    MidiBeatClockListener& clock() const;

    ProjectManager& projectManager;
    DataModule& dataModule;
    juce::Label titleLabel, sourceLabel, offsetLabel, restartLabel;
    juce::ComboBox deviceBox;
    juce::Slider offsetSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::ToggleButton averageButton, ignoreButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectMidiOptions)
};
