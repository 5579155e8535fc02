#include "ui/panels/AppBar.h"

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"

AppBar::AppBar (PluginWindowManager&, DataModule* root)
    : dataModule (root)
{
    setComponentID ("app-bar");

    struct ViewButton { const char* text; const char* id; juce::CommandID command; };
    const ViewButton buttons[] {
        { "Chains", "chain-mode-button", CommandIDs::viewChains },
        { "Cues", "live-mode-button", CommandIDs::viewLiveCueList },
        { "Patch", "patch-mode-button", CommandIDs::viewPatchGrid },
        { "Wires", "wire-mode-button", CommandIDs::viewWires },
    };

    for (const auto& b : buttons)
    {
        auto* button = viewButtons.add (new juce::TextButton (b.text));
        button->setComponentID (b.id);
        button->setClickingTogglesState (false);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff379bc0));

        if (appCommandManager != nullptr)
            button->setCommandToTrigger (appCommandManager, b.command, true);

        addAndMakeVisible (button);
    }

    for (auto* label : { &projectNameLabel, &audioStatusLabel })
    {
        label->setComponentID (label->getName());
        label->setFont (juce::Font (15.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);
    }
    audioStatusLabel.setJustificationType (juce::Justification::centredRight);

    if (dataModule != nullptr)
    {
        dataModule->getProjectManager()->addChangeListener (this);
        dataModule->getAudioCore()->addChangeListener (this);
    }

    updateStatus();
}

AppBar::~AppBar()
{
    detachFromModel();
}

void AppBar::detachFromModel()
{
    if (dataModule == nullptr)
        return;

    dataModule->getProjectManager()->removeChangeListener (this);
    dataModule->getAudioCore()->removeChangeListener (this);
    dataModule = nullptr;
}

void AppBar::updateStatus()
{
    if (dataModule == nullptr)
        return;

    projectNameLabel.setText ("Project: " + dataModule->getProjectManager()->getProject().getName(), juce::dontSendNotification);

    juce::String status;
    if (auto* device = dataModule->getAudioCore()->getCurrentAudioDevice())
        status << "Audio: " << device->getTypeName() << " / " << device->getName() << ", "
               << juce::String (device->getCurrentSampleRate(), 0) << " Hz, "
               << device->getCurrentBufferSizeSamples() << " samples";
    else
        status << "No audio device";

    audioStatusLabel.setText (status, juce::dontSendNotification);
}

void AppBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void AppBar::resized()
{
    auto area = getLocalBounds().reduced (8, 5);

    for (auto* button : viewButtons)
    {
        button->setBounds (area.removeFromLeft (64));
        area.removeFromLeft (4);
    }

    area.removeFromLeft (8);
    projectNameLabel.setBounds (area.removeFromLeft (area.getWidth() / 2));
    audioStatusLabel.setBounds (area);
}
