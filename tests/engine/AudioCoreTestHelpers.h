#pragma once

#include "engine/AudioCore.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/TestAudioDeviceType.h"

#include <memory>

namespace velunor::test
{
    /** Runs every message posted so far (the device-change handling among them), and what
        those post in turn, by posting a marker and pumping until it has run. */
    inline bool flushMessages()
    {
        for (int round = 0; round < 3; ++round)
        {
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });

            if (! pumpUntil ([done] { return *done; }))
                return false;
        }

        return true;
    }

    /** Writes a device state (none: an empty "AudioDeviceState") into "AudioMidiSettings.xml"
        the way the program stores it; returns whether the file was saved. */
    inline bool writeDeviceState (const juce::XmlElement* state)
    {
        auto props = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml");
        juce::XmlElement root ("AudioMidiSettings");
        auto* deviceState = root.createNewChildElement ("AudioDeviceState");

        if (state != nullptr)
            deviceState->addChildElement (new juce::XmlElement (*state));

        props->setValue ("AudioMidiSettings", &root);
        return props->saveIfNeeded();
    }

    /** An audio core whose only device type is a TestAudioDeviceType. */
    struct CoreWithTestDevices
    {
        explicit CoreWithTestDevices (std::vector<TestAudioDeviceType::DeviceDescription> descriptions = TestAudioDeviceType::standardDevices(),
                                      const juce::String& typeName = "Test")
        {
            auto t = std::make_unique<TestAudioDeviceType> (std::move (descriptions), typeName);
            type = t.get();
            core.addAudioDeviceType (std::move (t));
        }

        ~CoreWithTestDevices()
        {
            core.closeAudioDevice();
        }

        /** Opens the named device (all channels) and runs the device-change handling. */
        bool open (const juce::String& deviceName, double sampleRate = 48000.0, int bufferSize = 512)
        {
            core.getAvailableDeviceTypes();
            core.setCurrentAudioDeviceType (type->getTypeName(), true);

            auto setup = core.getAudioDeviceSetup();
            setup.outputDeviceName = deviceName;
            setup.inputDeviceName = deviceName;
            setup.sampleRate = sampleRate;
            setup.bufferSize = bufferSize;
            setup.useDefaultInputChannels = false;
            setup.useDefaultOutputChannels = false;
            setup.inputChannels.clear();
            setup.inputChannels.setRange (0, 64, true);
            setup.outputChannels.clear();
            setup.outputChannels.setRange (0, 64, true);

            const auto error = core.setAudioDeviceSetup (setup, true);
            return error.isEmpty() && flushMessages() && core.getCurrentAudioDevice() != nullptr;
        }

        /** Applies the channel sets straight to the device (as the options page would). */
        bool setChannels (const juce::BigInteger& inputs, const juce::BigInteger& outputs)
        {
            auto setup = core.getAudioDeviceSetup();
            setup.inputChannels = inputs;
            setup.outputChannels = outputs;
            setup.useDefaultInputChannels = false;
            setup.useDefaultOutputChannels = false;
            return core.setAudioDeviceSetup (setup, true).isEmpty() && flushMessages();
        }

        juce::String deviceName() const
        {
            auto* device = core.getCurrentAudioDevice();
            return device != nullptr ? device->getName() : juce::String();
        }

        AudioCore core { nullptr, &TestAppContext::settings() };
        TestAudioDeviceType* type = nullptr;
    };

    inline juce::BigInteger channelSet (std::initializer_list<int> channels)
    {
        juce::BigInteger set;

        for (auto c : channels)
            set.setBit (c);

        return set;
    }

    inline juce::StringArray activeInputNames (const AudioCore& core)
    {
        juce::StringArray names;

        for (int k = 0; k < core.getNumActiveInputChannels (true); ++k)
            names.add (core.getInputChannelName (k));

        return names;
    }

    inline juce::StringArray activeOutputNames (const AudioCore& core)
    {
        juce::StringArray names;

        for (int k = 0; k < core.getNumActiveOutputChannels (true); ++k)
            names.add (core.getOutputChannelName (k));

        return names;
    }
}
