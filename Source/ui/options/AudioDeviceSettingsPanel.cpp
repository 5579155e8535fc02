/*
 * Keeps the boxes, buttons and status lines of one audio device type in step with a device manager
 * that holds the real state. A choice travels from comboBoxChanged, as an edited copy of the
 * manager's current setup, to applySetup, which hands it to the manager. The manager's change
 * message then leads back to updateAllControls, which refills the boxes from what is really open.
 * Because that path is a loop, refills run without notification, so that showing a state is not
 * taken for a choice. The current device is fetched from the manager anew in each method, as
 * closing or switching destroys the old device object.
 */
#include "ui/options/AudioDeviceSettingsPanel.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/SimpleDeviceManagerInputLevelMeter.h"

namespace
{
    // The name that device lists of some systems offer and that never works as a device here.
    const juce::String audioDeviceSettingsPanelExcludedName ("ASIO DirectX Full Duplex Driver");

    constexpr juce::uint32 audioDeviceSettingsPanelActiveColour = 0xff99eb3f;
    constexpr juce::uint32 audioDeviceSettingsPanelInactiveColour = 0xfff300ff;

    /** The rate that times are computed with: the device's, or 48000 when it reports none. */
    double audioDeviceSettingsPanelRateOf (juce::AudioIODevice& device)
    {
        // The result is used as a divisor, so a rate of zero must not get through.
        const auto rate = device.getCurrentSampleRate();
        return rate > 0.0 ? rate : 48000.0;
    }

    void audioDeviceSettingsPanelStyleLabel (juce::Label& label, float fontHeight, juce::Justification justification)
    {
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
    }
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& typeToUse, const SetupDetails& setupToUse)
    : type (typeToUse),
      setup (setupToUse),
      deviceEvents (*setupToUse.manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    jassert (setup.manager != nullptr);

    // A JUCE device type has to be scanned before it is asked for its device names, which the
    // box-filling methods do later.
    type.scanForDevices();

    audioDeviceSettingsPanelStyleLabel (statusCaption, 15.0f, juce::Justification::centredRight);
    audioDeviceSettingsPanelStyleLabel (ioCaption, 15.0f, juce::Justification::centredRight);
    audioDeviceSettingsPanelStyleLabel (latencyCaption, 15.0f, juce::Justification::centredRight);
    audioDeviceSettingsPanelStyleLabel (statusValueLabel, 18.0f, juce::Justification::centredLeft);
    audioDeviceSettingsPanelStyleLabel (channelCountLabel, 15.0f, juce::Justification::topLeft);
    audioDeviceSettingsPanelStyleLabel (latencyLabel, 15.0f, juce::Justification::topLeft);

    // The captions get their English text in the header; here that text serves as the key for its
    // own translation.
    for (auto* label : { &statusCaption, &ioCaption, &latencyCaption })
        label->setText (TRANS (label->getText()), juce::dontSendNotification);

    for (auto* label : { &statusCaption, &ioCaption, &latencyCaption, &statusValueLabel, &channelCountLabel, &latencyLabel })
        addAndMakeVisible (label);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel() = default;

// This text is for display only. comboBoxChanged recognises the entry by its negative id, so a
// translation cannot break the choice.
juce::String AudioDeviceSettingsPanel::getNoDeviceString()
{
    return "<< " + TRANS ("none") + " >>";
}

//==============================================================================
void AudioDeviceSettingsPanel::updateAllControls()
{
    // The device boxes come first because they depend on the type and the stored setup and exist
    // even with no device open. The rate and buffer boxes need an open device to ask for their
    // values.
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // No channel lists here: channels are switched on the channels page.
        updateSampleRateComboBox (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // Without a device there are no rates or sizes to offer, so these boxes go away altogether
        // and resized closes the gap.
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        sampleRateDropDown.reset();
        bufferSizeDropDown.reset();

        // The stored setup can still name a device that is not open; this overrides the name that
        // updateOutputsComboBox has just shown.
        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);

        if (inputDeviceDropDown != nullptr)
            inputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    // resized leaves early while the panel has no page around it, and then this line alone sets
    // the height.
    setSize (getWidth(), getLowestY() + 4);
    updateStatusLabels();
}

// Reads everything from the open device, so it can be called alone when only the state may have
// changed.
void AudioDeviceSettingsPanel::updateStatusLabels()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr)
    {
        statusValueLabel.setText (TRANS ("No Audio Device"), juce::dontSendNotification);
        statusValueLabel.setColour (juce::Label::textColourId, juce::Colour (audioDeviceSettingsPanelInactiveColour));
        channelCountLabel.setText ({}, juce::dontSendNotification);
        latencyLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto playing = device->isPlaying();
    // A device can be open without running; it then reads "Stopped", in the same colour as having
    // no device.
    statusValueLabel.setText (playing ? TRANS ("Audio Device is active") : TRANS ("Stopped"), juce::dontSendNotification);
    statusValueLabel.setColour (juce::Label::textColourId,
                                juce::Colour (playing ? audioDeviceSettingsPanelActiveColour : audioDeviceSettingsPanelInactiveColour));

    // The available counts are the numbers of channel names, the activated ones the set bits of
    // the channel masks. Eight output names with bits 0 and 1 set give "8 outputs available, 2
    // activated".
    channelCountLabel.setText (juce::String (device->getOutputChannelNames().size()) + " outputs available, "
                                   + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) + " activated\n"
                                   + juce::String (device->getInputChannelNames().size()) + " inputs available, "
                                   + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) + " activated",
                               juce::dontSendNotification);

    const auto rate = audioDeviceSettingsPanelRateOf (*device);
    // Samples times 1000 divided by the rate gives milliseconds: 480 samples at 48000 Hz show as
    // 10.00 ms.
    latencyLabel.setText ("Inputs > Velunor: " + juce::String (device->getInputLatencyInSamples() * 1000.0 / rate, 2)
                              + " ms\nVelunor > Outputs: " + juce::String (device->getOutputLatencyInSamples() * 1000.0 / rate, 2) + " ms",
                          juce::dontSendNotification);
}

