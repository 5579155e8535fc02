#pragma once

#include "services/ScopedListener.h"
#include "ui/options/AudioDeviceSettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class AudioCore;
class DataModule;

/** The "Audio Device Settings" page of the audio and MIDI options window: the device-type box
    (only when there are two types or more), the settings panel of the current type (replaced
    when the type changes), "Don't change sample rate of device" (the setting "SlaveSampleRate",
    saved at once) and the offline-mode button, which switches only the audio core's flag.

    Every choice goes to the audio core's device manager at once; the device settings file is
    written when the options window closes. The page follows every change message of the audio
    core. Message thread only.
*/
class AudioHardwareOptionsComp final : public juce::Component,
                                       private juce::ComboBox::Listener,
                                       private juce::ChangeListener,
                                       private juce::Button::Listener
{
public:
    AudioHardwareOptionsComp (AudioCore& audioCore, DataModule& dataModule);
    ~AudioHardwareOptionsComp() override;

    /** The type box, the settings panel of the current type, the offline controls. */
    void updateAllControls();

    /** The offline button's text and colour, and the toggle from the settings. */
    void updateOfflineControls();

    /** The row height the settings panel lays itself out with. */
    int getItemHeight() const noexcept   { return itemHeight; }

    juce::ComboBox* getDeviceTypeBox() const noexcept           { return deviceTypeDropDown.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }
    juce::ToggleButton& getSampleRateToggle() noexcept          { return sampleRateToggle; }
    juce::TextButton& getOfflineButton() noexcept               { return offlineButton; }
    juce::Label& getOfflineLabel() noexcept                     { return offlineLabel; }

    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { updateAllControls(); }
    void buttonClicked (juce::Button*) override;

    AudioCore& audioCore;
    DataModule& dataModule;

    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelTypeName;

    juce::ToggleButton sampleRateToggle;
    juce::TextButton offlineButton;
    juce::Label offlineLabel;

    const int itemHeight = 24;
    AudioDeviceSettingsPanel::SetupDetails channelLimits;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> deviceEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioHardwareOptionsComp)
};
