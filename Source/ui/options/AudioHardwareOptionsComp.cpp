/*
 * Hosts the device settings panel of the current audio device type, with a type box above it and
 * the sample-rate and offline controls below. The audio core serves as the device manager, and its
 * change messages lead to updateAllControls, which replaces the panel only when the type has
 * changed. The panel otherwise refreshes itself through its own listener. Layout runs both ways:
 * the page gives the panel its width and row height, the panel sets its own height, and the page
 * then places its lower controls under it.
 */
#include "ui/options/AudioHardwareOptionsComp.h"

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"

AudioHardwareOptionsComp::AudioHardwareOptionsComp (AudioCore& core, DataModule& model)
    : audioCore (core),
      dataModule (model)
{
    setName ("AudioHardwareOptionsComp");

    channelLimits.manager = &audioCore;
    // The lambda keeps a reference, so the core must outlive this page and its panel.
    channelLimits.playTestTone = [&core] { core.playTestTone(); };
    channelLimits.minNumInputChannels = 0;
    channelLimits.maxNumInputChannels = 256;
    channelLimits.minNumOutputChannels = 0;
    channelLimits.maxNumOutputChannels = 256;
    channelLimits.useStereoPairs = false;

    const auto& types = audioCore.getAvailableDeviceTypes();

    // With a single type there is nothing to choose, and updateAllControls then uses index 0.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        deviceTypeDropDown->setComponentID ("audio-device-type-dropdown");

        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        deviceTypeDropDown->addListener (this);
        addAndMakeVisible (*deviceTypeDropDown);

        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type:"));
        deviceTypeLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeLabel->attachToComponent (deviceTypeDropDown.get(), true);
    }

    sampleRateToggle.setButtonText (TRANS ("Don't change sample rate of device"));
    sampleRateToggle.addListener (this);
    addAndMakeVisible (sampleRateToggle);

    const auto offlineText = TRANS ("When in offline mode, selection of audio device and devices settings are not saved with the project");
    offlineButton.setName ("OfflineButton");
    offlineButton.setButtonText (TRANS ("Offline Mode"));
    offlineButton.setTooltip (offlineText);
    offlineButton.addListener (this);
    addAndMakeVisible (offlineButton);

    offlineLabel.setName ("offlineLabel");
    offlineLabel.setText (offlineText, juce::dontSendNotification);
    addAndMakeVisible (offlineLabel);

    // Listening starts only once the controls exist, as the callback works on them.
    deviceEvents.emplace (audioCore, static_cast<juce::ChangeListener&> (*this),
                          &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
    updateAllControls();
}

AudioHardwareOptionsComp::~AudioHardwareOptionsComp()
{
    // The panel listens to the device manager too; it goes before the controls it lays out
    // against.
    deviceEvents.reset();
    settingsPanel.reset();
}

//==============================================================================
void AudioHardwareOptionsComp::updateAllControls()
{
    // Setting the text also selects the item with that name, and the index computed below relies
    // on that selection.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (audioCore.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (settingsPanel == nullptr || settingsPanelTypeName != audioCore.getCurrentAudioDeviceType())
    {
        settingsPanelTypeName = audioCore.getCurrentAudioDeviceType();
        // The old panel refers to the old type and listens to the manager, so it goes before its
        // successor is made.
        settingsPanel.reset();

        const auto& types = audioCore.getAvailableDeviceTypes();
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;

        // The array gives null for an index outside its range, so with nothing selected (id 0,
        // index -1) the page stays without a panel.
        if (auto* type = types[index])
        {
            settingsPanel = std::make_unique<AudioDeviceSettingsPanel> (*type, channelLimits);
            // Must come before the panel's updateAllControls, since the panel finds its row height
            // through its parent. The height of 10 is only a start value that the panel replaces.
            addAndMakeVisible (*settingsPanel);
            settingsPanel->setBounds (5, 0, juce::jmax (0, getWidth() - 10), 10);
            settingsPanel->updateAllControls();
        }
    }

    updateOfflineControls();
    resized();
}

void AudioHardwareOptionsComp::updateOfflineControls()
{
    if (audioCore.isOfflineMode())
    {
        offlineButton.setButtonText (TRANS ("Project is in offline mode"));
        offlineButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff097a));
    }
    else
    {
        offlineButton.setButtonText (TRANS ("Enable Offline Mode"));
        offlineButton.setColour (juce::TextButton::buttonColourId, juce::Colour::fromRGB (60, 60, 60));
    }

    // With no settings file at hand the toggle shows as off. Setting it without notification keeps
    // buttonClicked from writing the value back.
    auto* settings = dataModule.getSettings();
    sampleRateToggle.setToggleState (settings != nullptr && settings->getBoolValue (SettingsKeys::slaveSampleRate, false),
                                     juce::dontSendNotification);
}

//==============================================================================
void AudioHardwareOptionsComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeDropDown.get())
        return;

    const auto& types = audioCore.getAvailableDeviceTypes();

    if (auto* type = types[deviceTypeDropDown->getSelectedId() - 1])
    {
        // Removing the panel first keeps it from reacting to the switch while it still refers to
        // the former type. It also makes updateAllControls build a new one in any case.
        settingsPanel.reset();
        audioCore.chooseDeviceType (type->getTypeName());
        updateAllControls();
    }
}

void AudioHardwareOptionsComp::buttonClicked (juce::Button* button)
{
    if (button == &offlineButton)
    {
        audioCore.setOfflineMode (! audioCore.isOfflineMode());
        updateOfflineControls();
    }
    else if (button == &sampleRateToggle)
    {
        if (auto* settings = dataModule.getSettings())
        {
            // The toggle has already flipped when the click arrives, so its state is the new
            // value.
            settings->setValue (SettingsKeys::slaveSampleRate.toString(), sampleRateToggle.getToggleState());

            // Saved at once; after a failed write the new value still holds in memory.
            if (! settings->saveIfNeeded())
                juce::Logger::writeToLog ("Audio options: the settings file could not be written");
        }
    }
}

//==============================================================================
void AudioHardwareOptionsComp::resized()
{
    const int h = itemHeight;
    int start = 15;
    int allowance = 32;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (proportionOfWidth (0.35f), 15, proportionOfWidth (0.42f), h);
        start = 62;
        allowance = 0;
    }

    int bottom = start;

    if (settingsPanel != nullptr)
    {
        // Passes the panel's present height, because the panel works out the right one itself in
        // the next step.
        settingsPanel->setBounds (5, start, juce::jmax (0, getWidth() - 10), settingsPanel->getHeight());
        // Called directly because setBounds does not trigger it when the size is unchanged,
        // although controls may have come or gone. The panel's bottom is valid only after this.
        settingsPanel->resized();   // sets its own height
        bottom = settingsPanel->getBottom();
    }

    // Matters mainly when there is no panel, or a very low one. With neither type box nor panel,
    // bottom is 15 and extra 32, so the toggle sits at 57; with the type box alone it sits at 62 +
    // 0 + 10 = 72.
    const int extra = juce::jmax (0, start - bottom + allowance);
    const int x = getWidth() / 10;
    sampleRateToggle.setBounds (x, bottom + extra + 10, 250, 24);
    offlineButton.setBounds (x + 10, bottom + extra + 48, 200, 35);
    offlineLabel.setBounds (x + 5, bottom + extra + 83, getWidth() - 2 * x, 24);
}