//==============================================================================
void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type without separate inputs and outputs uses this box for the whole device, so it is
    // needed there even when no outputs are allowed.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        // The box is made once and refilled on later calls, so the listener is added a single time
        // and the box keeps its place.
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->setComponentID ("audio-device-dropdown");
            outputDeviceDropDown->addListener (this);
            addAndMakeVisible (*outputDeviceDropDown);

            outputDeviceLabel = std::make_unique<juce::Label> (juce::String(), type.hasSeparateInputsAndOutputs() ? TRANS ("Output:")
                                                                                                                 : TRANS ("Device:"));
            // An attached label follows its box on the left side, which is why resized never
            // positions these labels.
            outputDeviceLabel->attachToComponent (outputDeviceDropDown.get(), true);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> (TRANS ("Play Test Tone"), TRANS ("Plays a test tone on all outputs"));
                testButton->addListener (this);
                addAndMakeVisible (*testButton);
            }
        }

        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    // Stands outside the condition because it accepts a null box.
    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // For a type with a single device box the input follows the output name (see comboBoxChanged),
    // so no second box is made.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown->addListener (this);
            addAndMakeVisible (*inputDeviceDropDown);

            inputDeviceLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Input:"));
            inputDeviceLabel->attachToComponent (inputDeviceDropDown.get(), true);

            // Made together with the input box and under the same condition, so the meter does not
            // appear without it.
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }

        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

