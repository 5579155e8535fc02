// The audio device page on the rig's test device type: the device boxes, rate and buffer boxes,
// control panel and reset, status lines and what each choice applies to the device manager; the
// page's own offline button and sample-rate toggle.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "engine/AudioCoreTestHelpers.h"
#include "model/DataModule.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestAudioDeviceType.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/SimpleDeviceManagerInputLevelMeter.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestAudioDeviceType;

namespace
{
    using DevicePanelDevices = std::vector<TestAudioDeviceType::DeviceDescription>;

    /** A device manager whose only type is a test type, with one of its devices open (all
        channels, 48000 Hz, 512 samples), and a settings panel for that type. */
    struct DevicePanelRig
    {
        // The order matters: the type has to be registered before it can be chosen, and a device
        // has to be open before the panel is first filled, so that its rate, buffer and channels
        // can be shown.
        DevicePanelRig (DevicePanelDevices devices, TestAudioDeviceType::Sides sides, const juce::String& openName)
        {
            auto t = std::make_unique<TestAudioDeviceType> (std::move (devices), "Test", sides);
            // The manager takes ownership in the next line; this plain pointer stays usable for as
            // long as the manager keeps the type.
            type = t.get();
            manager.addAudioDeviceType (std::move (t));
            manager.setCurrentAudioDeviceType ("Test", true);
            open (openName);

            AudioDeviceSettingsPanel::SetupDetails details;
            details.manager = &manager;
            panel = std::make_unique<AudioDeviceSettingsPanel> (*type, details);
            panel->updateAllControls();
        }

        // The panel goes first because it refers to both the manager and the type the manager
        // owns; then the device is closed while the manager is still whole.
        ~DevicePanelRig()
        {
            panel.reset();
            manager.closeAudioDevice();
        }

        // Starts from the manager's present setup and uses one name for both sides, so input and
        // output come from the same device.
        void open (const juce::String& name)
        {
            auto setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = setup.inputDeviceName = name;
            setup.sampleRate = 48000.0;
            setup.bufferSize = 512;
            // With the default flags on, the manager would choose the channels itself and ignore
            // the bits set below.
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
            // 64 bits are more than any test device has, so every channel it does have is switched
            // on: a device with 8 reports 8 activated.
            setup.inputChannels.setRange (0, 64, true);
            setup.outputChannels.setRange (0, 64, true);
            // The manager returns an error text, and an empty one means the device is open.
            EXPECT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty()) << name;
        }

        /** Every change message has reached the panel. */
        bool settle()   { return velunor::test::flushMessages(); }

        // Empty when no device is open, so it can be compared without a null check.
        juce::String deviceName() const
        {
            auto* device = manager.getCurrentAudioDevice();
            return device != nullptr ? device->getName() : juce::String();
        }

        // Declared before the panel, so it is also destroyed after it.
        juce::AudioDeviceManager manager;
        TestAudioDeviceType* type = nullptr;
        std::unique_ptr<AudioDeviceSettingsPanel> panel;
    };

    /** "id:text" of every item of a box. */
    juce::StringArray devicePanelItems (const juce::ComboBox* box)
    {
        juce::StringArray items;

        // A missing box gives an empty list, so a comparison fails instead of crashing.
        if (box != nullptr)
            for (int i = 0; i < box->getNumItems(); ++i)
                items.add (juce::String (box->getItemId (i)) + ":" + box->getItemText (i));

        return items;
    }

    // Chooses as a user would and has the box's listeners run before it returns, so the device can
    // be checked straight away. A combo box sends nothing when the id is already selected.
    void devicePanelChoose (juce::ComboBox* box, int id)
    {
        ASSERT_NE (box, nullptr);
        box->setSelectedId (id, juce::sendNotificationSync);
    }
}

