#pragma once

#include "ui/options/OptionsDialog.h"

class DataModule;
class GlobalOscControlOptions;
class ProjectManager;

/** The "Project Options" dialog: the tab "General" with the open project's name and the
    auto-save settings ("autoSaveEnable", "autoSaveInterval" in minutes, "autoSaveCount" backups
    kept; each written as it changes and re-read by the auto-save at once), and the tab
    "Osc Control" with the remote control's settings (without an OK of their own). OK only
    closes it. Message thread only. */
class ProjectOptionsWindow final : public OptionsDialog
{
public:
    ProjectOptionsWindow (ProjectManager& projectManager, DataModule& dataModule);
    ~ProjectOptionsWindow() override;

    juce::ToggleButton& getAutoSaveSwitch() noexcept;
    juce::Slider& getIntervalSlider() noexcept;
    juce::Slider& getCountSlider() noexcept;

    /** The "Osc Control" page; null for a model without a remote control. */
    GlobalOscControlOptions* getOscControlOptions() const noexcept   { return oscControlOptions; }

private:
    class GeneralPage;

    GeneralPage* generalPage = nullptr;                      // owned by the tabs
    GlobalOscControlOptions* oscControlOptions = nullptr;    // owned by the tabs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectOptionsWindow)
};
