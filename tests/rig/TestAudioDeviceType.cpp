/*
 * Simulates an audio interface whose blocks run only when a test asks for one. createDevice builds
 * a Device from a matching description, open sizes its buffers, and start publishes it as the
 * type's runningDevice. pumpBlock then drives that device's callback under the shared lock, and
 * getOutputSample reads what it wrote until stop withdraws the device. Devices hold a reference to
 * their type, so the type must outlive them.
 */
#include "rig/TestAudioDeviceType.h"

namespace velunor::test
{
    class TestAudioDeviceType::Device final : public juce::AudioIODevice
    {
    public:
        Device (TestAudioDeviceType& t, const DeviceDescription& s)
            : juce::AudioIODevice (s.name, t.getTypeName()), type (t), description (s)
        {
        }

        ~Device() override
        {
            // Withdraws the device from the type before its buffers go, so pumpBlock cannot reach
            // a destroyed device.
            stop();
        }

        juce::StringArray getOutputChannelNames() override   { return names ("Out ", description.numOutputs); }
        juce::StringArray getInputChannelNames() override    { return names ("In ", description.numInputs); }
        juce::Array<double> getAvailableSampleRates() override   { return { 44100.0, 48000.0, 96000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override      { return { 128, 256, 512, 1024 }; }
        int getDefaultBufferSize() override                      { return 512; }

        juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                           double sampleRate, int bufferSizeSamples) override
        {
            // Stops any running callback before the buffers are resized under it; a refused open
            // also leaves the device closed.
            close();

            if (description.failsToOpen)
            {
                lastError = "the test device " + description.name + " refuses to open";
                return lastError;
            }

            activeInputs = within (inputChannels, description.numInputs);
            activeOutputs = within (outputChannels, description.numOutputs);
            // Zero or a negative value means "no preference" and takes the default. Other values
            // are used as given, without a check against the available lists.
            currentRate = sampleRate > 0.0 ? sampleRate : 48000.0;
            currentBufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : 512;

            const auto numIns = activeInputs.countNumberOfSetBits();
            const auto numOuts = activeOutputs.countNumberOfSetBits();
            // The buffers keep at least one channel even when none is active, while the pointer
            // lists hold the true count, so the callback is told 0 channels in that case.
            inputs.setSize (juce::jmax (1, numIns), currentBufferSize);
            outputs.setSize (juce::jmax (1, numOuts), currentBufferSize);
            inputPointers.assign ((size_t) numIns, nullptr);
            outputPointers.assign ((size_t) numOuts, nullptr);

            // Pointers are packed by active channel: with only channels 0 and 3 active there are
            // two, and index 1 stands for "In 4". They stay valid until the next open resizes the
            // buffers.
            for (int i = 0; i < numIns; ++i)
                inputPointers[(size_t) i] = inputs.getReadPointer (i);

            for (int i = 0; i < numOuts; ++i)
                outputPointers[(size_t) i] = outputs.getWritePointer (i);

            lastError.clear();
            opened = true;
            // Reached only by a successful open, so refusals are not counted; reopening the same
            // device counts again.
            ++type.numOpens;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override   { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            // A device that is already started keeps its first callback; a second start is
            // ignored.
            if (! opened || newCallback == nullptr || callback != nullptr)
                return;

            // The callback prepares itself before the device is published, so no block can arrive
            // first. It runs outside the lock, which is not recursive.
            newCallback->audioDeviceAboutToStart (this);

            const std::lock_guard<std::mutex> guard (type.lock);
            callback = newCallback;
            type.runningDevice = this;
        }

        void stop() override
        {
            // The callback is taken out under the lock and told afterwards. Getting the lock means
            // a block in progress has ended, so audioDeviceStopped follows the last block. A
            // repeated stop, as from close and then the destructor, finds null and tells nobody
            // twice.
            juce::AudioIODeviceCallback* stopped = nullptr;

            {
                const std::lock_guard<std::mutex> guard (type.lock);
                stopped = callback;
                callback = nullptr;

                // Another device of the type may have been started since; it stays the running
                // one.
                if (type.runningDevice == this)
                    type.runningDevice = nullptr;
            }

            if (stopped != nullptr)
                stopped->audioDeviceStopped();
        }

        bool isPlaying() override                      { return callback != nullptr; }
        juce::String getLastError() override           { return lastError; }
        int getCurrentBufferSizeSamples() override     { return currentBufferSize; }
        double getCurrentSampleRate() override         { return description.reportsNoSampleRate ? 0.0 : currentRate; }
        int getCurrentBitDepth() override              { return 32; }
        juce::BigInteger getActiveOutputChannels() const override   { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override    { return activeInputs; }
        int getOutputLatencyInSamples() override       { return description.outputLatency; }
        int getInputLatencyInSamples() override        { return description.inputLatency; }
        bool hasControlPanel() const override          { return description.hasControlPanel; }

        // Under the type's lock.
        void render (float inputValue)
        {
            // Inputs are refilled for each block, but outputs are not cleared: the callback must
            // write every output channel, or the earlier samples remain.
            for (int i = 0; i < (int) inputPointers.size(); ++i)
                juce::FloatVectorOperations::fill (inputs.getWritePointer (i), inputValue, currentBufferSize);

            callback->audioDeviceIOCallbackWithContext (inputPointers.data(), (int) inputPointers.size(),
                                                        outputPointers.data(), (int) outputPointers.size(),
                                                        currentBufferSize, {});
        }

        float outputSample (int channel, int sample) const
        {
            // The channel is an index among the active outputs, not the device's channel number:
            // with outputs 2 and 3 active, index 0 reads "Out 3".
            if (! juce::isPositiveAndBelow (channel, (int) outputPointers.size())
                || ! juce::isPositiveAndBelow (sample, currentBufferSize))
                return 0.0f;

            return outputs.getSample (channel, sample);
        }

        const DeviceDescription& getDescription() const noexcept   { return description; }

    private:
        static juce::StringArray names (const juce::String& prefix, int count)
        {
            juce::StringArray result;

            for (int i = 1; i <= count; ++i)
                result.add (prefix + juce::String (i));

            return result;
        }

        static juce::BigInteger within (juce::BigInteger channels, int count)
        {
            // Clears the bits for channels the device lacks. For a request of channels 0 to 9 and
            // a count of 4, the highest bit is 9, so 6 bits from bit 4 are cleared and 0 to 3
            // remain. An empty set has highest bit -1 and passes unchanged.
            const auto highest = channels.getHighestBit();

            if (highest >= count)
                channels.setRange (count, highest + 1 - count, false);

            return channels;
        }

        TestAudioDeviceType& type;
        DeviceDescription description;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::BigInteger activeInputs, activeOutputs;
        double currentRate = 48000.0;
        int currentBufferSize = 512;
        bool opened = false;
        juce::String lastError;
        juce::AudioBuffer<float> inputs, outputs;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;
    };

    //==============================================================================
    std::vector<TestAudioDeviceType::DeviceDescription> TestAudioDeviceType::standardDevices()
    {
        return { { "Eight", 8, 8, false }, { "Four", 4, 4, false }, { "Two", 2, 2, false } };
    }

    TestAudioDeviceType::TestAudioDeviceType (std::vector<DeviceDescription> devices, const juce::String& name, Sides sidesToUse)
        : juce::AudioIODeviceType (name), descriptions (std::move (devices)), sides (sidesToUse)
    {
    }

    TestAudioDeviceType::~TestAudioDeviceType()
    {
        // A device must be stopped before its type goes, since its stop uses the type's lock.
        jassert (runningDevice == nullptr);
    }

    bool TestAudioDeviceType::pumpBlock (float inputValue)
    {
        // Held for the whole block, so a stop on another thread waits for it to end. The callback
        // must not itself stop the device or call pumpBlock or getOutputSample: the mutex is not
        // recursive and would deadlock.
        const std::lock_guard<std::mutex> guard (lock);

        if (runningDevice == nullptr)
            return false;

        runningDevice->render (inputValue);
        ++numBlocksPumped;
        return true;
    }

    float TestAudioDeviceType::getOutputSample (int channel, int sample)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Read the output before stopping the device; afterwards this gives 0 although the buffer
        // still exists.
        return runningDevice != nullptr ? runningDevice->outputSample (channel, sample) : 0.0f;
    }

    juce::StringArray TestAudioDeviceType::getDeviceNames (bool) const
    {
        // The same names serve inputs and outputs, even when the type reports separate sides.
        juce::StringArray result;

        for (auto& description : descriptions)
            result.add (description.name);

        return result;
    }

    int TestAudioDeviceType::getDefaultDeviceIndex (bool) const
    {
        // The first description is the default; -1 tells the caller there is none.
        return descriptions.empty() ? -1 : 0;
    }

    int TestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
    {
        // Null or a device of another class fails the cast and gives -1. Matching is by name, so
        // names should be unique: of two equal ones the first index is returned.
        if (auto* d = dynamic_cast<Device*> (device))
            for (size_t i = 0; i < descriptions.size(); ++i)
                if (descriptions[i].name == d->getDescription().name)
                    return (int) i;

        return -1;
    }

    juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                            const juce::String& inputDeviceName)
    {
        // The output name decides when both are given, so a pair of different names yields the
        // output's device alone, with that description's inputs and outputs.
        const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

        for (auto& description : descriptions)
            if (description.name == name)
                return new Device (*this, description);

        return nullptr;
    }
}
