#include "ui/options/ProjectOptionsWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/services/SettingsKeys.h"
#include "model/DataModule.h"
#include "project/AutoSave.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/options/GlobalOscControlOptions.h"

/** The project's name and its auto-save settings. */
class ProjectOptionsWindow::GeneralPage final : public juce::Component
{
public:
    explicit GeneralPage (ProjectManager& projects)
        : projectManager (projects)
    {
        nameLabel.setText ("Project: " + projectManager.getProject().getName(), juce::dontSendNotification);
        addAndMakeVisible (nameLabel);

        const bool enabled = appProperties != nullptr && appProperties->getBoolValue (SettingsKeys::autoSaveEnable, false);
        const int interval = appProperties != nullptr ? appProperties->getIntValue (SettingsKeys::autoSaveInterval, 3) : 3;
        const int count = appProperties != nullptr ? appProperties->getIntValue (SettingsKeys::autoSaveCount, 3) : 3;

        autoSaveButton.setToggleState (enabled, juce::dontSendNotification);
        intervalSlider.setRange (1.0, 120.0, 1.0);
        intervalSlider.setValue (juce::jlimit (1, 120, interval), juce::dontSendNotification);
        countSlider.setRange (1.0, 100.0, 1.0);
        countSlider.setValue (juce::jlimit (1, 100, count), juce::dontSendNotification);

        autoSaveButton.onClick = [this] { writeSettings(); };
        intervalSlider.onValueChange = [this] { writeSettings(); };
        countSlider.onValueChange = [this] { writeSettings(); };

        for (auto* c : std::initializer_list<juce::Component*> { &autoSaveButton, &intervalLabel, &countLabel, &intervalSlider, &countSlider })
            addAndMakeVisible (c);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff3b3b3b));
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);
        nameLabel.setBounds (area.removeFromTop (24));
        autoSaveButton.setBounds (area.removeFromTop (24));

        auto row = area.removeFromTop (28);
        intervalLabel.setBounds (row.removeFromLeft (150));
        intervalSlider.setBounds (row.removeFromLeft (140));

        row = area.removeFromTop (28);
        countLabel.setBounds (row.removeFromLeft (150));
        countSlider.setBounds (row.removeFromLeft (140));
    }

    ProjectManager& projectManager;
    juce::Label nameLabel;
    juce::ToggleButton autoSaveButton { "Save a backup of the project automatically" };
    juce::Label intervalLabel { {}, "Every (minutes)" }, countLabel { {}, "Backups kept" };
    juce::Slider intervalSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider countSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };

private:
    void writeSettings()
    {
        if (appProperties == nullptr)
            return;

        appProperties->setValue (SettingsKeys::autoSaveEnable.toString(), autoSaveButton.getToggleState());
        appProperties->setValue (SettingsKeys::autoSaveInterval.toString(), (int) intervalSlider.getValue());
        appProperties->setValue (SettingsKeys::autoSaveCount.toString(), (int) countSlider.getValue());
        projectManager.getAutoSave().readSettings();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralPage)
};

ProjectOptionsWindow::ProjectOptionsWindow (ProjectManager& projects, DataModule& dataModule)
{
    const juce::Colour tabColour (0xff3b3b3b);
    tabs.setTabBarDepth (180);

    generalPage = new GeneralPage (projects);
    tabs.addTab (TRANS ("General"), tabColour, generalPage, true);

    if (auto* controller = dataModule.getGlobalOscController())
    {
        oscControlOptions = new GlobalOscControlOptions (*controller, false);
        tabs.addTab (TRANS ("Osc Control"), tabColour, oscControlOptions, true);
    }

    tabs.setCurrentTabIndex (0, true);
    setSize (600, 500);
}

ProjectOptionsWindow::~ProjectOptionsWindow() = default;

juce::ToggleButton& ProjectOptionsWindow::getAutoSaveSwitch() noexcept   { return generalPage->autoSaveButton; }
juce::Slider& ProjectOptionsWindow::getIntervalSlider() noexcept         { return generalPage->intervalSlider; }
juce::Slider& ProjectOptionsWindow::getCountSlider() noexcept            { return generalPage->countSlider; }
