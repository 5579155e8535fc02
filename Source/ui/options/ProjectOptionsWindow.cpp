#include "ui/options/ProjectOptionsWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/services/SettingsKeys.h"
#include "project/AutoSave.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

ProjectOptionsWindow::ProjectOptionsWindow (ProjectManager& projects, DataModule&)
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

    setSize (400, 150);
}

ProjectOptionsWindow::~ProjectOptionsWindow() = default;

void ProjectOptionsWindow::writeSettings()
{
    if (appProperties == nullptr)
        return;

    appProperties->setValue (SettingsKeys::autoSaveEnable.toString(), autoSaveButton.getToggleState());
    appProperties->setValue (SettingsKeys::autoSaveInterval.toString(), (int) intervalSlider.getValue());
    appProperties->setValue (SettingsKeys::autoSaveCount.toString(), (int) countSlider.getValue());
    projectManager.getAutoSave().readSettings();
}

void ProjectOptionsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void ProjectOptionsWindow::resized()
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