// Leaves the box on the "none" entry; the caller has to follow with showCorrectDeviceName to show
// the real device. For the names A, the excluded one and C, the ids are 1 and 3, which still match
// index + 1 in the type's list.
void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInput)
{
    const auto names = type.getDeviceNames (isInput);

    box.clear (juce::dontSendNotification);

    // The ids are the names' places in the type's list, so those after a left-out name keep
    // their gap.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] != audioDeviceSettingsPanelExcludedName)
            box.addItem (names[i], i + 1);

    // A combo box reserves id 0 for "nothing selected", so the entry takes a negative id, which
    // also cannot collide with a device's.
    box.addItem (getNoDeviceString(), -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

// Gives the place of the setup's device in the type's list, or -1 when that side has no device or
// the name is not in this type's list, as can happen when the setup belongs to another type.
int AudioDeviceSettingsPanel::findSelectedDeviceIndex (bool isInput) const
{
    const auto current = setup.manager->getAudioDeviceSetup();
    const auto name = isInput ? current.inputDeviceName : current.outputDeviceName;
    return name.isEmpty() ? -1 : type.getDeviceNames (isInput).indexOf (name);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    const auto index = findSelectedDeviceIndex (isInput);
    // Turns the list index back into the id given by addNamesToDeviceBox: index 2 selects id 3.
    box->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);

    // The test tone needs an output, so the button follows the output side only.
    if (! isInput && testButton != nullptr)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    // The button is rebuilt on each call, so a pointer got from getControlPanelButton earlier is
    // no longer valid afterwards.
    controlPanelButton.reset();

    auto* device = setup.manager->getCurrentAudioDevice();

    if (device != nullptr && device->hasControlPanel())
    {
        controlPanelButton = std::make_unique<juce::TextButton> (TRANS ("Control panel"), TRANS ("Opens the device's own control panel"));
        controlPanelButton->addListener (this);
        addAndMakeVisible (*controlPanelButton);
    }

    // Runs in both cases, since a button that has gone also moves the rows below it.
    resized();
}

// Offered for the same devices as the control panel button, but kept between calls while the
// device still qualifies.
void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr || ! device->hasControlPanel())
    {
        // No layout here: updateAllControls, the one caller, lays the panel out after this.
        resetDeviceButton.reset();
        return;
    }

    if (resetDeviceButton == nullptr)
    {
        resetDeviceButton = std::make_unique<juce::TextButton> (TRANS ("Reset device"),
                                                                TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel"));
        resetDeviceButton->addListener (this);
        addAndMakeVisible (*resetDeviceButton);
        resized();
    }
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice& device)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = std::make_unique<juce::ComboBox>();
        sampleRateDropDown->setComponentID ("audio-sample-rate-dropdown");
        addAndMakeVisible (*sampleRateDropDown);

        sampleRateLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Sample rate:"));
        sampleRateLabel->attachToComponent (sampleRateDropDown.get(), true);
    }
    else
    {
        // Detached during the refill and attached again at the end; a newly made box reaches the
        // same addListener, so both paths end with one registration.
        sampleRateDropDown->removeListener (this);
        sampleRateDropDown->clear (juce::dontSendNotification);
    }

    for (auto rate : device.getAvailableSampleRates())
    {
        // The rounded rate is itself the item id, so comboBoxChanged can use the selected id as
        // the rate: 44100.0 becomes id 44100 with the text "44100 Hz". Values that round to zero
        // or less are left out, as id 0 is reserved.
        const auto intRate = juce::roundToInt (rate);

        if (intRate > 0)
            sampleRateDropDown->addItem (juce::String (intRate) + " Hz", intRate);
    }

    sampleRateDropDown->setSelectedId (juce::roundToInt (device.getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateDropDown->addListener (this);
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        bufferSizeDropDown->setComponentID ("audio-buffer-size-dropdown");
        addAndMakeVisible (*bufferSizeDropDown);

        bufferSizeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio buffer size:"));
        bufferSizeLabel->attachToComponent (bufferSizeDropDown.get(), true);
    }
    else
    {
        bufferSizeDropDown->removeListener (this);
        bufferSizeDropDown->clear (juce::dontSendNotification);
    }

    // The times in the texts depend on the rate, so the whole list has to be rebuilt when the rate
    // changes; updateAllControls does that on the manager's change message.
    const auto rate = audioDeviceSettingsPanelRateOf (device);

    // The size in samples is the item id. At 48000 Hz a size of 256 reads "256 samples (5.3 ms)".
    for (auto size : device.getAvailableBufferSizes())
        if (size > 0)
            bufferSizeDropDown->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);

    bufferSizeDropDown->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->addListener (this);
}