//==============================================================================
TEST (AudioDeviceSettingsPanel, WhatEachKindOfDeviceTypeShows)
{
    using Sides = TestAudioDeviceType::Sides;

    // One device type with its devices, and what the panel shows while the first of them is open.
    struct Case
    {
        const char* what;
        Sides sides;
        DevicePanelDevices devices;
        juce::StringArray deviceItems;
        const char* boxLabel;
        // Each flag covers two controls that are expected to appear or be absent together.
        bool inputBoxAndMeter, controlPanelAndReset;
        juce::String firstBufferText, channelCounts, latencies;
        int selectedRate;
    };

    // Device ids are the position in the list plus one, so leaving out the second of three gives 1
    // and 3, and "none" is -1. Times are samples divided by the rate: 128 at 48000 is 2.7 ms, 96
    // is 2.00 ms, 240 is 5.00 ms. The device reporting a rate of 0 still gets 10.00 ms for its 480
    // samples, but no rate is selected in its box.
    const Case cases[] {
        { "the excluded name is left out and the ids after it keep their gap", Sides::shared,
          { { "Eight", 8, 8 }, { "ASIO DirectX Full Duplex Driver", 2, 2 }, { "Two", 2, 2 } },
          { "1:Eight", "3:Two", "-1:<< none >>" }, "Device:", false, false,
          "128 samples (2.7 ms)", "8 outputs available, 8 activated\n8 inputs available, 8 activated",
          "Inputs > Velunor: 0.00 ms\nVelunor > Outputs: 0.00 ms", 48000 },
        { "separate inputs and outputs, a control panel, reported latencies", Sides::separate,
          { { "Four", 4, 4, false, true, false, 96, 240 } },
          { "1:Four", "-1:<< none >>" }, "Output:", true, true,
          "128 samples (2.7 ms)", "4 outputs available, 4 activated\n4 inputs available, 4 activated",
          "Inputs > Velunor: 2.00 ms\nVelunor > Outputs: 5.00 ms", 48000 },
        { "a device that reports a rate of 0: times at 48000", Sides::shared,
          { { "Zero", 2, 2, false, false, true, 0, 480 } },
          { "1:Zero", "-1:<< none >>" }, "Device:", false, false,
          "128 samples (2.7 ms)", "2 outputs available, 2 activated\n2 inputs available, 2 activated",
          "Inputs > Velunor: 0.00 ms\nVelunor > Outputs: 10.00 ms", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The first device of the row is the one opened, which is why id 1 is expected to be
        // selected in every row.
        DevicePanelRig rig (c.devices, c.sides, c.devices.front().name);
        auto& panel = *rig.panel;

        EXPECT_EQ (devicePanelItems (panel.getOutputBox()), c.deviceItems);
        // Stops the test here, since the lines below use the pointer.
        ASSERT_NE (panel.getOutputBox(), nullptr);
        EXPECT_EQ (panel.getOutputBox()->getSelectedId(), 1);
        EXPECT_EQ (panel.getOutputBox()->getComponentID(), "audio-device-dropdown");
        ASSERT_NE (panel.getOutputBoxLabel(), nullptr);
        EXPECT_EQ (panel.getOutputBoxLabel()->getText(), c.boxLabel);
        EXPECT_EQ (panel.getInputBox() != nullptr, c.inputBoxAndMeter);
        EXPECT_EQ (panel.getInputLevelMeter() != nullptr, c.inputBoxAndMeter);
        EXPECT_EQ (panel.getControlPanelButton() != nullptr, c.controlPanelAndReset);
        EXPECT_EQ (panel.getResetButton() != nullptr, c.controlPanelAndReset);
        ASSERT_NE (panel.getTestButton(), nullptr);
        EXPECT_TRUE (panel.getTestButton()->isEnabled());

        // The rate itself is the item id, so the selected id can be compared with a rate; the
        // buffer box does the same with its sample count.
        EXPECT_EQ (devicePanelItems (panel.getSampleRateBox()), juce::StringArray ({ "44100:44100 Hz", "48000:48000 Hz", "96000:96000 Hz" }));
        EXPECT_EQ (panel.getSampleRateBox()->getSelectedId(), c.selectedRate);
        ASSERT_NE (panel.getBufferSizeBox(), nullptr);
        EXPECT_EQ (panel.getBufferSizeBox()->getItemText (0), c.firstBufferText);
        EXPECT_EQ (panel.getBufferSizeBox()->getSelectedId(), 512);

        EXPECT_EQ (panel.getStatusLabel().getText(), "Audio Device is active");
        EXPECT_EQ (panel.getStatusLabel().findColour (juce::Label::textColourId), juce::Colour (0xff99eb3f));
        EXPECT_EQ (panel.getChannelCountLabel().getText(), c.channelCounts);
        EXPECT_EQ (panel.getLatencyLabel().getText(), c.latencies);

        if (c.controlPanelAndReset)
        {
            // Reset closes the device and opens it again.
            const auto opens = rig.type->getNumOpens();
            // The click is only posted, so the test has to run messages until the device type has
            // counted one more open.
            panel.getResetButton()->triggerClick();
            ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.type->getNumOpens() == opens + 1; }));
            // The reset has to come back to the same device, not just to any device.
            EXPECT_EQ (rig.deviceName(), c.devices.front().name);
        }
    }
}

