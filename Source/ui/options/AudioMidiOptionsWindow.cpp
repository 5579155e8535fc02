#include "ui/options/AudioMidiOptionsWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/services/SettingsKeys.h"
#include "control/MidiDeviceList.h"
#include "control/MidiHandler.h"

AudioMidiOptionsWindow::AudioMidiOptionsWindow (juce::AudioDeviceManager& deviceManager, MidiHandler* midiHandler, DataModule&)
    : deviceSelector (deviceManager, 0, 256, 0, 256, false, false, false, false)
{
    addAndMakeVisible (deviceSelector);

    offlineButton.setComponentID ("offline-mode");
    offlineButton.setToggleState (appProperties != nullptr && appProperties->getBoolValue (SettingsKeys::slaveSampleRate, false),
                                  juce::dontSendNotification);
    offlineButton.onClick = [this]
    {
        if (appProperties != nullptr)
            appProperties->setValue (SettingsKeys::slaveSampleRate.toString(), offlineButton.getToggleState());
    };
    addAndMakeVisible (offlineButton);

    const int inputs = midiHandler != nullptr ? midiHandler->getInputDeviceList().getNumDevices() : 0;
    const int outputs = midiHandler != nullptr ? midiHandler->getOutputDeviceList().getNumDevices() : 0;
    midiLabel.setText ("MIDI: " + juce::String (inputs) + " input device(s), " + juce::String (outputs) + " output device(s)",
                       juce::dontSendNotification);
    addAndMakeVisible (midiLabel);

    setSize (560, 520);
}

AudioMidiOptionsWindow::~AudioMidiOptionsWindow() = default;

void AudioMidiOptionsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void AudioMidiOptionsWindow::resized()
{
    auto area = getLocalBounds().reduced (8);
    midiLabel.setBounds (area.removeFromBottom (24));
    offlineButton.setBounds (area.removeFromBottom (24));
    deviceSelector.setBounds (area);
}