//==============================================================================
void AudioDeviceSettingsPanel::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& newSetup, bool reopenPreviousOnFailure)
{
    // Both values must be read before the attempt, because a failed one changes the manager's
    // state.
    const auto previous = setup.manager->getAudioDeviceSetup();
    const auto hadDevice = setup.manager->getCurrentAudioDevice() != nullptr;

    // The second argument marks the setup as the user's own choice, which the manager then
    // includes in the state it saves. An empty string returned means success.
    const auto error = setup.manager->setAudioDeviceSetup (newSetup, true);

    if (error.isEmpty())
        return;

    juce::Logger::writeToLog ("Audio options: the device refused the setup: " + error);

    // The device manager closes the device it could not open; the one that played before is
    // opened again.
    if (reopenPreviousOnFailure && hadDevice && setup.manager->getCurrentAudioDevice() == nullptr)
        setup.manager->setAudioDeviceSetup (previous, true);

    // Comes after the attempt to reopen, and does not wait for an answer, so audio need not wait
    // for the user to dismiss the message.
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error when trying to open audio device!"), error);
}

void AudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    // Starting from the current setup keeps everything the changed box does not cover, such as the
    // rate when only the buffer size is chosen.
    auto config = setup.manager->getAudioDeviceSetup();

    if (box == outputDeviceDropDown.get() || box == inputDeviceDropDown.get())
    {
        // Both names are taken from the boxes, whichever of them changed. The "none" entry becomes
        // an empty name, which means no device on that side.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String() : outputDeviceDropDown->getText();

        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? juce::String() : inputDeviceDropDown->getText();

        // One box stands for the whole device here, so both sides must carry the same name.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The channel mask belongs to the device chosen before, so the changed side starts with
        // the new device's default channels.
        if (box == inputDeviceDropDown.get())
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // The first device chosen (none on either side before) opens with its other side too.
        config = AudioCore::withDefaultOtherSide (type, config, setup.manager->getAudioDeviceSetup(),
                                                  box == inputDeviceDropDown.get());
        applySetup (config, true);

        // Shows what the manager now holds rather than what was clicked, which differs after a
        // refused setup.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (box == sampleRateDropDown.get())
    {
        const auto id = sampleRateDropDown->getSelectedId();

        // Compares in rounded form, as the ids are rounded, so that picking the running rate does
        // not reopen the device and interrupt the audio.
        if (id > 0 && id != juce::roundToInt (config.sampleRate))
        {
            config.sampleRate = id;
            applySetup (config, true);
        }
    }
    else if (box == bufferSizeDropDown.get())
    {
        const auto id = bufferSizeDropDown->getSelectedId();

        if (id > 0)
        {
            config.bufferSize = id;
            applySetup (config, true);
        }
    }
}

void AudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    // The optional buttons may be null, but the clicked one never is, so a missing button cannot
    // match.
    if (button == testButton.get())
    {
        // Calling an empty std::function would throw.
        if (setup.playTestTone)
            setup.playTestTone();
    }
    else if (button == controlPanelButton.get())
        showDeviceControlPanel();
    else if (button == resetDeviceButton.get())
        resetDevice();
}