TEST (AudioDeviceSettingsPanel, ChoicesApplyAtOnceAndARefusedDeviceLeavesTheOneThatPlayed)
{
    // Ids follow this order: 1 is "Eight", 2 is "Two" and 3 is "Broken", whose extra flag makes it
    // refuse to open.
    DevicePanelRig rig ({ { "Eight", 8, 8 }, { "Two", 2, 2 }, { "Broken", 2, 2, true } }, TestAudioDeviceType::Sides::shared, "Eight");
    auto& panel = *rig.panel;
    // Prompts are recorded here instead of being shown, so an error message can be counted and
    // read without blocking the test.
    auto& prompts = ScriptedPrompts::current();

    // The rate in use applies nothing (the box shows another first, so that choosing it again
    // is a change); another rate and a buffer size are applied at once.
    const auto opens = rig.type->getNumOpens();
    ASSERT_NE (panel.getSampleRateBox(), nullptr);
    // Changes only what the box displays; without a notification, nothing is applied to the
    // device.
    panel.getSampleRateBox()->setSelectedId (44100, juce::dontSendNotification);
    devicePanelChoose (panel.getSampleRateBox(), 48000);
    // An unchanged count of opens shows that the device was not even restarted, which the rate
    // alone could not tell.
    EXPECT_EQ (rig.type->getNumOpens(), opens);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    devicePanelChoose (panel.getSampleRateBox(), 96000);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    // The manager's change message makes the panel update its boxes, so it is let through before
    // the next choice is made from them.
    ASSERT_TRUE (rig.settle());
    devicePanelChoose (panel.getBufferSizeBox(), 256);
    // Read from the open device itself, so the choice has to have reached it and not only the
    // setup.
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    ASSERT_TRUE (rig.settle());
    devicePanelChoose (panel.getBufferSizeBox(), 512);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    // The stored setup has to agree with the device, because later changes start from the setup.
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().bufferSize, 512);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (panel.getBufferSizeBox()->getSelectedId(), 512);
    // None of the accepted choices may have raised a message; this also makes the count of 1 below
    // belong to the refused device alone.
    EXPECT_TRUE (prompts.getRequests().empty());

    // A device that refuses to open: the error, and the device that played before plays again.
    devicePanelChoose (panel.getOutputBox(), 3);
    // Has to hold before the last request is read, since reading the back of an empty list is
    // undefined.
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Error when trying to open audio device!");
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("Broken"));
    EXPECT_EQ (rig.deviceName(), "Eight");
    // The box has to return from 3 to 1 as well, or it would name a device that is not playing.
    EXPECT_EQ (panel.getOutputBox()->getSelectedId(), 1);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (panel.getStatusLabel().getText(), "Audio Device is active");

    // One box for both sides: the same name for input and output.
    devicePanelChoose (panel.getOutputBox(), 2);
    EXPECT_EQ (rig.deviceName(), "Two");
    // The box only carries one choice, so the input name is checked to show that both sides moved.
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Two");
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (panel.getChannelCountLabel().getText(), "2 outputs available, 2 activated\n2 inputs available, 2 activated");

    // No device: no rate and buffer boxes, the test tone off.
    devicePanelChoose (panel.getOutputBox(), -1);
    // The device goes at once, but the labels and boxes follow with the change message, so they
    // are checked only after it has been handled.
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (panel.getStatusLabel().getText(), "No Audio Device");
    EXPECT_EQ (panel.getStatusLabel().findColour (juce::Label::textColourId), juce::Colour (0xfff300ff));
    EXPECT_EQ (panel.getChannelCountLabel().getText(), "");
    EXPECT_EQ (panel.getLatencyLabel().getText(), "");
    // The two boxes no longer exist, so pointers fetched earlier must not be used; that is why the
    // test asks the panel for a box each time.
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);
    EXPECT_EQ (panel.getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel.getOutputBox()->getSelectedId(), -1);
    EXPECT_FALSE (panel.getTestButton()->isEnabled());
    // Still the one message from "Broken": neither changing to "Two" nor choosing no device counts
    // as an error.
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
}

