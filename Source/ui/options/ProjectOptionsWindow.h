#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class ProjectManager;

/** The content of the "Project Options" dialog: the open project's name and the auto-save
    settings ("autoSaveEnable", "autoSaveInterval" in minutes, "autoSaveCount" backups kept).
    Each control writes its setting as it changes and the auto-save re-reads them at once.
    Message thread only. */
class ProjectOptionsWindow final : public juce::Component
{
public:
    ProjectOptionsWindow (ProjectManager& projectManager, DataModule& dataModule);
    ~ProjectOptionsWindow() override;

    juce::ToggleButton& getAutoSaveSwitch() noexcept   { return autoSaveButton; }
    juce::Slider& getIntervalSlider() noexcept         { return intervalSlider; }
    juce::Slider& getCountSlider() noexcept            { return countSlider; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void writeSettings();

    ProjectManager& projectManager;
    juce::Label nameLabel;
    juce::ToggleButton autoSaveButton { "Save a backup of the project automatically" };
    juce::Label intervalLabel { {}, "Every (minutes)" }, countLabel { {}, "Backups kept" };
    juce::Slider intervalSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider countSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectOptionsWindow)
};