void AudioDeviceSettingsPanel::resetDevice()
{
    if (setup.manager->getCurrentAudioDevice() == nullptr)
        return;

    // The order matters: the manager restarts the last device only when none is open.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return;

    bool changed = false;

    {
        // While modal, the blocker keeps the program's other components from taking input during
        // the native panel. The inner scope destroys it before the device is restarted.
        juce::Component blocker ("Control Panel");
        blocker.setOpaque (true);
        blocker.addToDesktop (0);
        blocker.enterModalState();

        // True means that the settings changed in a way that needs the device to be reopened.
        changed = device->showControlPanel();

        blocker.exitModalState (0);
        blocker.removeFromDesktop();
    }

    if (changed)
    {
        // Closing destroys the object that the device pointer refers to, so it must not be used
        // from here on.
        setup.manager->closeAudioDevice();
        setup.manager->restartLastAudioDevice();

        // The native panel can leave another window in front, so the program's window is raised
        // again.
        if (auto* top = getTopLevelComponent())
            top->toFront (true);
    }
}

//==============================================================================
int AudioDeviceSettingsPanel::getLowestY() const
{
    int y = 0;

    for (auto* child : getChildren())
        y = juce::jmax (y, child->getBottom());

    return y;
}

void AudioDeviceSettingsPanel::resized()
{
    // There is no page until the panel has been added to one, so the owner has to add it before
    // the first layout.
    auto* page = findParentComponentOfClass<AudioHardwareOptionsComp>();

    if (page == nullptr)
        return;

    const int h = page->getItemHeight();
    const int space = h / 4;
    const int x0 = proportionOfWidth (0.35f);
    // A tall strip from which each row is cut off the top, so a control that does not exist takes
    // no space. With a width of 800 it starts at 280 and is 480 wide.
    juce::Rectangle<int> r (x0, 0, proportionOfWidth (0.6f), 3000);

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (testButton != nullptr)
        {
            // The button first sizes itself to its translated text; the box then gets what is left
            // of the row.
            testButton->changeWidthToFitText (h);
            testButton->setBounds (row.removeFromRight (testButton->getWidth()));
            row.removeFromRight (space);
        }

        outputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);

        // Takes the test button's width so that both device boxes end at the same place; without
        // that button it uses a sixth of the row.
        if (inputLevelMeter != nullptr)
            inputLevelMeter->setBounds (row.removeFromRight (testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));

        row.removeFromRight (space);
        inputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    r.removeFromTop (space * 2);

    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }

    r.removeFromTop (space);

    // The two buttons share one row, which is taken only when at least one of them exists.
    if (controlPanelButton != nullptr || resetDeviceButton != nullptr)
    {
        auto buttons = r.removeFromTop (h);

        if (controlPanelButton != nullptr)
        {
            controlPanelButton->changeWidthToFitText (h);
            controlPanelButton->setBounds (buttons.removeFromLeft (controlPanelButton->getWidth()));
            buttons.removeFromLeft (space);
        }

        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->changeWidthToFitText (h);
            resetDeviceButton->setBounds (buttons.removeFromLeft (resetDeviceButton->getWidth()));
        }

        r.removeFromTop (space);
    }

    // The status block has fixed pixel sizes: values start 8 pixels after the 150-pixel captions,
    // and lines are 40 apart, which leaves 8 pixels below each 32-pixel two-line label.
    const int x = x0 / 4;
    const int y = r.getY();
    statusCaption.setBounds (x, y, 150, 24);
    ioCaption.setBounds (x, y + 40, 150, 24);
    latencyCaption.setBounds (x, y + 80, 150, 24);
    statusValueLabel.setBounds (x + 158, y, 272, 24);
    channelCountLabel.setBounds (x + 158, y + 40, 272, 32);
    latencyLabel.setBounds (x + 158, y + 80, 272, 32);

    // A changed height makes JUCE call resized again from inside this call. That ends after one
    // more pass, because y depends on the row height and the controls present, not on the panel's
    // height.
    setSize (getWidth(), y + 170);
}
