#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace velunor::test
{
    /** A deterministic audio device type for tests: devices with exact channel names, no thread
        of their own, and blocks that the test runs by hand with pumpBlock.

        Add it to a device manager before the manager creates its own types, and it is the only
        type the manager knows:

            core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (TestAudioDeviceType::standardDevices()));

        Channel names are "In 1" ... "In n" and "Out 1" ... "Out n". Sample rates 44100, 48000 and
        96000 (48000 until opened); buffer sizes 128, 256, 512 and 1024 (512 by default).

        pumpBlock may run on any thread: it holds the type's lock while the block runs, and a
        device's start and stop take the same lock, so a block never runs into a stopping
        device. Buffers are made when the device opens; a block allocates nothing of its own.
    */
    class TestAudioDeviceType final : public juce::AudioIODeviceType
    {
    public:
        struct DeviceDescription
        {
            juce::String name;
            int numInputs = 2;
            int numOutputs = 2;
            bool failsToOpen = false;
            bool hasControlPanel = false;       /**< a control panel (which reports no change) and so a reset */
            bool reportsNoSampleRate = false;   /**< a current sample rate of 0, as some drivers report */
            int inputLatency = 0, outputLatency = 0;   /**< reported latencies in samples */
        };

        /** Whether the type lists inputs and outputs apart (one device name for both when not). */
        enum class Sides { shared, separate };

        /** "Eight" (8 in, 8 out), "Four" (4 in, 4 out) and "Two" (2 in, 2 out). */
        static std::vector<DeviceDescription> standardDevices();

        explicit TestAudioDeviceType (std::vector<DeviceDescription> devices, const juce::String& name = "Test",
                                      Sides sides = Sides::shared);
        ~TestAudioDeviceType() override;

        /** Runs one block of the started device of this type through its callback, with every
            input sample set to inputValue; false when no device of this type is started. */
        bool pumpBlock (float inputValue = 0.0f);

        /** A sample of the last block's output; 0 without a started device or out of range. */
        float getOutputSample (int channel, int sample);

        /** Blocks run since the type was made. */
        int getNumBlocksPumped() const noexcept   { return numBlocksPumped.load(); }

        /** How often a device of this type was opened. */
        int getNumOpens() const noexcept          { return numOpens; }

        //==============================================================================
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
        int getDefaultDeviceIndex (bool forInput) const override;
        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
        bool hasSeparateInputsAndOutputs() const override   { return sides == Sides::separate; }
        juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                           const juce::String& inputDeviceName) override;

    private:
        class Device;

        std::vector<DeviceDescription> descriptions;
        const Sides sides;
        std::mutex lock;
        Device* runningDevice = nullptr;
        std::atomic<int> numBlocksPumped { 0 };
        int numOpens = 0;

        JUCE_DECLARE_NON_COPYABLE (TestAudioDeviceType)
    };
}
