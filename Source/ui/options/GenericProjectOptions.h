#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class Project;

/** The "General" page of the project options: the open project's name and its solo mode,
    "Listen via PFL Bus" or "Solo In Place" (the project flag "useSIPmode", stored with the
    project). A click changes the mode through SoloMode::change, which first switches off every
    solo and listen made under the old mode. The page reads the project when it is built.
    Message thread only. */
class GenericProjectOptions final : public juce::Component,
                                    private juce::Button::Listener
{
public:
    GenericProjectOptions (Project& project, DataModule& dataModule);
    ~GenericProjectOptions() override;

    /** Sets the radio buttons from the project's solo mode, without notification. */
    void updateFromProject();

    juce::ToggleButton& getPflButton() noexcept   { return pflButton; }
    juce::ToggleButton& getSipButton() noexcept   { return sipButton; }
    juce::Label& getNameLabel() noexcept          { return nameLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    Project& project;            // the project manager's, which outlives the window
    DataModule& dataModule;
    juce::Label soloModeLabel, nameLabel;
    juce::ToggleButton pflButton, sipButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProjectOptions)
};