TEST (AudioDeviceSettingsPanel, TheLevelMeterShowsTheDevicesInputLevel)
{
    // Separate sides are needed, since a panel with a shared device box has no level meter.
    DevicePanelRig rig ({ { "Four", 4, 4 } }, TestAudioDeviceType::Sides::separate, "Four");
    // The cast gives null for a missing meter as well as for one of another type, so the one
    // assertion covers both.
    auto* meter = dynamic_cast<SimpleDeviceManagerInputLevelMeter*> (rig.panel->getInputLevelMeter());
    ASSERT_NE (meter, nullptr);

    // Called directly, so the level is read at a known moment.
    meter->updateLevel();
    EXPECT_EQ (meter->getLevel(), 0.0f) << "no block yet";

    // The device manager measures the blocks' input: a half-scale signal on every input.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (rig.type->pumpBlock (0.5f));

    meter->updateLevel();
    // The level is a linear gain and not decibels, so a signal of 0.5 reads as 0.5, with 0.01 to
    // spare for the measurement.
    EXPECT_NEAR (meter->getLevel(), 0.5f, 0.01f);
}

//==============================================================================
TEST (AudioHardwareOptionsComp, OfflineChangesOnlyTheFlagAndTheSampleRateToggleIsSavedAtOnce)
{
    velunor::test::CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Eight"));
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& settings = velunor::test::TestAppContext::settings();
    // Clears what an earlier test may have left, so the toggle starts without a stored value.
    settings.removeValue (SettingsKeys::slaveSampleRate);
    // Written out now so that the file is up to date before its text is kept for comparison.
    ASSERT_TRUE (settings.saveIfNeeded());

    AudioHardwareOptionsComp page (t.core, *model);
    // The size triggers the layout; without it the positions checked below would mean nothing.
    page.setSize (676, 620);

    // One device type: no type box, the panel 15 pixels from the top.
    EXPECT_EQ (page.getDeviceTypeBox(), nullptr);
    ASSERT_NE (page.getSettingsPanel(), nullptr);
    EXPECT_EQ (page.getSettingsPanel()->getY(), 15);
    EXPECT_EQ (page.getOfflineButton().getName(), "OfflineButton");
    EXPECT_EQ (page.getOfflineButton().getButtonText(), "Enable Offline Mode");
    EXPECT_GT (page.getOfflineButton().getY(), page.getSettingsPanel()->getBottom());

    // The count of opens, the device pointer and the text of the settings file are kept from
    // before the click, so that each can be shown to be untouched by it.
    const auto opens = t.type->getNumOpens();
    auto* device = t.core.getCurrentAudioDevice();
    const auto settingsText = settings.getFile().loadFileAsString();

    page.getOfflineButton().triggerClick();
    // The click is posted, so the flag changes only once messages have been handled.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (t.core.isOfflineMode());
    EXPECT_EQ (page.getOfflineButton().getButtonText(), "Project is in offline mode");
    EXPECT_EQ (page.getOfflineButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff097a));
    // The same device object and the same count of opens: going offline neither closes nor
    // restarts the device.
    EXPECT_EQ (t.core.getCurrentAudioDevice(), device);
    EXPECT_EQ (t.type->getNumOpens(), opens);
    EXPECT_EQ (settings.getFile().loadFileAsString(), settingsText) << "nothing saved";

    page.getOfflineButton().triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (t.core.isOfflineMode());
    EXPECT_EQ (page.getOfflineButton().getButtonText(), "Enable Offline Mode");
    // The second click has to take back the colour along with the flag and the text.
    EXPECT_EQ (page.getOfflineButton().findColour (juce::TextButton::buttonColourId), juce::Colour::fromRGB (60, 60, 60));

    // The toggle is its own setting, written to the file at once; the offline flag stays.
    EXPECT_EQ (page.getSampleRateToggle().getButtonText(), "Don't change sample rate of device");
    page.getSampleRateToggle().triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (t.core.isOfflineMode());
    // Parsed from the file and not asked of the settings object, which would also answer with a
    // value not yet saved.
    const auto stored = juce::parseXML (settings.getFile());
    ASSERT_NE (stored, nullptr);
    auto* entry = stored->getChildByAttribute ("name", "SlaveSampleRate");
    ASSERT_NE (entry, nullptr);
    // A true value is stored as 1 in the entry's attribute.
    EXPECT_EQ (entry->getIntAttribute ("val"), 1);

    // Changed behind the page's back: the toggle is still on from the click, so it can only go off
    // if the update reads the setting again.
    settings.setValue (SettingsKeys::slaveSampleRate.toString(), false);
    page.updateOfflineControls();
    EXPECT_FALSE (page.getSampleRateToggle().getToggleState());
}
