#pragma once

#include "services/ScopedListener.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The controls of one audio device type on the audio device page (AudioHardwareOptionsComp):
    the output and input device boxes (one "Device:" box for a type without separate inputs and
    outputs), the sample-rate and buffer-size boxes, "Play Test Tone", the input level meter, the
    device's control panel and reset, and three status lines (state, channel counts, reported
    latencies).

    Every choice is applied to the device manager at once. A setup the device refuses is
    reported ("Error when trying to open audio device!", through ModalPrompts); when a device
    was open before, that setup is opened again, so that a failed switch does not leave the
    show without audio. The panel follows every change message of the device manager.

    It lays itself out only inside an AudioHardwareOptionsComp, whose row height it uses, and
    sets its own height to what its controls need. Message thread only.
*/
class AudioDeviceSettingsPanel final : public juce::Component,
                                       private juce::ChangeListener,
                                       private juce::ComboBox::Listener,
                                       private juce::Button::Listener
{
public:
    /** The device manager and the channel limits the panel works with, and what "Play Test
        Tone" runs (nothing when empty; the audio core's test tone, AudioCore::playTestTone, in
        the program). */
    struct SetupDetails
    {
        juce::AudioDeviceManager* manager = nullptr;
        std::function<void()> playTestTone;
        int minNumInputChannels = 0, maxNumInputChannels = 256;
        int minNumOutputChannels = 0, maxNumOutputChannels = 256;
        bool useStereoPairs = false;
    };

    /** Asks the type to scan for its devices; the controls are made by updateAllControls. */
    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const SetupDetails& setup);
    ~AudioDeviceSettingsPanel() override;

    juce::AudioIODeviceType& getDeviceType() const noexcept   { return type; }

    /** Brings every control up to the device manager's state (see the class comment). */
    void updateAllControls();
    void updateStatusLabels();

    /** "<< none >>": the entry of a device box that closes the device. */
    static juce::String getNoDeviceString();

    /** Closes the device and opens the last one again. */
    void resetDevice();

    /** Shows the current device's own control panel while a blocker holds the program modal;
        when the panel reports a change, the device is closed and opened again. */
    void showDeviceControlPanel();

    //==============================================================================
    // The controls; null while the panel has none of that kind.
    juce::ComboBox* getOutputBox() const noexcept          { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputBox() const noexcept           { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept      { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept      { return bufferSizeDropDown.get(); }
    juce::Label* getOutputBoxLabel() const noexcept        { return outputDeviceLabel.get(); }
    juce::TextButton* getTestButton() const noexcept       { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return controlPanelButton.get(); }
    juce::TextButton* getResetButton() const noexcept      { return resetDeviceButton.get(); }
    juce::Component* getInputLevelMeter() const noexcept   { return inputLevelMeter.get(); }

    juce::Label& getStatusLabel() noexcept                 { return statusValueLabel; }
    juce::Label& getChannelCountLabel() noexcept           { return channelCountLabel; }
    juce::Label& getLatencyLabel() noexcept                { return latencyLabel; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { updateAllControls(); }
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice& device);
    void updateBufferSizeComboBox (juce::AudioIODevice& device);
    void addNamesToDeviceBox (juce::ComboBox& box, bool isInput);
    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    int findSelectedDeviceIndex (bool isInput) const;
    void applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool reopenPreviousOnFailure);
    int getLowestY() const;

    juce::AudioIODeviceType& type;
    const SetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel;
    std::unique_ptr<juce::TextButton> testButton, controlPanelButton, resetDeviceButton;
    std::unique_ptr<juce::Component> inputLevelMeter;

    juce::Label statusCaption { "AudioStatusLabel", "Status:" };
    juce::Label ioCaption { "AudioIOLabel", "I/O:" };
    juce::Label latencyCaption { "AudioLatencyLabel", "Reported Latency:" };
    juce::Label statusValueLabel { "labelStatusValue", "label text" };
    juce::Label channelCountLabel { "new label", "2 Inputs, 2 are active\n2 Outputs, 2 are active" };
    juce::Label latencyLabel { "new label", {} };

    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> deviceEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
